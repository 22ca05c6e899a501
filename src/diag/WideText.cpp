/*
 * Turns a format written for the Windows wide printf into one that the C library's wide printf
 * reads the same way, and encodes wide text as UTF-8. translate_wide_format walks the format once.
 * It copies ordinary text and flags unchanged and passes each conversion's length modifier and
 * letter to translate_conversion. utf8_size and encode_utf8 share scalar_value and the same
 * byte-count thresholds, so a caller can size a buffer with the first and fill exactly that many
 * bytes with the second.
 */
#include "WideText.h"

#include <cwchar>

namespace core_log {

namespace {

bool is_flag_or_width(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'$' || c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'\''
        || c == L'.' || c == L'*';
}

bool is_length_char(wchar_t c)
{
    return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'j' || c == L'z' || c == L'Z' || c == L't'
        || c == L'w' || c == L'I';
}

// Reads the length modifier starting at p (advancing p); MSVC's I64/I32 keep
// their digits.
std::wstring read_length(const wchar_t*& p)
{
    std::wstring length;
    while (*p && is_length_char(*p)) {
        length += *p;
        if (*p == L'I') {
            ++p;
            while (*p >= L'0' && *p <= L'9')
                length += *p++;
            continue;
        }
        ++p;
    }
    return length;
}

// The modifier and conversion the C library needs for MSVC's `length` + `conversion`.
std::wstring translate_conversion(const std::wstring& length, wchar_t conversion)
{
    const bool text = conversion == L's' || conversion == L'c' || conversion == L'S' || conversion == L'C';
    if (text) {
        const wchar_t lower = conversion == L'S' ? L's' : conversion == L'C' ? L'c' : conversion;
        const bool upper = conversion != lower;
        // 'h' always means narrow, while an upper-case letter means narrow only when there is no
        // modifier, so %lS stays wide. Example: %ws gives length "w" and lower 's', which is not
        // narrow, so the result is "ls".
        const bool narrow = length == L"h" || (length.empty() && upper);
        return narrow ? std::wstring(1, lower) : std::wstring(L"l") + lower;
    }
    std::wstring mapped = length;
    // Only the exact Microsoft spellings are remapped; "ll", "z" and the other modifiers pass
    // through unchanged, so %lld stays %lld.
    if (length == L"I64")
        mapped = L"ll";
    else if (length == L"I32")
        mapped = L"";
    else if (length == L"I")
        mapped = L"z";
    else if (length == L"w")
        mapped = L"l";
    return mapped + conversion;
}

constexpr char32_t kReplacement = 0xFFFD;

char32_t scalar_value(wchar_t c)
{
    const auto value = static_cast<char32_t>(c);
    // Values above U+10FFFF and UTF-16 surrogates cannot be encoded, so they become U+FFFD, which
    // takes three bytes.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    return value;
}

size_t utf8_length_of(char32_t value)
{
    return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
}

} // namespace

std::wstring translate_wide_format(const wchar_t* format)
{
    std::wstring out;
    if (!format)
        return out;
    // Each wide %s or %c gains one 'l', so a few spare characters usually avoid a reallocation;
    // the string still grows by itself when more are needed.
    out.reserve(std::wcslen(format) + 8);
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        out += *p++;
        // "%%" is copied whole so that its second '%' does not start a conversion.
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        while (*p && is_flag_or_width(*p))
            out += *p++;
        const std::wstring length = read_length(p);
        // A format that ends inside a conversion keeps its trailing modifier untranslated and
        // stops there.
        if (!*p) {
            out += length;
            break;
        }
        out += translate_conversion(length, *p++);
    }
    return out;
}

size_t utf8_size(const wchar_t* text, size_t length)
{
    size_t size = 0;
    for (size_t i = 0; i < length; ++i)
        size += utf8_length_of(scalar_value(text[i]));
    return size;
}

void encode_utf8(const wchar_t* text, size_t length, char* out)
{
    auto* p = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < length; ++i) {
        const char32_t v = scalar_value(text[i]);
        // Example: U+00E9 takes the two-byte branch, giving 0xC0|(0xE9>>6) = 0xC3 and then
        // 0x80|(0xE9&0x3F) = 0xA9.
        if (v < 0x80) {
            *p++ = static_cast<unsigned char>(v);
        } else if (v < 0x800) {
            *p++ = static_cast<unsigned char>(0xC0 | (v >> 6));
            *p++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            *p++ = static_cast<unsigned char>(0xE0 | (v >> 12));
            *p++ = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else {
            *p++ = static_cast<unsigned char>(0xF0 | (v >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
        }
    }
}

} // namespace core_log
