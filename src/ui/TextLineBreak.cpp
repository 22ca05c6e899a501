#include "ui/TextLineBreak.h"

#include <cwctype>

namespace miniskin::TextLineBreak {
namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsAsciiWordChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'-';
}

// A path runs from its first separator (or the drive letter before it) to the
// next space or full-width punctuation; what it holds between separators is a
// name. ASCII punctuation belongs to names ("D:", "v1.2", "a,b").
bool IsPathChar(wchar_t c)
{
    if (std::iswspace(wint_t(c))) return false;
    return c < 0x80 || (!IsClosingPunctuation(c) && !IsOpeningPunctuation(c));
}

// The start of the path that `pos` lies inside, or npos.
size_t PathStart(const std::wstring& text, size_t pos)
{
    size_t start = pos;
    while (start > 0 && IsPathChar(text[start - 1])) --start;
    size_t end = pos;
    while (end < text.size() && IsPathChar(text[end])) ++end;
    for (size_t i = start; i < end; ++i) {
        if (!IsSeparator(text[i])) continue;
        // "D:\" counts from its drive letter.
        if (i >= 2 && text[i - 1] == L':' && std::iswalpha(wint_t(text[i - 2]))) return i - 2;
        return i;
    }
    return std::wstring::npos;
}

// Inside a path: after the last separator before pos (pos itself when a
// separator ends the first line already).
size_t PathBreak(const std::wstring& text, size_t pos)
{
    const size_t start = PathStart(text, pos);
    if (start == std::wstring::npos || pos <= start) return pos;
    if (IsSeparator(text[pos - 1])) return pos;
    if (IsSeparator(text[pos])) return pos + 1;
    for (size_t i = pos - 1; i > start; --i)
        if (IsSeparator(text[i])) return i + 1;
    // The first name of the path: the line ends before the path.
    return start > 0 ? start : pos;
}

size_t WordBreak(const std::wstring& text, size_t pos)
{
    if (!IsAsciiWordChar(text[pos - 1]) || !IsAsciiWordChar(text[pos])) return pos;
    size_t start = pos - 1;
    while (start > 0 && IsAsciiWordChar(text[start - 1])) --start;
    return start > 0 ? start : pos;
}

} // namespace

bool IsClosingPunctuation(wchar_t c)
{
    static const std::wstring kClosing = L"，。、；：！？）」』】〕〉》〗〙〛”’…‥・·％‰～〜ー々〻ゝゞヽヾ"
                                         L",.;:!?)]}%";
    return kClosing.find(c) != std::wstring::npos;
}

bool IsOpeningPunctuation(wchar_t c)
{
    static const std::wstring kOpening = L"（「『【〔〈《〖〘〚“‘([{";
    return kOpening.find(c) != std::wstring::npos;
}

size_t BreakBefore(const std::wstring& text, size_t nominal)
{
    if (nominal == 0 || nominal >= text.size()) return nominal;
    size_t pos = PathBreak(text, nominal);
    if (pos == nominal) pos = WordBreak(text, nominal);
    // Closing punctuation goes back to the line it closes, opening punctuation
    // on to the line it opens.
    while (pos < text.size() && IsClosingPunctuation(text[pos])) ++pos;
    while (pos > 1 && pos < text.size() && IsOpeningPunctuation(text[pos - 1])) --pos;
    return pos;
}

} // namespace miniskin::TextLineBreak
