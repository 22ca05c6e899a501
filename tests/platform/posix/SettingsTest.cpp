// The settings store on real files in a temporary folder: value types, key
// matching, deletion, hive locations, damaged and unreachable hives, and
// concurrent writers in several processes.

#include "platform/IsolatedFolder.h"
#include "platform/PlatformLog.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using svtest::IsolatedFolder;
using svtest::ReadFile;
using svtest::ScopedEnv;
using svtest::WriteFile;

namespace {

const std::wstring kKey = L"Software\\svassistant";

// Guards g_logLines, because the sink can be called from whichever thread is writing settings,
// including the two writer threads of ConcurrentWriteTest.
std::mutex g_logMutex;
std::vector<std::string> g_logLines;

// Keeps only the message text and ignores the first argument; tests look at the last captured line
// to find the name of a set-aside hive.
void CaptureLog(const char*, const char* message)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.push_back(message);
}

// Gives each test its own folder and points SVASSISTANT_REGISTRY at it, so every hive file a test
// touches lives in that folder and is removed with it.
class SettingsTest : public ::testing::Test {
protected:
    // Clears lines left over from an earlier test before installing the capture, so counts such as
    // "no log lines" apply to this test alone.
    void SetUp() override
    {
        g_logLines.clear();
        SetPlatformLogSink(&CaptureLog);
    }
    // Removes the capture so that tests outside this fixture do not keep writing into g_logLines.
    void TearDown() override { SetPlatformLogSink(nullptr); }

    std::string HivePath() const { return m_folder / "HKCU.reg"; }
    // Sorted so that comparisons against an expected list do not depend on the order in which the
    // directory is listed.
    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // rfind with position 0 only matches at the start, so this acts as a starts-with test for the
    // set-aside copies of a damaged HKCU hive.
    std::vector<std::string> SetAsideFiles() const
    {
        std::vector<std::string> names;
        for (const auto& name : FilesInFolder())
            if (name.rfind("HKCU.reg.corrupt-", 0) == 0)
                names.push_back(name);
        return names;
    }

    IsolatedFolder m_folder;
    // Must come after m_folder, because members are built in declaration order and this
    // initializer reads m_folder.Path().
    ScopedEnv m_registry{"SVASSISTANT_REGISTRY", m_folder.Path()};
};

struct RoundTripCase {
    const char* label;
    std::wstring name;
    RegValue value;
};

TEST_F(SettingsTest, EveryTypeRoundTripsThroughTheFile)
{
    // The literal is split after \x01 and \x7f so that the following letters are not read as more
    // hex digits; the appended 0xD800 (a lone surrogate) and the trailing NUL must also survive
    // the file.
    const std::vector<RoundTripCase> cases = {
        {"plain text", L"sv_local", RegValue::String(L"/home/me/SvAssistant/")},
        {"empty text", L"empty", RegValue::String(L"")},
        {"quotes and separators", L"q", RegValue::String(L"C:\\dir\\\"quoted\" = [x] ; not a comment")},
        {"line breaks and tabs", L"multi", RegValue::String(L"line1\nline2\r\n\tend")},
        {"control and odd code points", L"ctl", RegValue::String(std::wstring(L"a\x01" L"b\x7f" L"c") +
                                                                 wchar_t(0xD800) + wchar_t(0))},
        {"Chinese text", L"名称", RegValue::String(L"SV模型管家")},
        {"expandable text", L"path", RegValue::String(L"$HOME/bin:%PATH%", REG_EXPAND_SZ)},
        {"dword zero", L"zero", RegValue::Dword(0)},
        {"dword max", L"max", RegValue::Dword(0xFFFFFFFF)},
        {"binary empty", L"nothing", RegValue::Binary({})},
        {"binary bytes", L"blob", RegValue::Binary({0x00, 0x01, 0x7f, 0x80, 0xff, 0x0a, 0x22})},
        {"name with quote and backslash", L"we\"ird\\name", RegValue::Dword(7)},
        {"default value", L"", RegValue::String(L"the default")},
    };
    // Every case is written to the live hive first; the reads below happen only after all the
    // writes.
    for (const auto& c : cases)
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, kKey, c.name, c.value)) << c.label;

    // Read from a copy in another folder, so that the values really come back
    // from the file's text and not from what this process remembers.
    IsolatedFolder copy;
    std::filesystem::copy_file(HivePath(), copy / "HKCU.reg");
    // From here until the end of the test, the store reads the copied hive rather than the one
    // just written.
    ScopedEnv relocated("SVASSISTANT_REGISTRY", copy.Path());
    for (const auto& c : cases) {
        const auto read = Settings::GetValue(HKEY_CURRENT_USER, kKey, c.name);
        ASSERT_TRUE(read.has_value()) << c.label;
        // All four fields are compared for every case, so a value must also come back with nothing
        // stray in the fields its type does not use.
        EXPECT_EQ(read->type, c.value.type) << c.label;
        EXPECT_EQ(read->text, c.value.text) << c.label;
        EXPECT_EQ(read->dword, c.value.dword) << c.label;
        EXPECT_EQ(read->binary, c.value.binary) << c.label;
    }
    // The file is meant for people: one line per value, text kept readable.
    const std::string text = ReadFile(HivePath());
    // The expected line forms are a bracketed key path, "name"=type:payload, a dword as lowercase
    // hex (0xFFFFFFFF as ffffffff), and @ for the default (empty) name.
    EXPECT_NE(text.find("[Software\\svassistant]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"sv_local\"=sz:\"/home/me/SvAssistant/\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"名称\"=sz:\"SV模型管家\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"max\"=dword:ffffffff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=sz:\"the default\"\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, UnsupportedTypesAreRefusedWithoutTouchingTheHive)
{
    RegValue multi;
    multi.type = 7;   // REG_MULTI_SZ
    // Type 7 is refused, and so is a default-constructed RegValue. A refused write must not even
    // create the hive file.
    EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"m", multi));
    EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"n", RegValue{}));
    EXPECT_FALSE(std::filesystem::exists(HivePath()));
}

