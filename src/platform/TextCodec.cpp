#include "platform/TextCodec.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>

namespace platform::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return length;
}

locale_t FoldingLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

} // namespace

bool IsScalarValue(wchar_t c)
{
    const auto value = static_cast<uint32_t>(c);
    return value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        AppendUtf8(out, IsScalarValue(c) ? static_cast<char32_t>(c) : kReplacement);
    return out;
}

bool Utf8ToWide(const std::string& text, std::wstring& out)
{
    std::wstring result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeOne(text, pos, c);
        if (length == 0)
            return false;
        result += static_cast<wchar_t>(c);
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
        result += static_cast<wchar_t>(length ? c : kReplacement);
        pos += length ? length : 1;
    }
    return result;
}

std::wstring FoldCase(const std::wstring& text)
{
    const locale_t locale = FoldingLocale();
    std::wstring folded(text);
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + (L'a' - L'A'));
        else if (c >= 0x80 && locale != static_cast<locale_t>(0) && IsScalarValue(c))
            c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
    }
    return folded;
}

} // namespace platform::text
