#pragma once
// Text on a transparent background. A static never takes the mouse (so a
// caption under it still drags the window) unless it shows its full text as a
// tooltip because AutoSize had to truncate it.

#include "ui/CSkinFont.h"
#include "ui/CVWndBase.h"

namespace miniskin {

struct StaticStyle;

class CVStatic : public CVWndBase {
public:
    explicit CVStatic(const std::wstring& text = L"", int id = 0);

    void Draw(HDC dc, const RECT* clip) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    int NcHitTest(POINT point) override;

    void ApplyStyle(const StaticStyle* style);
    void SetTextColour(COLORREF colour) { m_textColour = colour; }
    void SetDisabledTextColour(COLORREF colour) { m_disabledColour = colour; }
    void SetFont(HFONT font) { m_font = font; }
    void SetFormat(UINT format) { m_format = format; }
    void SetTipWhenTruncated(bool on) { m_tipWhenTruncated = on; }
    // Fits the control to its text; maxWidth >= 0 limits the width (and marks truncation).
    void AutoSize(int maxWidth, bool redraw);
    bool Truncated() const { return m_truncated; }
    // The whole text's size in the font (measured once per text and font).
    const SIZE& TextSize();
    COLORREF TextColour() const { return m_textColour; }
    HFONT Font() const { return m_font; }

private:
    COLORREF m_textColour = 0;
    COLORREF m_disabledColour = 0x6E6E6E;
    HFONT m_font = nullptr;
    UINT m_format = DT_SINGLELINE | DT_END_ELLIPSIS;
    bool m_tipWhenTruncated = false;
    bool m_truncated = false;
    bool m_measured = false;
    std::wstring m_measuredText;
    HFONT m_measuredFont = nullptr;
    SIZE m_measuredSize{};
};

} // namespace miniskin
