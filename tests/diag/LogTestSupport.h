#pragma once
// Helpers for tests of the debug log. The log reads its switches once per
// process, so every case runs its log calls in a forked child that set up its
// own settings store and folders first; the parent only inspects results.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace logtest {

// A temporary home for one case: settings store, CommonAppData and runtime folder.
class LogSandbox {
public:
    LogSandbox()
    {
        char pattern[] = "/tmp/svlogtest.XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_root = made ? made : "/tmp";
        std::filesystem::create_directories(registry());
        std::filesystem::create_directories(state());
        std::filesystem::create_directories(runtime());
    }
    ~LogSandbox() { std::filesystem::remove_all(m_root); }
    LogSandbox(const LogSandbox&) = delete;
    LogSandbox& operator=(const LogSandbox&) = delete;

    std::string registry() const { return m_root + "/registry"; }
    std::string state() const { return m_root + "/state"; }
    std::string runtime() const { return m_root + "/run"; }
    std::string logFolder() const { return state() + "/MyLog"; }
    std::string viewerSocket() const { return runtime() + "/LogView_lvhmgr"; }

    // Today's file, as the log names it.
    std::string todaysLogFile() const
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char name[64];
        std::snprintf(name, sizeof(name), "MyLog_%d_%02d_%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        return logFolder() + "/" + name;
    }

    // Points this process's settings store and folders at the sandbox.
    void applyEnvironment() const
    {
        setenv("SVASSISTANT_REGISTRY", registry().c_str(), 1);
        setenv("XDG_STATE_HOME", state().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    }

private:
    std::string m_root;
};

// Runs body in a forked child and returns its exit status (0 when body returns
// normally; body may _exit with its own code to report a failed check).
inline int RunInChild(const std::function<void()>& body, pid_t* childPid = nullptr)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    if (childPid)
        *childPid = child;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits file text at CR LF; returns false when some line lacks its CR LF.
inline bool SplitCrLfLines(const std::string& text, std::vector<std::string>& lines)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return true;
}

// Runs body in a forked child while collecting what reaches `viewer`, so that
// a child blocked on a full viewer queue can go on. Returns the exit status.
template <typename Viewer>
int RunInChildCollecting(Viewer& viewer, std::vector<std::string>& received, const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    for (;;) {
        while (auto datagram = viewer.receive(50))
            received.push_back(std::move(*datagram));
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
    }
    while (auto datagram = viewer.receive(0))
        received.push_back(std::move(*datagram));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A bound datagram socket standing in for the viewer.
class ViewerSocket {
public:
    explicit ViewerSocket(const std::string& path) : m_path(path)
    {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        unlink(path.c_str());
        m_bound = bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~ViewerSocket()
    {
        close(m_fd);
        unlink(m_path.c_str());
    }
    ViewerSocket(const ViewerSocket&) = delete;
    ViewerSocket& operator=(const ViewerSocket&) = delete;

    bool bound() const { return m_bound; }

    // Next datagram, waiting up to `waitMs`; nullopt when none came.
    std::optional<std::string> receive(int waitMs)
    {
        pollfd entry {m_fd, POLLIN, 0};
        if (poll(&entry, 1, waitMs) <= 0)
            return std::nullopt;
        const ssize_t size = recv(m_fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (size < 0)
            return std::nullopt;
        std::string datagram(static_cast<size_t>(size), '\0');
        const ssize_t got = recv(m_fd, datagram.data(), datagram.size(), 0);
        if (got < 0)
            return std::nullopt;
        datagram.resize(static_cast<size_t>(got));
        return datagram;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_bound = false;
};

} // namespace logtest
