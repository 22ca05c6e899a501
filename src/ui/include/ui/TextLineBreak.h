#pragma once
// Where to end a line of a short message broken at a fixed number of
// characters: never before closing punctuation, never after opening
// punctuation, never inside a Latin word, and a path only after one of its
// separators.

#include <string>

namespace miniskin::TextLineBreak {

// The index the second line starts at, near `nominal` (0 < nominal < text size).
size_t BreakBefore(const std::wstring& text, size_t nominal);

bool IsClosingPunctuation(wchar_t c);
bool IsOpeningPunctuation(wchar_t c);

} // namespace miniskin::TextLineBreak
