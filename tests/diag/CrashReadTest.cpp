// svtool crash-read on real dumps of the fixture: the first frame names the
// function that crashed, with its source file and line (the fixture is built
// with debug information), and the facts of the crash are printed in words.

#include "diag/CrashTestSupport.h"

#include "common/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

std::string FirstFrame(const std::string& output)
{
    const size_t start = output.find("  #0 ");
    if (start == std::string::npos)
        return {};
    return output.substr(start, output.find('\n', start) - start);
}

TEST(CrashRead, NamesTheFunctionThatCrashed)
{
    struct Case {
        const char* mode;
        int signal;
        const char* function;
        const char* code;
    };
    const Case cases[] = {
        {"null-write", SIGSEGV, "CrashByNullWrite", "-1073741819 0xc0000005"},
        {"divide", SIGFPE, "CrashByDivision", "-1073741676 0xc0000094"},
        {"overflow", SIGSEGV, "CrashByRecursion", "-1073741571 0xc00000fd"},
        {"thread", SIGSEGV, "CrashByNullWrite", "-1073741819 0xc0000005"},
    };
    for (const Case& crash : cases) {
        SCOPED_TRACE(crash.mode);
        crashtest::CrashSandbox sandbox;
        const crashtest::CrashRun run = sandbox.Run(crashtest::BinDir() + "/crash_fixture", crash.mode);
        ASSERT_TRUE(run.Signalled(crash.signal));
        const std::vector<std::string> names = sandbox.DumpNames();
        ASSERT_EQ(names.size(), 1u);

        const svtest::ProgramRun read =
            svtest::RunProgram(crashtest::BinDir() + "/svtool", {"crash-read", sandbox.DumpFolder() + names[0]});
        EXPECT_EQ(read.exitCode, 0) << read.output;
        EXPECT_NE(read.output.find("exception code: " + std::string(crash.code)), std::string::npos) << read.output;
        EXPECT_NE(read.output.find("signal:         " + std::to_string(crash.signal) + " "), std::string::npos);
        EXPECT_EQ(read.output.find("warning:"), std::string::npos) << read.output;
        const std::string frame = FirstFrame(read.output);
        EXPECT_NE(frame.find(std::string(" in ") + crash.function + "+0x"), std::string::npos) << read.output;
        EXPECT_NE(frame.find("crash_fixture/main.cpp:"), std::string::npos) << read.output;
        EXPECT_NE(frame.find("(crash_fixture)"), std::string::npos) << read.output;
        // The callers are named too, down to the C library's start of the
        // program or of the thread (the overflow's 64 frames are all its own).
        if (std::string(crash.mode) != "overflow") {
            EXPECT_TRUE(read.output.find(" in __libc_start_call_main+0x") != std::string::npos ||
                        read.output.find(" in start_thread+0x") != std::string::npos)
                << read.output;
        }
    }
}

TEST(CrashRead, RefusesWhatIsNoDump)
{
    crashtest::CrashSandbox sandbox;
    const std::string path = sandbox.Root() + "/not-a-dump.dmp";
    svtest::WriteText(path, "MDMP\x93\xa7 this is something else\n");
    const svtest::ProgramRun read = svtest::RunProgram(crashtest::BinDir() + "/svtool", {"crash-read", path});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_NE(read.output.find("not a crash dump"), std::string::npos) << read.output;

    const svtest::ProgramRun missing =
        svtest::RunProgram(crashtest::BinDir() + "/svtool", {"crash-read", sandbox.Root() + "/missing.dmp"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
}

} // namespace
