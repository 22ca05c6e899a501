/*
 * Folds wide text for case-insensitive matching: ASCII letters by arithmetic, other code points
 * through a C.UTF-8 locale that is created once.
 */
#include "platform/TextCodec.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform::text {

namespace {

locale_t FoldingLocale()
{
    // The static is set up only once, even with many threads. A null locale is kept, and then
    // non-ASCII characters stay as they are.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

} // namespace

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
