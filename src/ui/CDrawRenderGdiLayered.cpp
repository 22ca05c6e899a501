/*
 * Layered renderer: frames take their opacity from the colour's alpha byte, and text is forced
 * onto a single line.
 */
#include "ui/CDrawRenderGdiLayered.h"

#include "ui/CTextPainter.h"

namespace miniskin {

void CDrawRenderGdiLayered::FrameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    StrokeFrame(dc, left, top, right, bottom, colour, GetAValue(colour) / 255.0);
}

void CDrawRenderGdiLayered::DrawText(HDC dc, COLORREF colour, HFONT font, RECT* rect, const wchar_t* text, int length,
                                     UINT format)
{
    // Single line, trimmed with an ellipsis, never wrapped.
    UINT layered = (format & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_CALCRECT)) | DT_SINGLELINE | DT_END_ELLIPSIS;
    // Bottom alignment is carried over along with the kept horizontal-alignment, vertical-centring
    // and measuring flags; every other flag is dropped.
    if (format & DT_BOTTOM) layered |= DT_BOTTOM;
    CTextPainter::Draw(dc, colour, 255, font, rect, text, length, layered);
}

} // namespace miniskin
