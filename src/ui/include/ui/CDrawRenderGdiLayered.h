#pragma once
// The renderer of per-pixel-alpha windows: frames carry the colour's alpha,
// text is drawn opaque (alpha 255) with ellipsis trimming.

#include "ui/CDrawRender.h"

namespace miniskin {

class CDrawRenderGdiLayered : public CDrawRender {
public:
    void FrameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) override;
    void DrawText(HDC dc, COLORREF colour, HFONT font, RECT* rect, const wchar_t* text, int length, UINT format) override;
};

} // namespace miniskin
