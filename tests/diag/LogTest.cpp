// The debug log: names and line format, the switches, the daily file, the
// viewer socket, the message limits and concurrent writers. Each case that
// logs runs in a forked child with its own settings store and folders.

#include "diag/Log.h"
#include "diag/LogNames.h"
#include "diag/log_device_manager.h"
#include "diag/LogTestSupport.h"
#include "platform/PlatformLog.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

using namespace logtest;

namespace {

// A named value stored under the log's settings key before anything is logged; the value may be a
// DWORD or, as one switch case shows, a string.
struct Switch {
    const wchar_t* name;
    platform::RegValue value;
};

Switch Dword(const wchar_t* name, platform::DWORD value) { return {name, platform::RegValue::Dword(value)}; }

// Writes each switch under HKEY_LOCAL_MACHINE\SOFTWARE\MyLog\Log through platform::Settings. Every
// caller runs it in the child after sandbox.applyEnvironment() and before the first log call.
void StoreSwitches(const std::vector<Switch>& switches)
{
    for (const Switch& s : switches)
        platform::Settings::SetValue(platform::HKEY_LOCAL_MACHINE, L"SOFTWARE\\MyLog\\Log", s.name, s.value);
}

// Both outputs on. Only DWORD 1 counts as on: the switch cases show that 2 or the text "1" leave
// the viewer off.
const std::vector<Switch> kBothOn = {Dword(L"EnableLogToView", 1), Dword(L"EnableLogToFile", 1)};

// The line a log call from this file produces, minus its time stamp.
std::string LinePattern(pid_t pid, const std::string& message)
{
    // Matches a whole line apart from its clock values. [0-2]\d allows hours 00 to 29, minutes and
    // seconds 00 to 59, and milliseconds have exactly three digits. The module and the source are
    // both "LogTest", for example "(4120) 09:05:07.042 LogTest_LogTest: hello". The message is
    // inserted raw, so callers must escape regex characters themselves, as "ollama\\.7z" does.
    return "\\(" + std::to_string(pid) + "\\) [0-2]\\d:[0-5]\\d:[0-5]\\d\\.\\d{3} LogTest_LogTest: " + message;
}

// Returns today's file split into lines without their CR LF. A missing file or an unterminated
// last line fails the test, but an empty vector or the lines read so far are still returned, so a
// later size check reports the count.
std::vector<std::string> FileLines(const LogSandbox& sandbox)
{
    std::vector<std::string> lines;
    const auto text = ReadWholeFile(sandbox.todaysLogFile());
    EXPECT_TRUE(text.has_value()) << sandbox.todaysLogFile();
    if (text) {
        EXPECT_TRUE(SplitCrLfLines(*text, lines)) << "a line lacks its CR LF";
    }
    return lines;
}

// The message part of a line ("...: message").
std::string MessageOf(const std::string& line)
{
    // The first ": " ends the module_source part; the time uses ':' with no space after it. A
    // message that itself contains ": " is therefore kept whole. A line with no separator yields
    // an empty string.
    const size_t separator = line.find(": ");
    return separator == std::string::npos ? std::string() : line.substr(separator + 2);
}

// Reads "<word> <who> line <index> [<payload>]" (std::regex would recurse once
// per payload character and overflow the stack on long lines).
bool ParseNumberedMessage(const std::string& message, const std::string& word, int& who, int& index,
                          std::string& payload)
{
    // %n records how many characters were consumed but is not counted in sscanf's return, so a
    // match returns exactly 2. If the literal "[" does not match, sscanf stops before %n and
    // consumed stays 0.
    const std::string format = word + " %d line %d [";
    int consumed = 0;
    if (std::sscanf(message.c_str(), (format + "%n").c_str(), &who, &index, &consumed) != 2 || consumed == 0)
        return false;
    // message cannot be empty here, because sscanf has already matched the prefix.
    if (message.back() != ']')
        return false;
    payload = message.substr(static_cast<size_t>(consumed), message.size() - static_cast<size_t>(consumed) - 1);
    return true;
}

} // namespace

