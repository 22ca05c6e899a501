/*
 * Tests the archive extractor, which runs an external "7z" process and reports back through window
 * messages. The fixture builds a source tree of ASCII, spaced and CJK names with random contents
 * and packs it with the real tool. Extract then drives DoExtract against a callback window, and a
 * message loop runs until the result message posts quit 0 or a two-minute timer posts quit 1. Some
 * cases put a fake "7z" script first on PATH to control its output and exit code exactly. Others
 * call the static parsing, sizing and packing helpers directly. PATH is saved in SetUp and
 * restored in TearDown, so any test may change it.
 */
#include "app/ExactImpl.h"
#include "common/PrivateMount.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "support/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using platform::UINT;
using platform::WPARAM;

namespace {

struct Message {
    UINT message;
    WPARAM wParam;
    // Defaults to 0, so the job test can record a message from just two fields.
    platform::LPARAM lParam = 0;
};

struct ExtractRun {
    bool started = false;
    std::vector<Message> messages;

    // -1 when nothing arrived, so a run without any message can never match an expected 0 or 100.
    int Result() const { return messages.empty() ? -1 : static_cast<int>(messages.back().wParam); }
    CExactImpl::ExtractDetail Detail() const
    {
        // Decodes the lParam of the last message; an empty run gives a default detail.
        return messages.empty() ? CExactImpl::ExtractDetail{} : CExactImpl::DetailOf(messages.back().lParam);
    }
    std::vector<int> Progress() const
    {
        // Keeps only the progress values, in the order they arrived.
        std::vector<int> values;
        for (const Message& m : messages)
            if (m.message == WM_EXTRACT_PROGRESS)
                values.push_back(static_cast<int>(m.wParam));
        return values;
    }
};

std::wstring Wide(const fs::path& path)
{
    // Goes through UTF-8, so the CJK names reach the extractor intact.
    return util::MultiByteToWide(path.string(), util::CP_UTF8);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& data)
{
    // Creates the parent folders first, so nested names such as "sub dir/data.bin" can be written.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failing comparison reproduces exactly.
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(generator());
    return data;
}

// Runs the real 7z (or whatever "7z" the PATH finds) to completion.
int RunTool(const std::vector<std::string>& args)
{
    std::string commandLine = "7z";
    // Each argument is quoted on its own, so names with spaces stay single arguments.
    for (const auto& arg : args)
        commandLine += " " + platform::CommandLine::Quote(arg);
    platform::ChildProcess tool;
    platform::ChildOptions options;
    options.commandLine = commandLine;
    // -1 when the process cannot be started; otherwise Wait fills in the exit code.
    if (!tool.Start(options))
        return -1;
    int exitCode = -1;
    tool.Wait(exitCode);
    return exitCode;
}

class ExactImplTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "exactimpl-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer of a non-const
        // string.
        m_root = mkdtemp(pattern.data());
        m_source = m_root / "source";
        m_files = {
            { "plain.txt", "hello archive\n" },
            { "sub dir/data.bin", RandomBytes(300000, 1) },
            { "模型 文件/权重.bin", RandomBytes(70000, 2) },
        };
        for (const auto& [name, data] : m_files)
            WriteFile(m_source / name, data);
        const char* path = std::getenv("PATH");
        // An unset PATH is saved as empty, so TearDown always has a value to restore.
        m_savedPath = path ? path : "";
    }

    void TearDown() override
    {
        // PATH is restored before the root is removed, so no later test finds this test's fake
        // tool first.
        setenv("PATH", m_savedPath.c_str(), 1);
        fs::remove_all(m_root);
    }

    fs::path MakeArchive(const std::string& name, const std::string& password = {}, bool encryptHeaders = false)
    {
        fs::path archive = m_root / "archives" / name;
        fs::create_directories(archive.parent_path());
        // Packing "source/." stores the tree's contents under their relative names, and
        // ExpectIdenticalTree depends on those names.
        std::vector<std::string> args = { "a", archive.string(), (m_source / ".").string(), "-mx1" };
        if (!password.empty())
            args.push_back("-p" + password);
        if (encryptHeaders)
            args.push_back("-mhe=on");
        // EXPECT rather than ASSERT, because this function returns a value. A failure is recorded
        // and the path is still returned.
        EXPECT_EQ(RunTool(args), 0);
        return archive;
    }

    fs::path DamagedCopy(const fs::path& archive)
    {
        fs::path damaged = archive.parent_path() / ("damaged " + archive.filename().string());
        std::string data = ReadFile(archive);
        // Flips bytes 64 to 4095, or fewer in a shorter archive, and leaves the first 64 bytes
        // untouched. The tests expect this copy to be classed as a broken archive.
        for (size_t i = 64; i < 4096 && i < data.size(); ++i)
            data[i] = static_cast<char>(data[i] ^ 0x5a);
        WriteFile(damaged, data);
        return damaged;
    }

    // A 7z placed beside the test program is found before anything on PATH.
    static bool ToolBesideTheProgram()
    {
        // The folder is joined to "7z" directly, so it is expected to end in a separator; the
        // argument test strips that trailing '/'.
        return fs::exists(util::WideToMultiByte(util::GetAppDir(), util::CP_UTF8) + "7z");
    }

    // Puts a stand-in "7z" first on PATH for the cases that need a tool's exact
    // output or exit code. It cannot list archives, so the extractor's room
    // check is left out and the script alone runs.
    void UseFakeTool(const std::string& script)
    {
        fs::path bin = m_root / "fakebin";
        // The fake exits 2 for the "l" listing command, so the listing fails. For every other
        // command the given script runs.
        WriteFile(bin / "7z", "#!/bin/sh\n[ \"$1\" = l ] && exit 2\n" + script);
        fs::permissions(bin / "7z", fs::perms::owner_all);
        // The fake tool's folder is put before the saved PATH rather than replacing it, so the
        // scripts still find sh, sleep, head and tr.
        setenv("PATH", (bin.string() + ":" + m_savedPath).c_str(), 1);
    }

    // Made when a progress message has arrived; "$WAIT_FOR_PROGRESS" in a fake
    // tool's script waits for it, so that its next output is a read of its own.
    fs::path ProgressSeenMark() const { return m_root / "progress-seen"; }
    std::string WaitForProgress() const
    {
        // Polls every 10 ms until the callback has written the mark after the first progress
        // message.
        return "while [ ! -e '" + ProgressSeenMark().string() + "' ]; do sleep 0.01; done\n";
    }

    ExtractRun Extract(const fs::path& archive, const fs::path& outDir, const std::string& password = {},
                       platform::Job* job = nullptr)
    {
        // Used when the caller passes no job. It lives until the loop below has returned.
        platform::Job ownJob;
        ExtractRun run;
        platform::HWND window = platform::CreateWindowHandle(
            [&](platform::HWND, UINT message, WPARAM wParam, platform::LPARAM lParam) -> platform::LRESULT {
                // Only the extractor's two messages are recorded. The quit code then tells whether
                // a result came (0) or the timer fired (1).
                if (message == WM_EXTRACT_PROGRESS || message == WM_EXTRACT_RESULT)
                    run.messages.push_back({ message, wParam, lParam });
                // A fake tool that prints in steps waits for this mark between them.
                if (message == WM_EXTRACT_PROGRESS)
                    WriteFile(ProgressSeenMark(), "");
                if (message == WM_EXTRACT_RESULT)
                    platform::PostQuitMessage(0);
                if (message == platform::WM_TIMER)
                    platform::PostQuitMessage(1);
                return 0;
            });
        platform::SetTimer(window, 1, 120000, nullptr);
        fs::create_directories(outDir);
        // The folder is passed with a trailing '/', which the argument test expects to see after
        // -o.
        std::string dir = outDir.string() + "/";
        CExactImpl extractor;
        run.started = extractor.DoExtract(window, job ? job : &ownJob, Wide(archive),
                                          util::MultiByteToWide(dir, util::CP_UTF8),
                                          util::MultiByteToWide(password, util::CP_UTF8));
        // When DoExtract refuses, no loop runs, and the run comes back with started false and no
        // messages.
        if (run.started) {
            EXPECT_EQ(platform::RunMessageLoop(), 0) << "no result within two minutes";
        }
        platform::DestroyWindow(window);
        return run;
    }

    void ExpectWellOrdered(const ExtractRun& run, int expectedResult)
    {
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(run.messages.back().message, WM_EXTRACT_RESULT);
        EXPECT_EQ(run.Result(), expectedResult);
        // Starting from 0 also rejects negative progress, and the value must never fall back
        // between messages.
        int previous = 0;
        for (size_t i = 0; i + 1 < run.messages.size(); ++i) {
            EXPECT_EQ(run.messages[i].message, WM_EXTRACT_PROGRESS) << "only progress comes before the result";
            int value = static_cast<int>(run.messages[i].wParam);
            EXPECT_GE(value, previous) << "progress must arrive in the order it was printed";
            EXPECT_LE(value, 100);
            previous = value;
        }
    }

    void ExpectIdenticalTree(const fs::path& outDir)
    {
        for (const auto& [name, data] : m_files) {
            ASSERT_TRUE(fs::exists(outDir / name)) << name;
            // Uses == inside EXPECT_TRUE, so a mismatch does not print hundreds of kilobytes of
            // random bytes.
            EXPECT_TRUE(ReadFile(outDir / name) == data) << name << " differs";
        }
    }

    fs::path m_root;
    fs::path m_source;
    std::vector<std::pair<std::string, std::string>> m_files;
    std::string m_savedPath;
};

} // namespace

