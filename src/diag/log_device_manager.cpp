#include "diag/log_device_manager.h"

#include "diag/LogNames.h"
#include "diag/Log.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformLog.h"
#include "platform/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sched.h>
#include <unistd.h>

namespace core_log {

std::atomic<uintptr_t> log_device_manager::s_state {log_device_manager::kNotCreated};

namespace {

const wchar_t* const kSwitchKey = L"SOFTWARE\\MyLog\\Log";
const wchar_t* const kViewSwitch = L"EnableLogToView";
const wchar_t* const kFileSwitch = L"EnableLogToFile";
// A file name component is never longer on Linux; it bounds the line header.
constexpr size_t kMaxModuleNameChars = 255;
constexpr size_t kLineOverhead = 256;
constexpr size_t kInlineLineSize = 2048;

// Set while this thread is inside the log itself (creating the manager or
// delivering a line). Platform calls made from there may report problems
// through the platform sink; those must not re-enter the log and wait on the
// lock this thread already holds.
thread_local bool t_insideLog = false;

class InsideLogScope {
public:
    InsideLogScope() : m_outer(t_insideLog) { t_insideLog = true; }
    ~InsideLogScope() { t_insideLog = m_outer; }
    InsideLogScope(const InsideLogScope&) = delete;
    InsideLogScope& operator=(const InsideLogScope&) = delete;

private:
    bool m_outer;
};

void forward_platform_line(const char* sourceFile, const char* message)
{
    if (t_insideLog) {
        std::fprintf(stderr, "svassistant: %s\n", message);
        return;
    }
    write_log(sourceFile, 0, "%s", message);
}

bool switch_is_on(const wchar_t* name)
{
    const auto value = platform::Settings::GetValue(platform::HKEY_LOCAL_MACHINE, kSwitchKey, name);
    return value && value->type == platform::REG_DWORD && value->dword == 1;
}

} // namespace

log_device_manager& log_device_manager::create_or_wait()
{
    uintptr_t expected = kNotCreated;
    if (s_state.compare_exchange_strong(expected, kBeingCreated, std::memory_order_acq_rel)) {
        auto* manager = new log_device_manager();
        s_state.store(reinterpret_cast<uintptr_t>(manager), std::memory_order_release);
        // With the log off, platform problems keep going to stderr rather
        // than into a log that drops them.
        if (manager->view_enabled())
            platform::SetPlatformLogSink(&forward_platform_line);
        return *manager;
    }
    uintptr_t state = s_state.load(std::memory_order_acquire);
    while (state == kBeingCreated) {
        sched_yield();
        state = s_state.load(std::memory_order_acquire);
    }
    return *reinterpret_cast<log_device_manager*>(state);
}

// The manager is never destroyed: detached worker threads and destructors of
// other statics may still log while the process exits, and every line is
// already flushed, so there is nothing to gain from tearing it down.
log_device_manager::log_device_manager()
{
    InsideLogScope inside;
    read_switches();
    m_moduleName = module_name_from_path(platform::ModulePath());
    if (m_moduleName.size() > kMaxModuleNameChars)
        m_moduleName.resize(kMaxModuleNameChars);
    // The viewer is looked for once; it only matters when lines may reach it.
    if (m_viewEnabled)
        m_logviewDevice.connect();
}

log_device_manager::~log_device_manager()
{
    delete m_fileDevice;
}

void log_device_manager::read_switches()
{
    m_viewEnabled = switch_is_on(kViewSwitch);
    m_fileEnabled = switch_is_on(kFileSwitch);
}

line_stamp log_device_manager::stamp_now()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    localtime_r(&now.tv_sec, &local);
    line_stamp stamp;
    stamp.pid = static_cast<int>(getpid());
    stamp.hour = local.tm_hour;
    stamp.minute = local.tm_min;
    stamp.second = local.tm_sec;
    stamp.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return stamp;
}

size_t log_device_manager::compose_line(char* buffer, size_t capacity, const line_stamp& stamp,
                                        const char* moduleName, const char* sourceShortName, const char* message)
{
    if (capacity == 0)
        return 0;
    const int needed = std::snprintf(buffer, capacity, "(%d) %02d:%02d:%02d.%03d %s_%s: %s", stamp.pid, stamp.hour,
                                     stamp.minute, stamp.second, stamp.millisecond, moduleName, sourceShortName,
                                     message);
    if (needed < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // A cut line hands on what is really in the buffer, not what was wanted.
    return std::min(static_cast<size_t>(needed), capacity - 1);
}

void log_device_manager::format_and_write(int /*level: accepted, never shown or filtered*/, const char* sourceFile,
                                          const char* message)
{
    if (!message)
        message = "";
    const line_stamp stamp = stamp_now();
    const std::string source = source_short_name(sourceFile);
    const size_t capacity = std::strlen(message) + kLineOverhead;

    char inlineLine[kInlineLineSize];
    std::unique_ptr<char[]> heapLine;
    char* line = inlineLine;
    if (capacity > sizeof(inlineLine)) {
        heapLine.reset(new char[capacity]);
        line = heapLine.get();
    }
    const size_t length = compose_line(line, capacity, stamp, m_moduleName.c_str(), source.c_str(), message);
    write(line, static_cast<uint32_t>(length));
}

void log_device_manager::prepare_signal_safe_writes()
{
    InsideLogScope inside;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_viewEnabled && m_fileEnabled && !m_fileDevice)
        m_fileDevice = new log_device_file();
    m_signalSafeFile = m_fileDevice;
}

void log_device_manager::write_signal_safe(const char* line, uint32_t length)
{
    // The view switch gates both devices, as for every other line.
    if (!m_viewEnabled)
        return;
    m_logviewDevice.write_nonblocking(line, length);
    if (log_device_file* file = m_signalSafeFile.load())
        file->write_unbuffered(line, length);
}

void log_device_manager::write(const char* line, uint32_t length)
{
    InsideLogScope inside;
    // One lock for both devices keeps the order of lines the same on each.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_viewEnabled)
        m_logviewDevice.write(line, length);
    if (m_fileEnabled) {
        if (!m_fileDevice)
            m_fileDevice = new log_device_file();
        m_fileDevice->write(line, length);
    }
}

} // namespace core_log
