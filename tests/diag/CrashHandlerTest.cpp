// The crash handler end to end: the fixture crashes in each way, and each
// crash must leave a whole dump under the expected name with the expected
// exception code, start the reporter with exactly the expected command line
// in the reporter's folder, and end the process by the crash's own signal.

#include "diag/CrashTestSupport.h"
#include "platform/Settings.h"
#include "support/SysUtils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <set>

namespace {

using crashtest::CrashSandbox;
using crashtest::ReporterRecord;

struct CrashCase {
    const char* mode;
    int signal;
    long long exceptionCode;  // signed, as the reporter gets it
    bool onWorkerThread;
};

void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.mode;
}

const CrashCase kCases[] = {
    {"null-write", SIGSEGV, -1073741819, false},       // 0xC0000005
    {"abort", SIGABRT, 1073741845, false},             // 0x40000015
    {"divide", SIGFPE, -1073741676, false},            // 0xC0000094
    {"overflow", SIGSEGV, -1073741571, false},         // 0xC00000FD
    {"overflow-thread", SIGSEGV, -1073741571, true},
    {"thread", SIGSEGV, -1073741819, true},
    {"throw-thread", SIGABRT, 1073741845, true},
};

std::string FixturePath()
{
    return crashtest::BinDir() + "/crash_fixture";
}

// "1001" for file version 1.0.0.1: what the name carries for this build.
std::string VersionDigits(const std::string& program)
{
    std::wstring fileVersion;
    std::wstring productVersion;
    if (!util::GetFileVersions(util::MultiByteToWide(program, util::CP_UTF8).c_str(), fileVersion, productVersion))
        return {};
    std::string digits;
    for (wchar_t c : fileVersion)
        if (c != L'.')
            digits += static_cast<char>(c);
    return digits;
}

// Checks one dump's name and content against its process; returns the
// reporter command line it calls for.
std::vector<std::string> CheckDump(const CrashSandbox& sandbox, const std::string& name, const std::string& title,
                                   const std::string& versionDigits, pid_t pid, const CrashCase& expected,
                                   const std::string& reporter)
{
    const std::regex shape(title + "-(\\d\\d)(\\d\\d)(\\d\\d)-" + versionDigits + "-" + std::to_string(pid) +
                           "-(\\d+)\\.dmp");
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(name, parts, shape)) << name;
    if (parts.empty())
        return {};

    core_crash::CrashDump dump;
    std::string error;
    EXPECT_TRUE(core_crash::CrashDumpReader::Load(sandbox.DumpFolder() + name, dump, error)) << error;
    EXPECT_TRUE(dump.complete) << name;
    EXPECT_EQ(dump.Number("signal"), expected.signal);
    EXPECT_EQ(dump.Number("exception-code"), expected.exceptionCode);
    EXPECT_EQ(dump.Number("pid"), pid);
    EXPECT_EQ(std::to_string(dump.Number("tid")), parts[4].str());
    EXPECT_EQ(dump.Number("tid") != pid, expected.onWorkerThread);
    EXPECT_EQ(dump.Field("title"), title);
    EXPECT_FALSE(dump.registers.empty());
    EXPECT_FALSE(dump.backtrace.empty());
    EXPECT_FALSE(dump.stack.empty());
    EXPECT_NE(dump.maps.find(title), std::string::npos);
    EXPECT_EQ(dump.Field("build-id").size(), 40u);

    // "time 2026-12-13 14:25:03": the name's hhmmss and the reporter's date.
    const std::string time = dump.Field("time");
    EXPECT_EQ(time.size(), 19u) << time;
    if (time.size() != 19)
        return {};
    EXPECT_EQ(time.substr(11, 2) + time.substr(14, 2) + time.substr(17, 2),
              parts[1].str() + parts[2].str() + parts[3].str());
    // The folder ends with '/' and the name is joined with one more.
    return {reporter, "-c", "0", "-e", std::to_string(expected.exceptionCode), "-f", sandbox.DumpFolder() + "/" + name,
            "-m", title, "-d", time.substr(0, 10)};
}

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashHandlerTest, CrashLeavesDumpStartsReporterAndEndsBySignal)
{
    const CrashCase& crash = GetParam();
    CrashSandbox sandbox;
    const crashtest::CrashRun run = sandbox.Run(FixturePath(), crash.mode);
    EXPECT_TRUE(run.Signalled(crash.signal)) << "status " << run.status;

    const std::vector<std::string> names = sandbox.DumpNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string reporter = crashtest::BinDir() + "/BugReport";
    const std::vector<std::string> expectedArgs =
        CheckDump(sandbox, names[0], "crash_fixture", VersionDigits(FixturePath()), run.pid, crash, reporter);

    const std::vector<ReporterRecord> records = sandbox.WaitForRecords(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, expectedArgs);
    EXPECT_EQ(records[0].cwd, crashtest::BinDir());
}

