#pragma once
// The root of a popup menu window: lays out and paints the rows with the
// "menu" skin style, keeps the hot row and handles the menu's keys:
// | key    | action                                                        |
// |--------|---------------------------------------------------------------|
// | Down   | next enabled command row, wrapping from the last to the first |
// | Up     | previous enabled command row, wrapping                         |
// | Escape | close                                                          |
// | Enter  | choose the hot row                                             |

#include "ui/CVContainer.h"
#include "ui/SkinStyles.h"

namespace miniskin {

class CVMenu;
class CVMenuItem;

class CMLMainContainer : public CVContainer {
public:
    CMLMainContainer(CVMenu* menu, const MenuStyle* style);

    const MenuStyle* Style() const { return m_style; }
    CVMenuItem* HotItem() const { return m_hot; }
    void SetHot(CVMenuItem* item);
    // Places the visible rows top to bottom; returns the menu's full size.
    SIZE Layout(int widthLimit);
    // The width a row asks for.
    int MeasureItem(const CVMenuItem& item) const;
    // Colour of a row's text (0x00BBGGRR) by its state.
    COLORREF TextColour(const CVMenuItem& item) const;
    int ItemHeight(const CVMenuItem& item) const;

    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT virtualKey) override;
    void OnMouseLeave() override;
    void Draw(HDC dc, const RECT* clip) override;

private:
    void MoveHot(int step);

    CVMenu* m_menu;
    const MenuStyle* m_style;
    CVMenuItem* m_hot = nullptr;
};

} // namespace miniskin
