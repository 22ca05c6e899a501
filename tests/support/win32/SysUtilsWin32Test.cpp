// The support library's Windows forms: paths with '\', wide file names that
// no ANSI code page holds, the program's version from its VERSIONINFO
// resource, and %NAME% expansion from the wide environment.

#include "support/SysUtils.h"

#include "common/TempFolder.h"

#include "platform/KnownFolders.h"
#include "platform/Settings.h"

#include "../../../src/platform/win32/Win32Include.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace util;

namespace {

// Owns a svtest::TempFolder and returns its path as fs::path or as a wide string, so tests can
// build file names that no ANSI code page holds.
class WideTempFolder {
public:
    fs::path Path() const { return fs::path(m_folder.Path()); }
    // Joins relative onto the folder with fs::path's operator/, which keeps mixed separators such
    // as L"模型\\b/c" as written; the default empty relative gives the folder itself with a trailing
    // separator.
    std::wstring Wide(const std::wstring& relative = L"") const { return (Path() / relative).wstring(); }

private:
    svtest::TempFolder m_folder;
};

// Converts platform::ModulePath(), read as UTF-8, to wide text, so GetFileVersions reads the test
// binary's own VERSIONINFO.
std::wstring OwnPath()
{
    return MultiByteToWide(platform::ModulePath(), CP_UTF8);
}

// A registry of the test's own under HKCU\Software\SvAssistantTests.
class ScopedRegistry {
public:
    // Sets SVASSISTANT_REGISTRY to a subkey named by process id, so concurrent test processes
    // never share values; the destructor deletes that subtree and clears the variable, so this
    // object must outlive every Settings call in the test.
    ScopedRegistry()
        : m_relocated(L"Software\\SvAssistantTests\\sysutils-" + std::to_wstring(::GetCurrentProcessId()))
    {
        ::_wputenv_s(L"SVASSISTANT_REGISTRY", m_relocated.c_str());
    }
    ~ScopedRegistry()
    {
        ::RegDeleteTreeW(reinterpret_cast<::HKEY>(static_cast<ULONG_PTR>(LONG(0x80000001))), m_relocated.c_str());
        ::_wputenv_s(L"SVASSISTANT_REGISTRY", L"");
    }

private:
    std::wstring m_relocated;
};

} // namespace

// Rows give input, then the expected AddBackslash, GetFileName, GetFileTitle and GetParentDir
// results: '\' is appended unless the path is empty or ends in either separator, the title drops
// only the last dot's suffix ("setup.1.exe" to "setup.1"), and a name with no separator is its own
// parent plus '\'.
TEST(SysUtilsWin32Paths, PathPiecesSplitAtEitherSeparator)
{
    struct Case {
        std::wstring path, backslash, name, title, parent;
    };
    const Case cases[] = {
        {L"C:\\a\\b\\c.txt", L"C:\\a\\b\\c.txt\\", L"c.txt", L"c", L"C:\\a\\b\\"},
        {L"C:\\a/b\\c.txt", L"C:\\a/b\\c.txt\\", L"c.txt", L"c", L"C:\\a/b\\"},
        {L"C:/a/b/c.txt", L"C:/a/b/c.txt\\", L"c.txt", L"c", L"C:/a/b\\"},
        {L"C:\\dir\\", L"C:\\dir\\", L"", L"", L"C:\\dir\\"},
        {L"C:\\dir/", L"C:\\dir/", L"", L"", L"C:\\dir\\"},
        {L"\\\\server\\share\\f.zip", L"\\\\server\\share\\f.zip\\", L"f.zip", L"f", L"\\\\server\\share\\"},
        {L"setup.1.exe", L"setup.1.exe\\", L"setup.1.exe", L"setup.1", L"setup.1.exe\\"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddBackslash(c.path), c.backslash) << c.path.size();
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path.size();
        EXPECT_EQ(GetFileTitle(c.path), c.title) << c.path.size();
        EXPECT_EQ(GetParentDir(c.path), c.parent) << c.path.size();
    }
}

