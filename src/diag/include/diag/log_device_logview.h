#pragma once
// The log viewer of another process: a Unix datagram socket bound at
// <RuntimeDir>/LogView_lvhmgr. The viewer is looked for once, when the device
// is built; when nobody listens then, the device stays silent for the life of
// the process. Each line is one datagram without NUL or line break, sent
// blocking with a 15 s time-out; the outcome is ignored.
//
// Datagrams have a size limit: the device raises its send buffer so that lines
// of a few hundred kilobytes (up to about 4 MB where the system allows) pass
// whole. A longer line reaches the viewer cut to the largest datagram the
// socket accepts (never below 64 KB); the log file still gets it whole.

#include "diag/base_log_device.h"

#include <string>

namespace core_log {

class log_device_logview : public base_log_device {
public:
    static constexpr const char* kWindowClass = "LogView_lvhmgr";
    static constexpr int kSendTimeoutMs = 15000;

    // Builds a silent device; connect() looks for the viewer.
    log_device_logview() = default;
    ~log_device_logview() override;

    log_device_logview(const log_device_logview&) = delete;
    log_device_logview& operator=(const log_device_logview&) = delete;

    // Connects to the viewer at `socketPath` (default: socket_path()). Returns
    // whether one was found; a device connects at most once.
    bool connect(const std::string& socketPath = std::string());
    void write(const char* line, uint32_t length) override;
    // One datagram, dropped when the viewer's queue is full (async-signal-safe).
    void write_nonblocking(const char* line, uint32_t length);

    bool is_connected() const { return m_socket >= 0; }

    // <RuntimeDir>/LogView_lvhmgr.
    static std::string socket_path();

private:
    void send_datagram(const char* data, size_t length);

    int m_socket = -1;
    bool m_triedConnect = false;
    // Largest datagram the socket accepted after refusing a longer one; 0 while
    // no line has been too long.
    size_t m_maxDatagram = 0;
};

} // namespace core_log
