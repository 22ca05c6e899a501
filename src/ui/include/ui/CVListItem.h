#pragma once
// One row of a CVListView: a label, an optional mark button shown while the
// mouse is over the row, hover and selected colours. Applications derive their
// rows from it and implement OnClick.
//
// Press and click: a press sends WM_USER + 4 (lParam = the row) up the tree
// and remembers where the row was; the release clicks (OnClick) when the row
// was pressed, has not moved since (a drag scroll moves it) and the mouse is
// still over it. A press that went to the mark button is that button's click,
// and a press that turned into a drag scroll clicks nothing.
// A right click that no child handled sends WM_NOTIFY / NM_RCLICK.

#include "ui/CSkinFont.h"
#include "ui/CVContainer.h"
#include "ui/ScrollTypes.h"

#include <string>

namespace miniskin {

class CVImgButton;
class CVListView;
class CVStatic;

// The WM_NOTIFY record of a right click on a row.
struct NMLISTITEMRCLICK {
    NMHDR hdr;
    int itemId = 0;
    int reserved = 0;
};

class CVListItem : public CVContainer {
public:
    enum TextAlign { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

    CVListItem(int id, int width, int height);

    void OnCreate() override;
    void OnSize() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    bool OnLButtonDown() override;
    void OnLButtonUp() override;
    // Only a pressed child may take a drag; the row itself leaves it to the list.
    bool OnMouseDrag() override;
    bool OnRButtonUp() override;
    void Draw(HDC dc, const RECT* clip) override;

    virtual void OnClick();
    // The current press will not click (its list began to scroll).
    void CancelClick() { m_pressed = false; }

    void SetItemText(const std::wstring& text);
    const std::wstring& ItemText() const { return m_text; }
    // Font of the label (null: the default font).
    void SetLabelFont(HFONT font);
    void SetSelected(bool selected, bool redraw = true);
    bool Selected() const { return m_selected; }
    bool Hovered() const { return m_hovered; }
    bool Pressed() const { return m_pressed; }
    // A strip of 1..5 state columns; the button appears while the row is hovered.
    void SetMark(const std::wstring& image, int states, int markId = 0);
    void SetTextAlign(int align);
    // -1: automatic.
    void SetTextPos(int x, int y);
    void SetGap(int gap) { m_gap = gap; }
    int Gap() const { return m_gap; }
    void SetIndex(int index) { m_index = index; }
    int Index() const { return m_index; }
    void SetColours(COLORREF text, COLORREF hoverBack, COLORREF hoverText, COLORREF selectedBack, COLORREF selectedText);
    // Size given to the constructor (a fixed-width list keeps the width).
    int InitialWidth() const { return m_initialWidth; }
    int InitialHeight() const { return m_initialHeight; }
    // Change the label's font through SetLabelFont (the text size is kept measured).
    CVStatic* Label() const { return m_label; }
    CVImgButton* Mark() const { return m_mark; }
    CVListView* ListView() const;

    static constexpr COLORREF kTextColour = 0x333333;
    static constexpr COLORREF kHoverBackColour = 0xFF8533;
    static constexpr COLORREF kHoverTextColour = 0x333333;
    static constexpr COLORREF kSelectedBackColour = 0xB16300;
    static constexpr COLORREF kSelectedTextColour = 0xF5F5F5;
    static constexpr COLORREF kDisabledTextColour = 0x6E6E6E;

protected:
    void UpdateColours();
    void LayoutLabel();
    void PlaceMark();
    bool HotFrameMode() const;

    CVStatic* m_label = nullptr;
    CVImgButton* m_mark = nullptr;
    bool m_hovered = false;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_pressOnChild = false;
    POINT m_pressOrigin{};

private:
    int m_initialWidth;
    HFONT m_labelFont = nullptr;
    SIZE m_textSize{};
    bool m_textMeasured = false;
    int m_initialHeight;
    std::wstring m_markImage;
    int m_markStates = 0;
    int m_markId = 0;
    int m_textAlign = kAlignLeft;
    int m_textX = -1;
    int m_textY = -1;
    int m_gap = 0;
    int m_index = 0;
    COLORREF m_textColour = kTextColour;
    COLORREF m_hoverBackColour = kHoverBackColour;
    COLORREF m_hoverTextColour = kHoverTextColour;
    COLORREF m_selectedBackColour = kSelectedBackColour;
    COLORREF m_selectedTextColour = kSelectedTextColour;
};

} // namespace miniskin