// Mixed separators and a trailing one over existing levels are accepted; relative, driveless and
// drive-relative paths return false and create nothing.
TEST(SysUtilsWin32Paths, CreateDirsTakesDrivePathsOnly)
{
    WideTempFolder temp;
    const std::wstring deep = temp.Wide(L"模型\\b/c");
    EXPECT_TRUE(CreateDirs(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(temp.Path() / L"模型" / L"b" / L"c"));
    EXPECT_TRUE(IsDirExist(deep.c_str()));
    EXPECT_TRUE(CreateDirs((deep + L"\\").c_str())) << "existing levels are fine";

    for (const wchar_t* relative : {L"relative\\path", L"\\no-drive", L"C:no-root"}) {
        EXPECT_FALSE(CreateDirs(relative)) << relative;
    }
    EXPECT_FALSE(fs::exists(L"relative"));
}

// The content written by std::ofstream must come back byte for byte, and WriteWholeFile must
// create a second such name.
TEST(SysUtilsWin32Files, NamesOutsideTheAnsiCodePageAreRead)
{
    WideTempFolder temp;
    // Chinese, Cyrillic and a character beyond the BMP (a surrogate pair).
    const std::wstring name = L"模型-Ж-\U0001F600.txt";
    std::ofstream(temp.Path() / name, std::ios::binary) << "中文 content";
    const std::wstring path = temp.Wide(name);
    ASSERT_TRUE(fs::exists(temp.Path() / name));

    EXPECT_TRUE(IsFileExist(path.c_str()));
    EXPECT_FALSE(IsDirExist(path.c_str()));
    std::string out;
    EXPECT_TRUE(ReadWholeFile(path, out));
    EXPECT_EQ(out, "中文 content");

    const std::wstring copy = temp.Wide(L"副本-\U0001F600.txt");
    EXPECT_TRUE(WriteWholeFile(copy.c_str(), std::string("new")));
    EXPECT_TRUE(ReadWholeFile(copy, out));
    EXPECT_EQ(out, "new");
}

// File and product versions differ only in the last field, so a swapped pair fails. A file that
// only starts with "MZ", a missing file and the folder itself must each return false and leave
// fileVersion untouched.
TEST(SysUtilsWin32Versions, ProgramVersionComesFromItsResource)
{
    std::wstring fileVersion, productVersion;
    ASSERT_TRUE(GetFileVersions(OwnPath().c_str(), fileVersion, productVersion));
    EXPECT_EQ(fileVersion, L"3.1.4.15");
    EXPECT_EQ(productVersion, L"3.1.4.16");

    WideTempFolder temp;
    std::ofstream(temp.Path() / L"plain.exe", std::ios::binary) << "MZ but nothing more";
    for (const std::wstring& path : {temp.Wide(L"plain.exe"), temp.Wide(L"missing.exe"), temp.Wide()}) {
        fileVersion = productVersion = L"unchanged";
        EXPECT_FALSE(GetFileVersions(path.c_str(), fileVersion, productVersion));
        EXPECT_EQ(fileVersion, L"unchanged");
    }
}

// With no Version value the program's own product version comes back; a REG_EXPAND_SZ value
// expands set variables, including non-ASCII ones, turns an empty one into nothing and leaves
// %NOT_SET% literal.
TEST(SysUtilsWin32Versions, RegistryVersionExpandsTheWideEnvironment)
{
    ScopedRegistry registry;
    const auto hkcu = platform::HKEY_CURRENT_USER;
    const wchar_t* key = L"Software\\svassistant\\";
    EXPECT_EQ(GetVersionFromReg(key), L"3.1.4.16") << "no value: the program's own product version";

    ASSERT_TRUE(::SetEnvironmentVariableW(L"SV_TEST_MINOR", L"7-测试"));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"SV_TEST_EMPTY", L""));
    ASSERT_TRUE(platform::Settings::SetValue(
        hkcu, key, L"Version",
        platform::RegValue::String(L"3.%SV_TEST_MINOR%.%NOT_SET%.%SV_TEST_EMPTY%", platform::REG_EXPAND_SZ)));
    EXPECT_EQ(GetVersionFromReg(key), L"3.7-测试.%NOT_SET%.");
    ::SetEnvironmentVariableW(L"SV_TEST_MINOR", nullptr);
    ::SetEnvironmentVariableW(L"SV_TEST_EMPTY", nullptr);
}