TEST_F(SettingsTest, KeysAndNamesMatchWithoutCaseAndKeepTheirFirstCase)
{
    // The second write spells both key and name differently. It replaces the value "a" with "b"
    // but keeps the first spellings, SvAssistant and Sv_Local, in the file.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Software\\SvAssistant", L"Sv_Local", RegValue::String(L"a")));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"SOFTWARE\\svassistant", L"SV_LOCAL", RegValue::String(L"b")));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Ärger\\Ωmega", L"x", RegValue::Dword(1)));

    const auto value = Settings::GetValue(HKEY_CURRENT_USER, L"software\\SVASSISTANT\\", L"sv_local");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text, L"b");
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"ärger\\ωMEGA"));
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"\\software\\\\svassistant\\"));
    EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, L"Software\\svassistant2"));

    const std::string text = ReadFile(HivePath());
    EXPECT_NE(text.find("[Software\\SvAssistant]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Sv_Local\"=sz:\"b\""), std::string::npos) << text;
    EXPECT_EQ(text.find("SOFTWARE"), std::string::npos) << "a second spelling made a second key:\n" << text;
}

TEST_F(SettingsTest, DeleteKeyTakesItsSubkeysAndOnlyThem)
{
    // The siblings "A B", "AB" and "A-" begin with the same letter as A but are not below A\, so
    // deleting A must leave them alone.
    for (const wchar_t* key : {L"A\\B\\C", L"A\\B2", L"A B", L"AB", L"A-"})
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, key, L"v", RegValue::Dword(1)));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"A", L"v", RegValue::Dword(1)));

    // The lower-case "a" finds A by case-insensitive matching and takes every key whose path
    // continues with A\.
    EXPECT_TRUE(Settings::DeleteKey(HKEY_CURRENT_USER, L"a"));

    for (const wchar_t* gone : {L"A", L"A\\B", L"A\\B\\C", L"A\\B2"})
        EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, gone)) << "still there";
    for (const wchar_t* kept : {L"A B", L"AB", L"A-"})
        EXPECT_TRUE(Settings::GetValue(HKEY_CURRENT_USER, kept, L"v")) << "lost a sibling";
    EXPECT_FALSE(Settings::DeleteKey(HKEY_CURRENT_USER, L"A")) << "deleting a missing key succeeded";
    // An empty path names the hive root (see EmptySubKeyIsTheHiveRoot), and the root cannot be
    // deleted.
    EXPECT_FALSE(Settings::DeleteKey(HKEY_CURRENT_USER, L"")) << "the hive root cannot be deleted";
}

