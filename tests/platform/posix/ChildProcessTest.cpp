/*
 * Runs shell command lines through ChildProcess: start with options, read the merged output
 * through Read until it ends, then Wait for the exit code. RunToEnd and ReadAll wrap that sequence
 * for most cases. The other cases check the working folder, environment overrides, descriptors
 * kept from the child, start failures with their errno, exit codes for signals, Terminate, and
 * detaching into a new session.
 */
#include "platform/ChildProcess.h"

#include "common/ScopedEnv.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::ChildOptions;
using platform::ChildOutput;
using platform::ChildProcess;
using svtest::WaitFor;

namespace {

// Reads until Read returns 0 or a negative value, either of which ends the output.
std::string ReadAll(ChildProcess& child)
{
    std::string output;
    char buffer[4096];
    long got;
    while ((got = child.Read(buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(got));
    return output;
}

struct RunResult {
    std::string output;
    // Stays -1 when Start fails, so a failed start shows here as well as in the added failure.
    int exitCode = -1;
};

// Drains the pipe before Wait, so a child blocked on a full pipe cannot stall the wait.
RunResult RunToEnd(const std::string& commandLine, const std::string& currentDir = {})
{
    ChildProcess child;
    ChildOptions options;
    options.commandLine = commandLine;
    options.currentDir = currentDir;
    options.output = ChildOutput::Pipe;
    RunResult result;
    if (!child.Start(options)) {
        ADD_FAILURE() << "could not start " << commandLine << ": errno " << child.LastError();
        return result;
    }
    result.output = ReadAll(child);
    EXPECT_TRUE(child.Wait(result.exitCode));
    return result;
}

fs::path MakeTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "childproc-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so the modified buffer is the new folder's path.
    return mkdtemp(pattern.data());
}

} // namespace

TEST(ChildProcess, PassesQuotedArgumentsAndMergesOutputAndErrorOnOnePipe)
{
    // Quoting splits arguments as a shell does: "a b" stays one argument, \" inside quotes is a
    // literal quote, and "" is an empty argument that prints as [].
    RunResult printed = RunToEnd(R"(printf "[%s]" "a b" "c\"d" "")");
    EXPECT_EQ(printed.output, "[a b][c\"d][]");
    EXPECT_EQ(printed.exitCode, 0);

    // stderr shares the pipe, so out and err appear in the order written, and exit 3 comes back as
    // the code.
    RunResult both = RunToEnd(R"(sh -c "echo out; echo err 1>&2; exit 3")");
    EXPECT_EQ(both.output, "out\nerr\n");
    EXPECT_EQ(both.exitCode, 3);
}

TEST(ChildProcess, RunsInTheGivenFolderWithTheProgramsEnvironment)
{
    // The space in the folder name checks that currentDir reaches the child as one path.
    fs::path dir = MakeTempDir() / "folder with space";
    fs::create_directories(dir);
    setenv("SV_CHILD_TEST_VALUE", "from parent", 1);
    // No environment option is given, so the child inherits the program's variables.
    RunResult result = RunToEnd(R"(sh -c "pwd; echo $SV_CHILD_TEST_VALUE")", dir.string());
    EXPECT_EQ(result.output, dir.string() + "\nfrom parent\n");
    fs::remove_all(dir.parent_path());
}

TEST(ChildProcess, GivenVariablesReachTheChildOnlyAndReplaceTheProgramsOwn)
{
    const svtest::ScopedEnv value("SV_CHILD_TEST_VALUE", "from parent");
    const svtest::ScopedEnv added("SV_CHILD_TEST_ADDED", nullptr);
    ChildProcess child;
    ChildOptions options;
    options.commandLine = R"(sh -c "echo $SV_CHILD_TEST_VALUE; echo $SV_CHILD_TEST_ADDED; env | grep -c ^SV_CHILD_TEST_VALUE=")";
    options.output = ChildOutput::Pipe;
    // The list overrides VALUE and adds ADDED for the child only; grep -c printing 1 shows VALUE
    // appears once, not twice.
    options.environment = {{"SV_CHILD_TEST_VALUE", "for the child"}, {"SV_CHILD_TEST_ADDED", "a b"}};
    ASSERT_TRUE(child.Start(options));
    EXPECT_EQ(ReadAll(child), "for the child\na b\n1\n");
    int exitCode = -1;
    EXPECT_TRUE(child.Wait(exitCode));
    // The program's own environment is left as it was.
    EXPECT_STREQ(std::getenv("SV_CHILD_TEST_VALUE"), "from parent");
    EXPECT_EQ(std::getenv("SV_CHILD_TEST_ADDED"), nullptr);
}

TEST(ChildProcess, KeepsTheProgramsOtherDescriptorsFromTheChild)
{
    // Descriptor 200 is a copy without close-on-exec, yet the child must not see it in
    // /proc/self/fd.
    int fd = open("/dev/null", O_RDONLY);   // deliberately inheritable
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, 200), 200);
    RunResult result = RunToEnd(R"(sh -c "if [ -e /proc/self/fd/200 ]; then echo leaked; else echo clean; fi")");
    EXPECT_EQ(result.output, "clean\n");
    close(200);
    close(fd);
}