TEST_F(ExactImplTest, UnpacksPlainAndPasswordArchivesByteForByte)
{
    struct Case {
        std::string archiveName;
        std::string password;
        bool encryptHeaders;
    } cases[] = {
        { "plain.7z", "", false },
        { "model package.7z", "731904qx", false },
        { "模型 包.7z", "731904qx", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archiveName);
        fs::path archive = MakeArchive(c.archiveName, c.password, c.encryptHeaders);
        fs::path out = m_root / ("out " + c.archiveName);
        ExtractRun run = Extract(archive, out, c.password);
        ASSERT_TRUE(run.started);
        ExpectWellOrdered(run, 100);
        ExpectIdenticalTree(out);
    }
}

TEST_F(ExactImplTest, WrongPasswordOrDamagedArchiveEndsInFailure)
{
    fs::path plain = MakeArchive("plain.7z");
    fs::path locked = MakeArchive("locked.7z", "731904qx");
    fs::path lockedHeaders = MakeArchive("locked headers.7z", "731904qx", true);
    using Failure = CExactImpl::ExtractFailure;
    fs::path truncated = m_root / "archives" / "truncated.7z";
    // Only the first 200 bytes of a good archive are kept.
    WriteFile(truncated, ReadFile(plain).substr(0, 200));
    struct Case {
        const char* name;
        fs::path archive;
        std::string password;
        Failure failure;   // what the result tells of it, read from the tool's own words
    } cases[] = {
        { "wrong password", locked, "wrong", Failure::WrongPassword },
        { "wrong password, encrypted names", lockedHeaders, "wrong", Failure::WrongPassword },
        // stdin is /dev/null: the tool cannot ask for a password and must not hang.
        { "missing password", locked, "", Failure::Other },
        { "damaged", DamagedCopy(plain), "", Failure::BrokenArchive },
        { "cut short", truncated, "", Failure::BrokenArchive },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractRun run = Extract(c.archive, m_root / "out" / c.name, c.password);
        ASSERT_TRUE(run.started);
        // A failure still ends in a result message with wParam 0, preceded only by progress.
        ExpectWellOrdered(run, 0);
        EXPECT_EQ(static_cast<int>(run.Detail().failure), static_cast<int>(c.failure));
    }
}

