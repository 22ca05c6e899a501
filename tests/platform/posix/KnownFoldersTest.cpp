// Known folders from the XDG variables, their defaults below HOME, and the
// rule that a relative XDG value is ignored.

#include "platform/IsolatedFolder.h"
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <unistd.h>

using namespace platform;
using svtest::ScopedEnv;

namespace {

// Pairs an XDG variable with the function that reads it and the path expected below
// HOME=/home/tester when the variable cannot be used.
struct XdgCase {
    const char* variable;
    std::function<std::string()> folder;
    const char* homeDefault;
};

// CommonAppDataDir is read from XDG_STATE_HOME and defaults to .local/state below HOME.
const std::vector<XdgCase> kXdgFolders = {
    {"XDG_DATA_HOME", LocalAppDataDir, "/home/tester/.local/share/"},
    {"XDG_CONFIG_HOME", AppDataDir, "/home/tester/.config/"},
    {"XDG_STATE_HOME", CommonAppDataDir, "/home/tester/.local/state/"},
};

TEST(KnownFoldersTest, XdgVariablesWinAndRelativeOrEmptyOnesFallBackToHome)
{
    ScopedEnv home("HOME", "/home/tester");
    struct Setting {
        const char* value;      // null: unset
        std::string expected;   // empty: the default below HOME
    };
    // Absolute values gain a trailing slash if they lack one. Relative, empty or unset values all
    // give the default below HOME.
    const std::vector<Setting> settings = {
        {"/data/xdg", "/data/xdg/"},
        {"/data/xdg/", "/data/xdg/"},
        {"relative/dir", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : kXdgFolders) {
        for (const auto& s : settings) {
            // ScopedEnv restores the variable at the end of each iteration, so no setting leaks
            // into the next case.
            ScopedEnv variable(c.variable, s.value);
            const std::string expected = s.expected.empty() ? c.homeDefault : s.expected;
            EXPECT_EQ(c.folder(), expected) << c.variable << "=" << (s.value ? s.value : "(unset)");
        }
    }
}

TEST(KnownFoldersTest, WithoutHomeTheAccountsHomeFolderIsUsed)
{
    // With HOME unset, the current user's passwd home folder is the base, with a trailing slash
    // added when missing.
    ScopedEnv noHome("HOME", nullptr);
    ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    std::string expected = account->pw_dir;
    if (expected.back() != '/')
        expected += '/';
    EXPECT_EQ(AppDataDir(), expected + ".config/");
}

TEST(KnownFoldersTest, TempAndRuntimeFolders)
{
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/sv");
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1234");
        EXPECT_EQ(TempDir(), "/var/tmp/sv/");
        EXPECT_EQ(RuntimeDir(), "/run/user/1234/");
    }
    {
        // Relative TMPDIR and XDG_RUNTIME_DIR are ignored: temp falls back to /tmp/, and runtime
        // falls back to the temp folder.
        ScopedEnv tmp("TMPDIR", "not/absolute");
        ScopedEnv runtime("XDG_RUNTIME_DIR", "also/relative");
        EXPECT_EQ(TempDir(), "/tmp/");
        EXPECT_EQ(RuntimeDir(), "/tmp/") << "a missing runtime folder falls back to the temp folder";
    }
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(TempDir(), "/tmp/");
        EXPECT_EQ(RuntimeDir(), "/tmp/");
    }
}

TEST(KnownFoldersTest, ModulePathIsThisTestProgram)
{
    const std::string path = ModulePath();
    // SV_BIN_DIR names the folder the test program is built into, and the path must also be
    // executable.
    EXPECT_EQ(path, std::string(SV_BIN_DIR) + "/KnownFoldersTest");
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
}

} // namespace
