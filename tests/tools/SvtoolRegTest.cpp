// svtool reg driven as a program against a settings folder of its own, and
// cross-checked with the library that the rest of the program uses.

#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so posix_spawn can hand the child this process's environment, which carries the
// SVASSISTANT_REGISTRY folder set in SetUp.
extern char** environ;

using namespace platform;

namespace {

// Outcome of one svtool run: exitCode stays -1 when the spawn itself fails and becomes 128 when
// the child did not exit normally; out and err hold everything written to stdout and stderr.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the file as raw bytes; a missing or unreadable file leaves the stream failed, so the
// iterator range is empty and the result is an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SvtoolRegTest : public ::testing::Test {
protected:
    // Gives each test a fresh store: mkdtemp replaces the XXXXXX in place, which is why it is
    // handed pattern.data(), and the trailing slash lets later paths be built by plain
    // concatenation.
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "svtool-reg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern + "/";
        // Overwrite is 1, so a value left by an earlier test or run never wins; the spawned svtool
        // inherits it through environ.
        setenv("SVASSISTANT_REGISTRY", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        // The variable is dropped before the folder goes, so nothing started later points at a
        // removed folder.
        unsetenv("SVASSISTANT_REGISTRY");
        std::filesystem::remove_all(m_folder);
    }

    // Runs svtool with "reg" and args; no shell, so arguments pass verbatim.
    Result Reg(std::vector<std::string> args)
    {
        // args is taken by value so the program name and action can be prepended; argv then points
        // into these strings, so they must outlive posix_spawn.
        args.insert(args.begin(), {"svtool", "reg"});
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        // exec-style argument arrays end with a null pointer.
        argv.push_back(nullptr);

        // Output is captured in files in the store folder under names that differ from the hive
        // file; they are deleted after each run.
        const std::string outPath = m_folder + "out.txt";
        const std::string errPath = m_folder + "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only the child's descriptors 1 and 2 are redirected; O_TRUNC makes every run start with
        // empty output.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string program = std::string(SV_BIN_DIR) + "/svtool";
        pid_t pid = 0;
        Result result;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A normal exit(1) yields 1; a child killed by a signal yields 128, which no test
            // expects.
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The files are read only after waitpid, so the child has finished writing; if the spawn
        // failed they may not exist and both strings come back empty.
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
        return result;
    }

    // Raw text of the HKCU store file, used to prove that failing commands leave it byte for byte
    // unchanged.
    std::string Hive() const { return ReadFile(m_folder + "HKCU.reg"); }

    std::string m_folder;
};

const char* const kKey = "Software\\svassistant";