TEST_F(ExactImplTest, MissingArchiveStartsNothing)
{
    // Neither a missing path nor a folder given as an archive starts anything, and neither posts a
    // message.
    ExtractRun missing = Extract(m_root / "no such.7z", m_root / "out");
    EXPECT_FALSE(missing.started);
    ExtractRun folder = Extract(m_source, m_root / "out");
    EXPECT_FALSE(folder.started);
    EXPECT_TRUE(missing.messages.empty() && folder.messages.empty());
}

TEST_F(ExactImplTest, ToolThatCannotBeFoundStillEndsInAFailureResult)
{
    if (ToolBesideTheProgram())
        GTEST_SKIP() << "a 7z beside the program hides the one on PATH";
    fs::path archive = MakeArchive("plain.7z");
    fs::create_directories(m_root / "empty");
    // PATH now holds only an empty folder, so "7z" cannot be found. DoExtract still starts, and
    // the failure comes later as a 0 result.
    setenv("PATH", (m_root / "empty").c_str(), 1);
    ExtractRun run = Extract(archive, m_root / "out");
    ASSERT_TRUE(run.started);
    ExpectWellOrdered(run, 0);
}

TEST_F(ExactImplTest, QuoteInAPathIsRefusedInsteadOfBreakingOutOfItsArgument)
{
    fs::path plain = MakeArchive("plain.7z");
    // Put between quotes as they are, these would end their argument early and
    // hand the tool switches of their own.
    fs::path quotedName = m_root / "it\" -aou \"x.7z";
    // A copy of a valid archive under the quoted name, so only the name can make it fail.
    fs::copy_file(plain, quotedName);
    fs::path quotedDir = m_root / "out\" -p\"x";
    struct Case {
        const char* name;
        fs::path archive;
        fs::path outDir;
        std::string password;
    } cases[] = {
        { "archive", quotedName, m_root / "out", "" },
        { "folder", plain, quotedDir, "" },
        { "password", plain, m_root / "out", "a\" -o\"/tmp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractRun run = Extract(c.archive, c.outDir, c.password);
        ASSERT_TRUE(run.started);
        ExpectWellOrdered(run, 0);
        // Nothing may be unpacked. For the quoted folder, Extract has already created it, so
        // is_empty can check it.
        EXPECT_TRUE(fs::is_empty(c.outDir));
    }
}

TEST_F(ExactImplTest, ToolGetsTheDocumentedArgumentsAndRunsBesideTheProgram)
{
    if (ToolBesideTheProgram())
        GTEST_SKIP() << "a 7z beside the program hides the one on PATH";
    fs::path seen = m_root / "seen";
    // The fake writes its working folder and then each argument on a line of its own.
    UseFakeTool("pwd > '" + seen.string() + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + seen.string()
                + "'; done\n");
    fs::path archive = m_root / "my archive.7z";
    WriteFile(archive, "not read by the fake tool");
    const fs::path ourFolder = fs::current_path();
    ExtractRun run = Extract(archive, m_root / "out dir", "pass word");
    // The archive is never read, yet exit 0 gives 100, because the exit code decides the result.
    ExpectWellOrdered(run, 100);
    // The tool ran beside the program; the program's own folder stayed as it was.
    EXPECT_EQ(fs::current_path(), ourFolder);
    std::string appDir = util::WideToMultiByte(util::GetAppDir(), util::CP_UTF8);
    // The folder name ends in '/', but pwd prints it without one.
    if (appDir.size() > 1 && appDir.back() == '/')
        appDir.pop_back();
    // The expected arguments, in order: x, the archive, the password as one argument with its
    // space after -p, the folder with its slash after -o, then -bso0, -bsp1 and -aoa.
    std::string expected = appDir + "\nx\n" + archive.string() + "\n-ppass word\n-o" + (m_root / "out dir").string()
                         + "/\n-bso0\n-bsp1\n-aoa\n";
    EXPECT_EQ(ReadFile(seen), expected);
}

TEST_F(ExactImplTest, ExitCodeAloneDecidesTheResult)
{
    if (ToolBesideTheProgram())
        GTEST_SKIP() << "a 7z beside the program hides the one on PATH";
    struct Case {
        const char* name;
        std::string script;
        std::vector<int> progress;
        int result;
    } cases[] = {
        { "ok printed, exit 2", "printf ' 50%%'\n" + WaitForProgress() + "printf 'Everything is Ok'\nexit 2\n", { 50, 100 }, 0 },
        { "silent, exit 0", "exit 0\n", {}, 100 },
        { "progress, then exit 2", "printf '  7%%'\n" + WaitForProgress() + "printf ' 42%%'\nexit 2\n", { 7, 42 }, 0 },
        // After "Everything is Ok" the tool keeps printing: it must not block on a full pipe.
        { "ok printed, more output", "printf 'Everything is Ok'\nhead -c 3000000 /dev/zero | tr '\\0' x\nexit 0\n",
          { 100 }, 100 },
    };
    fs::path archive = m_root / "a.7z";
    WriteFile(archive, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so WaitForProgress waits for this case's own first progress.
        fs::remove(ProgressSeenMark());
        UseFakeTool(c.script);
        ExtractRun run = Extract(archive, m_root / "out");
        ExpectWellOrdered(run, c.result);
        EXPECT_EQ(run.Progress(), c.progress);
    }
}

TEST_F(ExactImplTest, RunningToolEndsWithItsJob)
{
    if (ToolBesideTheProgram())
        GTEST_SKIP() << "a 7z beside the program hides the one on PATH";
    // exec turns the tool process itself into the 300-second sleep. The result can only arrive in
    // time if ending the job stops it.
    UseFakeTool("printf '  3%%'\nexec sleep 300\n");
    fs::path archive = m_root / "a.7z";
    WriteFile(archive, "x");
    ExtractRun run;
    {
        // The job is held by a unique_ptr so the callback can destroy it mid-run; the raw pointer
        // was taken beforehand.
        auto job = std::make_unique<platform::Job>();
        platform::Job* jobPointer = job.get();
        platform::HWND window = platform::CreateWindowHandle(
            [&](platform::HWND, UINT message, WPARAM wParam, platform::LPARAM) -> platform::LRESULT {
                if (message == WM_EXTRACT_PROGRESS) {
                    run.messages.push_back({ message, wParam });
                    job.reset();   // the program "ends" while the tool still runs
                }
                if (message == WM_EXTRACT_RESULT) {
                    run.messages.push_back({ message, wParam });
                    platform::PostQuitMessage(0);
                }
                if (message == platform::WM_TIMER)
                    platform::PostQuitMessage(1);
                return 0;
            });
        platform::SetTimer(window, 1, 120000, nullptr);
        CExactImpl extractor;
        ASSERT_TRUE(extractor.DoExtract(window, jobPointer, Wide(archive), Wide(m_root / "out"), L""));
        // 0 means the result came before the two-minute timer, which shows the sleeping tool was
        // ended with its job.
        EXPECT_EQ(platform::RunMessageLoop(), 0);
        platform::DestroyWindow(window);
    }
    // A tool ended by its job is reported as a failure.
    ExpectWellOrdered(run, 0);
}

TEST(ExactImplChunk, AppliesThePercentRule)
{
    struct Case {
        const char* chunk;
        int before;
        CExactImpl::ChunkAction action;
        int after;
    } cases[] = {
        { "  7%", 0, CExactImpl::ChunkAction::Progress, 7 },
        { " 42% - big.bin", 7, CExactImpl::ChunkAction::Progress, 42 },
        { "100%", 42, CExactImpl::ChunkAction::Progress, 100 },
        { "\b\b\b\b 63%\b\b\b\b", 42, CExactImpl::ChunkAction::Progress, 63 },
        { "  5% 10%", 0, CExactImpl::ChunkAction::Progress, 5 },       // only the first "%" counts
        { "7%", 3, CExactImpl::ChunkAction::ReadOn, 3 },               // "%" at index 1
        { "%", 3, CExactImpl::ChunkAction::ReadOn, 3 },
        { "\b\b\b%", 42, CExactImpl::ChunkAction::Progress, 42 },      // no number: previous value again
        { "abc%", 42, CExactImpl::ChunkAction::Progress, 42 },
        { "0M Scan", 42, CExactImpl::ChunkAction::ReadOn, 42 },
        { "Everything is Ok", 42, CExactImpl::ChunkAction::Finished, 100 },
        { " 42% Everything is Ok", 0, CExactImpl::ChunkAction::Progress, 42 },
        { " -5%", 10, CExactImpl::ChunkAction::Progress, -5 },         // posted unchanged, the page clamps
    };
    for (const Case& c : cases) {
        // The current progress goes in and the possibly updated value comes out; ReadOn leaves it
        // unchanged.
        int progress = c.before;
        EXPECT_EQ(CExactImpl::ParseChunk(c.chunk, progress), c.action) << c.chunk;
        EXPECT_EQ(progress, c.after) << c.chunk;
    }
}

TEST(ExactImplCommandLine, QuotesEachValueAndLeavesOutAnEmptyPassword)
{
    // Every value is quoted, the password is joined to -p and the folder to -o. With an empty
    // password, -p is left out entirely.
    EXPECT_EQ(CExactImpl::BuildCommandLine(L"/d/a b.7z", L"/o/", L"731904qx"),
              L"7z x \"/d/a b.7z\" -p\"731904qx\" -o\"/o/\" -bso0 -bsp1 -aoa");
    EXPECT_EQ(CExactImpl::BuildCommandLine(L"/d/a.7z", L"/o d/", L""), L"7z x \"/d/a.7z\" -o\"/o d/\" -bso0 -bsp1 -aoa");
}

// The listing gives what an archive unpacks to, also through encrypted names.
TEST_F(ExactImplTest, ListingGivesTheUnpackedSizeOfPlainAndEncryptedArchives)
{
    uint64_t expected = 0;
    for (const auto& [name, data] : m_files)
        expected += data.size();
    struct Case {
        const char* name;
        std::string password;
        bool encryptHeaders;
    } cases[] = {
        { "plain.7z", "", false },
        { "locked headers.7z", "731904qx", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = MakeArchive(c.name, c.password, c.encryptHeaders);
        const auto entries = CExactImpl::ListArchive(Wide(archive), util::MultiByteToWide(c.password, util::CP_UTF8));
        ASSERT_TRUE(entries);
        uint64_t total = 0;
        for (const auto& entry : *entries)
            total += entry.folder ? 0 : entry.size;
        EXPECT_EQ(total, expected);
        bool sawWeights = false;
        for (const auto& entry : *entries)
            sawWeights = sawWeights || (entry.path == "模型 文件/权重.bin" && entry.size == 70000 && !entry.folder);
        EXPECT_TRUE(sawWeights) << "the entry with a name of its own is listed with its size";
    }
    // With encrypted names and a wrong password there is no listing at all, and the result is
    // empty.
    EXPECT_FALSE(CExactImpl::ListArchive(Wide(MakeArchive("locked.7z", "731904qx", true)), L"wrong"));
}

// Whole blocks per file; a file the unpack overwrites gives its own room back.
TEST_F(ExactImplTest, SpaceToUnpackCountsBlocksAndWhatIsOverwritten)
{
    using Entry = CExactImpl::ArchiveEntry;
    const fs::path dir = m_root / "target";
    // Existing files on the target: same/big.bin of 10000 bytes and smaller.bin of 100 bytes.
    WriteFile(dir / "same/big.bin", std::string(10000, 'x'));
    WriteFile(dir / "smaller.bin", std::string(100, 'x'));
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        uint64_t needed;
    } cases[] = {
        { "nothing", {}, 0 },
        { "one byte takes a block", { { "new.txt", 1, false } }, 4096 },
        { "folders take nothing", { { "dir", 0, true }, { "dir/a", 4097, false } }, 8192 },
        { "an overwritten file of the same size", { { "same/big.bin", 10000, false } }, 0 },
        { "an overwritten file that grows", { { "smaller.bin", 9000, false } }, 12288 - 4096 },
        { "an overwritten file that shrinks", { { "same/big.bin", 1, false }, { "b", 4096, false } }, 4096 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CExactImpl::SpaceToUnpack(c.entries, Wide(dir)), c.needed);
    }
}

TEST(ExactImplListing, ReadsTheEntriesAfterTheSeparator)
{
    // The part before "----------" describes the archive itself, so its "Path = a.7z" is not an
    // entry. Entries are separated by blank lines, an empty "Size = " reads as 0, and a trailing
    // \r is tolerated.
    const std::string text = "7-Zip 16.02\n\nListing archive: a.7z\n\n--\nPath = a.7z\nType = 7z\nPhysical Size = 690\n\n"
                             "----------\nPath = big.bin\nSize = 3000000\nPacked Size = 513\nAttributes = A -rw-r--r--\n\n"
                             "Path = sub\nSize = 0\nFolder = +\nAttributes = D drwxr-xr-x\n\n"
                             "Path = empty\nSize = \nAttributes = A -rw-r--r--\r\n";
    const auto entries = CExactImpl::ParseListing(text);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].path, "big.bin");
    EXPECT_EQ((*entries)[0].size, 3000000u);
    EXPECT_FALSE((*entries)[0].folder);
    EXPECT_TRUE((*entries)[1].folder);
    EXPECT_EQ((*entries)[2].size, 0u);
    // Text without the separator line has no entries part, and the result is empty.
    EXPECT_FALSE(CExactImpl::ParseListing("Path = a.7z\nSize = 5\n")) << "no entries part: not a listing";
}

