// The system helpers on Linux: path forms, known folders, file modes and
// links, the ELF version section, a real settings store in a temporary
// folder, real processes and a stand-in for the desktop's opener.

#include "support/SysUtils.h"

#include "common/WaitFor.h"

#include "platform/KnownFolders.h"
#include "platform/Processes.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace util;
using svtest::WaitFor;

namespace {

// The limit these checks have always had.
constexpr std::chrono::seconds kWaitLimit(20);

// A private folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sysutils-XXXXXX").string();
        // mkdtemp replaces the XXXXXX with unique characters and creates the folder with mode
        // 0700. Since C++17, data() gives the writable buffer it needs.
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Owner permissions are restored first so that a test which took them away does not block
        // remove_all. Errors are ignored so the destructor cannot throw.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }
    std::wstring Wide(const std::string& relative = "") const { return (m_path / relative).wstring(); }

private:
    fs::path m_path;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

// ---------------------------------------------------------------- paths

TEST(SysUtilsPaths, PathPieces)
{
    struct Case {
        // backslash is the expected AddBackslash result, which appends '/'. name is the part after
        // the last '/'. title is name without its final extension. parent keeps its trailing '/'.
        std::wstring path, backslash, name, title, parent;
    };
    // Only '/' separates here. "a/b\\c.txt" gives the name "b\\c.txt" and the parent "a/".
    // "setup.1.exe" loses only ".exe" from its title, and with no '/' its parent is the path plus
    // '/'. A leading dot gives ".hidden" an empty title. The dot in "/a.b/" is not taken as an
    // extension.
    const Case cases[] = {
        {L"/a/b/c.txt", L"/a/b/c.txt/", L"c.txt", L"c", L"/a/b/"},
        {L"a/b\\c.txt", L"a/b\\c.txt/", L"b\\c.txt", L"b\\c", L"a/"},
        {L"a\\b\\c.txt", L"a\\b\\c.txt/", L"c.txt", L"c", L"a\\b/"},
        {L"setup.1.exe", L"setup.1.exe/", L"setup.1.exe", L"setup.1", L"setup.1.exe/"},
        {L"/dir/", L"/dir/", L"", L"", L"/dir/"},
        {L"/x/.hidden", L"/x/.hidden/", L".hidden", L"", L"/x/"},
        {L"/a.b/noext", L"/a.b/noext/", L"noext", L"noext", L"/a.b/"},
        {L"/top", L"/top/", L"top", L"top", L"/"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddBackslash(c.path), c.backslash) << c.path.size();
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetParentDir(c.path), c.parent);
    }
    std::wstring longPath(5000, L'x');
    // 5000 characters would exceed any small fixed buffer, and the result must come back whole.
    EXPECT_EQ(AddBackslash(L"/" + longPath), L"/" + longPath + L"/") << "long paths are not cut";
}

TEST(SysUtilsPaths, CreateDirsAcceptsTheRoot)
{
    // The root already exists and has no levels to make, so the call succeeds.
    EXPECT_TRUE(CreateDirs(L"/"));
}

TEST(SysUtilsPaths, KnownFoldersOfTheProgram)
{
    const std::wstring appDir = GetAppDir();
    // GetAppDir must equal the build's binary folder with symlinks resolved and a trailing '/'.
    EXPECT_EQ(appDir, AddBackslash(fs::canonical(SV_BIN_DIR).wstring()));

    const std::wstring temp = GetTempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'/');
    EXPECT_TRUE(IsDirExist(temp.c_str()));
    ::setenv("TMPDIR", "/nonexistent-elsewhere", 1);
    // TMPDIR is changed after the first call to prove GetTempDir keeps its first answer.
    EXPECT_EQ(GetTempDir(), temp) << "read once for the life of the process";
    ::unsetenv("TMPDIR");

    TempFolder data;
    ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    EXPECT_EQ(GetAppDataDir(L""), data.Wide("SvAssistant/"));
    EXPECT_TRUE(fs::is_directory(data.Path() / "SvAssistant"));
    EXPECT_EQ(GetAppDataDir(L"downloads"), data.Wide("SvAssistant/downloads/"));
    EXPECT_TRUE(fs::is_directory(data.Path() / "SvAssistant/downloads"));
    // GetAppDataDir creates the folders it returns. A trailing '/' in the argument is not doubled.
    EXPECT_EQ(GetAppDataDir(L"Bugreport/"), data.Wide("SvAssistant/Bugreport/"));
    ::unsetenv("XDG_DATA_HOME");
}