INSTANTIATE_TEST_SUITE_P(EachWay, CrashHandlerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                             std::string name = info.param.mode;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// Two threads fault at the same moment. Whether the second gets into the
// handler before the first has ended the process depends on the scheduler,
// so the count may be one or two; every dump there is must be whole, its own
// thread's, and reported once.
TEST(CrashHandlerConcurrency, TwoThreadsCrashingAtOnceEachLeaveAWholeDump)
{
    const CrashCase crash {"two-threads", SIGSEGV, -1073741819, true};
    for (int attempt = 0; attempt < 5; ++attempt) {
        CrashSandbox sandbox;
        const crashtest::CrashRun run = sandbox.Run(FixturePath(), crash.mode);
        EXPECT_TRUE(run.Signalled(SIGSEGV)) << "status " << run.status;
        const std::vector<std::string> names = sandbox.DumpNames();
        ASSERT_GE(names.size(), 1u);
        ASSERT_LE(names.size(), 2u);
        std::set<std::vector<std::string>> expected;
        for (const std::string& name : names)
            expected.insert(CheckDump(sandbox, name, "crash_fixture", VersionDigits(FixturePath()), run.pid, crash,
                                      crashtest::BinDir() + "/BugReport"));
        EXPECT_EQ(expected.size(), names.size()) << "two dumps of one thread";
        const std::vector<ReporterRecord> records = sandbox.WaitForRecords(names.size());
        std::set<std::vector<std::string>> started;
        for (const ReporterRecord& record : records)
            started.insert(record.args);
        EXPECT_EQ(started, expected);
    }
}

// The reporter folder: beside the program, except for the program title
// "TestNetwork" (exactly), whose reporter lies in a development folder
// relative to it; the reporter runs with that folder as its current folder.
TEST(CrashHandlerReporter, ReporterFolderFollowsTheProgramTitle)
{
    struct Layout {
        const char* title;
        const char* reporterDir;  // relative to the program's folder
    };
    const Layout layouts[] = {
        {"TestNetwork", "../../../PinwickView/output/Bin/Debug/"},
        {"testnetwork", ""},
        {"TestNetworkX", ""},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.title);
        CrashSandbox sandbox;
        const std::string programDir = sandbox.Root() + "/tree/a/b/c/";
        crashtest::fs::create_directories(programDir);
        crashtest::fs::create_directories(programDir + layout.reporterDir);
        const std::string program = programDir + layout.title;
        crashtest::fs::copy_file(FixturePath(), program);
        crashtest::fs::copy_file(crashtest::BinDir() + "/BugReport", programDir + layout.reporterDir + "BugReport");

        const crashtest::CrashRun run = sandbox.Run(program, "abort");
        EXPECT_TRUE(run.Signalled(SIGABRT));
        const std::vector<std::string> names = sandbox.DumpNames();
        ASSERT_EQ(names.size(), 1u);
        const CrashCase crash {"abort", SIGABRT, 1073741845, false};
        const std::string reporter = programDir + layout.reporterDir + "BugReport";
        const std::vector<std::string> expectedArgs =
            CheckDump(sandbox, names[0], layout.title, VersionDigits(program), run.pid, crash, reporter);
        const std::vector<ReporterRecord> records = sandbox.WaitForRecords(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].args, expectedArgs);
        EXPECT_EQ(records[0].cwd, crashtest::fs::canonical(programDir + layout.reporterDir).string());
    }
}

} // namespace

