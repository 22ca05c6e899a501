#include "platform/ChildProcess.h"
#include "platform/Job.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::ChildOptions;
using platform::ChildProcess;
using platform::Job;

namespace {

pid_t StartSleeper(ChildProcess& child, Job* job)
{
    ChildOptions options;
    options.commandLine = "sleep 300";
    options.job = job;
    return child.Start(options) ? child.Pid() : -1;
}

// Waits (generously) for a process of ours to end; returns its wait status or -1.
int WaitForEnd(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(30))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

// True when SIGKILL is pending on the process (read from /proc/<pid>/status).
bool KillIsPending(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const unsigned long long killBit = 1ull << (SIGKILL - 1);
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            if (std::stoull(line.substr(7), nullptr, 16) & killBit)
                return true;
        }
    }
    return false;
}

enum class ParentEnd { Killed, Crashed, Exits };

// The parent: a job with a sleeping member. It reports the member's id and then
// ends the way the case asks.
[[noreturn]] void RunParent(int reportFd, int goFd, ParentEnd end)
{
    Job* job = new Job;   // never destroyed: only the end of the program may end the member
    ChildProcess* member = new ChildProcess;
    pid_t pid = StartSleeper(*member, job);
    if (write(reportFd, &pid, sizeof(pid)) != sizeof(pid))
        _exit(2);
    char go;
    if (read(goFd, &go, 1) != 1)
        _exit(2);
    if (end == ParentEnd::Crashed) {
        rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        raise(SIGSEGV);
    }
    if (end == ParentEnd::Exits)
        exit(0);
    pause();
    _exit(0);
}

} // namespace

std::string ParentEndName(const testing::TestParamInfo<ParentEnd>& info)
{
    switch (info.param) {
    case ParentEnd::Killed: return "Killed";
    case ParentEnd::Crashed: return "Crashed";
    case ParentEnd::Exits: return "Exits";
    }
    return "Unknown";
}

class JobEndsMembersWithTheProgram : public testing::TestWithParam<ParentEnd> {};

TEST_P(JobEndsMembersWithTheProgram, HoweverTheProgramEnds)
{
    // Orphans come to us, so the member's end can be waited for and its cause seen.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2], go[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0)
        RunParent(report[1], go[0], GetParam());
    pid_t member = 0;
    ASSERT_EQ(read(report[0], &member, sizeof(member)), static_cast<ssize_t>(sizeof(member)));
    ASSERT_GT(member, 0);
    ASSERT_EQ(kill(member, 0), 0);

    if (GetParam() == ParentEnd::Killed)
        kill(parent, SIGKILL);
    else
        ASSERT_EQ(write(go[1], "x", 1), 1);
    EXPECT_NE(WaitForEnd(parent), -1);

    int status = WaitForEnd(member);
    ASSERT_NE(status, -1) << "the member outlived its program";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (int fd : { report[0], report[1], go[0], go[1] })
        close(fd);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, JobEndsMembersWithTheProgram,
                         testing::Values(ParentEnd::Killed, ParentEnd::Crashed, ParentEnd::Exits), ParentEndName);

TEST(Job, MemberStartedFromAShortLivedThreadOutlivesThatThread)
{
    Job job;
    ChildProcess child;
    pid_t pid = -1;
    pid_t starter = 0;
    std::thread([&] {
        starter = static_cast<pid_t>(syscall(SYS_gettid));
        pid = StartSleeper(child, &job);
    }).join();
    ASSERT_GT(pid, 0);
    // A death signal tied to the starting thread is sent while that thread exits,
    // before its task leaves /proc. Once it has left, such a signal would be
    // pending on the child or would have ended it.
    const std::string task = "/proc/self/task/" + std::to_string(starter);
    ASSERT_TRUE(svtest::WaitFor([&] { return access(task.c_str(), F_OK) != 0; }));
    EXPECT_FALSE(child.HasExited());
    EXPECT_FALSE(KillIsPending(pid));
    EXPECT_EQ(job.RunningMembers(), std::vector<pid_t> { pid });
    job.TerminateAll();
    int exitCode = 0;
    ASSERT_TRUE(child.Wait(exitCode));
    EXPECT_EQ(exitCode, 128 + SIGKILL);
}

TEST(Job, DestroyingTheJobEndsItsMembersAndEndedOnesAreDropped)
{
    ChildProcess sleeper, quick;
    {
        Job job;
        ChildOptions options;
        options.commandLine = "true";
        options.job = &job;
        ASSERT_TRUE(quick.Start(options));
        EXPECT_TRUE(quick.AssignedToJob());
        int exitCode = -1;
        ASSERT_TRUE(quick.Wait(exitCode));
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(job.RunningMembers().empty());
        ASSERT_GT(StartSleeper(sleeper, &job), 0);
        EXPECT_EQ(job.RunningMembers().size(), 1u);
    }
    int exitCode = 0;
    ASSERT_TRUE(sleeper.Wait(exitCode));
    EXPECT_EQ(exitCode, 128 + SIGKILL);
}

// A worker handed the job earlier may start its child after the owner has
// destroyed the job: the child is then ended, and the gone job never touched.
TEST(Job, ChildOfAJobClosedMeanwhileIsEnded)
{
    auto job = std::make_unique<Job>();
    // Only the address is kept, as a worker keeps it; it is never followed.
    volatile uintptr_t address = reinterpret_cast<uintptr_t>(job.get());
    job.reset();
    ChildProcess child;
    ASSERT_GT(StartSleeper(child, reinterpret_cast<Job*>(address)), 0);
    EXPECT_FALSE(child.AssignedToJob());
    EXPECT_EQ(child.LastError(), ESRCH);
    int exitCode = 0;
    ASSERT_TRUE(child.Wait(exitCode));
    EXPECT_EQ(exitCode, 128 + SIGKILL);
}

TEST(Job, RefusesAProcessThatDoesNotExist)
{
    Job job;
    EXPECT_FALSE(job.Assign(0));
    EXPECT_FALSE(job.Assign(0x3ffffff0));
}