// ---------------------------------------------------------------- files

TEST(SysUtilsFiles, WriteWholeFileReplacesTheContent)
{
    TempFolder temp;
    const std::wstring path = temp.Wide("out.bin");
    const std::string binary("a\0b\xff", 4);
    // The explicit length of 4 carries the NUL and the 0xff byte through unchanged.
    EXPECT_TRUE(WriteWholeFile(path.c_str(), binary.data(), 4));
    EXPECT_EQ(ReadFile(temp.Path() / "out.bin"), binary);

    WriteFile(temp.Path() / "long", "a much longer old content");
    ::chmod((temp.Path() / "long").c_str(), 0640);
    EXPECT_TRUE(WriteWholeFile(temp.Wide("long").c_str(), std::string("short")));
    EXPECT_EQ(ReadFile(temp.Path() / "long"), "short");
    // The file was set to 0640 above, and the same mode must survive replacement by shorter
    // content.
    EXPECT_EQ(fs::status(temp.Path() / "long").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    fs::create_symlink(temp.Path() / "long", temp.Path() / "link");
    // Writing through a symlink must update its target, "long", and leave "link" a symlink.
    EXPECT_TRUE(WriteWholeFile(temp.Wide("link").c_str(), std::string("via link")));
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "link"));
    EXPECT_EQ(ReadFile(temp.Path() / "long"), "via link");

    // A null buffer with size 0 creates an empty file. The same null buffer with size 3 must fail.
    EXPECT_TRUE(WriteWholeFile(temp.Wide("zero").c_str(), nullptr, 0));
    EXPECT_TRUE(fs::exists(temp.Path() / "zero"));
    EXPECT_FALSE(WriteWholeFile(temp.Wide("null").c_str(), nullptr, 3));
    EXPECT_FALSE(WriteWholeFile(temp.Wide("no/such/folder/f").c_str(), std::string("x")));
    fs::create_directory(temp.Path() / "dir");
    EXPECT_FALSE(WriteWholeFile(temp.Wide("dir").c_str(), std::string("x")));
    // The five entries are out.bin, long, link, zero and dir, so neither "null" nor any partial
    // file remains from the failed writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 5)
        << "no temporary files are left behind";
}

