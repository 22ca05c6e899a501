/*
 * Plain renderer: frames are always fully opaque whatever the colour's alpha byte, and text is
 * drawn with the caller's format flags unchanged.
 */
#include "ui/CDrawRenderGdi.h"

#include "ui/CTextPainter.h"

namespace miniskin {

void CDrawRenderGdi::FrameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    StrokeFrame(dc, left, top, right, bottom, colour, 1.0);
}

void CDrawRenderGdi::DrawText(HDC dc, COLORREF colour, HFONT font, RECT* rect, const wchar_t* text, int length, UINT format)
{
    CTextPainter::Draw(dc, colour, 255, font, rect, text, length, format);
}

} // namespace miniskin
