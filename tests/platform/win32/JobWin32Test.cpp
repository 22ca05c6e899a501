// Jobs on a job object: their members end with the job and with the program
// that made it, however it ends.

#include "platform/ChildProcess.h"
#include "platform/Job.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

using platform::ChildOptions;
using platform::ChildOutput;
using platform::ChildProcess;
using platform::Job;
using platform::ProcessId;

namespace {

// Reads one byte per call, so nothing past the line feed is consumed. The line feed itself is
// dropped, and a read that returns anything but one byte ends the line early with what was
// gathered so far.
std::string ReadLine(ChildProcess& child)
{
    std::string line;
    char c;
    while (child.Read(&c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Succeeds only once the probe has printed "ready", so callers know the child is running before
// they check it or end it. A null job starts it with no job given, as the outsider and the
// later-assigned child need.
bool StartHanging(ChildProcess& child, Job* job)
{
    ChildOptions options;
    options.commandLine = "svchildprobe hang";
    options.output = ChildOutput::Pipe;
    options.job = job;
    return child.Start(options) && ReadLine(child) == "ready";
}

TEST(JobWin32, DestroyingTheJobEndsItsMembers)
{
    auto job = std::make_unique<Job>();
    ChildProcess member;
    ASSERT_TRUE(StartHanging(member, job.get()));
    EXPECT_TRUE(member.AssignedToJob());
    EXPECT_EQ(job->RunningMembers(), std::vector<ProcessId> { member.Pid() });
    ChildProcess outsider;
    ASSERT_TRUE(StartHanging(outsider, nullptr));

    // Destroying the job must end the member but leave the outsider running.
    job.reset();
    int exitCode = 0;
    EXPECT_TRUE(member.Wait(exitCode));   // returns only once the member has ended
    EXPECT_FALSE(outsider.HasExited());
    // Ended by hand, because no job owns it.
    outsider.Terminate();
}

TEST(JobWin32, MembersEndWhenTheProgramHoldingTheJobVanishes)
{
    ChildProcess parent;
    ChildOptions options;
    options.commandLine = "svchildprobe jobparent";
    options.output = ChildOutput::Pipe;
    ASSERT_TRUE(parent.Start(options));
    // The probe prints its member's process id as its first line before exiting.
    const std::string memberPid = ReadLine(parent);
    int exitCode = 0;
    ASSERT_TRUE(parent.Wait(exitCode));
    ASSERT_EQ(exitCode, 9) << "the parent could not start its member";
    ASSERT_FALSE(memberPid.empty());

    // SYNCHRONIZE is the only access the wait below needs. A null handle means no process could be
    // opened under that id, and the test then passes.
    HANDLE member = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(memberPid));
    if (member) {   // not yet gone: the wait returns once the system has ended it
        EXPECT_EQ(WaitForSingleObject(member, INFINITE), WAIT_OBJECT_0);
        CloseHandle(member);
    }
}

TEST(JobWin32, TerminateAllEndsMembersStartedOrAssigned)
{
    Job job;
    ChildProcess started;
    ASSERT_TRUE(StartHanging(started, &job));
    ChildProcess assigned;
    ASSERT_TRUE(StartHanging(assigned, nullptr));
    // Assigning by process id after the start must make the second child a member just like the
    // one started in the job, giving two running members.
    ASSERT_TRUE(job.Assign(assigned.Pid()));
    EXPECT_EQ(job.RunningMembers().size(), 2u);

    job.TerminateAll();
    int exitCode = 0;
    EXPECT_TRUE(started.Wait(exitCode));
    EXPECT_TRUE(assigned.Wait(exitCode));
    // Once both children have ended, the job reports no running members.
    EXPECT_TRUE(job.RunningMembers().empty());
}

} // namespace