TEST(ChildProcess, ReportsAProgramThatCannotBeStarted)
{
    fs::path dir = MakeTempDir();
    fs::path notExecutable = dir / "script";
    std::ofstream(notExecutable) << "#!/bin/sh\necho hi\n";
    // Each failure leaves its errno in LastError: ENOENT for a program not on the path, EACCES for
    // a file without execute permission, EINVAL for an empty command line.
    struct Case {
        std::string commandLine;
        int error;
    } cases[] = {
        { "sv-no-such-program-anywhere --version", ENOENT },
        { "\"" + notExecutable.string() + "\" x", EACCES },
        { "", EINVAL },
    };
    for (const Case& c : cases) {
        ChildProcess child;
        ChildOptions options;
        options.commandLine = c.commandLine;
        options.output = ChildOutput::Pipe;
        EXPECT_FALSE(child.Start(options)) << c.commandLine;
        EXPECT_EQ(child.LastError(), c.error) << c.commandLine;
    }
    // A missing working folder fails the start with ENOENT even though true exists.
    ChildProcess badFolder;
    ChildOptions options;
    options.commandLine = "true";
    options.currentDir = (dir / "missing").string();
    EXPECT_FALSE(badFolder.Start(options));
    EXPECT_EQ(badFolder.LastError(), ENOENT);
    fs::remove_all(dir);
}

TEST(ChildProcess, FindsAProgramOnThePathAndReportsItsEndBySignal)
{
    // FindProgram returns an absolute path for a program found on the path and an empty string
    // otherwise.
    EXPECT_EQ(ChildProcess::FindProgram("sh").substr(0, 1), "/");
    EXPECT_EQ(ChildProcess::FindProgram("sv-no-such-program-anywhere"), "");

    ChildProcess child;
    ChildOptions options;
    options.commandLine = "sleep 300";
    ASSERT_TRUE(child.Start(options));
    EXPECT_FALSE(child.HasExited());
    kill(child.Pid(), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return child.HasExited(); }));
    int exitCode = 0;
    EXPECT_TRUE(child.Wait(exitCode));
    // A child ended by a signal reports 128 plus the signal number, as a shell does: SIGTERM (15)
    // gives 143.
    EXPECT_EQ(exitCode, 128 + SIGTERM);
}

TEST(ChildProcess, TerminateKillsTheChildOnlyWhileItRuns)
{
    ChildProcess child;
    ChildOptions options;
    options.commandLine = "sleep 300";
    ASSERT_TRUE(child.Start(options));
    EXPECT_TRUE(child.Terminate());
    int exitCode = 0;
    EXPECT_TRUE(child.Wait(exitCode));
    // Terminate ends the child with SIGKILL: 128 + 9 = 137.
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_FALSE(child.Terminate());
    // Once the child has been waited for, Terminate fails with ESRCH.
    EXPECT_EQ(child.LastError(), ESRCH);
}

TEST(ChildProcess, DetachedChildRunsInItsOwnSessionAndIsNotOurs)
{
    fs::path dir = MakeTempDir();
    fs::path pidFile = dir / "pid";
    ChildProcess child;
    ChildOptions options;
    // $$ is the shell's pid, and exec keeps that pid for sleep, so the file names the process to
    // inspect and kill.
    options.commandLine = "sh -c \"echo $$ > '" + pidFile.string() + "'; exec sleep 300\"";
    options.detached = true;
    ASSERT_TRUE(child.Start(options));
    pid_t pid = 0;
    ASSERT_TRUE(WaitFor([&] {
        std::ifstream in(pidFile);
        return static_cast<bool>(in >> pid);
    }));
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    // Fields after the command name start two characters past the last ')', which copes with a
    // name containing ')'. They run state, parent pid, process group, session.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state;
    pid_t parent, group, session;
    fields >> state >> parent >> group >> session;
    // A parent other than this program and a session other than ours show that the child was
    // detached.
    EXPECT_NE(parent, getpid());
    EXPECT_NE(session, getsid(0));
    // It is not our child, so it is killed by pid and not waited for.
    kill(pid, SIGKILL);
    fs::remove_all(dir);
}
