// Drives "svtool extract" as a user would, against archives made with the real 7z.

#include "common/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using svtest::ProgramRun;
using svtest::RunProgram;

namespace {

// Runs the svtool binary from SV_BIN_DIR, in currentDir when one is given, and returns its exit
// code and captured output.
ProgramRun Svtool(const std::vector<std::string>& args, const fs::path& currentDir = {})
{
    return RunProgram(std::string(SV_BIN_DIR) + "/svtool", args, currentDir);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExtractCommandTest : public testing::Test {
protected:
    // Builds a fresh temp root holding a 2,000,000-byte file of values 0 to 15 from a fixed seed,
    // so every run packs identical data under a non-ASCII name, and a text file whose name has a
    // space. It then packs src/. with 7z using a password; the ASSERT stops the test if 7z fails
    // or is missing.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "extractcmd-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        std::mt19937 generator(7);
        std::string data(2000000, '\0');
        for (char& c : data)
            c = static_cast<char>(generator() % 16);   // compressible, so 7z has work to report
        m_files = { { "weights/模型.bin", data }, { "read me.txt", "local model\n" } };
        for (const auto& [name, content] : m_files) {
            fs::create_directories((m_root / "src" / name).parent_path());
            std::ofstream(m_root / "src" / name, std::ios::binary) << content;
        }
        m_locked = m_root / "model package.7z";
        ASSERT_EQ(RunProgram("7z", { "a", m_locked.string(), (m_root / "src" / ".").string(), "-p731904qx" }).exitCode, 0);
    }

    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_locked;
    std::vector<std::pair<std::string, std::string>> m_files;
};

} // namespace

// Relative archive and output names with spaces are resolved against m_root. The output is a pipe,
// so it must contain no '\r', and each file must match its source byte for byte.
TEST_F(ExtractCommandTest, PasswordArchiveUnpacksByteIdenticalWithRelativePaths)
{
    ProgramRun run = Svtool({ "extract", "model package.7z", "out dir", "--password", "731904qx" }, m_root);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Not a terminal: one line per change, the last one 100%.
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    EXPECT_NE(run.output.find("extracted"), std::string::npos) << run.output;
    for (const auto& [name, content] : m_files)
        EXPECT_TRUE(ReadFile(m_root / "out dir" / name) == content) << name;
}

// Inverting bytes 100 to 2999, or fewer if the archive is shorter, damages the archive without
// changing its size. Every case must exit 1, name its reason (7z's own exit code for a wrong
// password or damage) and never print "extracted"; the usage case omits the output folder.
TEST_F(ExtractCommandTest, FailuresExitOneWithTheToolsCode)
{
    fs::path damaged = m_root / "damaged.7z";
    std::string bytes = ReadFile(m_locked);
    for (size_t i = 100; i < 3000 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    std::ofstream(damaged, std::ios::binary) << bytes;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        { "wrong password", { "extract", m_locked.string(), (m_root / "a").string(), "--password", "nope" },
          "7z failed with exit code 2" },
        { "damaged", { "extract", damaged.string(), (m_root / "b").string(), "--password", "731904qx" },
          "7z failed with exit code 2" },
        { "missing archive", { "extract", (m_root / "none.7z").string(), (m_root / "c").string() }, "no such archive" },
        { "bad usage", { "extract", m_locked.string() }, "usage" },
    };
    for (const Case& c : cases) {
        ProgramRun run = Svtool(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.name << ": " << run.output;
        EXPECT_EQ(run.output.find("extracted"), std::string::npos) << c.name << " reported success";
    }
}
