#pragma once
// The renderer text controls use in both window modes: opaque text that
// leaves the surface's alpha whole, frames with the colour's alpha.

#include "ui/CDrawRender.h"

namespace miniskin {

class CDrawRenderGdiLayered2 : public CDrawRender {
public:
    void FrameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) override;
    void DrawText(HDC dc, COLORREF colour, HFONT font, RECT* rect, const wchar_t* text, int length, UINT format) override;
};

} // namespace miniskin
