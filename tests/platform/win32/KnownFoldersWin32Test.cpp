// Known folders on Windows: the variables Windows sets (which tests use to
// move a program's folders) first, the shell's known folders without them.

#include "platform/KnownFolders.h"
#include "platform/TextCodec.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets (or, with null, removes) a variable for the scope, in both the C
// runtime's copy and the process's own.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : m_name(name)
    {
        // The old value is copied into a string before Set, because the returned pointer refers to
        // the C runtime's environment, which Set then changes. An absent variable leaves m_old
        // empty.
        if (const wchar_t* old = ::_wgetenv(name))
            m_old = old;
        Set(value);
    }
    // Restores the value seen at construction, or removes the variable if it had none.
    ~ScopedVariable() { Set(m_old ? m_old->c_str() : nullptr); }

private:
    void Set(const wchar_t* value)
    {
        ::_wputenv_s(m_name.c_str(), value ? value : L"");
        ::SetEnvironmentVariableW(m_name.c_str(), value);
    }
    std::wstring m_name;
    // Empty when the variable was absent at construction.
    std::optional<std::wstring> m_old;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size check comes first so the unsigned subtraction cannot wrap when end is longer than
    // text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(KnownFoldersWin32, VariablesMoveTheFoldersWhenAbsolute)
{
    const struct {
        const wchar_t* variable;
        std::string (*folder)();
    } cases[] = {
        {L"LOCALAPPDATA", &platform::LocalAppDataDir},
        {L"APPDATA", &platform::AppDataDir},
        {L"ProgramData", &platform::CommonAppDataDir},
    };
    // Each variable is tried with three values: an absolute folder without a trailing backslash,
    // one that already has it, and a relative one, which the folder function must pass over for
    // the shell's answer.
    for (const auto& c : cases) {
        {
            ScopedVariable moved(c.variable, L"C:\\svtest\\模型");
            EXPECT_EQ(c.folder(), "C:\\svtest\\\xE6\xA8\xA1\xE5\x9E\x8B\\") << "UTF-8, with one backslash added";
        }
        {
            ScopedVariable moved(c.variable, L"D:\\ends\\");
            EXPECT_EQ(c.folder(), "D:\\ends\\");
        }
        {
            ScopedVariable relative(c.variable, L"relative\\folder");
            const std::string shell = c.folder();
            // A drive-qualified result shows that the shell's folder came back instead of the
            // relative value.
            EXPECT_NE(shell.find(":\\"), std::string::npos) << "a relative value is ignored: " << shell;
            EXPECT_TRUE(EndsWith(shell, "\\")) << shell;
        }
    }
}

TEST(KnownFoldersWin32, WithoutVariablesTheShellAnswers)
{
    // Both variables are removed from both environments, so the folder functions must ask the
    // shell.
    ScopedVariable noLocal(L"LOCALAPPDATA", nullptr);
    ScopedVariable noRoaming(L"APPDATA", nullptr);
    const std::string local = platform::LocalAppDataDir();
    const std::string roaming = platform::AppDataDir();
    ASSERT_TRUE(EndsWith(local, "\\")) << local;
    ASSERT_TRUE(EndsWith(roaming, "\\")) << roaming;
    EXPECT_NE(local, roaming);
    EXPECT_TRUE(std::filesystem::is_directory(platform::text::Utf8ToWideLenient(local))) << local;
    EXPECT_TRUE(std::filesystem::is_directory(platform::text::Utf8ToWideLenient(roaming))) << roaming;
    // The runtime folder is built on the local folder with two more levels, each ending in a
    // backslash.
    EXPECT_EQ(platform::RuntimeDir(), local + "SvAssistant\\run\\");
}

TEST(KnownFoldersWin32, TempFollowsTmpAndTheModuleIsThisProgram)
{
    {
        ScopedVariable tmp(L"TMP", L"C:\\svtest-temp");
        // TempDir follows TMP and adds the trailing backslash.
        EXPECT_EQ(platform::TempDir(), "C:\\svtest-temp\\");
    }
    const std::string module = platform::ModulePath();
    // ModulePath must name this test executable itself, as an existing file.
    EXPECT_TRUE(EndsWith(module, "\\KnownFoldersWin32Test.exe")) << module;
    EXPECT_TRUE(std::filesystem::is_regular_file(platform::text::Utf8ToWideLenient(module))) << module;
}
