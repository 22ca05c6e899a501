#pragma once
// The thumb the framework's bars use: either a rounded bar in two colours
// (normal, and hovered or pressed) or a skin image drawn in three parts along
// the bar (3 state columns: normal, hover, pressed) with an optional
// one-column grip centred on it.

#include "ui/CVScrollButtonBase.h"

#include <string>

namespace miniskin {

class CSkinImage;

class CVScrollButton : public CVScrollButtonBase {
public:
    // Colours 0 stand for the default greys.
    CVScrollButton(COLORREF colour, COLORREF activeColour);
    CVScrollButton(const std::wstring& image, const std::wstring& grip, bool vertical);

    void Draw(HDC dc, const RECT* clip) override;

    static constexpr COLORREF kDefaultColour = 0xC4C4C4;
    static constexpr COLORREF kDefaultActiveColour = 0x9C9C9C;

private:
    void DrawColoured(HDC dc) const;
    void DrawImage(HDC dc);

    COLORREF m_colour;
    COLORREF m_activeColour;
    CSkinImage* m_image = nullptr;
    CSkinImage* m_grip = nullptr;
    bool m_vertical = true;
};

} // namespace miniskin
