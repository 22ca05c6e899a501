#pragma once
// The daily log file <CommonAppData>/MyLog/MyLog_<year>_<mm>_<dd>.log, opened for
// appending when the device is built. The date is fixed then: a process that
// runs past midnight keeps its first day's file. Several processes append to
// the same file, so each line (with its CR LF) goes out in a single write.

#include "diag/base_log_device.h"

#include <cstdio>
#include <string>

namespace core_log {

class log_device_file : public base_log_device {
public:
    // Opens the file of today's local date in `folder`, creating the folder (one
    // level) when missing. An empty folder means the default one. On failure the
    // device stays silent.
    explicit log_device_file(const std::string& folder = std::string());
    ~log_device_file() override;

    log_device_file(const log_device_file&) = delete;
    log_device_file& operator=(const log_device_file&) = delete;

    void write(const char* line, uint32_t length) override;
    // The same single write, without the flush (async-signal-safe).
    void write_unbuffered(const char* line, uint32_t length);

    bool is_open() const { return m_file != nullptr; }
    const std::string& path() const { return m_path; }

    // <CommonAppData>/MyLog/ (a temp-folder fallback when that is unknown).
    static std::string default_folder();
    // "MyLog_%d_%02d_%02d.log" of the given date.
    static std::string file_name(int year, int month, int day);

private:
    std::FILE* m_file = nullptr;
    int m_fd = -1;
    std::string m_path;
};

} // namespace core_log