namespace {

// Switches the debug log on (view and file) in the sandbox's settings store;
// done in a child process, since the store keeps its folder per process.
void SwitchLogOn(const CrashSandbox& sandbox)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("SVASSISTANT_REGISTRY", sandbox.RegistryDir().c_str(), 1);
        bool ok = true;
        for (const wchar_t* name : {L"EnableLogToView", L"EnableLogToFile"})
            ok = platform::Settings::SetValue(platform::HKEY_LOCAL_MACHINE, L"SOFTWARE\\MyLog\\Log", name,
                                              platform::RegValue::Dword(1)) &&
                 ok;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The messages of the log lines "(pid) hh:mm:ss.mmm <module>_<source>: <message>"
// the process wrote with that source name.
std::vector<std::string> LoggedMessages(const std::string& logFolder, pid_t pid, const std::string& origin)
{
    std::vector<std::string> messages;
    std::error_code ec;
    const std::regex line("\\((\\d+)\\) \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ([^:]+): (.*)\r");
    for (const auto& entry : crashtest::fs::directory_iterator(logFolder, ec)) {
        std::ifstream in(entry.path());
        for (std::string text; std::getline(in, text);) {
            std::smatch parts;
            if (std::regex_match(text, parts, line) && parts[1].str() == std::to_string(pid) && parts[2] == origin)
                messages.push_back(parts[3].str());
        }
    }
    return messages;
}

// With the debug log on, the handler writes its four lines through the log's
// signal-safe path, in order, whether the reporter starts or not.
TEST(CrashHandlerLog, HandlerLinesReachTheLogFile)
{
    for (bool withReporter : {true, false}) {
        SCOPED_TRACE(withReporter ? "reporter beside the program" : "no reporter");
        CrashSandbox sandbox;
        SwitchLogOn(sandbox);
        const std::string programDir = sandbox.Root() + "/programs/";
        crashtest::fs::create_directories(programDir);
        const std::string program = programDir + "crash_fixture";
        crashtest::fs::copy_file(FixturePath(), program);
        const std::string reporter = programDir + "BugReport";
        if (withReporter)
            crashtest::fs::copy_file(crashtest::BinDir() + "/BugReport", reporter);

        const crashtest::CrashRun run = sandbox.Run(program, "null-write");
        EXPECT_TRUE(run.Signalled(SIGSEGV));
        const std::vector<std::string> names = sandbox.DumpNames();
        ASSERT_EQ(names.size(), 1u);
        const CrashCase crash {"null-write", SIGSEGV, -1073741819, false};
        const std::vector<std::string> args =
            CheckDump(sandbox, names[0], "crash_fixture", VersionDigits(program), run.pid, crash, reporter);
        ASSERT_EQ(args.size(), 11u);
        const std::string commandLine = "\"" + args[0] + "\" -c 0 -e " + args[4] + " -f \"" + args[6] + "\" -m \"" +
                                        args[8] + "\" -d \"" + args[10] + "\"";
        const std::vector<std::string> expected = {
            "CrashHandler",
            "GenerateDump fileName:" + args[6],
            "CrashHandler szCmd:" + commandLine,
            "create bugReport: " + commandLine + (withReporter ? " return 1" : " return 0"),
        };
        EXPECT_EQ(LoggedMessages(sandbox.StateDir() + "/MyLog", run.pid, "crash_fixture_CrashHandler"), expected);
        if (withReporter) {
            EXPECT_EQ(sandbox.WaitForRecords(1).size(), 1u);
        }
    }
}

} // namespace

namespace {

// svtool installs the handler first thing: a fatal signal sent to a running
// svtool (the log viewer, which waits until stopped) leaves its dump and
// starts the reporter beside it, and svtool ends by that signal.
TEST(CrashHandlerPrograms, SvtoolInstallsTheHandler)
{
    CrashSandbox sandbox;
    const std::string socket = sandbox.Root() + "/run/LogView_lvhmgr";
    pid_t viewer = fork();
    if (viewer == 0) {
        setenv("XDG_RUNTIME_DIR", (sandbox.Root() + "/run").c_str(), 1);
        setenv("XDG_DATA_HOME", sandbox.DataDir().c_str(), 1);
        setenv("BUGREPORT_RECORD_DIR", sandbox.RecordDir().c_str(), 1);
        setenv("SVASSISTANT_REGISTRY", sandbox.RegistryDir().c_str(), 1);
        const rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const std::string svtool = crashtest::BinDir() + "/svtool";
        execl(svtool.c_str(), svtool.c_str(), "log-view", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The socket is bound well after main's first line.
    ASSERT_TRUE(svtest::WaitFor([&] { return crashtest::fs::exists(socket); }, std::chrono::seconds(60)));
    kill(viewer, SIGBUS);
    int status = 0;
    while (waitpid(viewer, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << "status " << status;

    const std::vector<std::string> names = sandbox.DumpNames();
    ASSERT_EQ(names.size(), 1u);
    const CrashCase crash {"kill", SIGBUS, -1073741819, false};
    const std::vector<std::string> expectedArgs =
        CheckDump(sandbox, names[0], "svtool", VersionDigits(crashtest::BinDir() + "/svtool"), viewer, crash,
                  crashtest::BinDir() + "/BugReport");
    const std::vector<ReporterRecord> records = sandbox.WaitForRecords(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, expectedArgs);
}

} // namespace
