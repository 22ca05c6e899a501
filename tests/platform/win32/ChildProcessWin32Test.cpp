// Children started through CreateProcessW, checked from inside the child: the
// small svchildprobe program beside the tests reports what it was given.

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;
using platform::ChildOptions;
using platform::ChildOutput;
using platform::ChildProcess;
using platform::CommandLine;

namespace {

// Reads until Read returns 0 or less; a child whose output is not piped gives -1 (see the
// null-device test).
std::string ReadAll(ChildProcess& child)
{
    std::string output;
    char buffer[4096];
    long got;
    while ((got = child.Read(buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(got));
    return output;
}

// Reads one byte at a time so that nothing after the newline is consumed. The newline is dropped,
// and end of output also ends the line.
std::string ReadLine(ChildProcess& child)
{
    std::string line;
    char c;
    while (child.Read(&c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

struct RunResult {
    std::string output;
    // Stays -1 when the child could not be started.
    int exitCode = -1;
};

RunResult RunChild(ChildOptions options)
{
    // Output is always piped here, whatever the caller set.
    options.output = ChildOutput::Pipe;
    ChildProcess child;
    RunResult result;
    if (!child.Start(options)) {
        ADD_FAILURE() << "could not start " << options.commandLine << ": error " << child.LastError();
        return result;
    }
    // All output is read before Wait, so a child that fills the pipe is not left blocked while the
    // parent waits for it.
    result.output = ReadAll(child);
    EXPECT_TRUE(child.Wait(result.exitCode));
    return result;
}

RunResult RunChild(const std::string& commandLine)
{
    ChildOptions options;
    options.commandLine = commandLine;
    return RunChild(options);
}

// The probe prints each argument it received in square brackets, in order, as the cases show.
struct QuoteCase {
    std::vector<std::string> arguments;
    std::string printed;
};

class ChildArguments : public testing::TestWithParam<QuoteCase> {};

TEST_P(ChildArguments, ReachTheChildsRuntimeUnchanged)
{
    std::string commandLine = "svchildprobe args";
    // Each argument is quoted separately; the child's runtime must split the joined line back into
    // exactly the same arguments.
    for (const std::string& argument : GetParam().arguments)
        commandLine += " " + CommandLine::Quote(argument);
    EXPECT_EQ(RunChild(commandLine).output, GetParam().printed) << commandLine;
}

// The empty argument must arrive as [], so quoting must not drop it.
INSTANTIATE_TEST_SUITE_P(Cases, ChildArguments, testing::Values(
    QuoteCase { { "plain", "with space", "" }, "[plain][with space][]" },
    QuoteCase { { "quote\"inside", "\"" }, "[quote\"inside][\"]" },
    // Backslashes double only before a quote, including the closing one.
    QuoteCase { { R"(C:\dir\)", R"(C:\my dir\)", R"(a\\b)" }, R"([C:\dir\][C:\my dir\][a\\b])" },
    QuoteCase { { R"(back\\"slash)", R"(\")" }, R"([back\\"slash][\"])" },
    QuoteCase { { "tab\there", "中文 路径" }, "[tab\there][中文 路径]" }));

TEST(ChildProcessWin32, TakesAHandWrittenLineAsTheRuntimeSplitsIt)
{
    EXPECT_EQ(RunChild(R"(svchildprobe args x "C:\my dir\a.7z" -p"731904qx" -o"C:\out dir\\")").output,
              R"([x][C:\my dir\a.7z][-p731904qx][-oC:\out dir\])");
}

TEST(ChildProcessWin32, MergesOutputAndErrorOnOnePipeAndReportsTheExitCode)
{
    // Lines written to standard output and standard error arrive in the order they were written on
    // the one pipe.
    const RunResult result = RunChild("svchildprobe out hello err oops out again exit 3");
    EXPECT_EQ(result.output, "hello\noops\nagain\n");
    EXPECT_EQ(result.exitCode, 3);
}

TEST(ChildProcessWin32, RunsInTheGivenFolderWithTheGivenVariables)
{
    const fs::path dir = fs::temp_directory_path() / L"svchild 目录";
    fs::create_directories(dir);
    ASSERT_TRUE(SetEnvironmentVariableW(L"SV_CHILD_TEST_VALUE", L"from parent"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"SV_CHILD_TEST_KEPT", L"kept"));
    ChildOptions options;
    options.commandLine = "svchildprobe cwd env SV_CHILD_TEST_VALUE env sv_child_test_added env SV_CHILD_TEST_KEPT";
    options.currentDir = platform::text::WideToUtf8(dir.wstring());
    // Names compare without regard to case: the child sees one variable.
    options.environment = { { "sv_child_test_value", "for the child" }, { "SV_CHILD_TEST_ADDED", "a b" } };
    const RunResult result = RunChild(options);
    // The child reports the canonical form of its folder.
    const std::string folder = platform::text::WideToUtf8(fs::canonical(dir).wstring());
    EXPECT_EQ(result.output, folder + "\nfor the child\na b\nkept\n");

    wchar_t value[64];
    // The parent's own environment is untouched: 11 is the length of "from parent" without its
    // terminating NUL, and 0 means the added variable does not exist here.
    EXPECT_EQ(GetEnvironmentVariableW(L"SV_CHILD_TEST_VALUE", value, 64), 11u);
    EXPECT_EQ(std::wstring(value), L"from parent");
    EXPECT_EQ(GetEnvironmentVariableW(L"SV_CHILD_TEST_ADDED", value, 64), 0u);
    SetEnvironmentVariableW(L"SV_CHILD_TEST_VALUE", nullptr);
    SetEnvironmentVariableW(L"SV_CHILD_TEST_KEPT", nullptr);
    fs::remove_all(dir);
}

TEST(ChildProcessWin32, KeepsTheProgramsInheritableHandlesFromTheChild)
{
    SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    const std::string name = "svchildprobe-event-" + std::to_string(GetCurrentProcessId());
    // The event is inheritable and named after this process, so the child can be told both its
    // handle value and its name.
    HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, platform::text::Utf8ToWideLenient(name).c_str());
    ASSERT_NE(event, nullptr);
    const auto value = std::to_string(reinterpret_cast<uintptr_t>(event));
    // The child is expected to report the handle as closed, meaning ChildProcess does not pass
    // this handle on.
    EXPECT_EQ(RunChild("svchildprobe handle " + value + " " + name).output, "closed\n");
    CloseHandle(event);
}

TEST(ChildProcessWin32, ReportsAProgramThatCannotBeStarted)
{
    struct Case {
        std::string commandLine;
        int error;
    } cases[] = {
        { "sv-no-such-program-anywhere --version", ERROR_FILE_NOT_FOUND },
        { R"("C:\no such folder\prog.exe" x)", ERROR_FILE_NOT_FOUND },
        { "", ERROR_INVALID_PARAMETER },
    };
    for (const Case& c : cases) {
        ChildProcess child;
        ChildOptions options;
        options.commandLine = c.commandLine;
        options.output = ChildOutput::Pipe;
        EXPECT_FALSE(child.Start(options)) << c.commandLine;
        EXPECT_EQ(child.LastError(), c.error) << c.commandLine;
    }
    ChildProcess badFolder;
    ChildOptions options;
    options.commandLine = "svchildprobe exit 0";
    options.currentDir = platform::text::WideToUtf8((fs::temp_directory_path() / L"sv missing folder").wstring());
    // For a missing working folder, only some nonzero error code is required.
    EXPECT_FALSE(badFolder.Start(options));
    EXPECT_NE(badFolder.LastError(), 0);
}

TEST(ChildProcessWin32, FindsProgramsBesideItselfAndAddsExe)
{
    const std::string found = ChildProcess::FindProgram("svchildprobe");
    ASSERT_FALSE(found.empty());
    // The bare name "svchildprobe" is found with .exe added.
    EXPECT_EQ(fs::path(platform::text::Utf8ToWideLenient(found)).filename(), fs::path(L"svchildprobe.exe"));
    EXPECT_EQ(ChildProcess::FindProgram("sv-no-such-program-anywhere"), "");
}

TEST(ChildProcessWin32, TerminateEndsTheChildWithExitCodeOne)
{
    ChildProcess child;
    ChildOptions options;
    options.commandLine = "svchildprobe hang";
    options.output = ChildOutput::Pipe;
    ASSERT_TRUE(child.Start(options));
    // Waiting for "ready" makes sure the child is running before it is ended.
    EXPECT_EQ(ReadLine(child), "ready");
    EXPECT_GT(child.Pid(), 0);
    EXPECT_FALSE(child.HasExited());
    EXPECT_TRUE(child.Terminate());
    int exitCode = -1;
    EXPECT_TRUE(child.Wait(exitCode));
    // Terminate ends the child with exit code 1.
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(child.HasExited());
    // Terminate is false once the child has already ended.
    EXPECT_FALSE(child.Terminate());
}

TEST(ChildProcessWin32, OutputToTheNullDeviceLeavesNothingToRead)
{
    ChildProcess child;
    ChildOptions options;
    options.commandLine = "svchildprobe out lost err lost exit 5";
    ASSERT_TRUE(child.Start(options));
    char buffer[16];
    // Without ChildOutput::Pipe there is no pipe to read, so Read gives -1; the exit code still
    // comes through Wait.
    EXPECT_EQ(child.Read(buffer, sizeof buffer), -1);
    int exitCode = -1;
    EXPECT_TRUE(child.Wait(exitCode));
    EXPECT_EQ(exitCode, 5);
}

} // namespace
