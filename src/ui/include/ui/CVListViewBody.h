#pragma once
// The body of a CVListView: the rows in display order, stacked by Layout.
//
// Once laid out, the body keeps each visible row's place in the stack, and
// the cost of painting, hit testing and scrolling does not grow with the
// number of rows:
//   - painting and hit testing find the rows that meet a rectangle or point
//     by binary search over the stack;
//   - moving the body (scrolling) moves only its own rectangle; a row's
//     rectangle catches up (Offset, then OnMove) when the body next touches
//     it: when it is painted or hit, when the routing holds it (hover,
//     pressed, focus, hot), and for every row before Items(), HitTest and the
//     inspection stream hand rows out. Children outside the stack move at once.
// Until the first Layout, and after AddItem until the next one, every child
// moves with the body at once.

#include "ui/CVScrollViewBody.h"

#include <unordered_map>
#include <vector>

namespace miniskin {

class CVListItem;
class CVListView;

class CVListViewBody : public CVScrollViewBody {
public:
    explicit CVListViewBody(CVListView* list);

    void Offset(int dx, int dy, bool redraw) override;
    void OnMove() override;
    void Draw(HDC dc, const RECT* clip) override;
    CVWndBase* ChildFromPoint(POINT point, int flag) override;
    CVWndBase* HitTest(POINT point, bool includeDisabled) override;
    int NcHitTest(POINT point) override;
    void OnHScroll(WPARAM wParam, LPARAM lParam) override;
    // The row under the point first, then the focused row.
    bool OnMouseWheel(bool down, POINT point) override;
    void WriteInfo(minilib::CMemFile& stream) override;

    void AddItem(CVListItem* item);
    void RemoveAllItems();
    // Stacks the visible rows from y = 0, each but the first entry preceded by
    // its gap; the height becomes their sum plus extraHeight. rowWidth < 0
    // keeps each row's width.
    void Layout(int width, int rowWidth, int extraHeight);
    // Height Layout would give (without extraHeight).
    int StackHeight() const;

    // Every row's rectangle is brought up to date first.
    const std::vector<CVListItem*>& Items() const;
    CVListView* List() const { return m_list; }
    CVListItem* HotItem() const { return m_hotItem; }
    void SetHotItem(CVListItem* item);
    const RECT& HotRect() const { return m_hotRect; }

private:
    struct Slot {
        CVListItem* row;
        int top;          // relative to the body, from the layout
        POINT applied;    // the part of m_shift the row's rectangle has taken
    };
    // First slot whose row reaches below relativeTop.
    size_t FirstSlotReaching(int relativeTop) const;
    void SyncSlot(size_t slot) const;
    void SyncChild(const CVWndBase* child) const;
    void SyncAll() const;
    void DrawHotFrame(HDC dc, const RECT& area);
    RECT HotBand(const CVListItem* item) const;

    CVListView* m_list;
    std::vector<CVListItem*> m_items;
    // Valid while m_stackValid: the visible rows in stacking order, the slot of
    // each, the children outside the stack, and how far the body has moved
    // since the layout.
    mutable std::vector<Slot> m_stack;
    std::unordered_map<const CVWndBase*, size_t> m_slotOf;
    std::vector<CVWndBase*> m_outsideStack;
    POINT m_shift{};
    bool m_stackValid = false;
    CVListItem* m_hotItem = nullptr;
    RECT m_hotRect{};
};

} // namespace miniskin
