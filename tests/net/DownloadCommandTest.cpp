// svtool download, run as a program against the fixture server program: a large
// file in two segments, ranges answered with 200, a dropped connection, an error
// status, bad arguments, the progress lines on a pipe, and a broken download
// continued (or, with --no-resume, fetched again).

#include "LoopbackServer.h"
#include "common/WaitFor.h"
#include "net/CDownloadState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kBin = SV_BIN_DIR;

// Any stat failure, not only a missing file, counts as absent.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture server as a child process; it ends when our end of its stdin closes.
class FixtureServer {
public:
    // Two pipes: the child's stdin reads toChild and its stdout writes fromChild. The parent takes
    // the port from the first "port N" line. If a pipe fails, m_pid stays -1 and the port stays 0,
    // which SetUpTestSuite asserts against.
    explicit FixtureServer(const std::string& file)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], STDIN_FILENO);
            ::dup2(fromChild[1], STDOUT_FILENO);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::string program = kBin + "/netfixtureserver";
            ::execl(program.c_str(), program.c_str(), "--file", file.c_str(), "--watch-stdin", "--lifetime", "300",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_stdin = toChild[1];
        FILE* out = ::fdopen(fromChild[0], "r");
        if (out && std::fscanf(out, "port %d", &m_port) != 1)
            m_port = 0;
        if (out)
            std::fclose(out);
    }
    ~FixtureServer()
    {
        // Closing our end of the child's stdin is what ends the server. waitpid then blocks until
        // it has gone.
        if (m_stdin >= 0)
            ::close(m_stdin);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    std::string Url(const std::string& pathAndQuery) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class DownloadCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the XXXXXX in folder itself.
        char folder[] = "/tmp/svnet-cmd-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        s_folder = folder;
        s_source = s_folder + "/served.bin";
        // 256 MiB, which is 268435456 bytes, the count LargeFileInTwoSegmentsIsByteIdentical
        // expects in the output.
        ASSERT_TRUE(nettest::WritePatternFile(s_source, kLarge));
        // One server is shared by every test of the suite and deleted in TearDownTestSuite.
        s_server = new FixtureServer(s_source);
        ASSERT_GT(s_server->Port(), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        std::string command = "rm -rf '" + s_folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    ToolRun Svtool(const std::string& arguments)
    {
        ToolRun run;
        std::string out = s_folder + "/stdout", err = s_folder + "/stderr";
        // arguments are pasted into the shell line verbatim, so callers quote URLs and paths
        // themselves. stdout goes to a file, not a terminal. Each call overwrites the same two
        // output files.
        std::string command = "'" + kBin + "/svtool' download " + arguments + " >'" + out + "' 2>'" + err + "' </dev/null";
        int status = std::system(command.c_str());
        // A run killed by a signal reports -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadAll(out);
        run.err = ReadAll(err);
        return run;
    }

    std::string Target(const std::string& name) const { return s_folder + "/" + name; }

    static constexpr uint64_t kLarge = 256ull << 20;
    static std::string s_folder;
    static std::string s_source;
    static FixtureServer* s_server;
};

std::string DownloadCommandTest::s_folder;
std::string DownloadCommandTest::s_source;
FixtureServer* DownloadCommandTest::s_server = nullptr;

} // namespace

TEST_F(DownloadCommandTest, LargeFileInTwoSegmentsIsByteIdentical)
{
    std::string target = Target("two-segments.bin");
    ToolRun run = Svtool("'" + s_server->Url("/file") + "' '" + target + "' --segments 2");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nettest::FirstPatternMismatch(target, kLarge), -1);
    EXPECT_FALSE(Exists(target + ".part"));
    EXPECT_NE(run.out.find("downloaded 268435456 bytes"), std::string::npos) << run.out;
    ::unlink(target.c_str());
}