TEST_F(SettingsTest, CreateAndDeleteReportWhetherTheyDidAnything)
{
    EXPECT_TRUE(Settings::CreateKey(HKEY_CURRENT_USER, L"Empty\\Leaf"));
    // CreateKey reports success when the key already exists, so true here does not mean that
    // something new was made.
    EXPECT_TRUE(Settings::CreateKey(HKEY_CURRENT_USER, L"empty\\leaf")) << "an existing key is fine";
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"Empty")) << "parents come with the key";
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"Empty\\Leaf")) << "an empty key must survive the file";

    // DeleteValue is false when it removes nothing, whether only the value or the whole key is
    // missing.
    EXPECT_FALSE(Settings::DeleteValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"none"));
    EXPECT_FALSE(Settings::DeleteValue(HKEY_CURRENT_USER, L"Missing", L"none"));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"v", RegValue::Dword(3)));
    // "V" matches "v" without regard to case, so the value set just above is removed.
    EXPECT_TRUE(Settings::DeleteValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"V"));
    EXPECT_FALSE(Settings::GetValue(HKEY_CURRENT_USER, L"Empty\\Leaf", L"v"));
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L"Empty\\Leaf")) << "deleting a value keeps its key";

    EXPECT_FALSE(Settings::CreateKey(HKEY_CURRENT_USER, L"bad\nname")) << "control characters in key names";
    // A null root matches no hive; HivePath(nullptr) is the empty string.
    EXPECT_FALSE(Settings::SetValue(nullptr, kKey, L"v", RegValue::Dword(1))) << "unknown root";
}

TEST_F(SettingsTest, EmptySubKeyIsTheHiveRoot)
{
    EXPECT_TRUE(Settings::KeyExists(HKEY_CURRENT_USER, L""));
    // Both a named value and the default value (empty name) can live at the root.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"", L"top", RegValue::String(L"at root")));
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"", L"", RegValue::Dword(5)));

    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, L"", L"top")->text, L"at root");
    // A lone backslash normalizes to the same root as an empty path.
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, L"\\", L"")->dword, 5u);
    EXPECT_FALSE(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"top")) << "root values leaked into a key";
}

TEST_F(SettingsTest, HivesAreSeparateFilesInTheRelocatedFolder)
{
    // Left behind by a writer that died before its rename.
    WriteFile(m_folder / "HKCU.reg.tmp-99999-1", "[half");
    // The first successful write must also remove the stale temporary file written just above.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::String(L"user")));
    ASSERT_TRUE(Settings::SetValue(HKEY_LOCAL_MACHINE, kKey, L"v", RegValue::String(L"machine")));
    // HKCR receives only ".xmt", so reading kKey from it must find nothing; each root has its own
    // file.
    ASSERT_TRUE(Settings::SetValue(HKEY_CLASSES_ROOT, L".xmt", L"v", RegValue::String(L"classes")));

    EXPECT_EQ(Settings::HivePath(HKEY_CURRENT_USER), m_folder / "HKCU.reg");
    EXPECT_EQ(Settings::HivePath(HKEY_LOCAL_MACHINE), m_folder / "HKLM.reg");
    EXPECT_EQ(Settings::HivePath(HKEY_CLASSES_ROOT), m_folder / "HKCR.reg");
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"v")->text, L"user");
    EXPECT_EQ(Settings::GetValue(HKEY_LOCAL_MACHINE, kKey, L"v")->text, L"machine");
    EXPECT_FALSE(Settings::GetValue(HKEY_CLASSES_ROOT, kKey, L"v"));
    // Nothing but the hives and their lock files; no temporary file left behind,
    // not even the dead writer's.
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"HKCR.reg", "HKCR.reg.lock", "HKCU.reg", "HKCU.reg.lock",
                                                         "HKLM.reg", "HKLM.reg.lock"}));
}

