// The support library's text conversions, paths and whole-file reads, the
// same on every platform (each platform's own path forms are in posix/ and
// win32/).

#include "support/SysUtils.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace util;

namespace {

// A private folder for one test, removed afterwards.
class TempFolder {
public:
    // Path() converts the wrapped folder's path into an fs::path. Wide() appends relative under it
    // and returns the wide form that the SysUtils calls take. With an empty relative,
    // std::filesystem's "/" gives the folder followed by one trailing separator.
    const fs::path Path() const { return fs::path(m_folder.Path()); }
    std::wstring Wide(const std::string& relative = "") const { return (Path() / relative).wstring(); }

private:
    svtest::TempFolder m_folder;
};

// Binary mode returns bytes unchanged, NULs included. A file that cannot be opened yields an empty
// string, because the iterator starts at end.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary ofstream truncates any existing file and closes at the end of the statement. If
// the open fails, nothing is written and nothing is reported.
void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

// ---------------------------------------------------------------- text

TEST(SysUtilsText, Utf8ToWide)
{
    // ok is the expected result of the output-parameter overload. wide is what both overloads
    // should produce; for failures it is L"", because the returning overload gives empty on
    // failure.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::wstring wide;
    };
    const Case cases[] = {
        {"ascii", "abc", true, L"abc"},
        {"chinese", "模型管家", true, L"模型管家"},
        // One wchar_t on Linux, a surrogate pair on Windows.
        {"four bytes", "\xF0\x9F\x98\x80", true, L"\U0001F600"},
        {"empty", "", true, L""},
        {"stops at NUL", std::string("ab\0cd", 5), true, L"ab"},
        {"invalid byte", "a\xFF", false, L""},
        {"cut sequence", "\xE4\xB8", false, L""},
        {"stray continuation", "\x80", false, L""},
        {"overlong slash", "\xC0\xAF", false, L""},
        {"overlong three bytes", "\xE0\x80\xAF", false, L""},
        {"surrogate", "\xED\xA0\x80", false, L""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, L""},
    };
    for (const Case& c : cases) {
        // Both code pages must behave identically, so CP_ACP is expected to decode these bytes as
        // UTF-8.
        for (UINT codePage : {CP_UTF8, CP_ACP}) {
            // The preset text proves that a failed conversion leaves out untouched rather than
            // clearing it.
            std::wstring out = L"unchanged";
            EXPECT_EQ(MultiByteToWide(c.bytes, out, codePage), c.ok) << c.name;
            EXPECT_EQ(out, c.ok ? c.wide : L"unchanged") << c.name;
            // The returning overload cannot tell failure from empty input: the "empty" and
            // "invalid byte" cases both give L"".
            EXPECT_EQ(MultiByteToWide(c.bytes, codePage), c.wide) << c.name;
        }
    }
    std::wstring out;
    // Any code page other than the two above must be refused, even for plain ASCII.
    EXPECT_FALSE(MultiByteToWide("abc", out, 936)) << "code pages other than UTF-8 are not known here";
}

TEST(SysUtilsText, WideToUtf8)
{
    struct Case {
        const char* name;
        std::wstring wide;
        bool ok;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"chinese", L"中文 text", true, "中文 text"},
        {"four bytes", L"\U0010FFFF", true, "\xF4\x8F\xBF\xBF"},
        {"emoji", L"a\U0001F600b", true, "a\xF0\x9F\x98\x80" "b"},
        {"two bytes", L"é", true, "\xC3\xA9"},
        {"empty", L"", true, ""},
        {"lone surrogate", std::wstring(1, wchar_t(0xDC00)), false, ""},
        {"lone high surrogate", std::wstring(1, wchar_t(0xD800)) + L"a", false, ""},
    };
    // The width of wchar_t decides which extra faults can be expressed. Four bytes allow values
    // past U+10FFFF and lone surrogates taken one unit at a time. Two bytes allow misordered
    // surrogate units.
    if (sizeof(wchar_t) == 4) {
        // Only a 32-bit wchar_t holds these; in UTF-16 two surrogates in a row
        // are one code point, not two faults.
        cases.push_back({"past U+10FFFF", std::wstring(1, wchar_t(0x110000)), false, ""});
        cases.push_back({"negative", std::wstring(1, wchar_t(-1)), false, ""});
        // D83D DE00 would be a valid UTF-16 pair, but with 32-bit units each is a separate
        // surrogate code point and must be refused.
        cases.push_back({"two surrogates", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, false, ""});
    } else {
        cases.push_back({"pair reversed", std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}, false, ""});
        // The first D83D has no low surrogate after it, so the string fails even though the last
        // two units form a valid pair.
        cases.push_back({"high then high", std::wstring{wchar_t(0xD83D), wchar_t(0xD83D), wchar_t(0xDE00)}, false, ""});
    }
    for (const Case& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(WideToMultiByte(c.wide, out, CP_UTF8), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? c.bytes : "unchanged") << c.name;
        // With CP_ACP the returning overload must match the UTF-8 result, giving "" for every
        // failing case.
        EXPECT_EQ(WideToMultiByte(c.wide, CP_ACP), c.bytes) << c.name;
    }
}

