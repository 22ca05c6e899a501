#pragma once
// Draws fills, gradients, frames, text and icons for controls. Colours here are
// 0xAABBGGRR (a control colour with alpha in the top byte). Three renderers
// exist, one object each: the plain one for ordinary windows, the layered one
// for per-pixel-alpha windows, and the one text controls use in both modes.

#include "ui/CSkinFont.h"

namespace miniskin {

class CSkinImage;

class CDrawRender {
public:
    virtual ~CDrawRender() = default;
    virtual void FillRect(HDC dc, const RECT& rect, COLORREF colour);
    // Vertical gradient, top to bottom, with the average of both alphas.
    virtual void GradientRect(HDC dc, const RECT& rect, COLORREF colourFrom, COLORREF colourTo);
    virtual void FrameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) = 0;
    virtual void DrawText(HDC dc, COLORREF colour, HFONT font, RECT* rect, const wchar_t* text, int length, UINT format) = 0;
    virtual void MeasureText(const wchar_t* text, int length, HFONT font, HWND hwnd, SIZE* size);
    // The icon is a skin image: its first cell drawn smoothly into the box.
    virtual void DrawIcon(HDC dc, CSkinImage* icon, int x, int y, int width, int height);

    static CDrawRender* Gdi();
    static CDrawRender* GdiLayered();
    static CDrawRender* GdiLayered2();

protected:
    // A one-pixel outline just inside the rectangle.
    static void StrokeFrame(HDC dc, int left, int top, int right, int bottom, COLORREF colour, double alpha);
};

} // namespace miniskin
