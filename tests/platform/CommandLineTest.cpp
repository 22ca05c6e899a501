#include "platform/CommandLine.h"

#include <gtest/gtest.h>

using platform::CommandLine;
using Args = std::vector<std::string>;

struct SplitCase {
    const char* commandLine;
    Args expected;
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentsTheRuntimeWouldSee)
{
    EXPECT_EQ(CommandLine::Split(GetParam().commandLine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineSplit, testing::Values(
    // The extractor's line keeps paths with spaces and drops the quotes it put in.
    SplitCase { R"(7z x "/tmp/my dir/a.7z" -p"731904qx" -o"/tmp/out dir/" -bso0 -bsp1 -aoa)",
                { "7z", "x", "/tmp/my dir/a.7z", "-p731904qx", "-o/tmp/out dir/", "-bso0", "-bsp1", "-aoa" } },
    SplitCase { R"("/opt/ollama app/ollama" list)", { "/opt/ollama app/ollama", "list" } },
    SplitCase { "  a\t b  ", { "a", "b" } },
    SplitCase { "", {} },
    SplitCase { "prog \"\"", { "prog", "" } },
    // Backslashes count only before a double quote.
    SplitCase { R"(prog a\b a\\b)", { "prog", R"(a\b)", R"(a\\b)" } },
    SplitCase { R"(prog a\"b "c\\" d)", { "prog", "a\"b", R"(c\)", "d" } },
    SplitCase { R"(prog "a\\\"b")", { "prog", R"(a\"b)" } },
    // A doubled quote inside a quoted run is one literal quote.
    SplitCase { R"(prog "a""b" c)", { "prog", "a\"b", "c" } },
    // An unterminated quote runs to the end.
    SplitCase { R"(prog "a b)", { "prog", "a b" } },
    // The program name takes backslashes literally.
    SplitCase { R"(C:\tools\7z.exe x)", { R"(C:\tools\7z.exe)", "x" } },
    // A quote inside a path escapes its argument: the extractor must refuse such paths.
    SplitCase { R"(7z x "/tmp/a" b.7z" -o"/out")", { "7z", "x", "/tmp/a", "b.7z -o/out" } },
    // A path ending in a backslash swallows its closing quote.
    SplitCase { R"(7z x "/tmp/a\" -o"/out")", { "7z", "x", "/tmp/a\" -o/out" } }));

TEST(CommandLineQuote, RoundTripsAwkwardArguments)
{
    const Args arguments = { "plain", "with space", "", "quote\"inside", R"(trailing\)", R"(back\\"slash)",
                             "tab\there", "中文 路径" };
    std::string commandLine = "prog";
    for (const auto& argument : arguments)
        commandLine += " " + CommandLine::Quote(argument);
    Args expected = { "prog" };
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(CommandLine::Split(commandLine), expected);
}