TEST(SettingsLocationTest, WithoutRelocationUserHivesFollowXdgConfigHome)
{
    IsolatedFolder config;
    // With SVASSISTANT_REGISTRY given nullptr, the user hives (HKCU and HKCR) go below
    // XDG_CONFIG_HOME, while HKLM stays at the fixed /etc path.
    ScopedEnv noRelocation("SVASSISTANT_REGISTRY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());

    EXPECT_EQ(Settings::HivePath(HKEY_CURRENT_USER), config / "svassistant/registry/HKCU.reg");
    EXPECT_EQ(Settings::HivePath(HKEY_CLASSES_ROOT), config / "svassistant/registry/HKCR.reg");
    EXPECT_EQ(Settings::HivePath(HKEY_LOCAL_MACHINE), "/etc/svassistant/registry/HKLM.reg");
    EXPECT_EQ(Settings::HivePath(nullptr), "");

    // Missing folders are made by the first write.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::Dword(9)));
    // The parent folders svassistant/registry did not exist before this write.
    EXPECT_TRUE(std::filesystem::is_regular_file(config / "svassistant/registry/HKCU.reg"));
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"v")->dword, 9u);
}

TEST_F(SettingsTest, HandEditedFileIsAccepted)
{
    // Accepts CRLF endings, blank lines, comments starting with ; or #, indentation, spaces around
    // =, a trailing backslash on the key, an unpadded dword (A is 10) and spaces around the hex
    // commas.
    WriteFile(HivePath(), "; written by hand\r\n"
                          "\r\n"
                          "[Software\\svassistant\\]\r\n"
                          "  \"protocol\" = sz:\"https://\"\r\n"
                          "# another comment\n"
                          "\"n\"=dword:A\n"
                          "\"b\"=hex:01, 02 ,FF\n");
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"protocol")->text, L"https://");
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"n")->dword, 10u);
    EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"b")->binary, (std::vector<BYTE>{1, 2, 0xff}));
    // Text that is accepted is never treated as damage, so nothing is set aside.
    EXPECT_TRUE(SetAsideFiles().empty());
}

struct CorruptCase {
    const char* label;
    std::string text;
};

// Each of these texts makes the whole hive unreadable. For "bad dword", 123456789 has nine hex
// digits, one more than 32 bits can hold.
const std::vector<CorruptCase> kCorruptHives = {
    {"binary garbage", std::string("\x00\x01\x02\xff\xfe", 5)},
    {"invalid UTF-8", "[Software]\n\"a\"=sz:\"\xc3\x28\"\n"},
    {"unterminated quote", "[Software]\n\"a\"=sz:\"never closed\n"},
    {"unknown type", "[Software]\n\"a\"=qword:1\n"},
    {"value before any key", "\"a\"=sz:\"x\"\n"},
    {"bad dword", "[Software]\n\"a\"=dword:123456789\n"},
    {"bad hex", "[Software]\n\"a\"=hex:1g\n"},
    {"unknown escape", "[Software]\n\"a\"=sz:\"\\q\"\n"},
    {"section without bracket", "[Software\n"},
    {"trailing text", "[Software]\n\"a\"=dword:1 2\n"},
};

TEST_F(SettingsTest, CorruptHiveIsSetAsideLoggedAndNeverOverwritten)
{
    for (const auto& c : kCorruptHives) {
        SCOPED_TRACE(c.label);
        // Removes everything from the previous case, including its set-aside copy and lock file,
        // so the count below sees only this case.
        for (const auto& name : FilesInFolder())
            std::filesystem::remove(m_folder / name);
        g_logLines.clear();
        WriteFile(HivePath(), c.text);

        // A damaged hive reads as if empty. The read also renames the file to a .corrupt- copy and
        // logs that copy's name.
        EXPECT_FALSE(Settings::GetValue(HKEY_CURRENT_USER, L"Software", L"a"));
        const auto aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(m_folder / aside[0]), c.text) << "the damaged file must be kept byte for byte";
        ASSERT_FALSE(g_logLines.empty());
        EXPECT_NE(g_logLines.back().find(aside[0]), std::string::npos) << g_logLines.back();

        // The hive starts empty and works again.
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Software", L"a", RegValue::Dword(1)));
        EXPECT_EQ(Settings::GetValue(HKEY_CURRENT_USER, L"Software", L"a")->dword, 1u);
        // The write after the set-aside starts a fresh hive and must not set anything else aside.
        EXPECT_EQ(SetAsideFiles(), aside);
    }
}