TEST_F(DownloadCommandTest, RangesAnsweredWithTheWholeBodyStillComplete)
{
    std::string target = Target("no-range.bin");
    // The query asks the fixture server to answer range requests with the whole body, and the
    // download must still complete.
    ToolRun run = Svtool("'" + s_server->Url("/file?norange=1") + "' '" + target + "' --segments 2");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nettest::FirstPatternMismatch(target, kLarge), -1);
    ::unlink(target.c_str());
}

TEST_F(DownloadCommandTest, FailuresExitWithTheReasonAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::string url;
        std::string reason;
    };
    const Case cases[] = {
        {"dropped connection", s_server->Url("/file?drop=100000000"), "result code -10 (R_PARTIAL), HTTP status 0"},
        {"error status", s_server->Url("/status/404"), "result code 0 (R_OK), HTTP status 404"},
        {"refused port", "http://127.0.0.1:" + std::to_string(nettest::RefusedPort()) + "/file",
         "result code -7 (R_CONNECT), HTTP status 0"},
    };
    for (const Case& c : cases) {
        // Every case reuses one target, since none of them may leave a file behind.
        std::string target = Target("failed.bin");
        ToolRun run = Svtool("'" + c.url + "' '" + target + "' --segments 2");
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(Exists(target)) << c.what;
        EXPECT_FALSE(Exists(target + ".part")) << c.what;
    }
}

TEST_F(DownloadCommandTest, BadArgumentsAreRefused)
{
    const char* cases[] = {
        "", "only-url", "a b c", "a b --segments", "a b --segments 0", "a b --segments x", "a b --timeout -5",
        "a b --speed 3",
    };
    for (const char* arguments : cases) {
        ToolRun run = Svtool(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        // rfind at position 0 is a prefix test: stderr must begin with "svtool: ".
        EXPECT_EQ(run.err.rfind("svtool: ", 0), 0u) << arguments << ": " << run.err;
    }
}

TEST_F(DownloadCommandTest, PlainProgressLinesWhenNotOnATerminal)
{
    std::string target = Target("paced.bin");
    // 16 KiB every 40 ms: about 2.5 s for 1 MiB, so at least one report a second.
    ToolRun run = Svtool("'" + s_server->Url("/data/1048576?pace=40") + "' '" + target + "' --timeout 60000");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nettest::FirstPatternMismatch(target, 1048576), -1);
    // No carriage return means each progress report is a line of its own, not one line redrawn in
    // place.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    size_t line = run.out.find("progress ");
    ASSERT_NE(line, std::string::npos) << run.out;
    EXPECT_EQ(line, 0u);
    std::string first = run.out.substr(0, run.out.find('\n'));
    EXPECT_NE(first.find("/1048576 bytes "), std::string::npos) << first;
    EXPECT_NE(first.find("/s eta "), std::string::npos) << first;
    ::unlink(target.c_str());
}

TEST_F(DownloadCommandTest, BrokenDownloadContinuesUnlessToldToStartOver)
{
    struct Case {
        const char* what;
        const char* option;
        bool fromScratch;
        // The size appears in the URL path, so each case gets a distinct path.
        uint64_t size;  // a path of its own, so that only its first request breaks
    };
    const Case cases[] = {
        {"continue", "", false, 3000000},
        {"--no-resume", " --no-resume", true, 3000001},
    };
    constexpr int64_t kBreak = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = Target("resumed.bin");
        std::string url = s_server->Url("/data/" + std::to_string(c.size) + "?etag=1&drop=" + std::to_string(kBreak) +
                                        "&dropfirst=1");
        ToolRun first = Svtool("'" + url + "' '" + target + "'");
        EXPECT_EQ(first.exitCode, 1) << first.err;
        ASSERT_TRUE(Exists(target + ".part"));
        ASSERT_TRUE(Exists(target + ".part.state"));
        // Marks the bytes already there: a continued download does not fetch them again.
        {
            // in|out opens the existing .part without truncating it. The first kBreak bytes become
            // 'X': a resumed run keeps them, and a fresh one replaces them with the pattern.
            std::fstream part(target + ".part", std::ios::binary | std::ios::in | std::ios::out);
            part.write(std::string(kBreak, 'X').data(), kBreak);
        }
        ToolRun second = Svtool("'" + url + "' '" + target + "'" + c.option);
        EXPECT_EQ(second.exitCode, 0) << second.err;
        std::string body = ReadAll(target);
        ASSERT_EQ(body.size(), c.size);
        if (c.fromScratch) {
            EXPECT_EQ(nettest::FirstPatternMismatch(target, c.size), -1);
        } else {
            EXPECT_EQ(body.substr(0, kBreak), std::string(kBreak, 'X'));
            // The rest must be the pattern from offset kBreak onward, fetched by the second run.
            EXPECT_TRUE(body.substr(kBreak) == nettest::PatternBytes(kBreak, c.size - kBreak));
        }
        EXPECT_FALSE(Exists(target + ".part"));
        EXPECT_FALSE(Exists(target + ".part.state"));
        ::unlink(target.c_str());
    }
}

