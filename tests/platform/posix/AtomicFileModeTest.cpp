// The permissions a replaced file gets on Linux, and links followed.

#include "platform/AtomicFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace platform;
using svtest::ReadText;
using svtest::TempFolder;
using svtest::WriteText;

namespace {

// Keeps only the permission bits (07777: rwx plus setuid, setgid and sticky) and drops the
// file-type bits of st_mode. A failed stat leaves the zeroed struct and gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(AtomicFileMode, EachAccessGivesItsMode)
{
    // A fixed umask of 022 makes the expected modes predictable; the old mask is restored after
    // the loop.
    const mode_t oldMask = ::umask(022);
    const struct {
        FileAccess access;
        mode_t existing;   // 0: no file yet
        mode_t expected;
    } cases[] = {
        {FileAccess::OwnerOnly, 0, 0600},
        {FileAccess::OwnerOnly, 0644, 0600},
        {FileAccess::Shared, 0, 0644},
        {FileAccess::Shared, 0600, 0644},
        {FileAccess::KeepExisting, 0, 0644},
        {FileAccess::KeepExisting, 0640, 0640},
        {FileAccess::KeepExisting, 0755, 0755},
    };
    // Each case gets a fresh folder, so one case's file and mode cannot carry into the next.
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder / "f";
        if (c.existing) {
            WriteText(path, "old");
            ::chmod(path.c_str(), c.existing);
        }
        std::string error;
        ASSERT_TRUE(AtomicFile::Replace(path, "new", c.access, error)) << error;
        EXPECT_EQ(ModeOf(path), c.expected) << "access " << int(c.access) << " over " << std::oct << c.existing;
    }
    ::umask(oldMask);
}

TEST(AtomicFileMode, ALinkIsFollowedNotReplaced)
{
    TempFolder folder;
    WriteText(folder / "real", "old");
    std::filesystem::create_symlink(folder / "real", folder / "link");
    std::string error;
    ASSERT_TRUE(AtomicFile::Replace(folder / "link", "new", FileAccess::KeepExisting, error)) << error;
    // The link stays a link and the target gets the new content. The replace writes through to
    // real instead of putting a plain file at link.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(ReadText(folder / "real"), "new");
}
