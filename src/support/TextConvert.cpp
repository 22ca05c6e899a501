// Text conversion between UTF-8 and wide strings (UTF-32 on this system).
// Both code pages the program uses (CP_UTF8 for service data, CP_ACP for local
// files) are UTF-8 here. Conversion is strict: malformed UTF-8 (stray or
// missing continuation bytes, overlong forms, surrogates, values past
// U+10FFFF) and wide characters that are no Unicode scalar fail the call.

#include "support/SysUtils.h"

#include <cstdint>

namespace util {

namespace {

bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_UTF8;
}

bool IsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Length of the sequence a lead byte opens and the bits it carries; 0 when
// the byte cannot open a sequence.
int SequenceLength(unsigned char lead, uint32_t* bits)
{
    if (lead < 0x80) { *bits = lead; return 1; }
    if (lead >= 0xC2 && lead <= 0xDF) { *bits = lead & 0x1F; return 2; }
    if (lead >= 0xE0 && lead <= 0xEF) { *bits = lead & 0x0F; return 3; }
    if (lead >= 0xF0 && lead <= 0xF4) { *bits = lead & 0x07; return 4; }
    return 0;
}

bool DecodeUtf8(const char* text, size_t size, std::wstring& out)
{
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::wstring result;
    result.reserve(size);
    for (size_t i = 0; i < size;) {
        uint32_t c = 0;
        int length = SequenceLength(static_cast<unsigned char>(text[i]), &c);
        if (length == 0 || i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < kSmallest[length] || !IsScalarValue(c))
            return false;
        result.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    out = std::move(result);
    return true;
}

bool EncodeUtf8(const wchar_t* text, size_t size, std::string& out)
{
    std::string result;
    result.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        if (!IsScalarValue(c))
            return false;
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    out = std::move(result);
    return true;
}

} // namespace

// Both directions stop at the first NUL, as the C-string interfaces the
// callers come from did. An empty text converts to an empty text.
bool MultiByteToWide(const std::string& text, std::wstring& out, UINT codePage)
{
    if (!IsUtf8CodePage(codePage))
        return false;
    return DecodeUtf8(text.c_str(), text.find('\0') == std::string::npos ? text.size() : text.find('\0'), out);
}

std::wstring MultiByteToWide(const std::string& text, UINT codePage)
{
    std::wstring out;
    MultiByteToWide(text, out, codePage);
    return out;
}

bool WideToMultiByte(const std::wstring& text, std::string& out, UINT codePage)
{
    if (!IsUtf8CodePage(codePage))
        return false;
    return EncodeUtf8(text.c_str(), text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'), out);
}

std::string WideToMultiByte(const std::wstring& text, UINT codePage)
{
    std::string out;
    WideToMultiByte(text, out, codePage);
    return out;
}

// Resumes after the inserted text, so a replacement that contains what it
// replaces cannot loop for ever; an empty pattern replaces nothing.
int ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    if (from.empty())
        return 0;
    int count = 0;
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
        ++count;
    }
    return count;
}

} // namespace util
