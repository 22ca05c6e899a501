#pragma once
// Wide-text helpers of the debug log.

#include <cstddef>
#include <string>

namespace core_log {

// Rewrites a format written for the Windows wide printf into the same format
// for the C library's: %s/%c take wide arguments there, narrow ones here.
//   %s %c           -> %ls %lc      (wide)
//   %S %C %hs %hc   -> %s %c        (narrow)
//   %ws %wc         -> %ls %lc
//   %I64d           -> %lld, %I32d -> %d, %Id -> %zd
// Everything else is kept.
std::wstring translate_wide_format(const wchar_t* format);

// Size of the UTF-8 form of `length` wide characters. Characters that are not
// Unicode scalar values count as U+FFFD.
size_t utf8_size(const wchar_t* text, size_t length);
// Writes the UTF-8 form (utf8_size bytes, no NUL) to `out`.
void encode_utf8(const wchar_t* text, size_t length, char* out);

} // namespace core_log
