// The folder write probe: it answers for the folder as a real write would and
// leaves nothing behind, whatever the answer.

#include "platform/FolderProbe.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using platform::FolderProbe;
using svtest::TempFolder;

namespace {

// An iterator equal to the end iterator means the folder has no entries.
bool IsEmptyFolder(const std::filesystem::path& folder)
{
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

} // namespace

TEST(FolderProbe, AnswersForTheFolderAndLeavesNothingBehind)
{
    TempFolder root;
    const std::string folder = root / "folder";
    std::filesystem::create_directories(folder);
    const std::string file = root / "a file";
    svtest::WriteText(file, "not a folder");

    const struct {
        const char* label;
        std::string path;
        bool writable;
    } cases[] = {
        {"a folder", folder, true},
        {"a folder with a trailing separator", folder + std::string(1, std::filesystem::path::preferred_separator), true},
        {"a folder that does not exist", root / "missing", false},
        {"a file in place of the folder", file, false},
    };
    for (const auto& c : cases) {
        // The missing folder and the file standing in its place must both report no write access.
        EXPECT_EQ(c.writable, FolderProbe::CanWriteIn(c.path)) << c.label;
        // Checked after every case, failing ones included, so a probe file left in the folder is
        // caught.
        EXPECT_TRUE(IsEmptyFolder(folder)) << c.label << ": the probe file stayed";
    }
}