TEST(ExactImplDetail, TravelsInTheResultParameter)
{
    using Detail = CExactImpl::ExtractDetail;
    using Failure = CExactImpl::ExtractFailure;
    // The 5 TiB case checks that sizes beyond 32 bits survive packing into the lParam and back.
    const Detail cases[] = {
        { Failure::None, 0 },
        { Failure::NoSpace, 1024 },
        { Failure::NoSpace, 5ull << 40 },
        { Failure::BrokenArchive, 0 },
        { Failure::Other, 0 },
    };
    for (const Detail& d : cases)
        EXPECT_EQ(CExactImpl::DetailOf(CExactImpl::PackDetail(d)), d);
    // Rounded up to whole KiB: a shortfall is never shown smaller than it is.
    EXPECT_EQ(CExactImpl::DetailOf(CExactImpl::PackDetail({ Failure::NoSpace, 1 })).missingBytes, 1024u);
    // An lParam of 0 reads as no failure.
    EXPECT_EQ(CExactImpl::DetailOf(0).failure, Failure::None);
}

TEST(ExactImplOutput, ToolMessagesTellWhyItFailed)
{
    using Failure = CExactImpl::ExtractFailure;
    // "Wrong password?" wins over a "Data Error" in the same text, while "Data Error" alone means
    // a broken archive. Empty or unknown text is Other.
    const std::pair<const char*, Failure> cases[] = {
        { "\nSystem ERROR:\nerrno=28 : No space left on device\n", Failure::NoSpace },
        { "ERROR: There is not enough space on the disk : big.bin", Failure::NoSpace },
        { "ERROR: Data Error in encrypted file. Wrong password? : big.bin", Failure::WrongPassword },
        { "ERROR: p.7z\nCannot open encrypted archive. Wrong password?", Failure::WrongPassword },
        { "ERROR: Data Error : big.bin", Failure::BrokenArchive },
        { "ERROR: CRC Failed : small.txt", Failure::BrokenArchive },
        { "Open ERROR: Cannot open the file as [7z] archive\n\nERRORS:\nUnexpected end of archive", Failure::BrokenArchive },
        { "ERROR: Can not open output file : Permission denied : /x/a", Failure::CannotWrite },
        { "ERROR: Cannot create output directory : errno=30 : Read-only file system", Failure::CannotWrite },
        { "Break signaled", Failure::Other },
        { "", Failure::Other },
    };
    for (const auto& [output, failure] : cases)
        EXPECT_EQ(static_cast<int>(CExactImpl::ClassifyOutput(output)), static_cast<int>(failure)) << output;
}