TEST(LogNames, SourceShortName)
{
    // Seventy 'a's give a 63-character short name, so over-long names are capped rather than
    // rejected.
    const std::string longPath = "/src/" + std::string(70, 'a') + ".cpp";
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {
        {"/work/main/src/app/ExactImpl.cpp", "ExactImpl"},
        {"C:\\build\\Basic\\Sources\\Report\\Report.cpp", "Report"},
        {"Name.Part.cpp", "Name"},
        {"x/y.cpp", "y"},
        {"mixed\\dir/Page.cpp", "Page"},
        {"NoExtension", "NoExtension"},
        {"", "unknown"},
        {nullptr, "unknown"},
        {"/src/dir/", "unknown"},
        {"/src/.hidden", "unknown"},
        {longPath.c_str(), std::string(63, 'a')},
    };
    // Both '/' and '\\' count as separators, and the name stops at its first dot ("Name.Part.cpp"
    // gives "Name"). An empty path, a null path, a trailing separator or a leading dot all give
    // "unknown".
    for (const auto& c : cases)
        EXPECT_EQ(core_log::source_short_name(c.path), c.expected) << (c.path ? c.path : "(null)");
}

TEST(LogNames, ModuleName)
{
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/opt/sv/bin/svassistant", "svassistant"},
        {"/opt/sv/bin/My.Tool.exe", "My.Tool"},
        {"/opt/sv.d/bin/svtool", "svtool"},
        {"C:\\Program Files\\Setup.exe", "Setup"},
        {"Setup.exe", "Setup"},
        {"/opt/sv/bin/.hidden", "unknown"},
        {"", "unknown"},
    };
    // Unlike source names, only the last extension is dropped ("My.Tool.exe" gives "My.Tool"). A
    // dot in a directory ("sv.d") has no effect, and a hidden or empty name gives "unknown".
    for (const auto& c : cases)
        EXPECT_EQ(core_log::module_name_from_path(c.path), c.expected) << c.path;
}

TEST(LogLine, ComposesTheDocumentedLayout)
{
    core_log::line_stamp stamp;
    stamp.pid = 4120;
    stamp.hour = 9;
    stamp.minute = 5;
    stamp.second = 7;
    stamp.millisecond = 42;
    char line[512];
    // The hour, minute and second are padded to two digits and the milliseconds to three (9 gives
    // "09", 42 gives "042"). The returned length excludes the terminating NUL.
    const size_t length = core_log::log_device_manager::compose_line(line, sizeof(line), stamp, "Setup",
                                                                     "SeravonPage4", "Step1:DownloadOllama");
    EXPECT_EQ(std::string(line, length), "(4120) 09:05:07.042 Setup_SeravonPage4: Step1:DownloadOllama");
}

TEST(LogLine, CutLineReportsTheLengthInTheBuffer)
{
    // A module name long enough to push the line past message length + 255.
    const std::string module(240, 'm');
    const std::string message = "tail of the message";
    // The capacity is 19 + 256 = 275. The full line would need 17 (stamp) + 240 + 1 + 6 + 2 + 19 =
    // 285 characters, so it is cut to 274 characters plus the NUL.
    const size_t capacity = message.size() + 256;
    std::vector<char> line(capacity);
    const size_t length = core_log::log_device_manager::compose_line(line.data(), capacity, {}, module.c_str(),
                                                                     "Source", message.c_str());
    EXPECT_EQ(length, capacity - 1);
    EXPECT_EQ(std::strlen(line.data()), length);
    // A value-initialised stamp prints as all zeros.
    EXPECT_EQ(std::string(line.data(), 20), "(0) 00:00:00.000 mmm");
}

