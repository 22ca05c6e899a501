// Ending a process by name and opening a web address in the user's browser.

#include "NativePath.h"
#include "support/SysUtils.h"

#include "platform/PlatformLog.h"
#include "platform/Processes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace util {

namespace {

// Only web addresses are opened: the opener would as readily start a local
// program or desktop file handed to it, and addresses come from the service.
bool IsWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// The opener's full path, looked up on PATH now, so that the child between
// fork and exec only makes async-signal-safe calls.
std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        // An empty entry would mean the current folder: not a place to run programs from.
        std::string dir = dirs.substr(start, colon - start);
        std::string candidate = dir + "/" + program;
        struct stat info;
        if (!dir.empty() && ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = colon + 1;
    }
    return std::string();
}

// The opener runs in a grandchild in a session of its own, so it is never
// our zombie and outlives us. Its exec failure comes back over a pipe that
// exec closes.
bool StartDetached(const std::string& program, const std::string& argument)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            // The browser must not inherit our files, sockets or lock files.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(program.c_str(), argv, environ);
            int error = errno;
            ssize_t ignored = ::write(report[1], &error, sizeof error);
            (void)ignored;
            ::_exit(127);
        }
        if (grandchild < 0) {
            int error = errno;
            ssize_t ignored = ::write(report[1], &error, sizeof error);
            (void)ignored;
        }
        ::_exit(0);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0;
}

} // namespace

bool KillProcessByName(const wchar_t* name)
{
    std::string native;
    if (!NativePath::FromWide(name, native) || native.empty())
        return false;
    std::vector<pid_t> processes = platform::FindProcessesByName(native);
    if (processes.empty())
        return false;
    return platform::TerminateProcess(processes.front());
}

// The desktop's opener starts the user's default browser itself.
bool OpenUrl(const wchar_t* url)
{
    std::string address;
    if (!NativePath::FromWide(url, address) || !IsWebAddress(address)) {
        platform::PlatformLog(__FILE__, "OpenUrl refused: not a web address");
        return false;
    }
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) {
        platform::PlatformLog(__FILE__, "OpenUrl: xdg-open not found");
        return false;
    }
    bool started = StartDetached(opener, address);
    if (!started)
        platform::PlatformLog(__FILE__, "OpenUrl: could not start %s", opener.c_str());
    return started;
}

} // namespace util