// On a real small file system (a private tmpfs of 1 MiB): an archive that
// unpacks to more than the free space is refused before the tool starts, says
// how much is missing and stays as it was; one that fits is unpacked.
TEST_F(ExactImplTest, AnUnpackLargerThanTheFreeSpaceIsRefusedBeforeTheToolRuns)
{
    if (!svtest::PrivateMountsWork())
        GTEST_SKIP() << svtest::kNoPrivateMounts;
    const fs::path zeros = m_root / "zeros";
    // Zeros compress to small archives that unpack to 3000000 and 500000 bytes.
    WriteFile(zeros / "large/blob.bin", std::string(3000000, '\0'));
    WriteFile(zeros / "small/blob.bin", std::string(500000, '\0'));
    struct Case {
        const char* name;
        bool fits;
    } cases[] = { { "large", false }, { "small", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = m_root / "archives" / (std::string(c.name) + ".7z");
        fs::create_directories(archive.parent_path());
        ASSERT_EQ(RunTool({ "a", archive.string(), (zeros / c.name / "blob.bin").string() }), 0);
        const std::string before = ReadFile(archive);
        const fs::path disk = m_root / (std::string("disk-") + c.name);
        const fs::path report = m_root / (std::string("report-") + c.name);
        fs::create_directories(disk);
        // Only the forked child enters the private 1 MiB mount, so the test process's own view of
        // the files stays unchanged.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Exit code 125 marks a mount that failed; the parent accepts only 0.
            if (!svtest::EnterPrivateMounts({ { disk.string(), 1 << 20, false } }))
                ::_exit(125);
            const uint64_t free = CExactImpl::FreeSpace(Wide(disk));
            // Called directly with no window and no job. The outcome goes to a file because the
            // child's memory is not shared with the parent.
            const auto outcome = CExactImpl::extractFileThread(nullptr, nullptr, Wide(archive), Wide(disk), L"");
            const bool unpacked = fs::exists(disk / "blob.bin") && fs::file_size(disk / "blob.bin") == 500000;
            // The temporary stream closes at the end of this statement, so the report is on disk
            // before _exit.
            std::ofstream(report) << outcome.started << ' ' << outcome.exitCode << ' '
                                  << static_cast<int>(outcome.detail.failure) << ' ' << outcome.detail.missingBytes
                                  << ' ' << free << ' ' << unpacked;
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not mount its disk";
        std::istringstream in(ReadFile(report));
        bool started = false, unpacked = false;
        int exitCode = 0, failure = 0;
        uint64_t missing = 0, free = 0;
        ASSERT_TRUE(in >> started >> exitCode >> failure >> missing >> free >> unpacked);
        // Neither the refused unpack nor the successful one may alter the archive.
        EXPECT_EQ(ReadFile(archive), before) << "the archive was changed";
        if (c.fits) {
            EXPECT_TRUE(started);
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(failure, static_cast<int>(CExactImpl::ExtractFailure::None));
            EXPECT_TRUE(unpacked);
            continue;
        }
        EXPECT_FALSE(started) << "the tool ran into the full disk";
        EXPECT_EQ(failure, static_cast<int>(CExactImpl::ExtractFailure::NoSpace));
        // (3000000 + 4095) / 4096 = 733 blocks, or 3002368 bytes. The shortfall must equal that
        // minus the free space the child measured before the call.
        const uint64_t blocks = (3000000 + 4095) / 4096 * 4096;
        EXPECT_EQ(missing, blocks - free);
    }
}
