// Atomic file replace: the bytes arrive exactly, failures leave the target and
// the folder as they were, and a reader never sees a half-written file.

#include "platform/AtomicFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using svtest::ReadText;
using svtest::TempFolder;
using svtest::WriteText;

namespace {

// Folder names are sorted, so the result can be compared with a fixed list to check that no
// temporary file is left.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AtomicFile, TheBytesArriveExactly)
{
    const struct {
        const char* label;
        const char* before;   // null: no file yet
        std::string data;
    } cases[] = {
        {"new file", nullptr, "first"},
        {"replaces a longer file", "a much longer old content", "short"},
        {"empty data", "old", ""},
        {"line ends kept as they are", nullptr, "a\nb\r\nc\r"},
        {"binary with nulls", "old", std::string("\0\x01\xff\0end", 7)},
        {"a megabyte", "old", std::string(1 << 20, 'x')},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // Every case gets a fresh folder, so the file-list check sees only what this one replace
        // left behind.
        const std::string path = folder / "file.dat";
        if (c.before)
            WriteText(path, c.before);
        std::string error;
        // If the replace fails, the error text is shown along with the case label.
        ASSERT_TRUE(AtomicFile::Replace(path, c.data, FileAccess::KeepExisting, error)) << c.label << ": " << error;
        EXPECT_EQ(ReadText(path), c.data) << c.label;
        // Only file.dat may remain; any temporary file written next to it must be gone.
        EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"file.dat"}) << c.label << ": a temporary file stayed";
    }
}

TEST(AtomicFile, FailuresLeaveEverythingAsItWas)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "a folder");
    WriteText(folder / "a folder/inside", "kept");
    std::string error;
    // The target is an existing folder, so the replace must fail and the file inside it must stay
    // as it was.
    EXPECT_FALSE(AtomicFile::Replace(folder / "a folder", "data", FileAccess::Shared, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText(folder / "a folder/inside"), "kept");

    error.clear();
    // The parent folder does not exist, so the replace fails without creating anything.
    EXPECT_FALSE(AtomicFile::Replace(folder / "missing/file", "data", FileAccess::Shared, error));
    EXPECT_FALSE(error.empty());
    // Only the folder made above is left, so neither failed replace left a file behind.
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"a folder"}) << "something was left behind";
}

TEST(AtomicFile, ReadersSeeTheOldOrTheNewContentInFull)
{
    TempFolder folder;
    const std::string path = folder / "shared.txt";
    // The three versions differ in size and content, so a mix of two versions, or a cut-off one,
    // cannot equal any of them.
    const std::string versions[] = {std::string(16 * 1024, 'a'), std::string(100, 'b'), std::string(40 * 1024, 'c')};
    std::string error;
    ASSERT_TRUE(AtomicFile::Replace(path, versions[0], FileAccess::Shared, error)) << error;

    // These flags and counters are shared between the writer and the reader thread, so they are
    // atomics.
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::atomic<size_t> tornSize{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        // Reads until the writer is done and at least a few reads happened.
        // Windows may refuse the open itself while the name changes hands (a
        // reader there tries again); what the reader must never get is an
        // opened file with other contents.
        while (writing || reads < 10) {
            std::ifstream in(path, std::ios::binary);
            if (!in.is_open())
                continue;
            const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Any content that is not exactly one whole version counts as torn, and its size is
            // kept for the failure message.
            if (std::find(std::begin(versions), std::end(versions), seen) == std::end(versions))
                tornSize = seen.size(), ++torn;
            ++reads;
        }
    });
    int failed = 0;
    // Sixty replaces cycle through the three versions with i % 3 while the reader keeps opening
    // the file.
    for (int i = 0; i < 60; ++i) {
        std::string writeError;
        if (!AtomicFile::Replace(path, versions[i % 3], FileAccess::Shared, writeError)) {
            ++failed;
            ADD_FAILURE() << writeError;
        }
    }
    // The flag is cleared only after the last replace; the reader then stops once it has made at
    // least 10 reads.
    writing = false;
    reader.join();
    EXPECT_EQ(failed, 0) << "a reader holding the file open made a replace fail";
    EXPECT_EQ(torn, 0) << "a reader saw a file that was neither the old nor the new one (" << tornSize << " bytes)";
    // After sixty replaces under concurrent reads, shared.txt must still be the only file in the
    // folder.
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"shared.txt"});
}
