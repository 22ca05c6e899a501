// Text conversion between UTF-8 and wide strings (UTF-32 on Linux, UTF-16 on
// Windows). Both code pages the program uses (CP_UTF8 for service data, CP_ACP
// for local files) are UTF-8 here. Conversion is strict: malformed UTF-8 (stray or
// missing continuation bytes, overlong forms, surrogates, values past
// U+10FFFF) and wide characters that are no Unicode scalar fail the call.

#include "support/SysUtils.h"

#include "platform/TextCodec.h"

namespace util {

namespace {

bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_UTF8;
}

// A 16-bit wchar_t holds UTF-16: a high surrogate followed by a low one is
// one code point above U+FFFF. With 32 bits every wchar_t is a code point.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

bool IsSurrogatePair(const std::wstring& text, size_t pos)
{
    return kWideIsUtf16 && pos + 1 < text.size() && text[pos] >= 0xD800 && text[pos] <= 0xDBFF &&
           text[pos + 1] >= 0xDC00 && text[pos + 1] <= 0xDFFF;
}

// Strict in both directions: the platform's encoder would write U+FFFD for a
// wide character that is no Unicode scalar (a lone surrogate), so those fail
// the call here.
bool EncodeUtf8(const std::wstring& text, std::string& out)
{
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (IsSurrogatePair(text, pos))
            ++pos;
        else if (!platform::text::IsScalarValue(text[pos]))
            return false;
    }
    out = platform::text::WideToUtf8(text);
    return true;
}

} // namespace

// Both directions stop at the first NUL, as the C-string interfaces the
// callers come from did. An empty text converts to an empty text.
bool MultiByteToWide(const std::string& text, std::wstring& out, UINT codePage)
{
    if (!IsUtf8CodePage(codePage))
        return false;
    return platform::text::Utf8ToWide(text.substr(0, text.find('\0')), out);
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
    return EncodeUtf8(text.substr(0, text.find(L'\0')), out);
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