// All values are written first and only then read back, so a later set must not disturb values
// stored earlier in the same key.
TEST_F(SvtoolRegTest, SetThenGetEveryType)
{
    struct Case {
        std::vector<std::string> setArgs;   // NAME VALUE [--type T]
        std::string printed;
    };
    // The cases cover "--type=dword" given before the name, 0xFFFFFFFF printed in decimal as
    // 4294967295, binary printed as lowercase hex with ':', ' ' and ',' separators dropped, an
    // empty blob, and the empty name as the key's default value.
    const std::vector<Case> cases = {
        {{"sv_local", "/home/me/SV 模型/"}, "/home/me/SV 模型/"},
        {{"path", "$HOME/bin", "--type", "expand_sz"}, "$HOME/bin"},
        {{"--type=dword", "n", "42"}, "42"},
        {{"hexdword", "0xFFFFFFFF", "--type", "dword"}, "4294967295"},
        {{"blob", "00FF10", "--type", "binary"}, "00ff10"},
        {{"sep", "de:ad be,ef", "--type", "binary"}, "deadbeef"},
        {{"empty", "", "--type", "binary"}, ""},
        {{"", "default value"}, "default value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> set = {"set", "HKCU", kKey};
        set.insert(set.end(), c.setArgs.begin(), c.setArgs.end());
        const Result wrote = Reg(set);
        ASSERT_EQ(wrote.exitCode, 0) << c.printed << ": " << wrote.err;
        EXPECT_EQ(wrote.out, "");
    }
    for (const auto& c : cases) {
        std::string name;
        // Finds the value name among the set arguments: "--type" skips itself and its value, a
        // "--type=" token is skipped, and the first other token is the name; {"--type=dword", "n",
        // "42"} gives "n", {"", "default value"} gives "".
        for (size_t i = 0; i < c.setArgs.size(); ++i) {
            if (c.setArgs[i] == "--type") {
                ++i;
            } else if (c.setArgs[i].rfind("--type=", 0) != 0) {
                name = c.setArgs[i];
                break;
            }
        }
        // The long root name, a different letter case and a trailing backslash all have to reach
        // the key that was written as HKCU and "Software\\svassistant".
        const Result read = Reg({"get", "HKEY_CURRENT_USER", "software\\SVASSISTANT\\", name});
        EXPECT_EQ(read.exitCode, 0) << name << ": " << read.err;
        EXPECT_EQ(read.out, c.printed + "\n") << name;
    }
}

TEST_F(SvtoolRegTest, AgreesWithTheLibrary)
{
    // Lowercase "hkcr", ".xmt" against L".XMT" and "Pinwick.ss" against L"pinwick.ss" require key
    // and value names to match without regard to case.
    ASSERT_EQ(Reg({"set", "hkcr", ".xmt", "Pinwick.ss", "0102fe", "--type", "binary"}).exitCode, 0);
    const auto blob = Settings::GetValue(HKEY_CLASSES_ROOT, L".XMT", L"pinwick.ss");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->type, REG_BINARY);
    EXPECT_EQ(blob->binary, (std::vector<BYTE>{0x01, 0x02, 0xfe}));

    // The reverse direction: the library writes and svtool reads, printing the dword 1 as "1".
    ASSERT_TRUE(Settings::SetValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\MyLog\\Log", L"EnableLogToFile", RegValue::Dword(1)));
    const Result read = Reg({"get", "HKLM", "SOFTWARE\\MyLog\\Log", "EnableLogToFile"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "1\n");
}

TEST_F(SvtoolRegTest, DeleteValueAndKey)
{
    ASSERT_EQ(Reg({"set", "HKCU", "Software\\svassistant\\sub\\deeper", "v", "x"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", "HKCU", kKey, "keep", "1"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", "HKCU", kKey, "drop", "2"}).exitCode, 0);

    // "DROP" removes the value stored as "drop"; reading it afterwards exits 1, while its sibling
    // "keep" still reads back.
    EXPECT_EQ(Reg({"delete", "HKCU", kKey, "DROP"}).exitCode, 0);
    EXPECT_EQ(Reg({"get", "HKCU", kKey, "drop"}).exitCode, 1);
    EXPECT_EQ(Reg({"get", "HKCU", kKey, "keep"}).out, "1\n");

    // Deleting "sub" must also take its subkey "deeper", yet leave the parent key's values alone.
    EXPECT_EQ(Reg({"delete", "HKCU", "Software\\svassistant\\sub"}).exitCode, 0);
    EXPECT_FALSE(Settings::KeyExists(HKEY_CURRENT_USER, L"Software\\svassistant\\sub\\deeper"));
    EXPECT_TRUE(Settings::GetValue(HKEY_CURRENT_USER, L"Software\\svassistant", L"keep"));
}

TEST_F(SvtoolRegTest, FailuresExitOneWithAReasonAndChangeNothing)
{
    // "present" exists beforehand, so a failing set that still wrote would show up in the Hive
    // comparison at the end.
    ASSERT_EQ(Reg({"set", "HKCU", kKey, "present", "1", "--type", "dword"}).exitCode, 0);
    const std::string before = Hive();

    struct Case {
        std::vector<std::string> args;
        const char* reason;   // part of the last stderr line
    };
    // 4294967296 is one past the largest dword, "0x" has no digits, "abc" has an odd count of hex
    // digits, "\xff" cannot start a UTF-8 sequence, and an empty key path names the root itself.
    const std::vector<Case> cases = {
        {{}, "missing arguments"},
        {{"get", "HKCU"}, "missing arguments"},
        {{"list", "HKCU", kKey}, "unknown action 'list'"},
        {{"get", "HKXX", kKey, "present"}, "unknown root 'HKXX'"},
        {{"get", "HKCU", kKey, "absent"}, "no value 'absent'"},
        {{"get", "HKCU", "Software\\nowhere", "present"}, "no value 'present'"},
        {{"get", "HKCU", kKey}, "get takes"},
        {{"get", "HKCU", kKey, "present", "extra"}, "get takes"},
        {{"set", "HKCU", kKey, "present"}, "set takes"},
        {{"set", "HKCU", kKey, "present", "12abc", "--type", "dword"}, "not a dword"},
        {{"set", "HKCU", kKey, "present", "4294967296", "--type", "dword"}, "not a dword"},
        {{"set", "HKCU", kKey, "present", "-1", "--type", "dword"}, "not a dword"},
        {{"set", "HKCU", kKey, "present", "0x", "--type", "dword"}, "not a dword"},
        {{"set", "HKCU", kKey, "present", "abc", "--type", "binary"}, "not hex bytes"},
        {{"set", "HKCU", kKey, "present", "zz", "--type", "binary"}, "not hex bytes"},
        {{"set", "HKCU", kKey, "present", "1", "--type", "qword"}, "unknown type 'qword'"},
        {{"set", "HKCU", kKey, "present", "1", "--type"}, "--type needs a value"},
        {{"get", "HKCU", kKey, "present", "--type", "sz"}, "--type applies to set only"},
        {{"set", "HKCU", kKey, "bad\xff", "1"}, "not valid UTF-8"},
        {{"delete", "HKCU", "Software\\nowhere"}, "no key"},
        {{"delete", "HKCU", kKey, "absent"}, "no value 'absent'"},
        {{"delete", "HKCU", ""}, "cannot delete"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& arg : c.args)
            label += "[" + arg + "]";
        const Result result = Reg(c.args);
        EXPECT_EQ(result.exitCode, 1) << label;
        EXPECT_EQ(result.out, "") << label;
        ASSERT_FALSE(result.err.empty()) << label;
        EXPECT_EQ(result.err.back(), '\n') << label;
        // The search starts at size() - 2 to skip the final newline: "a\nsvtool: reg: x\n" finds
        // '\n' at 1 and keeps "svtool: reg: x\n"; with a single line rfind gives npos, and npos +
        // 1 wraps to 0, keeping the whole text.
        const std::string lastLine = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
        // rfind with position 0 can only match at the start, so this is a starts-with check.
        EXPECT_EQ(lastLine.rfind("svtool: reg: ", 0), 0u) << label << ": " << result.err;
        EXPECT_NE(lastLine.find(c.reason), std::string::npos) << label << ": " << result.err;
    }
    EXPECT_EQ(Hive(), before);
}

// mkdir fails under "file" because it is a plain file, and the message must name the full hive
// path; TearDown still removes m_folder, which this test leaves as it was.
TEST_F(SvtoolRegTest, UnwritableStoreFailsWithTheHivePath)
{
    // The registry folder would have to be made below a plain file.
    std::ofstream(m_folder + "file") << "x";
    setenv("SVASSISTANT_REGISTRY", (m_folder + "file/registry").c_str(), 1);
    const Result result = Reg({"set", "HKCU", kKey, "v", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("svtool: reg: cannot write"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("file/registry/HKCU.reg"), std::string::npos) << result.err;
}

} // namespace
