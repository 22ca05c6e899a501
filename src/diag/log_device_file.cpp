#include "diag/log_device_file.h"

#include "platform/KnownFolders.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace core_log {

namespace {

const char* const kLogFolderName = "MyLog/";

bool is_directory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates one missing folder level; a failure shows later as a file that
// cannot be opened.
void make_folder(const std::string& path)
{
    if (!path.empty() && !is_directory(path))
        mkdir(path.c_str(), 0700);
}

// Writes all of iov, resuming after a partial write or a signal.
void write_all(int fd, struct iovec* iov, int count)
{
    while (count > 0) {
        const ssize_t written = writev(fd, iov, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        size_t left = static_cast<size_t>(written);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
}

} // namespace

log_device_file::log_device_file(const std::string& folder)
{
    std::string target = folder;
    if (target.empty()) {
        // The common application data folder always exists on Windows; its
        // XDG counterpart may not yet, so it is the one extra level made here.
        make_folder(platform::CommonAppDataDir());
        target = default_folder();
    }
    if (target.back() != '/')
        target += '/';
    make_folder(target);

    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    m_path = target + file_name(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);

    // "e": the log file must not leak into the programs we start.
    m_file = std::fopen(m_path.c_str(), "abe");
    if (m_file) {
        std::setvbuf(m_file, nullptr, _IONBF, 0);
        m_fd = fileno(m_file);
    }
}

log_device_file::~log_device_file()
{
    if (m_file)
        std::fclose(m_file);
}

void log_device_file::write(const char* line, uint32_t length)
{
    if (!m_file)
        return;
    write_unbuffered(line, length);
    std::fflush(m_file);
}

void log_device_file::write_unbuffered(const char* line, uint32_t length)
{
    if (m_fd < 0)
        return;
    // Line and CR LF in one write: with O_APPEND the kernel keeps each write
    // whole, so lines of several processes sharing the file never interleave.
    static const char kLineEnd[] = "\r\n";
    struct iovec parts[2] = {
        {const_cast<char*>(line), length},
        {const_cast<char*>(kLineEnd), 2},
    };
    write_all(m_fd, parts, 2);
}

std::string log_device_file::default_folder()
{
    // Known folders end with '/', and the temp folder is never unknown.
    const std::string base = platform::CommonAppDataDir();
    return (base.empty() ? platform::TempDir() : base) + kLogFolderName;
}

std::string log_device_file::file_name(int year, int month, int day)
{
    char name[64];
    std::snprintf(name, sizeof(name), "MyLog_%d_%02d_%02d.log", year, month, day);
    return name;
}

} // namespace core_log
