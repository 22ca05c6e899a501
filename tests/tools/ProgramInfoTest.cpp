// Every program answers --help and --version in the GNU form (exit 0, the
// usage or "NAME (SvAssistant) VERSION" first), before it opens a window or
// takes its lock, and points a wrong argument at --help.

#include "common/RunProgram.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ProgramCase {
    const char* program;
    bool refusesUnknownOption; // svassistant accepts and ignores what it does not know
};

void PrintTo(const ProgramCase& value, std::ostream* out)
{
    *out << value.program;
}

const ProgramCase kPrograms[] = {
    {"svassistant", false},
    {"svtool", true},
    {"svservice", true},
    {"svgallery", true},
};

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

class ProgramInfoTest : public ::testing::TestWithParam<ProgramCase> {
protected:
    svtest::ProgramRun Run(const std::vector<std::string>& args)
    {
        return svtest::RunProgram(std::string(SV_BIN_DIR) + "/" + GetParam().program, args);
    }
};

TEST_P(ProgramInfoTest, HelpPrintsUsageAndExitsZero)
{
    const std::string program = GetParam().program;
    for (const char* option : {"--help", "-h"}) {
        const svtest::ProgramRun run = Run({option});
        EXPECT_EQ(run.exitCode, 0) << option << "\n" << run.output;
        EXPECT_EQ(run.output.rfind("Usage: " + program + " ", 0), 0u) << option << "\n" << run.output;
        EXPECT_NE(run.output.find("--version"), std::string::npos) << run.output;
    }
}

TEST_P(ProgramInfoTest, VersionNamesProgramAndProduct)
{
    const std::string program = GetParam().program;
    const svtest::ProgramRun run = Run({"--version"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FirstLine(run.output), program + " (SvAssistant) " SV_PROJECT_VERSION);
}

TEST_P(ProgramInfoTest, UnknownOptionPointsAtHelp)
{
    if (!GetParam().refusesUnknownOption)
        GTEST_SKIP() << GetParam().program << " ignores options it does not know";
    const svtest::ProgramRun run = Run({"--no-such-option"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("Try '") + GetParam().program + " --help'"), std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfoTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
