/*
 * Shared drawing primitives for the renderers, painted with cairo, plus one lazily created
 * instance of each renderer kind. The HDC handed in is used directly as the cairo context, and
 * each primitive saves and restores that context so colour, clip and line settings do not leak to
 * the caller.
 */
#include "ui/CDrawRender.h"

#include "ui/CDrawRenderGdi.h"
#include "ui/CDrawRenderGdiLayered.h"
#include "ui/CDrawRenderGdiLayered2.h"
#include "ui/CSkinImage.h"
#include "ui/CTextPainter.h"

#include <cairo.h>

namespace miniskin {
namespace {

void SetColour(cairo_t* cr, COLORREF colour, double alpha)
{
    cairo_set_source_rgba(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, alpha);
}

} // namespace

void CDrawRender::FillRect(HDC dc, const RECT& rect, COLORREF colour)
{
    const BYTE alpha = GetAValue(colour);
    // The colour's alpha byte sets the opacity; a zero alpha, an empty rect or a null context
    // draws nothing.
    if (!dc || IsRectEmpty(rect) || alpha == 0) return;
    cairo_save(dc);
    SetColour(dc, colour, alpha / 255.0);
    cairo_rectangle(dc, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(dc);
    cairo_restore(dc);
}

void CDrawRender::GradientRect(HDC dc, const RECT& rect, COLORREF from, COLORREF to)
{
    // The gradient runs top to bottom with opaque stops and is painted at the mean of the two
    // alphas: 255 and 0 give 127.
    const int alpha = (int(GetAValue(from)) + int(GetAValue(to))) / 2;
    if (!dc || IsRectEmpty(rect) || alpha == 0) return;
    cairo_save(dc);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, rect.top, 0, rect.bottom);
    cairo_pattern_add_color_stop_rgb(gradient, 0, GetRValue(from) / 255.0, GetGValue(from) / 255.0, GetBValue(from) / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, GetRValue(to) / 255.0, GetGValue(to) / 255.0, GetBValue(to) / 255.0);
    cairo_rectangle(dc, rect.left, rect.top, rect.Width(), rect.Height());
    // Clipping to the rect, then painting, confines the gradient to it.
    cairo_clip(dc);
    cairo_set_source(dc, gradient);
    cairo_paint_with_alpha(dc, alpha / 255.0);
    cairo_pattern_destroy(gradient);
    cairo_restore(dc);
}

void CDrawRender::MeasureText(const wchar_t* text, int length, HFONT font, HWND, SIZE* size)
{
    if (size) *size = CTextPainter::Measure(text, length, font);
}

void CDrawRender::DrawIcon(HDC dc, CSkinImage* icon, int x, int y, int width, int height)
{
    if (!icon) return;
    // A width or height of zero or less falls back to the image's cell size.
    icon->DrawCellSmooth(dc, x, y, width > 0 ? width : icon->CellWidth(), height > 0 ? height : icon->CellHeight(), 0, 0);
}

void CDrawRender::StrokeFrame(HDC dc, int left, int top, int right, int bottom, COLORREF colour, double alpha)
{
    if (!dc || right <= left || bottom <= top || alpha <= 0) return;
    cairo_save(dc);
    SetColour(dc, colour, alpha);
    cairo_set_line_width(dc, 1.0);
    cairo_set_antialias(dc, CAIRO_ANTIALIAS_NONE);
    // Half-pixel offsets put the 1-pixel unantialiased line on pixel centres, so for left 0 and
    // right 10 the frame covers pixels 0 through 9.
    cairo_rectangle(dc, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    cairo_stroke(dc);
    cairo_restore(dc);
}

CDrawRender* CDrawRender::Gdi()
{
    // Function-local statics: each renderer is built on first call and shared after that.
    static CDrawRenderGdi renderer;
    return &renderer;
}

CDrawRender* CDrawRender::GdiLayered()
{
    static CDrawRenderGdiLayered renderer;
    return &renderer;
}

CDrawRender* CDrawRender::GdiLayered2()
{
    static CDrawRenderGdiLayered2 renderer;
    return &renderer;
}

} // namespace miniskin