// Switch settings that must leave the log silent: no file, no folder, nothing
// to a listening viewer, for both calls.
TEST(LogSwitches, OffSettingsWriteNothingAnywhere)
{
    const struct {
        const char* what;
        std::vector<Switch> switches;
    } cases[] = {
        {"no key", {}},
        {"file on, view off", {Dword(L"EnableLogToView", 0), Dword(L"EnableLogToFile", 1)}},
        {"view 2 counts as off", {Dword(L"EnableLogToView", 2), Dword(L"EnableLogToFile", 1)}},
        {"view as text \"1\"",
         {{L"EnableLogToView", platform::RegValue::String(L"1")}, Dword(L"EnableLogToFile", 1)}},
        {"file switch only", {Dword(L"EnableLogToFile", 1)}},
    };
    // Only DWORD 1 for EnableLogToView turns logging on. With the view off, the file is not
    // written either, even when EnableLogToFile is 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogSandbox sandbox;
        ViewerSocket viewer(sandbox.viewerSocket());
        ASSERT_TRUE(viewer.bound());
        const int status = RunInChild([&] {
            sandbox.applyEnvironment();
            StoreSwitches(c.switches);
            SVLOG("narrow %d", 1);
            SVLOGW(L"wide %d", 2);
            // Exit code 3 marks a wrongly enabled view, so a status of 0 proves that
            // view_enabled() stayed false.
            if (core_log::log_device_manager::instance().view_enabled())
                _exit(3);
        });
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(std::filesystem::exists(sandbox.logFolder()));
        EXPECT_FALSE(viewer.receive(0).has_value());
    }
}

TEST(LogFile, LinesCarryPidTimeNamesAndEndInCrLf)
{
    LogSandbox sandbox;
    pid_t child = 0;
    const int status = RunInChild(
        [&] {
            sandbox.applyEnvironment();
            StoreSwitches(kBothOn);
            SVLOG("NetCallback  ret_code %d", 7);
            const wchar_t* file = L"/home/u/下载/ollama.7z";
            const wchar_t* dir = L"/home/u/SvAssistant/";
            SVLOGW(L"DoExtract strFile:%s,strDir:%s", file, dir);
            // In wide formats %s takes a wide string, while %hs and %S take narrow strings. %c
            // takes a wide character and %I64d takes a 64-bit value; 1 << 40 prints as
            // 1099511627776.
            SVLOGW(L"narrow argument %hs and %S, char %c, %I64d", "中文", "abc", L'é', 1LL << 40);
            // An empty source path is logged as the source name "unknown", matching
            // source_short_name("").
            core_log::write_log("", 0, "%s", "empty source");
        },
        &child);
    ASSERT_EQ(status, 0);

    const std::vector<std::string> lines = FileLines(sandbox);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(LinePattern(child, "NetCallback  ret_code 7"))))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(LinePattern(child, "DoExtract strFile:/home/u/下载/ollama\\.7z,strDir:/home/u/SvAssistant/"))))
        << lines[1];
    EXPECT_EQ(MessageOf(lines[2]), "narrow argument 中文 and abc, char é, 1099511627776");
    EXPECT_NE(lines[3].find(" LogTest_unknown: empty source"), std::string::npos) << lines[3];
}

TEST(LogFile, AppendsToAnExistingDailyFile)
{
    LogSandbox sandbox;
    std::filesystem::create_directories(sandbox.logFolder());
    { std::ofstream(sandbox.todaysLogFile(), std::ios::binary) << "earlier line\r\n"; }
    ASSERT_EQ(RunInChild([&] {
                  sandbox.applyEnvironment();
                  StoreSwitches(kBothOn);
                  SVLOG("later line");
              }),
              0);
    const std::vector<std::string> lines = FileLines(sandbox);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier line");
    EXPECT_EQ(MessageOf(lines[1]), "later line");
}

TEST(LogFile, MissingStateFolderIsCreated)
{
    LogSandbox sandbox;
    // Removing the whole state folder checks that the log recreates every missing parent before
    // its first line.
    std::filesystem::remove_all(sandbox.state());
    ASSERT_EQ(RunInChild([&] {
                  sandbox.applyEnvironment();
                  StoreSwitches(kBothOn);
                  SVLOG("first line on a fresh home");
              }),
              0);
    EXPECT_EQ(FileLines(sandbox).size(), 1u);
}

