#pragma once
// One run of tooltip text with its own colour and font, and its place inside
// the tooltip. A segment whose text ends with a line feed ends a line.

#include "ui/CSkinFont.h"

#include <string>

namespace miniskin {

struct TipSegment {
    std::wstring text;
    COLORREF colour = 0xFFFFFF;
    HFONT font = nullptr;
    RECT rect{};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

    bool EndsLine() const { return !text.empty() && text.back() == L'\n'; }
    // The characters to draw and measure: without the closing line feed.
    int DrawLength() const { return int(text.size()) - (EndsLine() ? 1 : 0); }
};

} // namespace miniskin
