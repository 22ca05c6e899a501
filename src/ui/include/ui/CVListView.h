#pragma once
// A vertical list of rows (CVListItem) in a scroll view. Rows are added with
// AddItem and stacked by UpdateLayout, which the page calls once it has added
// them. A flick scrolls on vertically with inertia. The list takes no focus
// of its own: the keyboard reaches the focusable controls of its rows, and
// Up and Down move between rows (CFocusNavigator).
//
// Layout modes: 0 rows as wide as the part of the viewport the body is painted
// in (the viewport minus VBarRoom while the bar shows), 2 rows keep their own
// width. The grid arrangement (mode 1) and column headers are not provided;
// mode 1 stacks like mode 0.

#include "ui/CNotifyEvent.h"
#include "ui/CVRollScrollView.h"

#include <vector>

namespace miniskin {

class CVListItem;
class CVListViewBody;

class CVListView : public CVRollScrollView {
public:
    enum LayoutMode { kLayoutFill = 0, kLayoutGrid = 1, kLayoutFixed = 2 };

    explicit CVListView(int layoutMode = kLayoutFill);

    CVScrollViewBody* CreateBody() override;
    // Flings vertically: velocity -vy / 5 pixels per step.
    void StartFling(const Gesture& gesture) override;
    // The pressed row will not click, even if the drag ends where it began.
    void OnDragScrollStart() override;

    // Attaches the row to the body at (0, 0); UpdateLayout places it.
    void AddItem(CVListItem* item);
    void UpdateLayout();
    // Deletes every row.
    void RemoveAllItems();

    const std::vector<CVListItem*>& Items() const;
    CVListViewBody* ListBody() const;
    int LayoutModeNow() const { return m_layoutMode; }
    // Width a row gets in this list's layout mode.
    int RowWidthFor(const CVListItem* item) const;
    void SetShowHotFrame(bool show) { m_showHotFrame = show; }
    bool ShowHotFrame() const { return m_showHotFrame; }
    // Hot frame and frame colours are GDI+ colours (0xAARRGGBB).
    void SetHotColour(COLORREF colour) { m_hotColour = colour; }
    COLORREF HotColour() const { return m_hotColour; }
    void SetFrameColour(COLORREF colour) { m_frameColour = colour; }
    COLORREF FrameColour() const { return m_frameColour; }
    CNotifyEvent<CVListView>& Events() { return m_events; }

private:
    int m_layoutMode;
    int m_headerStyle = 2;
    COLORREF m_frameColour = 0xFFA9A9A9;
    bool m_showHotFrame = false;
    COLORREF m_hotColour = 0xFF3385FF;
    CNotifyEvent<CVListView> m_events{this};
};

} // namespace miniskin