TEST(LogFile, UnwritableFolderLeavesLoggingSilent)
{
    LogSandbox sandbox;
    // A plain file where the log folder should be: the folder cannot be made.
    { std::ofstream(sandbox.logFolder()) << "not a folder"; }
    ASSERT_EQ(RunInChild([&] {
                  sandbox.applyEnvironment();
                  StoreSwitches(kBothOn);
                  SVLOG("nowhere to go %d", 1);
                  SVLOG("nowhere to go %d", 2);
              }),
              0);
    // Both calls return, the child exits with 0, and the blocking file's content is left
    // untouched.
    EXPECT_EQ(ReadWholeFile(sandbox.logFolder()), "not a folder");
}

// The converted form of a wide message, with its NUL, must fit 10,240 bytes;
// otherwise the line carries an empty message.
TEST(LogLimits, WideMessageIsWholeUpTo10239BytesElseEmpty)
{
    const struct {
        std::wstring message;
        size_t expectedBytes; // 0: logged empty
    } cases[] = {
        {std::wstring(10239, L'w'), 10239},
        {std::wstring(10240, L'w'), 0},
        {std::wstring(30000, L'w'), 0},
        {std::wstring(3413, L'中'), 10239}, // three bytes each in UTF-8
        {std::wstring(3414, L'中'), 0},
        {std::wstring(3412, L'中') + L"abc", 10239},
        {std::wstring(3412, L'中') + L"abcd", 0},
    };
    LogSandbox sandbox;
    ASSERT_EQ(RunInChild([&] {
                  sandbox.applyEnvironment();
                  StoreSwitches(kBothOn);
                  for (const auto& c : cases)
                      SVLOGW(L"%s", c.message.c_str());
              }),
              0);
    const std::vector<std::string> lines = FileLines(sandbox);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string message = MessageOf(lines[i]);
        EXPECT_EQ(message.size(), cases[i].expectedBytes);
        // An over-long wide message still produces a line, with an empty message after the usual
        // prefix.
        EXPECT_TRUE(lines[i].ends_with("LogTest_LogTest: " + message));
    }
}

TEST(LogLimits, NarrowMessageIsCutAtTenMebibytesLessTheNul)
{
    LogSandbox sandbox;
    // 10485760 is 10 × 1024 × 1024.
    const size_t limit = 10485760;
    ASSERT_EQ(RunInChild([&] {
                  sandbox.applyEnvironment();
                  StoreSwitches(kBothOn);
                  const std::string big(limit + 100, 'n');
                  SVLOG("%s", big.c_str());
                  // A message of exactly limit - 1 bytes passes whole, and the cut first message
                  // leaves the following "after" line intact.
                  SVLOG("%s", big.substr(0, limit - 1).c_str());
                  SVLOG("after");
              }),
              0);
    const std::vector<std::string> lines = FileLines(sandbox);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(MessageOf(lines[0]).size(), limit - 1);
    EXPECT_EQ(MessageOf(lines[1]).size(), limit - 1);
    EXPECT_EQ(MessageOf(lines[2]), "after");
}

