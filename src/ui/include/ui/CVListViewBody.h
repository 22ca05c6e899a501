#pragma once
// The body of a CVListView: the rows in display order, stacked by Layout.
// Once laid out, painting and hit testing find the rows that meet a
// rectangle or point by binary search over the stack, so their cost does not
// grow with the number of rows.

#include "ui/CVScrollViewBody.h"

#include <vector>

namespace miniskin {

class CVListItem;
class CVListView;

class CVListViewBody : public CVScrollViewBody {
public:
    explicit CVListViewBody(CVListView* list);

    void Draw(HDC dc, const RECT* clip) override;
    CVWndBase* ChildFromPoint(POINT point, int flag) override;
    // The row under the point first, then the focused row.
    bool OnMouseWheel(bool down, POINT point) override;

    void AddItem(CVListItem* item);
    void RemoveAllItems();
    // Stacks the visible rows from y = 0, each but the first entry preceded by
    // its gap; the height becomes their sum plus extraHeight. rowWidth < 0
    // keeps each row's width.
    void Layout(int width, int rowWidth, int extraHeight);
    // Height Layout would give (without extraHeight).
    int StackHeight() const;

    const std::vector<CVListItem*>& Items() const { return m_items; }
    CVListView* List() const { return m_list; }
    CVListItem* HotItem() const { return m_hotItem; }
    void SetHotItem(CVListItem* item);
    const RECT& HotRect() const { return m_hotRect; }

private:
    // The laid-out rows that meet [top, bottom), in order.
    std::vector<CVListItem*>::const_iterator FirstRowReaching(int top) const;
    void DrawHotFrame(HDC dc, const RECT& area);
    RECT HotBand(const CVListItem* item) const;

    CVListView* m_list;
    std::vector<CVListItem*> m_items;
    // Visible rows in stacking order, valid while m_stackValid.
    std::vector<CVListItem*> m_stack;
    bool m_stackValid = false;
    CVListItem* m_hotItem = nullptr;
    RECT m_hotRect{};
};

} // namespace miniskin
