#pragma once
// Text drawing and measuring with Pango, shared by the renderers. Format flags
// follow DrawText: alignment (DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM),
// DT_SINGLELINE, DT_WORDBREAK, DT_END_ELLIPSIS / DT_WORD_ELLIPSIS and
// DT_CALCRECT (measure into the rectangle, draw nothing). Text is clipped to
// the rectangle.

#include "ui/CSkinFont.h"

namespace miniskin {

class CTextPainter {
public:
    // colour: 0x00BBGGRR; alpha 0..255 applied on top.
    static void Draw(HDC dc, COLORREF colour, BYTE alpha, HFONT font, RECT* rect, const wchar_t* text, int length,
                     UINT format);
    static SIZE Measure(const wchar_t* text, int length, HFONT font);
    // The font used when a caller passes none (12 pixels, regular).
    static HFONT DefaultFont();
};

} // namespace miniskin
