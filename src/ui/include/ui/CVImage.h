#pragma once
// A picture: one cell of a skin image, tiled, rotated or smoothly stretched,
// or a colour fill when there is no image. It never takes the mouse.

#include "ui/CVWndBase.h"

namespace miniskin {

class CSkinImage;

class CVImage : public CVWndBase {
public:
    CVImage();

    void Draw(HDC dc, const RECT* clip) override;
    int NcHitTest(POINT) override { return HTTRANSPARENT; }

    void SetImage(const std::wstring& name, int cols = 1, int rows = 1, bool colourisable = false);
    void SetCell(int row, int col) { m_row = row; m_col = col; }
    void SetAlpha(BYTE alpha) { m_alpha = alpha; }
    void SetAngle(double angle) { m_angle = angle; }
    void SetTiled(bool tiled, int offset) { m_tiled = tiled; m_tileOffset = offset; }
    // 0xAABBGGRR; nothing is drawn when its alpha is 0.
    void SetBackColour(COLORREF colour) { m_backColour = colour; }
    // One cell of the image (0 x 0 without image).
    void AutoSize();
    CSkinImage* Image() const { return m_image; }

private:
    CSkinImage* m_image = nullptr;
    int m_row = 0;
    int m_col = 0;
    BYTE m_alpha = 255;
    double m_angle = 0;
    bool m_tiled = false;
    int m_tileOffset = 0;
    COLORREF m_backColour = 0;
};

} // namespace miniskin