TEST_F(SettingsTest, WriteOntoCorruptHiveKeepsTheDamagedCopy)
{
    const std::string damaged = "[Software]\n\"sv_local\"=sz:\"/precious/\n";
    WriteFile(HivePath(), damaged);
    // The write, not a read, meets the damage here; it must still keep the damaged text aside
    // before writing a new hive.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Software", L"b", RegValue::Dword(2)));
    // A second damaged file within the same second must not replace the first copy.
    WriteFile(HivePath(), damaged + "x");
    // Both damage events can fall in the same second, so their set-aside names must still differ
    // and neither copy may replace the other.
    ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, L"Software", L"c", RegValue::Dword(3)));

    const auto aside = SetAsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{ReadFile(m_folder / aside[0]), ReadFile(m_folder / aside[1])};
    // Sorted because the order of the file names need not match the order of the contents.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{damaged, damaged + "x"}));
    // One log line is expected per set-aside file.
    EXPECT_EQ(g_logLines.size(), 2u);
}

// Runs fn in a child process without root's privileges (permission checks
// do not apply to root); returns the child's exit code.
int RunUnprivileged(const std::function<bool()>& fn)
{
    // Returns the exit code of the child: 0 or 1 from fn, 3 if dropping privileges failed, and 2
    // if the child did not exit normally.
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // The group is changed before the user, because after setuid to nobody the process may
            // no longer call setgid.
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
        }
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

TEST(SettingsFailureTest, UnreachableHivesGiveFalseAndLeaveFilesAlone)
{
    IsolatedFolder folder;
    // This is not a fixture test, so it installs the capture itself and removes it at the end.
    SetPlatformLogSink(&CaptureLog);

    // The registry folder would have to be made below a plain file.
    WriteFile(folder / "file", "not a folder");
    {
        ScopedEnv registry("SVASSISTANT_REGISTRY", folder / "file/registry");
        // Creating the registry folder below a plain file fails, so writes, key creation and reads
        // all fail, and the file keeps its text.
        EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::Dword(1)));
        EXPECT_FALSE(Settings::CreateKey(HKEY_CURRENT_USER, kKey));
        EXPECT_FALSE(Settings::GetValue(HKEY_CURRENT_USER, kKey, L"v"));
        EXPECT_EQ(ReadFile(folder / "file"), "not a folder");
    }
    // The hive's name is taken by a folder: it cannot be read.
    std::filesystem::create_directories(folder / "dir/HKCU.reg");
    {
        ScopedEnv registry("SVASSISTANT_REGISTRY", folder / "dir");
        EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::Dword(1)));
        EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, L""));
        EXPECT_TRUE(std::filesystem::is_directory(folder / "dir/HKCU.reg"));
    }
    // A hive far larger than any real one is refused, not loaded and not replaced.
    std::filesystem::create_directories(folder / "big");
    {
        ScopedEnv registry("SVASSISTANT_REGISTRY", folder / "big");
        WriteFile(folder / "big/HKCU.reg", "[Software]\n");
        // Pads the file with zero bytes to 17 << 20 = 17,825,792 bytes (17 MiB).
        std::filesystem::resize_file(folder / "big/HKCU.reg", 17u << 20);
        // Both reads and writes are refused; the file keeps its size and, unlike damaged text, is
        // not set aside.
        EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, L"Software"));
        EXPECT_FALSE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::Dword(1)));
        EXPECT_EQ(std::filesystem::file_size(folder / "big/HKCU.reg"), 17u << 20);
        for (const auto& entry : std::filesystem::directory_iterator(folder / "big"))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << "not damaged, only large";
    }
    // A read-only folder holding a good hive: reads work, writes fail.
    std::filesystem::create_directories(folder / "ro");
    {
        ScopedEnv registry("SVASSISTANT_REGISTRY", folder / "ro");
        ASSERT_TRUE(Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::Dword(1)));
        // The read-only child then finds no lock file and cannot create one in the 0555 folder,
        // yet its read must still succeed.
        std::filesystem::remove(folder / "ro/HKCU.reg.lock");
        const std::string before = ReadFile(folder / "ro/HKCU.reg");
        // The outer folder needs 0755 so that nobody can reach ro. The 0555 mode forbids creating
        // or renaming entries in ro, and 0644 keeps the hive readable.
        chmod(folder.Path().c_str(), 0755);
        chmod((folder / "ro").c_str(), 0555);
        chmod((folder / "ro/HKCU.reg").c_str(), 0644);

        const int rc = RunUnprivileged([] {
            const auto v = Settings::GetValue(HKEY_CURRENT_USER, kKey, L"v");
            const bool readOk = v && v->dword == 1;
            // Both SetValue and DeleteKey must fail for the child to exit with 0.
            const bool writeFailed = !Settings::SetValue(HKEY_CURRENT_USER, kKey, L"v", RegValue::Dword(2)) &&
                                     !Settings::DeleteKey(HKEY_CURRENT_USER, kKey);
            return readOk && writeFailed;
        });
        EXPECT_EQ(rc, 0);
        // After both failed writes, the hive is still byte for byte what the root-owned write
        // left.
        EXPECT_EQ(ReadFile(folder / "ro/HKCU.reg"), before);
    }
    SetPlatformLogSink(nullptr);
}