// ReplaceAll edits text in place and returns how many replacements it made.
TEST(SysUtilsText, ReplaceAll)
{
    struct Case {
        std::wstring text, from, to;
        int count;
        std::wstring result;
    };
    // Scanning resumes after the inserted text. For "aaa" with "a"→"aa", the search continues at
    // index 2 after the first replacement, giving 3 replacements and six a's. An empty from makes
    // no replacements and leaves the text as it was.
    const Case cases[] = {
        {L"1, 0, 0, 1", L" ", L"", 3, L"1,0,0,1"},
        {L"1,0,0,1", L",", L".", 3, L"1.0.0.1"},
        {L"1.0.0.1", L".", L"", 3, L"1001"},
        {L"abc", L"x", L"y", 0, L"abc"},
        {L"aaa", L"a", L"aa", 3, L"aaaaaa"},  // must not chase its own output
        {L"abab", L"ab", L"b", 2, L"bb"},
        {L"abc", L"", L"z", 0, L"abc"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        // The failure message shows the text's length, which is enough to tell the cases apart.
        EXPECT_EQ(ReplaceAll(text, c.from, c.to), c.count) << c.text.size();
        EXPECT_EQ(text, c.result);
    }
}

// ---------------------------------------------------------------- paths

TEST(SysUtilsPaths, CreateDirsMakesEveryLevelOfAnAbsolutePath)
{
    TempFolder temp;
    // The doubled separator creates an empty segment between b and c that CreateDirs must skip.
    const std::wstring deep = temp.Wide("a/b//c");
    EXPECT_TRUE(CreateDirs(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "a/b/c"));
    // A trailing slash, and levels that already exist, still count as success.
    EXPECT_TRUE(CreateDirs((deep + L"/").c_str())) << "existing levels are fine";

    EXPECT_FALSE(CreateDirs(nullptr));
    EXPECT_FALSE(CreateDirs(L""));
    // Only absolute paths are accepted. The next line checks that the refused call created nothing
    // in the working directory.
    EXPECT_FALSE(CreateDirs(L"relative/path"));
    EXPECT_FALSE(fs::exists("relative"));

    WriteFile(temp.Path() / "file", "x");
    // A regular file where a directory level is needed makes the call fail, and the check below
    // shows the file is left as it was.
    EXPECT_FALSE(CreateDirs(temp.Wide("file/sub").c_str())) << "a file in the way";
    EXPECT_EQ(ReadFile(temp.Path() / "file"), "x");
}

TEST(SysUtilsPaths, ExistenceChecks)
{
    TempFolder temp;
    WriteFile(temp.Path() / "f.txt", "x");
    fs::create_directory(temp.Path() / "d");
    struct Case {
        std::wstring path;
        bool file, dir;
    };
    // A trailing slash still names the directory. A lone high surrogate cannot become a UTF-8
    // path, so both checks report false.
    const Case cases[] = {
        {temp.Wide("f.txt"), true, false},
        {temp.Wide("d"), false, true},
        {temp.Wide("d/"), false, true},
        {temp.Wide("missing"), false, false},
        {L"", false, false},
        {std::wstring(1, wchar_t(0xD800)), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFileExist(c.path.c_str()), c.file) << c.path.size();
        EXPECT_EQ(IsDirExist(c.path.c_str()), c.dir) << c.path.size();
    }
    EXPECT_FALSE(IsFileExist(nullptr));
    EXPECT_FALSE(IsDirExist(nullptr));
}

// ---------------------------------------------------------------- files

TEST(SysUtilsFiles, ReadWholeFileIsATextReader)
{
    TempFolder temp;
    WriteFile(temp.Path() / "text", "中文\nline");
    WriteFile(temp.Path() / "with-nul", std::string("head\0tail", 9));
    WriteFile(temp.Path() / "empty", "");
    fs::create_directory(temp.Path() / "dir");

    std::string out = "old";
    EXPECT_TRUE(ReadWholeFile(temp.Wide("text"), out));
    EXPECT_EQ(out, "中文\nline");
    EXPECT_TRUE(ReadWholeFile(temp.Wide("with-nul"), out));
    // Reading stops at the first NUL, so of "head\0tail" only "head" comes back.
    EXPECT_EQ(out, "head");
    for (const char* name : {"empty", "dir", "missing"}) {
        out = "old";
        // Empty files, directories and missing paths all fail and clear out to "". This differs
        // from MultiByteToWide, which leaves its output alone on failure.
        EXPECT_FALSE(ReadWholeFile(temp.Wide(name), out)) << name;
        EXPECT_EQ(out, "") << name;
    }
}