// Killed outright in the middle, the program leaves a state close behind the
// bytes it wrote: the next run fetches at most 5 % more than was still missing.
TEST_F(DownloadCommandTest, KilledDownloadContinuesWithLittleFetchedTwice)
{
    // An in-process server, whose Requests() shows how many bytes it handed out.
    nettest::LoopbackServer server;
    ASSERT_GT(server.Port(), 0);
    // 8 MiB at 16 KiB per 10 ms is 512 chunks, about 5.1 s.
    constexpr uint64_t kSize = 8 * 1024 * 1024;
    // 16 KiB every 10 ms: seconds long, so the kill lands in the middle.
    std::string url = server.Url("/data/" + std::to_string(kSize) + "?etag=1&pace=10");
    std::string target = Target("killed.bin");
    std::string state = target + ".part.state";

    pid_t child = ::fork();
    if (child == 0) {
        // Silences the child so its output does not mix with the test's.
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        std::string program = kBin + "/svtool";
        ::execl(program.c_str(), program.c_str(), "download", url.c_str(), target.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Killed once the state on disk says a quarter is there.
    bool quarter = svtest::WaitFor(
        [&] {
            auto saved = basic_net::CDownloadState::Load(state);
            // At most 6 MiB (6291456 bytes) missing, so at least a quarter is on disk by the saved
            // state.
            return saved && saved->MissingBytes() <= static_cast<int64_t>(kSize * 3 / 4);
        },
        std::chrono::seconds(120));
    // ... and then a little later, at no particular moment of the program's own.
    auto sentSoFar = [&] {
        int64_t sent = 0;
        for (const nettest::SeenRequest& request : server.Requests())
            sent += request.sentSoFar;
        return sent;
    };
    const int64_t atQuarter = sentSoFar();
    // A further 700 KiB sent, polled every millisecond, before the kill.
    bool later = svtest::WaitFor([&] { return sentSoFar() >= atQuarter + 700 * 1024; }, std::chrono::seconds(120),
                                 std::chrono::milliseconds(1));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The asserts come after kill and waitpid, so the child is reaped even when a wait failed.
    ASSERT_TRUE(quarter);
    ASSERT_TRUE(later);
    int64_t sentBeforeKill = 0;
    std::vector<nettest::SeenRequest> firstRun = server.Requests();
    for (const nettest::SeenRequest& request : firstRun)
        sentBeforeKill += request.sentSoFar;
    // At most what the server handed out was on disk; the rest was missing.
    int64_t missing = static_cast<int64_t>(kSize) - sentBeforeKill;
    ASSERT_GT(missing, 0);

    ToolRun second = Svtool("'" + url + "' '" + target + "'");
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(nettest::FirstPatternMismatch(target, kSize), -1);
    std::vector<nettest::SeenRequest> all = server.Requests();
    int64_t fetchedAgain = 0;
    // Requests past firstRun.size() belong to the second run only.
    for (size_t i = firstRun.size(); i < all.size(); ++i)
        fetchedAgain += all[i].bytesSent;
    EXPECT_LE(fetchedAgain, missing + missing / 20) << "missing " << missing;
    ::unlink(target.c_str());
}
