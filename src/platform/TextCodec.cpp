/*
 * Converts between UTF-8 std::string and std::wstring, where a wchar_t is a UTF-16 unit when it is
 * two bytes and a whole code point otherwise. Utf8ToWide rejects any malformed input, while
 * Utf8ToWideLenient and WideToUtf8 substitute U+FFFD. Decoding goes through DecodeOne or
 * NextCodePoint, and encoding through AppendUtf8 or AppendWide.
 */
#include "platform/TextCodec.h"

#include <cstdint>
#include <type_traits>

namespace platform::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Callers pass only scalar values up to U+10FFFF; for example U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one sequence at text[pos]; returns its length, or 0 when malformed.
size_t DecodeOne(const std::string& text, size_t pos, char32_t& out)
{
    // Callers keep pos below text.size(); continuation bytes are bounds-checked below before they
    // are read.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects overlong forms (C0 80 gives 0, below the 0x80 minimum), values above U+10FFFF and
    // UTF-16 surrogate values.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return length;
}

// wchar_t holds one code point on Linux and a UTF-16 unit on Windows.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// On two-byte wchar_t a code point above U+FFFF becomes a surrogate pair; e.g. U+1F600 gives D83D
// DE00.
void AppendWide(std::wstring& out, char32_t c)
{
    if (kWideIsUtf16 && c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
    }
}

// The code point at text[pos] and how many wchar_t it takes; a lone surrogate
// or a value above U+10FFFF gives U+FFFD.
char32_t NextCodePoint(const std::wstring& text, size_t& pos)
{
    // Going through the unsigned type stops a negative wchar_t from sign-extending; pos always
    // advances at least one unit, so the callers' loops end.
    const auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[pos++]));
    if (kWideIsUtf16 && IsHighSurrogate(c) && pos < text.size()) {
        const auto low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[pos]));
        if (IsLowSurrogate(low)) {
            ++pos;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) ? kReplacement : c;
}

} // namespace

bool IsScalarValue(wchar_t c)
{
    // A negative wchar_t turns into a large unsigned value and so fails the range check.
    const auto value = static_cast<uint32_t>(c);
    return value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        AppendUtf8(out, NextCodePoint(text, pos));
    return out;
}

bool Utf8ToWide(const std::string& text, std::wstring& out)
{
    std::wstring result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeOne(text, pos, c);
        // On failure out is left untouched; the result is moved in only once the whole input
        // decodes.
        if (length == 0)
            return false;
        AppendWide(result, c);
        pos += length;
    }
    out = std::move(result);
    return true;
}

std::wstring Utf8ToWideLenient(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeOne(text, pos, c);
        AppendWide(result, length ? c : kReplacement);
        // A malformed position skips one byte only, so each bad byte gives its own U+FFFD: a
        // truncated E2 82 yields two.
        pos += length ? length : 1;
    }
    return result;
}

} // namespace platform::text