TEST(SysUtilsFiles, AFailedWriteLeavesTheOldFileIntact)
{
    TempFolder temp;
    WriteFile(temp.Path() / "keep", "old content");

    // A file size limit makes the write fail part-way, even for root.
    struct rlimit saved;
    // The current limit is saved so it can be restored right after the single write under test.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default, exceeding RLIMIT_FSIZE sends SIGXFSZ, which would end the whole test program.
    // With the signal ignored, the write fails with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 64-byte soft limit is far below the 4096 bytes written below.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteWholeFile(temp.Wide("keep").c_str(), std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(temp.Path() / "keep"), "old content");
    // Only "keep" may remain, so nothing from the failed attempt is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- versions

class SysUtilsVersions : public ::testing::Test {
protected:
    // A copy of this test program whose version section holds content.
    fs::path WithSection(const std::string& content)
    {
        fs::path section = m_temp.Path() / "section.bin";
        WriteFile(section, content);
        // m_copies gives each call a new file name, so earlier copies stay intact while they are
        // checked.
        fs::path copy = m_temp.Path() / ("prog" + std::to_string(m_copies++));
        // objcopy copies the running program from /proc/<pid>/exe, drops any existing .sv_version
        // and adds one holding content.
        std::string command = "objcopy --remove-section .sv_version --add-section .sv_version=" + section.string() +
                              " /proc/" + std::to_string(::getpid()) + "/exe " + copy.string();
        // EXPECT is used here because gtest's ASSERT macros need a function returning void. A
        // failed objcopy is reported, and the missing copy then fails the caller's checks.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return copy;
    }

    TempFolder m_temp;
    int m_copies = 0;
};

TEST_F(SysUtilsVersions, ProgramsCarryTheProjectVersion)
{
    std::wstring fileVersion, productVersion;
    const std::wstring self = fs::read_symlink("/proc/self/exe").wstring();
    ASSERT_TRUE(GetFileVersions(self.c_str(), fileVersion, productVersion));
    EXPECT_EQ(fileVersion, L"1.0.0.1");
    EXPECT_EQ(productVersion, L"1.0.0.1");
}

TEST_F(SysUtilsVersions, SvtoolCarriesTheProjectVersion)
{
    const fs::path svtool = fs::path(SV_BIN_DIR) / "svtool";
    if (!fs::exists(svtool))
        GTEST_SKIP() << "svtool is not built in this build tree";
    std::wstring fileVersion, productVersion;
    EXPECT_TRUE(GetFileVersions(svtool.wstring().c_str(), fileVersion, productVersion));
    EXPECT_EQ(fileVersion, L"1.0.0.1");
    EXPECT_EQ(productVersion, L"1.0.0.1");
}

TEST_F(SysUtilsVersions, ProductVersionTextIsNormalised)
{
    using namespace std::string_literals;
    struct Case {
        std::string section;
        bool ok;
        std::wstring file, product;
    };
    const Case cases[] = {
        {"FileVersion\0" "2.5.0.7\0" "ProductVersion\0" "1, 2, 3, 4\0"s, true, L"2.5.0.7", L"1.2.3.4"},
        {"FileVersion\0" "3.1\0"s, true, L"3.1.0.0", L"3.1.0.0"},
        {"FileVersion\0" "1.2.3.99999\0" "ProductVersion\0" "\0"s, true, L"1.2.3.65535", L""},
        {"ProductVersion\0" "1, 2\0"s, false, L"", L""},
        {"garbage without any terminator"s, false, L"", L""},
    };
    for (const Case& c : cases) {
        fs::path program = WithSection(c.section);
        // The "x" presets are checked only on success, where both must be overwritten.
        std::wstring fileVersion = L"x", productVersion = L"x";
        EXPECT_EQ(GetFileVersions(program.wstring().c_str(), fileVersion, productVersion), c.ok) << c.section;
        if (c.ok) {
            EXPECT_EQ(fileVersion, c.file) << c.section;
            EXPECT_EQ(productVersion, c.product) << c.section;
        }
    }
}

TEST_F(SysUtilsVersions, EveryElfClassAndByteOrderIsRead)
{
    using namespace std::string_literals;
    const fs::path section = m_temp.Path() / "section.bin";
    WriteFile(section, "FileVersion\0" "4.3.2.1\0" "ProductVersion\0" "4, 3\0"s);
    for (const char* format : {"elf64-x86-64", "elf32-i386", "elf64-big", "elf32-big"}) {
        const fs::path object = m_temp.Path() / (std::string(format) + ".o");
        // With -I binary, objcopy places the section bytes in .data, renamed here to .sv_version,
        // inside an object of each word size and byte order.
        const std::string command = "objcopy -I binary -O " + std::string(format) +
                                    " --rename-section .data=.sv_version " + section.string() + " " + object.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::wstring fileVersion, productVersion;
        EXPECT_TRUE(GetFileVersions(object.wstring().c_str(), fileVersion, productVersion)) << format;
        EXPECT_EQ(fileVersion, L"4.3.2.1") << format;
        // The product text keeps its two parts, unlike "3.1", which was padded when it became the
        // file version.
        EXPECT_EQ(productVersion, L"4.3") << format;
    }
}

TEST_F(SysUtilsVersions, FilesWithoutVersionInformation)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string image = ReadFile(self);
    // The image must be longer than 4096 bytes so that "head" below is a genuine truncation.
    ASSERT_GT(image.size(), 4096u);

    fs::path stripped = m_temp.Path() / "stripped";
    std::string command = "objcopy --remove-section .sv_version " + self.string() + " " + stripped.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteFile(m_temp.Path() / "text.txt", "FileVersion 1.0.0.1");
    WriteFile(m_temp.Path() / "head", image.substr(0, 4096));
    WriteFile(m_temp.Path() / "tail-cut", image.substr(0, image.size() - 100));
    std::string bad = image;
    bad[0x28] = '\xff';  // section table offset far past the end (64-bit header)
    bad[0x2f] = '\x7f';
    WriteFile(m_temp.Path() / "bad-table", bad);
    fs::create_directory(m_temp.Path() / "dir");

    // "stripped" lacks the section. "head" keeps only the first 4096 bytes, and "tail-cut" loses
    // the last 100. Every case must fail and leave the preset untouched.
    for (const char* name : {"stripped", "text.txt", "head", "tail-cut", "bad-table", "dir", "missing"}) {
        std::wstring fileVersion = L"keep", productVersion = L"keep";
        EXPECT_FALSE(GetFileVersions((m_temp.Path() / name).wstring().c_str(), fileVersion, productVersion)) << name;
        EXPECT_EQ(fileVersion, L"keep") << name;
    }
}

