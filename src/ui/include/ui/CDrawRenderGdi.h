#pragma once
// The renderer of ordinary windows: frames with an opaque pen, opaque text.

#include "ui/CDrawRender.h"

namespace miniskin {

class CDrawRenderGdi : public CDrawRender {
public:
    void FrameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) override;
    void DrawText(HDC dc, COLORREF colour, HFONT font, RECT* rect, const wchar_t* text, int length, UINT format) override;
};

} // namespace miniskin