// Two writers at once, each setting many values of its own in the same key;
// every value of both must be there afterwards.
enum class Writers { Processes, Threads };

// gtest calls this to print the parameter in failure messages.
void PrintTo(Writers writers, std::ostream* out)
{
    *out << (writers == Writers::Processes ? "two processes" : "two threads");
}

class ConcurrentWriteTest : public SettingsTest, public ::testing::WithParamInterface<Writers> {};

// Names run from w0_0 to w1_149. Each value is writer * 1000 + i, so writer 1 with i = 7 stores
// 1007.
constexpr int kValuesPerWriter = 150;

bool WriteMany(int writer)
{
    bool ok = true;
    for (int i = 0; i < kValuesPerWriter; ++i) {
        const std::wstring name = L"w" + std::to_wstring(writer) + L"_" + std::to_wstring(i);
        // SetValue comes first so that it still runs after an earlier failure; with ok first, &&
        // would skip the call.
        ok = Settings::SetValue(HKEY_CURRENT_USER, kKey, name, RegValue::Dword(DWORD(writer * 1000 + i))) && ok;
    }
    return ok;
}

TEST_P(ConcurrentWriteTest, NoWriterLosesTheOthersValues)
{
    // Both writers wait on a pipe so that they start together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    // A reader gets end of file (0) only once every copy of the write end is closed. A forked
    // child therefore closes its inherited copy before reading, or it would wait forever.
    const auto waitForGate = [&] {
        char byte;
        close(gate[1]);
        return read(gate[0], &byte, 1) == 0;
    };
    std::vector<pid_t> children;
    std::vector<std::thread> threads;
    std::atomic<int> threadFailures{0};
    for (int writer = 0; writer < 2; ++writer) {
        if (GetParam() == Writers::Processes) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                _exit(waitForGate() && WriteMany(writer) ? 0 : 1);
            children.push_back(child);
        } else {
            threads.emplace_back([&, writer] {
                char byte;
                if (read(gate[0], &byte, 1) != 0 || !WriteMany(writer))
                    ++threadFailures;
            });
        }
    }
    // For the processes, this closes the last open write end, since each child has already closed
    // its own.
    close(gate[1]);   // releases every writer at once
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (auto& thread : threads)
        thread.join();
    // The read end is closed only after every writer has finished reading from it.
    close(gate[0]);
    EXPECT_EQ(threadFailures.load(), 0);

    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            const std::wstring name = L"w" + std::to_wstring(writer) + L"_" + std::to_wstring(i);
            const auto value = Settings::GetValue(HKEY_CURRENT_USER, kKey, name);
            ASSERT_TRUE(value) << "lost value of writer " << writer << ": " << i;
            EXPECT_EQ(value->dword, DWORD(writer * 1000 + i));
        }
    }
    // With writers racing, neither may see the other's file as damaged, so nothing is set aside
    // and nothing is logged.
    EXPECT_TRUE(SetAsideFiles().empty());
    EXPECT_TRUE(g_logLines.empty());
}

// The name generator gives the two instances the suffixes Processes and Threads.
INSTANTIATE_TEST_SUITE_P(Writers, ConcurrentWriteTest, ::testing::Values(Writers::Processes, Writers::Threads),
                         [](const auto& info) { return info.param == Writers::Processes ? "Processes" : "Threads"; });

} // namespace
