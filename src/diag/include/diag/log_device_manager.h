#pragma once
// The process-wide switchboard of the debug log: reads the two switches once,
// builds each line and fans it out to the viewer and the daily file.
//
// Lock discipline: formatting (time, names, message, line) happens in the
// caller's thread without the lock; delivering a line to the viewer and
// creating and writing the file device happen under one lock, so every line
// reaches each device whole and in the same order on both.

#include "diag/base_log_device.h"
#include "diag/log_device_file.h"
#include "diag/log_device_logview.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace core_log {

// Where a line's time stamp and process come from.
struct line_stamp {
    int pid = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class log_device_manager : public base_log_device {
public:
    // Returns the singleton, creating it on first use from any thread. It is
    // never destroyed (see the .cpp for why).
    static log_device_manager& instance()
    {
        const uintptr_t state = s_state.load(std::memory_order_acquire);
        if (state > kBeingCreated)
            return *reinterpret_cast<log_device_manager*>(state);
        return create_or_wait();
    }

    bool view_enabled() const { return m_viewEnabled; }
    bool file_enabled() const { return m_fileEnabled; }
    const std::string& module_name() const { return m_moduleName; }

    // The manager when it has been created, else null; never creates it, so
    // it may be asked from a signal handler.
    static log_device_manager* existing()
    {
        const uintptr_t state = s_state.load(std::memory_order_acquire);
        return state > kBeingCreated ? reinterpret_cast<log_device_manager*>(state) : nullptr;
    }

    // Builds "(pid) hh:mm:ss.mmm module_source: message" and writes it.
    void format_and_write(int level, const char* sourceFile, const char* message);
    void write(const char* line, uint32_t length) override;

    // For the crash handler: opens the file device now (when the file switch is
    // on), so that write_signal_safe finds it ready.
    void prepare_signal_safe_writes();
    // Writes a finished line from a signal handler: no lock, no allocation, no
    // stdio. The file gets the line and CR LF in one write(2), the viewer one
    // datagram that is dropped when it would block, so a line of another
    // thread may come before or after this one but never inside it.
    void write_signal_safe(const char* line, uint32_t length);

    // Composes a line into `buffer` of `capacity` bytes (NUL included), cut to
    // fit, and returns the length really written. A line holds at most the
    // message length + 255 characters, so callers pass that + 1 as capacity.
    static size_t compose_line(char* buffer, size_t capacity, const line_stamp& stamp, const char* moduleName,
                               const char* sourceShortName, const char* message);
    static line_stamp stamp_now();

private:
    log_device_manager();
    ~log_device_manager() override;

    static log_device_manager& create_or_wait();
    void read_switches();

    log_device_file* m_fileDevice = nullptr;
    // Set once by prepare_signal_safe_writes and never changed again.
    std::atomic<log_device_file*> m_signalSafeFile {nullptr};
    log_device_logview m_logviewDevice;
    std::mutex m_lock;
    bool m_viewEnabled = false;
    bool m_fileEnabled = false;
    std::string m_moduleName;

    // 0: not created, 1: being created, else the manager's address.
    static constexpr uintptr_t kNotCreated = 0;
    static constexpr uintptr_t kBeingCreated = 1;
    static std::atomic<uintptr_t> s_state;
};

} // namespace core_log
