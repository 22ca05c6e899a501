#pragma once
// A horizontal progress bar, 0..100. Image mode (no bar colour): the
// background and bar images are each drawn in three parts with 1-pixel caps.
// Colour mode: a border (or a background fill, or a white border when neither
// is set), then the bar filled with the bar colour. Either way the bar spans
// from the left edge to
//     left + (width - 2) * position / 100 + 1   (integer division),
// so 0 shows 1 pixel and 100 leaves the right border column free.
// With text the position is shown centred as a number.

#include "ui/CSkinFont.h"
#include "ui/CVWndBase.h"

namespace miniskin {

class CSkinImage;

class CVProgressBar : public CVWndBase {
public:
    static constexpr COLORREF kUnset = 0xFFFFFFFF;

    explicit CVProgressBar(int id = 0, bool showText = false);

    void Draw(HDC dc, const RECT* clip) override;

    // Clamped to 0..100.
    void SetPos(int percent);
    int Pos() const { return m_position; }
    // The right edge of the bar for the current position and width.
    int BarRight() const;

    void SetImages(const std::wstring& background, const std::wstring& bar);
    void SetImages(CSkinImage* background, CSkinImage* bar) { m_background = background; m_bar = bar; }
    void SetBackColour(COLORREF colour) { m_backColour = colour; }
    void SetBarColour(COLORREF colour) { m_barColour = colour; }
    void SetBorderColour(COLORREF colour) { m_borderColour = colour; }
    void SetFont(HFONT font) { m_font = font; }

private:
    void DrawImages(HDC dc, const RECT& bar);
    void DrawColours(HDC dc, const RECT& bar);
    void DrawPercent(HDC dc);

    int m_position = 0;
    CSkinImage* m_background = nullptr;
    CSkinImage* m_bar = nullptr;
    COLORREF m_backColour = kUnset;
    COLORREF m_barColour = kUnset;
    COLORREF m_borderColour = kUnset;
    bool m_showText;
    HFONT m_font = nullptr;
};

} // namespace miniskin
