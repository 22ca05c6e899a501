/*
 * Converts text between wide strings and UTF-8. ToUtf8 walks the wchar_t units, joins a high and
 * low surrogate pair into one code point, and replaces a lone surrogate or a value above 0x10FFFF
 * with U+FFFD before AppendUtf8 encodes it in one to four bytes. FromUtf8 reads each lead byte to
 * learn how many continuation bytes follow, checks each one, and hands the code point to
 * AppendWide. AppendWide splits code points above 0xFFFF into a surrogate pair only where wchar_t
 * is 16 bits. Bad input never stops either direction; each bad unit or byte becomes one U+FFFD.
 */
#include "ui/TextUtf.h"

#include <cwchar>

namespace miniskin {
namespace {

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendWide(std::wstring& out, char32_t c)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            // Example: U+1F600 minus 0x10000 is 0xF600, giving the high unit 0xD800+0x3D=0xD83D
            // and the low unit 0xDC00+0x200=0xDE00.
            c -= 0x10000;
            out += wchar_t(0xD800 + (c >> 10));
            out += wchar_t(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    out += wchar_t(c);
}

} // namespace

std::string TextUtf::ToUtf8(const std::wstring& text)
{
    return ToUtf8(text.data(), int(text.size()));
}

std::string TextUtf::ToUtf8(const wchar_t* text, int length)
{
    std::string out;
    if (!text) return out;
    // A negative length means the text ends at its null terminator.
    if (length < 0) length = int(std::wcslen(text));
    out.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        char32_t c = char32_t(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && char32_t(text[i + 1]) >= 0xDC00 && char32_t(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring TextUtf::FromUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // Rejects a sequence that would run past the end; a lead byte 0xE2 at the second-last
        // index fails because i+2 >= size.
        if (extra < 0 || i + size_t(extra) >= text.size()) {
            AppendWide(out, 0xFFFD);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cont = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cont & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        if (!valid) {
            AppendWide(out, 0xFFFD);
            // Skips just the lead byte, so the bytes after it are read again as new lead bytes.
            ++i;
            continue;
        }
        AppendWide(out, c);
        i += size_t(extra) + 1;
    }
    return out;
}

} // namespace miniskin
