#pragma once
// UTF-8 <-> wide text for the platform layer (wchar_t holds one code point on
// Linux and a UTF-16 unit on Windows, where a pair of surrogates makes one code
// point above U+FFFF) and the case folding that settings keys and value names match under.

#include <string>

namespace platform::text {

// Invalid code points (lone surrogates, values above U+10FFFF) become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// Strict: false on any malformed, overlong or surrogate sequence.
bool Utf8ToWide(const std::string& text, std::wstring& out);
// Lenient: malformed bytes become U+FFFD.
std::wstring Utf8ToWideLenient(const std::string& text);

// True for a code point that can be written as UTF-8 (a surrogate half is not).
bool IsScalarValue(wchar_t c);

// Lower-cases with the full Unicode tables of the C.UTF-8 locale (ASCII only
// when that locale is missing), so "Software" and "SOFTWARE" fold alike.
std::wstring FoldCase(const std::wstring& text);

} // namespace platform::text