// ---------------------------------------------------------------- registry

class SysUtilsRegistry : public ::testing::Test {
protected:
    // SVASSISTANT_REGISTRY sends the settings store into this test's folder. m_folder exists
    // before SetUp runs, so the path is valid.
    void SetUp() override { ::setenv("SVASSISTANT_REGISTRY", m_folder.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("SVASSISTANT_REGISTRY"); }

    // Put writes typed values that WriteRegString cannot. Under gtest, a failed ASSERT in this
    // helper returns only from the helper, and the test goes on.
    static void Put(const wchar_t* name, const platform::RegValue& value)
    {
        ASSERT_TRUE(platform::Settings::SetValue(platform::HKEY_CURRENT_USER, L"Software\\svtest", name, value));
    }

    TempFolder m_folder;
};

TEST_F(SysUtilsRegistry, StringsReadBackAndOtherTypesGiveTheDefault)
{
    const auto hkcu = platform::HKEY_CURRENT_USER;
    EXPECT_TRUE(WriteRegString(hkcu, L"Software\\svtest\\", L"sv_local", L"/home/用户/SvAssistant/"));
    Put(L"count", platform::RegValue::Dword(7));
    Put(L"expand", platform::RegValue::String(L"%HOME%/x", platform::REG_EXPAND_SZ));
    Put(L"blob", platform::RegValue::Binary({1, 2, 3}));

    struct Case {
        const wchar_t* subKey;
        const wchar_t* value;
        const wchar_t* defaultValue;
        std::wstring expected;
    };
    // Subkeys match regardless of case and of a trailing backslash. DWORD and binary values give
    // the default. REG_EXPAND_SZ is returned unexpanded. A missing key with a null default gives
    // "". The empty subkey is the root, which has no sv_local.
    const Case cases[] = {
        {L"Software\\svtest", L"sv_local", L"d", L"/home/用户/SvAssistant/"},
        {L"software\\SVTEST\\", L"sv_local", L"d", L"/home/用户/SvAssistant/"},
        {L"Software\\svtest", L"count", L"default", L"default"},
        {L"Software\\svtest", L"blob", L"default", L"default"},
        {L"Software\\svtest", L"expand", L"d", L"%HOME%/x"},
        {L"Software\\svtest", L"missing", L"default", L"default"},
        {L"Software\\none", L"sv_local", nullptr, L""},
        {L"", L"sv_local", L"root", L"root"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRegString(hkcu, c.subKey, c.value, c.defaultValue), c.expected) << c.value;

    EXPECT_TRUE(WriteRegString(hkcu, L"", L"atRoot", L"r"));
    EXPECT_EQ(ReadRegString(hkcu, L"", L"atRoot", nullptr), L"r");
    // Writing an existing value replaces it.
    EXPECT_TRUE(WriteRegString(hkcu, L"Software\\svtest", L"sv_local", L"changed"));
    EXPECT_EQ(ReadRegString(hkcu, L"Software\\svtest", L"sv_local", nullptr), L"changed");
}

TEST_F(SysUtilsRegistry, BinaryValuesAreCutToTheBuffer)
{
    const auto hkcu = platform::HKEY_CURRENT_USER;
    Put(L"blob", platform::RegValue::Binary({1, 2, 3, 4, 5}));
    Put(L"text", platform::RegValue::String(L"abc"));
    // Unlike "blob" read into a 3-byte buffer, which is cut, this value yields the fallback, so
    // its size makes the read fail rather than truncate.
    Put(L"huge", platform::RegValue::Binary(std::vector<platform::BYTE>(512001, 9)));
    const unsigned char fallback[] = {0xAA, 0xBB};

    struct Case {
        const wchar_t* value;
        platform::DWORD outSize;
        std::vector<unsigned char> expected;
    };
    // The return value is the number of bytes copied, at most outSize. The fallback is cut the
    // same way: "missing" with outSize 1 gives only 0xAA.
    const Case cases[] = {
        {L"blob", 16, {1, 2, 3, 4, 5}},
        {L"blob", 3, {1, 2, 3}},
        {L"text", 16, {0xAA, 0xBB}},
        {L"huge", 16, {0xAA, 0xBB}},
        {L"missing", 1, {0xAA}},
    };
    for (const Case& c : cases) {
        // Only the first copied bytes are compared, so the zero fill never affects the result.
        unsigned char out[16] = {};
        platform::DWORD copied = ReadRegBinary(hkcu, L"Software\\svtest", c.value, fallback, 2, out, c.outSize);
        EXPECT_EQ(std::vector<unsigned char>(out, out + copied), c.expected);
    }
    unsigned char out[4];
    // A null fallback for a missing value, or a null output buffer, copies nothing and returns 0.
    EXPECT_EQ(ReadRegBinary(hkcu, L"Software\\svtest", L"missing", nullptr, 2, out, 4), 0u);
    EXPECT_EQ(ReadRegBinary(hkcu, L"Software\\svtest", L"blob", fallback, 2, nullptr, 4), 0u);
}

TEST_F(SysUtilsRegistry, KeyExistence)
{
    const auto hkcu = platform::HKEY_CURRENT_USER;
    EXPECT_TRUE(IsRegKeyExist(hkcu, L""));
    // Both an empty and a null subkey name the root, which always exists.
    EXPECT_TRUE(IsRegKeyExist(hkcu, nullptr));
    EXPECT_FALSE(IsRegKeyExist(hkcu, L"Software\\svassistant"));
    // Writing one value creates the nested keys. The parent "Software" then exists as well, but a
    // deeper key that was never written does not.
    ASSERT_TRUE(WriteRegString(hkcu, L"Software\\svassistant\\", L"protocol", L"http://"));
    EXPECT_TRUE(IsRegKeyExist(hkcu, L"Software\\svassistant"));
    EXPECT_TRUE(IsRegKeyExist(hkcu, L"Software"));
    EXPECT_FALSE(IsRegKeyExist(hkcu, L"Software\\svassistant\\deeper"));
}

TEST_F(SysUtilsRegistry, VersionComesFromTheRegistryElseFromTheProgram)
{
    const auto hkcu = platform::HKEY_CURRENT_USER;
    const wchar_t* key = L"Software\\svassistant\\";
    // With no Version value, the program's own product version is returned.
    EXPECT_EQ(GetVersionFromReg(key), L"1.0.0.1") << "no value: the program's own product version";

    ASSERT_TRUE(WriteRegString(hkcu, key, L"Version", L"2.3.4.5"));
    EXPECT_EQ(GetVersionFromReg(key), L"2.3.4.5");

    ::setenv("SV_TEST_MINOR", "7", 1);
    ASSERT_TRUE(platform::Settings::SetValue(hkcu, key, L"Version",
                                             platform::RegValue::String(L"3.%SV_TEST_MINOR%.%NOT_SET%", platform::REG_EXPAND_SZ)));
    // REG_EXPAND_SZ is expanded from the environment. A variable that is not set stays as literal
    // text.
    EXPECT_EQ(GetVersionFromReg(key), L"3.7.%NOT_SET%");
    ::unsetenv("SV_TEST_MINOR");

    ASSERT_TRUE(WriteRegString(hkcu, key, L"Version", L""));
    // An empty string, like a DWORD below, falls back to the program's version.
    EXPECT_EQ(GetVersionFromReg(key), L"1.0.0.1");
    ASSERT_TRUE(platform::Settings::SetValue(hkcu, key, L"Version", platform::RegValue::Dword(5)));
    EXPECT_EQ(GetVersionFromReg(key), L"1.0.0.1");
}

// ---------------------------------------------------------------- processes and shell

class SysUtilsProcesses : public ::testing::Test {
protected:
    // Starts a copy of sleep under a name of our own.
    pid_t StartNamed(const std::string& name)
    {
        fs::path program = m_temp.Path() / name;
        // /bin/sleep is copied once per name so that the process name matches.
        // std::filesystem::copy_file fails if the target already exists.
        if (!fs::exists(program))
            fs::copy_file("/bin/sleep", program);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(program.c_str(), name.c_str(), "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_children.push_back(pid);
        return pid;
    }

    bool EndedByKill(pid_t pid)
    {
        int status = 0;
        // This blocks until the child ends, then reaps it, so it must not be left in m_children
        // for TearDown to wait on again.
        if (::waitpid(pid, &status, 0) != pid)
            return false;
        std::erase(m_children, pid);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    bool StillRunning(pid_t pid)
    {
        int status = 0;
        // With WNOHANG, 0 means the child still runs. An ended child is reaped and returns its
        // pid, and any later call returns -1. Both count as not running.
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }

    void TearDown() override
    {
        // Every child still listed is killed and reaped, so none outlive the test or linger as
        // zombies.
        for (pid_t pid : m_children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    TempFolder m_temp;
    std::vector<pid_t> m_children;
};

TEST_F(SysUtilsProcesses, KillProcessByNameEndsOnlyTheFirstMatch)
{
    // A name of this run's own: another run of the suite on the machine must not
    // see (or kill) our targets, nor we theirs.
    const std::string name = "SvKill" + std::to_string(::getpid() % 1000000);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    pid_t first = StartNamed(name);
    pid_t second = StartNamed(name);
    // The kill is not attempted until both copies are visible by name.
    ASSERT_TRUE(WaitFor([&] { return platform::FindProcessesByName(name).size() == 2; }, kWaitLimit));

    EXPECT_TRUE(KillProcessByName(util::MultiByteToWide(lower, util::CP_UTF8).c_str()))
        << "names compare without regard to case";
    // Exactly one of the two has gone.
    ASSERT_TRUE(WaitFor([&] { return !StillRunning(first) || !StillRunning(second); }, kWaitLimit));
    const bool firstGone = !StillRunning(first);
    // Exactly one must have ended: the two "gone" states must differ.
    EXPECT_TRUE(firstGone != !StillRunning(second));

    // The second call ends the remaining copy.
    EXPECT_TRUE(KillProcessByName(util::MultiByteToWide(name, util::CP_UTF8).c_str()));
    EXPECT_FALSE(KillProcessByName(L"SvNoSuchProcess"));
    EXPECT_FALSE(KillProcessByName(L""));
    EXPECT_FALSE(KillProcessByName(nullptr));
}

class SysUtilsOpenUrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        m_record = m_temp.Path() / "args";
        fs::create_directory(m_temp.Path() / "bin");
        fs::path opener = m_temp.Path() / "bin/xdg-open";
        // Stands in for the desktop's opener: records the files it inherited,
        // then each argument on a line.
        const std::string record = m_record.string();
        // The script lists its open descriptors, then writes its arguments to a .part file and
        // renames it. The record file therefore appears only once it is complete.
        WriteFile(opener, "#!/bin/sh\nls -l /proc/$$/fd/ > '" + record + ".fds'\n" +
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + ".part' && mv '" +
                              record + ".part' '" + record + "'\n");
        // owner_all replaces the default mode with rwx for the owner, which makes the script
        // executable.
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PATH", ((m_temp.Path() / "bin").string() + ":" + m_savedPath).c_str(), 1);
    }
    // The saved PATH is restored even after a test changes it again.
    void TearDown() override { ::setenv("PATH", m_savedPath.c_str(), 1); }

    std::string m_savedPath;
    fs::path m_record;
    TempFolder m_temp;
};

TEST_F(SysUtilsOpenUrl, TheAddressReachesTheOpenerAsOneArgument)
{
    // The space, &, $(...) and backticks must all reach the opener as plain text. A shell running
    // the text would create "pwned".
    const std::string url = "http://127.0.0.1:8008/a b?x=1&y=$(touch " + (m_temp.Path() / "pwned").string() + ");`id`";
    WriteFile(m_temp.Path() / "inherited-secret", "x");
    // Opened without O_CLOEXEC, this descriptor would pass into any child that OpenUrl starts,
    // unless OpenUrl closes it.
    int secret = ::open((m_temp.Path() / "inherited-secret").c_str(), O_RDONLY);  // no close-on-exec
    ASSERT_GE(secret, 0);
    const bool opened = OpenUrl(MultiByteToWide(url, CP_UTF8).c_str());
    ::close(secret);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_record); }, kWaitLimit));
    EXPECT_EQ(ReadFile(m_record), url + "\n");
    EXPECT_FALSE(fs::exists(m_temp.Path() / "pwned"));
    const std::string inherited = ReadFile(m_record.string() + ".fds");
    // /dev/null must appear among the opener's descriptors, and the file opened above must not.
    EXPECT_NE(inherited.find("/dev/null"), std::string::npos) << inherited;
    EXPECT_EQ(inherited.find("inherited-secret"), std::string::npos) << inherited;

    fs::remove(m_record);
    // An upper-case scheme is accepted, and non-ASCII text arrives as UTF-8.
    EXPECT_TRUE(OpenUrl(L"HTTPS://localhost/中文"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_record); }, kWaitLimit));
    EXPECT_EQ(ReadFile(m_record), "HTTPS://localhost/中文\n");
}

TEST_F(SysUtilsOpenUrl, OnlyWebAddressesAreOpened)
{
    // Anything other than an http or https address is refused, including file:, bare paths,
    // option-like text, empty text and javascript:.
    for (const wchar_t* url : {L"file:///etc/passwd", L"/bin/sh", L"--help", L"", L"javascript:alert(1)"})
        EXPECT_FALSE(OpenUrl(url)) << url;
    EXPECT_FALSE(OpenUrl(nullptr));
    // None of the refused calls may have started the opener.
    EXPECT_FALSE(fs::exists(m_record));

    ::setenv("PATH", (m_temp.Path() / "empty").c_str(), 1);
    // With PATH pointing at a folder that does not exist, no opener can be found and the call must
    // fail.
    EXPECT_FALSE(OpenUrl(L"http://localhost/")) << "no opener on PATH";
}
