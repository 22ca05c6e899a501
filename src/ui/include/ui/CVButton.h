#pragma once
// The general skinned button: a state strip drawn over the whole button (three
// parts when the image is as high as the button, nine-grid otherwise), or a
// flat rounded rectangle; an optional icon strip left of the text; the text in
// the colour of the state. While pressed the text moves by (2, 2).
//
// A width or height given as negative to Create is replaced by the content
// size (GetContentSize).

#include "ui/CSkinFont.h"
#include "ui/CVButtonBase.h"

namespace miniskin {

class CSkinImage;

class CVButton : public CVButtonBase {
public:
    // Colour value meaning "none" for the fill and border of a flat button.
    static constexpr COLORREF kNoColour = 0xFFFFFFFF;

    explicit CVButton(const std::wstring& text = L"", int id = 0);

    void OnCreate() override;
    void Draw(HDC dc, const RECT* clip) override;
    void OnClick() override;
    HCURSOR GetCursor() override { return m_cursor; }

    // With a background image its cell size; otherwise the text size, plus
    // the icon cell and 5 pixels when there is an icon.
    SIZE GetContentSize();
    // Buttons without a background only: width = text width (+ icon width +
    // ScaleX(10) with an icon), limited by maxWidth when it is >= 0.
    void AutoSize(int maxWidth, bool redraw);

    // Strips of 1..5 state columns looked up in the skin; false keeps the old one.
    bool SetBackground(const std::wstring& name, int states);
    bool SetIcon(const std::wstring& name, int states);
    // Images the caller keeps alive (generated images, tests).
    void SetBackgroundImage(CSkinImage* image) { m_background = image; }
    void SetIconImage(CSkinImage* image) { m_icon = image; }
    // 0 draws the icon at its cell size.
    void SetIconSize(int width, int height) { m_iconWidth = width; m_iconHeight = height; }
    void SetMargins(const RECT& margins) { m_margins = margins; }
    void SetCapWidth(int capWidth) { m_capWidth = capWidth; }

    void SetFont(HFONT font) { m_font = font; }
    void SetTextColour(COLORREF colour) { m_textColour = colour; }
    void SetHoverTextColour(COLORREF colour) { m_hoverTextColour = colour; }
    void SetDisabledTextColour(COLORREF colour) { m_disabledTextColour = colour; }
    void SetTextOffset(int x, int y) { m_textOffsetX = x; m_textOffsetY = y; }
    void SetTextFormat(UINT format) { m_textFormat = format; }
    void SetCursor(HCURSOR cursor) { m_cursor = cursor; }

    void SetFlat(bool flat) { m_flat = flat; }
    void SetFillColour(COLORREF colour) { m_fillColour = colour; }
    // 0 (the default): no hover fill, the normal fill stays while hovered.
    void SetHoverFillColour(COLORREF colour) { m_hoverFillColour = colour; }
    void SetBorderColour(COLORREF colour) { m_borderColour = colour; }
    void SetCornerRadius(int radius) { m_cornerRadius = radius; }
    void SetAlpha(BYTE alpha) { m_alpha = alpha; }

    CSkinImage* Background() const { return m_background; }
    CSkinImage* Icon() const { return m_icon; }
    HFONT Font() const { return m_font; }
    BYTE Alpha() const { return m_alpha; }
    bool IsFlat() const { return m_flat; }

private:
    void DrawFlat(HDC dc, int state);
    void DrawBackground(HDC dc, int state);
    // Returns the drawn icon width (0 without icon).
    int DrawIcon(HDC dc, int state);
    void DrawCaption(HDC dc, int state, int iconRight);
    SIZE IconSize() const;
    SIZE TextSize();

    int m_iconWidth;
    int m_iconHeight;
    HFONT m_font = nullptr;
    COLORREF m_textColour = 0x000000;
    COLORREF m_hoverTextColour = 0x000000;
    COLORREF m_disabledTextColour = 0xB9B9B9;
    int m_textOffsetX = 0;
    int m_textOffsetY = 0;
    UINT m_textFormat = DT_CENTER | DT_VCENTER;
    HCURSOR m_cursor = 0;
    CSkinImage* m_background = nullptr;
    CSkinImage* m_icon = nullptr;
    RECT m_margins{3, 3, 3, 3};
    int m_capWidth = 3;
    COLORREF m_fillColour = 0xFFFFFF;
    COLORREF m_hoverFillColour = 0;
    bool m_flat = false;
    COLORREF m_borderColour = 0;
    int m_cornerRadius = 0;
    BYTE m_alpha = 255;
};

} // namespace miniskin
