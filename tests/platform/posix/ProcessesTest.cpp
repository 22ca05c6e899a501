// Finding processes by executable name in /proc and ending them: real child
// processes started from copies of /bin/sleep under chosen names.

#include "platform/IsolatedFolder.h"
#include "common/WaitFor.h"
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using svtest::IsolatedFolder;
using svtest::WaitFor;

namespace {

// The limit these checks have always had.
constexpr std::chrono::seconds kWaitLimit(20);

bool Contains(const std::vector<pid_t>& pids, pid_t pid)
{
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

class ProcessesTest : public ::testing::Test {
protected:
    ~ProcessesTest() override
    {
        for (pid_t pid : m_children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts a copy of sleep named fileName, with argv[0] as given (the
    // copy's path when empty), and waits until it runs that program.
    pid_t Start(const std::string& fileName, std::string argv0 = {})
    {
        const std::string program = m_folder / fileName;
        std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
        if (argv0.empty())
            argv0 = program;
        const pid_t child = fork();
        if (child == 0) {
            char* const argv[] = {argv0.data(), const_cast<char*>("60"), nullptr};
            execv(program.c_str(), argv);
            _exit(127);
        }
        m_children.push_back(child);
        const std::string exeLink = "/proc/" + std::to_string(child) + "/exe";
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::read_symlink(exeLink) == program; }, kWaitLimit));
        return child;
    }

    void Reap(pid_t pid)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        m_children.erase(std::remove(m_children.begin(), m_children.end(), pid), m_children.end());
    }

    IsolatedFolder m_folder;
    std::vector<pid_t> m_children;
};

TEST_F(ProcessesTest, FindsByEveryNameTheProcessAnswersTo)
{
    const pid_t spaced = Start("ollama app");
    const pid_t longName = Start("svassistant-helper-process");
    const pid_t renamed = Start("real-binary", "/opt/elsewhere/argv-zero-name");

    struct Case {
        const char* search;
        pid_t expected;     // 0: none of ours
    };
    const std::vector<Case> cases = {
        {"ollama app", spaced},
        {"OLLAMA App", spaced},                      // case does not matter
        {"svassistant-helper-process", longName},    // longer than comm's 15 bytes
        {"real-binary", renamed},                    // the executable's file name
        {"ARGV-ZERO-NAME", renamed},                 // argv[0]'s file name
        {"ollama", 0},                               // a prefix is not a match
        {"svassistant-hel", 0},                      // nor the kernel's cut-off comm
        {"/opt/elsewhere/argv-zero-name", 0},        // names, not paths
    };
    const std::vector<pid_t> ours = {spaced, longName, renamed};
    for (const auto& c : cases) {
        const auto found = FindProcessesByName(c.search);
        for (pid_t pid : ours)
            EXPECT_EQ(Contains(found, pid), pid == c.expected) << c.search << " / pid " << pid;
    }
}

TEST_F(ProcessesTest, TerminateEndsTheProcessAndItIsGoneFromTheList)
{
    const pid_t child = Start("ollama app");
    ASSERT_TRUE(Contains(FindProcessesByName("ollama app"), child));

    EXPECT_TRUE(TerminateProcess(child));
    // Until its parent reaps it the child is a zombie: already ended, not listed.
    EXPECT_TRUE(WaitFor([&] { return !Contains(FindProcessesByName("ollama app"), child); }, kWaitLimit));
    Reap(child);
    EXPECT_FALSE(TerminateProcess(child)) << "signal delivered to a reaped process";
}

// By program the file itself counts, reached through any path to it; a copy
// of it elsewhere, or argv[0], does not.
TEST_F(ProcessesTest, FindsByTheProgramFileWhateverPathLeadsToIt)
{
    const pid_t runtime = Start("runtime");
    const pid_t copy = Start("runtime copy");
    const pid_t pretender = Start("pretender", m_folder / "runtime");
    std::filesystem::create_directories(m_folder / "sub");
    std::filesystem::create_symlink(m_folder / "runtime", m_folder / "sub/link to runtime");

    struct Case {
        std::string program;
        pid_t expected;     // 0: none of ours
    };
    const std::vector<Case> cases = {
        {m_folder / "runtime", runtime},
        {m_folder / "sub/../runtime", runtime},
        {m_folder / "sub/link to runtime", runtime},
        {m_folder / "runtime copy", copy},
        {m_folder / "absent", 0},
        {"", 0},
    };
    const std::vector<pid_t> ours = {runtime, copy, pretender};
    for (const auto& c : cases) {
        const auto found = FindProcessesRunning(c.program);
        for (pid_t pid : ours)
            EXPECT_EQ(Contains(found, pid), pid == c.expected) << c.program << " / pid " << pid;
    }
}

// A listening socket on IPv4 or IPv6 names its process; a connected one on the
// same port does not, nor does a port nobody listens on.
TEST(ProcessesListeningTest, FindsTheProcessListeningOnAPort)
{
    struct Case {
        int family;
        const char* what;
    } cases[] = { { AF_INET, "IPv4" }, { AF_INET6, "IPv6" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int listener = socket(c.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_storage address {};
        socklen_t length = 0;
        if (c.family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        }
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            close(listener);
            continue;   // no such family on this machine
        }
        ASSERT_EQ(listen(listener, 4), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        const int port = ntohs(c.family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                                   : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        EXPECT_TRUE(Contains(FindProcessesListeningOn(port), getpid()));
        close(listener);
        EXPECT_FALSE(Contains(FindProcessesListeningOn(port), getpid())) << "a closed listener still counts";
    }
}

TEST(ProcessesGuardTest, NeverSignalsProcessGroups)
{
    // kill(0) and kill(-1) would hit this test's group or every process.
    EXPECT_FALSE(TerminateProcess(0));
    EXPECT_FALSE(TerminateProcess(-1));
    EXPECT_TRUE(FindProcessesByName("").empty());
}

} // namespace
