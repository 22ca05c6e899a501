#pragma once
// A two-state box (radio box or check box): a state strip whose first half of
// the columns shows the unchecked states and second half the checked ones,
// then the text. A click checks an unchecked box and sends WM_COMMAND (id, 1);
// a checked box stays checked (the page clears the others of its group with
// SetChecked).

#include "ui/CSkinFont.h"
#include "ui/CVButtonBase.h"

namespace miniskin {

class CSkinImage;
struct CheckStyle;

class CVRadioBox : public CVButtonBase {
public:
    explicit CVRadioBox(const std::wstring& text = L"", int id = 0);

    void Draw(HDC dc, const RECT* clip) override;
    void OnClick() override;

    // columns: all columns of the strip (both halves).
    void SetImage(const std::wstring& name, int columns);
    void SetImage(CSkinImage* image) { m_image = image; }
    // The skin's "checkbox" / "radiobox" styles: image, text colours and font,
    // and the gap between box and text.
    void ApplyStyle(const CheckStyle* style, int columns);
    void SetFont(HFONT font) { m_font = font; }
    void SetTextColour(COLORREF colour) { m_textColour = colour; }
    void SetDisabledTextColour(COLORREF colour) { m_disabledTextColour = colour; }
    void SetTextGap(int gap) { m_textGap = gap; }
    // width = text width (limited by maxWidth when >= 0) + ScaleX(20) + one cell; height kept.
    void AutoSize(int maxWidth, bool redraw);

    bool IsChecked() const { return HasFlag(VF_CHECKED); }
    CSkinImage* Image() const { return m_image; }
    // The strip column drawn for the current state.
    int Column();

private:
    CSkinImage* m_image = nullptr;
    HFONT m_font = nullptr;
    COLORREF m_textColour = 0;
    COLORREF m_disabledTextColour = 0xB9B9B9;
    int m_textGap = 0;
};

} // namespace miniskin