TEST(LogConcurrency, ManyThreadsEveryLineWholeAndInOrderPerThread)
{
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 400;
    LogSandbox sandbox;
    ViewerSocket viewer(sandbox.viewerSocket());
    ASSERT_TRUE(viewer.bound());
    std::vector<std::string> received;
    const int status = RunInChildCollecting(viewer, received, [&] {
        sandbox.applyEnvironment();
        StoreSwitches(kBothOn);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                // Lines of varied size, some longer than any stdio buffer.
                for (int i = 0; i < kLinesPerThread; ++i) {
                    // The payload length is (i * 977) % 9000; for example i = 10 gives 9770 % 9000
                    // = 770. The letter 'a' + t identifies the writing thread.
                    const std::string payload(static_cast<size_t>((i * 977) % 9000), static_cast<char>('a' + t));
                    SVLOG("thread %d line %d [%s]", t, i, payload.c_str());
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    });
    ASSERT_EQ(status, 0);

    // The count must be exactly 3200. For each thread, nextLine starts at 0 and must step through
    // 0 to 399 in order, and each payload must match its expected length and letter. Together
    // these rule out both lost lines and interleaved lines.
    const auto check = [&](const std::vector<std::string>& lines, const char* device) {
        SCOPED_TRACE(device);
        ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
        std::map<int, int> nextLine;
        for (const std::string& line : lines) {
            int t = 0;
            int i = 0;
            std::string payload;
            ASSERT_TRUE(ParseNumberedMessage(MessageOf(line), "thread", t, i, payload)) << line.substr(0, 120);
            EXPECT_EQ(i, nextLine[t]++) << "thread " << t;
            EXPECT_EQ(payload, std::string(static_cast<size_t>((i * 977) % 9000), static_cast<char>('a' + t)));
        }
    };
    check(FileLines(sandbox), "file");
    // The same check is applied to the datagrams the viewer collected while the child ran.
    check(received, "viewer");
}

// Several programs append to the same daily file; lines longer than any
// stdio buffer must still never interleave.
TEST(LogConcurrency, ProcessesSharingTheDailyFileKeepEveryLineWhole)
{
    constexpr int kProcesses = 4;
    constexpr int kLinesPerProcess = 300;
    LogSandbox sandbox;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        // The children are forked directly, not through RunInChild, so all four write to the same
        // file at the same time.
        if (child == 0) {
            sandbox.applyEnvironment();
            StoreSwitches(kBothOn);
            for (int i = 0; i < kLinesPerProcess; ++i) {
                // Payloads reach 39999 bytes ((i * 4099) % 40000), far more than a single small
                // write.
                const std::string payload(static_cast<size_t>((i * 4099) % 40000), static_cast<char>('a' + p));
                SVLOG("process %d line %d [%s]", p, i, payload.c_str());
            }
            // _exit keeps the child from returning into the test runner and running further tests.
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::vector<std::string> lines = FileLines(sandbox);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kProcesses * kLinesPerProcess));
    std::map<int, int> nextLine;
    for (const std::string& line : lines) {
        int p = 0;
        int i = 0;
        std::string payload;
        ASSERT_TRUE(ParseNumberedMessage(MessageOf(line), "process", p, i, payload)) << line.substr(0, 120);
        EXPECT_EQ(i, nextLine[p]++) << "process " << p;
        EXPECT_EQ(payload, std::string(static_cast<size_t>((i * 4099) % 40000), static_cast<char>('a' + p)));
    }
}

TEST(LogViewer, DatagramIsTheLineWithoutNulOrLineBreak)
{
    LogSandbox sandbox;
    ViewerSocket viewer(sandbox.viewerSocket());
    ASSERT_TRUE(viewer.bound());
    std::vector<std::string> received;
    pid_t child = 0;
    const int status = RunInChildCollecting(viewer, received, [&] {
        sandbox.applyEnvironment();
        // Only the view switch is set, so the file stays off; the check at the end relies on this.
        StoreSwitches({Dword(L"EnableLogToView", 1)});
        child = getpid();
        SVLOG("checkStepOllama strDir:%s", "/opt/sv/");
        SVLOGW(L"CrashHandler");
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(received.size(), 2u);
    for (const std::string& datagram : received) {
        // Neither the string terminator nor the CR LF that file lines carry is sent in a datagram.
        EXPECT_EQ(datagram.find('\0'), std::string::npos);
        EXPECT_EQ(datagram.find_first_of("\r\n"), std::string::npos);
    }
    EXPECT_TRUE(std::regex_match(received[0], std::regex(R"(\(\d+\) \d\d:\d\d:\d\d\.\d{3} LogTest_LogTest: checkStepOllama strDir:/opt/sv/)")))
        << received[0];
    EXPECT_EQ(MessageOf(received[1]), "CrashHandler");
    // View on, file off: no file.
    EXPECT_FALSE(std::filesystem::exists(sandbox.logFolder()));
}

TEST(LogViewer, LargeLinesArriveWholeAndOverlongOnesArriveCut)
{
    LogSandbox sandbox;
    ViewerSocket viewer(sandbox.viewerSocket());
    ASSERT_TRUE(viewer.bound());
    std::vector<std::string> received;
    const int status = RunInChildCollecting(viewer, received, [&] {
        sandbox.applyEnvironment();
        StoreSwitches(kBothOn);
        SVLOG("big [%s]", std::string(200000, 'b').c_str());
        // A 10,000,000-byte payload exceeds what one datagram can hold, while the 200,000-byte one
        // does not.
        SVLOG("huge [%s]", std::string(10000000, 'h').c_str());
        SVLOG("small after");
    });
    ASSERT_EQ(status, 0);
    const std::vector<std::string> lines = FileLines(sandbox);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], lines[0]);
    // Longer than any datagram the socket allows: a prefix, the file has all.
    EXPECT_LT(received[1].size(), lines[1].size());
    EXPECT_GT(received[1].size(), 200000u);
    EXPECT_TRUE(lines[1].starts_with(received[1]));
    EXPECT_EQ(received[2], lines[2]);
}

