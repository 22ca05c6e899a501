// UTF-8 <-> wide text: the same results whether wchar_t holds a code point
// (Linux) or a UTF-16 unit (Windows, where U+10000 and above take a pair).

#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

// A code point as wide text in this build's wchar_t encoding.
std::wstring Wide(char32_t c)
{
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        const char32_t v = c - 0x10000;
        return {wchar_t(0xD800 + (v >> 10)), wchar_t(0xDC00 + (v & 0x3FF))};
    }
    return std::wstring(1, wchar_t(c));
}

struct RoundTrip {
    const char* utf8;
    std::u32string codePoints;
};

const RoundTrip kRoundTrips[] = {
    {"", U""},
    {"ascii", U"ascii"},
    {"\xC3\xA9", U"\u00E9"},                                // 2 bytes
    {"\xE6\xA8\xA1\xE5\x9E\x8B", U"\u6A21\u578B"},          // 模型, 3 bytes each
    {"\xF0\x9F\x98\x80", U"\U0001F600"},                    // 4 bytes: a surrogate pair on Windows
    {"a\xF0\x90\x80\x80z\xF4\x8F\xBF\xBF", U"a\U00010000z\U0010FFFF"},  // first and last above the BMP
};

} // namespace

TEST(TextCodec, WideAndUtf8RoundTripEveryPlane)
{
    for (const auto& c : kRoundTrips) {
        std::wstring wide;
        for (char32_t cp : c.codePoints)
            wide += Wide(cp);
        EXPECT_EQ(WideToUtf8(wide), c.utf8) << c.utf8;
        std::wstring back;
        ASSERT_TRUE(Utf8ToWide(c.utf8, back)) << c.utf8;
        EXPECT_EQ(back, wide) << c.utf8;
        EXPECT_EQ(Utf8ToWideLenient(c.utf8), wide) << c.utf8;
    }
}

TEST(TextCodec, LoneSurrogatesBecomeReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {std::wstring(1, wchar_t(0xD800)), replacement},
        {std::wstring(1, wchar_t(0xDC00)) + L"x", replacement + "x"},
        {L"x" + std::wstring(1, wchar_t(0xDBFF)), "x" + replacement},
        // A low half before a high half is no pair.
        {std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, replacement + replacement},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
}

TEST(TextCodec, MalformedUtf8IsRefusedOrReplaced)
{
    const char* malformed[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\xA8", "\x80"};
    for (const char* text : malformed) {
        std::wstring out = L"kept";
        EXPECT_FALSE(Utf8ToWide(text, out)) << text;
        EXPECT_EQ(out, L"kept");
        const std::wstring lenient = Utf8ToWideLenient(text);
        ASSERT_FALSE(lenient.empty());
        EXPECT_EQ(lenient[0], wchar_t(0xFFFD));
    }
}

TEST(TextCodec, FoldCaseLowersAsciiAndBeyond)
{
    EXPECT_EQ(FoldCase(L"Software\\SvAssistant"), L"software\\svassistant");
    EXPECT_EQ(FoldCase(L"\u00C9T\u00C9"), L"\u00E9t\u00E9");
    EXPECT_EQ(FoldCase(L"\u6A21\u578B"), L"\u6A21\u578B");
}
