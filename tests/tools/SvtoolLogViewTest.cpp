// svtool log-view against real logging processes: lines arrive whole and in
// order, a live viewer is not displaced, a stale socket is.

#include "common/WaitFor.h"
#include "diag/Log.h"
#include "diag/LogTestSupport.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace logtest;
using namespace std::chrono_literals;
using svtest::WaitFor;

namespace {

// svtool log-view running as a child. Its stdout is read all the time by a
// thread of its own: a viewer whose output is not drained stops reading its
// socket, and the logging process would then wait on it.
class LogViewProcess {
public:
    explicit LogViewProcess(const LogSandbox& sandbox)
    {
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            sandbox.applyEnvironment();
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            const std::string svtool = std::string(SV_BIN_DIR) + "/svtool";
            execl(svtool.c_str(), "svtool", "log-view", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        m_stderr = err[0];
        m_reader = std::thread([this, fd = out[0]] { readStdout(fd); });
    }
    ~LogViewProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable())
            m_reader.join();
        close(m_stderr);
    }
    LogViewProcess(const LogViewProcess&) = delete;
    LogViewProcess& operator=(const LogViewProcess&) = delete;

    // Next stdout line, waiting up to `timeout` for it.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto available = [&] { return m_pending.find('\n') != std::string::npos || m_closed; };
        if (!m_arrived.wait_for(lock, timeout, available))
            return std::nullopt;
        const size_t end = m_pending.find('\n');
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return line;
    }

    // Waits for the program to end; its exit code, or -1 after `timeout`.
    int waitExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    // What the program wrote to stderr so far.
    std::string stderrText()
    {
        char chunk[4096];
        for (;;) {
            pollfd entry {m_stderr, POLLIN, 0};
            if (poll(&entry, 1, 0) <= 0)
                break;
            const ssize_t got = read(m_stderr, chunk, sizeof(chunk));
            if (got <= 0)
                break;
            m_stderrText.append(chunk, static_cast<size_t>(got));
        }
        return m_stderrText;
    }

    void signal(int number) const { kill(m_pid, number); }

private:
    void readStdout(int fd)
    {
        char chunk[65536];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (got <= 0) {
                m_closed = true;
                m_arrived.notify_all();
                break;
            }
            m_pending.append(chunk, static_cast<size_t>(got));
            m_arrived.notify_all();
        }
        close(fd);
    }

    pid_t m_pid = -1;
    int m_stderr = -1;
    bool m_exited = false;
    std::string m_stderrText;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::string m_pending;
    bool m_closed = false;
};

bool IsSocket(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void SwitchLogOn()
{
    for (const wchar_t* name : {L"EnableLogToView", L"EnableLogToFile"})
        platform::Settings::SetValue(platform::HKEY_LOCAL_MACHINE, L"SOFTWARE\\MyLog\\Log", name,
                                     platform::RegValue::Dword(1));
}

// A listening log-view is up once its socket accepts a connection.
bool ViewerAccepts(const std::string& path)
{
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool ok = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(probe);
    return ok;
}

// What a viewer killed outright leaves behind: a socket file nobody reads.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}

} // namespace

TEST(SvtoolLogView, PrintsLinesOfALoggingProcessWholeAndInOrder)
{
    LogSandbox sandbox;
    LogViewProcess viewer(sandbox);
    ASSERT_TRUE(WaitFor([&] { return ViewerAccepts(sandbox.viewerSocket()); }, 20s)) << viewer.stderrText();

    constexpr int kLines = 300;
    const int status = RunInChild([&] {
        sandbox.applyEnvironment();
        SwitchLogOn();
        for (int i = 0; i < kLines; ++i) {
            // Sizes from a few bytes to far beyond a pipe's buffer.
            const std::string payload(static_cast<size_t>((i * 7919) % 150000), static_cast<char>('a' + i % 26));
            SVLOG("line %d [%s]", i, payload.c_str());
        }
        SVLOGW(L"wide 中文 %s", L"done");
    });
    ASSERT_EQ(status, 0);

    // The file holds the same lines: the viewer must print exactly them.
    const std::string fileText = ReadWholeFile(sandbox.todaysLogFile()).value_or("");
    std::vector<std::string> fileLines;
    ASSERT_TRUE(SplitCrLfLines(fileText, fileLines));
    ASSERT_EQ(fileLines.size(), static_cast<size_t>(kLines + 1));
    for (size_t i = 0; i < fileLines.size(); ++i) {
        const auto printed = viewer.readLine(30s);
        ASSERT_TRUE(printed.has_value()) << "line " << i << " never arrived";
        ASSERT_EQ(*printed, fileLines[i]) << "line " << i;
    }
    EXPECT_TRUE(fileLines.back().ends_with("_SvtoolLogViewTest: wide 中文 done"));

    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.waitExit(30s), 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox.viewerSocket()));
}

TEST(SvtoolLogView, RefusesWhileAnotherViewerIsLiveAndReplacesAStaleSocket)
{
    LogSandbox sandbox;
    LeaveStaleSocket(sandbox.viewerSocket());
    ASSERT_TRUE(IsSocket(sandbox.viewerSocket()));
    ASSERT_FALSE(ViewerAccepts(sandbox.viewerSocket()));
    LogViewProcess first(sandbox);
    ASSERT_TRUE(WaitFor([&] { return ViewerAccepts(sandbox.viewerSocket()); }, 20s)) << first.stderrText();
    ASSERT_TRUE(IsSocket(sandbox.viewerSocket()));

    LogViewProcess second(sandbox);
    EXPECT_EQ(second.waitExit(30s), 1);
    EXPECT_NE(second.stderrText().find("another log viewer is running"), std::string::npos);
    // The refused viewer leaves the live one's socket in place.
    EXPECT_TRUE(ViewerAccepts(sandbox.viewerSocket()));

    first.signal(SIGINT);
    EXPECT_EQ(first.waitExit(30s), 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox.viewerSocket()));
}