TEST(LogViewer, ViewerStartedLaterIsNotSeen)
{
    LogSandbox sandbox;
    int ready[2];
    int go[2];
    // Two pipes order the steps. The child logs once and signals "ready", the parent then binds
    // the viewer and writes to "go", and only then does the child log again.
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::optional<ViewerSocket> viewer;
    const pid_t child = fork();
    if (child == 0) {
        sandbox.applyEnvironment();
        StoreSwitches(kBothOn);
        SVLOG("before the viewer");
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
        SVLOG("after the viewer");
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    viewer.emplace(sandbox.viewerSocket());
    ASSERT_TRUE(viewer->bound());
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Nothing arrives even though the viewer was bound before the second call, while the file
    // still receives both lines.
    EXPECT_FALSE(viewer->receive(0).has_value());
    EXPECT_EQ(FileLines(sandbox).size(), 2u);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
}

TEST(LogViewer, StaleSocketFileDoesNotBlockTheFile)
{
    LogSandbox sandbox;
    {
        // Bound and closed: the file stays, nobody listens.
        ViewerSocket gone(sandbox.viewerSocket());
        ASSERT_TRUE(gone.bound());
    }
    { std::ofstream(sandbox.viewerSocket()) << "stale"; }
    ASSERT_EQ(RunInChild([&] {
                  sandbox.applyEnvironment();
                  StoreSwitches(kBothOn);
                  SVLOG("file only");
              }),
              0);
    // The unanswered viewer path must not stop the line from reaching the file.
    EXPECT_EQ(FileLines(sandbox).size(), 1u);
}

TEST(LogPlatformSink, PlatformProblemsReachTheLogWhenItIsOnElseStderr)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "log on" : "log off");
        LogSandbox sandbox;
        const std::string errors = sandbox.state() + "/stderr.txt";
        ASSERT_EQ(RunInChild([&] {
                      // stderr is sent to a file so the parent can read what the child printed; if
                      // that fails, the child exits with 3.
                      if (!std::freopen(errors.c_str(), "w", stderr))
                          _exit(3);
                      sandbox.applyEnvironment();
                      StoreSwitches(on ? kBothOn : std::vector<Switch> {});
                      SVLOG("log created");
                      platform::PlatformLog("/src/platform/HiveFile.cpp", "hive problem %d", 5);
                      std::fflush(stderr);
                  }),
                  0);
        const std::string stderrText = ReadWholeFile(errors).value_or("");
        if (on) {
            const std::vector<std::string> lines = FileLines(sandbox);
            ASSERT_EQ(lines.size(), 2u);
            // With the log on, the platform message becomes the second file line, named after
            // "HiveFile" from its source path, and nothing reaches stderr.
            EXPECT_TRUE(lines[1].ends_with("LogTest_HiveFile: hive problem 5")) << lines[1];
            EXPECT_EQ(stderrText.find("hive problem"), std::string::npos);
        } else {
            // With no switches stored, the same message goes to stderr instead.
            EXPECT_NE(stderrText.find("hive problem 5"), std::string::npos) << stderrText;
        }
    }
}
