/*
 * Lays out the rows of a list view as a stack of slots. Each slot holds a row, its top relative to
 * the body, and the shift already applied to it. After Layout the body moves lazily: Offset only
 * adds to m_shift and moves the non-row children at once. A row catches up in SyncSlot when it is
 * painted, hit-tested, held by mouse routing, or read through Items. AddItem and RemoveAllItems
 * mark the stack invalid, so the scroll body's ordinary behaviour applies until the next Layout.
 * Painting and hit testing binary-search the stack for the rows that reach a given height. The
 * body also keeps one hot item and paints a band the width of the list behind it.
 */
#include "ui/CVListViewBody.h"

#include "ui/CDrawRender.h"
#include "ui/CVListItem.h"
#include "ui/CVListView.h"

#include <algorithm>

namespace miniskin {

// m_list gives typed access to the list for the hot-frame settings and the band width.
CVListViewBody::CVListViewBody(CVListView* list) : CVScrollViewBody(list), m_list(list) {}

// ---- rows and layout ----------------------------------------------------------

void CVListViewBody::AddItem(CVListItem* item)
{
    // Rows are caught up before the stack is marked invalid: SyncAll does nothing once
    // m_stackValid is false, so any shift still pending would be lost.
    SyncAll();
    m_stackValid = false;
    m_items.push_back(item);
}

void CVListViewBody::RemoveAllItems()
{
    // No sync is needed because every row is dropped. The hot item is cleared too, so nothing
    // points at a removed row.
    m_stackValid = false;
    m_items.clear();
    m_stack.clear();
    m_slotOf.clear();
    m_outsideStack.clear();
    m_hotItem = nullptr;
    m_hotRect = RECT{};
    RemoveAll();
}

const std::vector<CVListItem*>& CVListViewBody::Items() const
{
    // Rows are caught up first, so callers read their actual rectangles.
    SyncAll();
    return m_items;
}

int CVListViewBody::StackHeight() const
{
    // Sums the heights of visible rows, with each visible row's gap added when its index is above
    // 0. For three visible rows 30 high with gap 2 the result is 30 + 2 + 30 + 2 + 30 = 94. If row
    // 0 is hidden, row 1's gap is still counted: 2 + 30 + 2 + 30 = 64.
    int height = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CVListItem* item = m_items[i];
        if (!item->IsVisible()) continue;
        if (i > 0) height += item->Gap();
        height += item->Rect().Height();
    }
    return height;
}

void CVListViewBody::Layout(int width, int rowWidth, int extraHeight)
{
    // Rows take up any pending shift before they are placed, so MoveTo starts from their real
    // rectangles.
    SyncAll();
    m_stackValid = false;   // every child follows the body exactly while the rows are placed
    // extraHeight, for example the horizontal bar's height, is added below the stack.
    SetSize(width, StackHeight() + extraHeight, false);
    m_stack.clear();
    m_slotOf.clear();
    int y = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CVListItem* item = m_items[i];
        if (!item->IsVisible()) continue;
        if (i > 0) y += item->Gap();
        // A negative rowWidth keeps each row's own width, as in the fixed layout.
        if (rowWidth >= 0) item->SetSize(rowWidth, item->Rect().Height(), false);
        item->MoveTo(0, y, false);
        m_slotOf[item] = m_stack.size();
        // applied starts at zero to match m_shift, which is reset below.
        m_stack.push_back(Slot{item, y, POINT{}});
        y += item->Rect().Height();
    }
    m_outsideStack.clear();
    // Every child without a slot goes to m_outsideStack; Offset moves these at once.
    for (CVWndBase* child : m_children)
        if (!m_slotOf.count(child)) m_outsideStack.push_back(child);
    m_shift = POINT{};
    m_stackValid = true;
    // The rows may have moved, so the hot band is measured again.
    if (m_hotItem) m_hotRect = HotBand(m_hotItem);
}

// ---- rows catching up with the body ------------------------------------------------

void CVListViewBody::SyncSlot(size_t slot) const
{
    Slot& s = m_stack[slot];
    // With m_shift (0, -50) and applied (0, -20), the row moves by (0, -30) and applied becomes
    // (0, -50).
    const int dx = m_shift.x - s.applied.x, dy = m_shift.y - s.applied.y;
    if (dx == 0 && dy == 0) return;
    s.applied = m_shift;
    s.row->Offset(dx, dy, false);
    // OnMove is called only when the row actually moved.
    s.row->OnMove();
}

void CVListViewBody::SyncChild(const CVWndBase* child) const
{
    // While the stack is invalid, every child already follows the body, so there is nothing to
    // catch up.
    if (!child || !m_stackValid) return;
    auto it = m_slotOf.find(child);
    if (it != m_slotOf.end()) SyncSlot(it->second);
}

void CVListViewBody::SyncAll() const
{
    if (!m_stackValid) return;
    for (size_t i = 0; i < m_stack.size(); ++i) SyncSlot(i);
}

void CVListViewBody::Offset(int dx, int dy, bool redraw)
{
    if (!m_stackValid) {
        // Before Layout, the scroll body's own Offset moves the body and its children directly.
        CVScrollViewBody::Offset(dx, dy, redraw);
        return;
    }
    // The body's rectangle moves through CVWndBase::Offset, not the scroll body's version; rows
    // keep the difference in m_shift.
    CVWndBase::Offset(dx, dy, redraw);
    m_shift.x += dx;
    m_shift.y += dy;
    for (CVWndBase* child : m_outsideStack) child->Offset(dx, dy, false);
    // Rows the routing holds on to are compared with the mouse: keep them exact.
    const CVWndBase* held[] = {m_hoverChild, m_pressedChild, m_focusChild, m_dragOverChild, m_hotItem};
    // The hot item is included so that its band is measured from its real position.
    for (const CVWndBase* child : held) SyncChild(child);
}

void CVListViewBody::OnMove()
{
    if (!m_stackValid) {
        CVScrollViewBody::OnMove();
        return;
    }
    // Stacked rows hear about the move when they catch up.
    for (CVWndBase* child : m_outsideStack) child->OnMove();
}

// Relies on the slots being in ascending top order, which Layout guarantees. Returns the first
// slot whose bottom is below relativeTop. With rows 30 high and no gaps, relativeTop 45 skips slot
// 0 (bottom 30) and returns 1. If every row ends above relativeTop, the result is the slot count.
size_t CVListViewBody::FirstSlotReaching(int relativeTop) const
{
    auto it = std::partition_point(m_stack.begin(), m_stack.end(), [relativeTop](const Slot& s) {
        return s.top + s.row->Rect().Height() <= relativeTop;
    });
    return size_t(it - m_stack.begin());
}

// ---- painting and hit testing ----------------------------------------------------------

void CVListViewBody::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    const RECT area = clip ? *clip : m_rect;
    // The hot band is painted first so the rows paint over it.
    DrawHotFrame(dc, area);
    if (!m_stackValid) {
        DrawChildren(dc, area);
        return;
    }
    // The clip is turned into body-relative heights, the same measure as the slot tops.
    const int top = area.top - m_rect.top, bottom = area.bottom - m_rect.top;
    RECT part;
    // The loop stops at the first slot that starts at or below the clip's bottom, so only rows
    // that meet the clip are visited and caught up.
    for (size_t i = FirstSlotReaching(top); i < m_stack.size() && m_stack[i].top < bottom; ++i) {
        SyncSlot(i);
        CVListItem* row = m_stack[i].row;
        if (row->IsVisible() && IntersectRect(part, row->Rect(), area)) row->Draw(dc, &part);
    }
    // Non-row children are painted after the rows, so they sit on top.
    for (CVWndBase* child : m_outsideStack)
        if (child->IsVisible() && IntersectRect(part, child->Rect(), area)) child->Draw(dc, &part);
}

CVWndBase* CVListViewBody::ChildFromPoint(POINT point, int flag)
{
    if (!m_stackValid) return CVScrollViewBody::ChildFromPoint(point, flag);
    // Non-row children are tested first and last-first, the reverse of painting order, so the
    // topmost one wins.
    for (auto it = m_outsideStack.rbegin(); it != m_outsideStack.rend(); ++it) {
        CVWndBase* child = *it;
        if (child->IsVisible() && child->IsEnabled() && PtInRect(child->Rect(), point) &&
            (child->IsContainer() || child->NcHitTest(point) != HTTRANSPARENT))
            return child;
    }
    const int y = point.y - m_rect.top;
    // Rows may be narrower than the body or separated by gaps: check the one found.
    for (size_t i = FirstSlotReaching(y + 1); i < m_stack.size() && m_stack[i].top <= y; ++i) {
        // Only the rows actually tested take up the pending shift.
        SyncSlot(i);
        CVListItem* row = m_stack[i].row;
        if (row->IsVisible() && row->IsEnabled() && PtInRect(row->Rect(), point)) return row;
    }
    return nullptr;
}

CVWndBase* CVListViewBody::HitTest(POINT point, bool includeDisabled)
{
    // Every row is caught up before the scroll body walks the children itself.
    SyncAll();
    return CVScrollViewBody::HitTest(point, includeDisabled);
}

int CVListViewBody::NcHitTest(POINT point)
{
    // Same as HitTest: the scroll body's own walk needs exact row rectangles.
    SyncAll();
    return CVScrollViewBody::NcHitTest(point);
}

void CVListViewBody::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    // Rows are caught up before the scroll body handles the scroll.
    SyncAll();
    CVScrollViewBody::OnHScroll(wParam, lParam);
}

bool CVListViewBody::OnMouseWheel(bool down, POINT point)
{
    if (!m_stackValid) return CVScrollViewBody::OnMouseWheel(down, point);
    // The wheel goes first to the row under the pointer, then to the focused child.
    if (CVWndBase* row = ChildFromPoint(point, 0); row && row->OnMouseWheel(down, point)) return true;
    return m_focusChild ? m_focusChild->OnMouseWheel(down, point) : false;
}

void CVListViewBody::WriteInfo(minilib::CMemFile& stream)
{
    // The stream carries every row's rectangle.
    SyncAll();
    CVScrollViewBody::WriteInfo(stream);
}

// ---- hot frame ------------------------------------------------------------------------------

RECT CVListViewBody::HotBand(const CVListItem* item) const
{
    // The band spans the list's full width, or the body's when there is no list, at the hot row's
    // height.
    const RECT across = m_list ? m_list->Rect() : m_rect;
    return RECT{across.left, item->Rect().top, across.right, item->Rect().bottom};
}

void CVListViewBody::SetHotItem(CVListItem* item)
{
    if (item == m_hotItem) return;
    if (m_hotItem) {
        // The old band is repainted so it disappears.
        const RECT old = HotBand(m_hotItem);
        Invalidate(&old);
    }
    m_hotItem = item;
    // The new hot row is caught up first, so its band is measured at its real position.
    SyncChild(item);
    m_hotRect = item ? HotBand(item) : RECT{};
    if (item) Invalidate(&m_hotRect);
}

// A band across the list's width behind the hot row.
void CVListViewBody::DrawHotFrame(HDC dc, const RECT& area)
{
    // Nothing is drawn unless the list asks for a hot frame and the hot row is visible.
    if (!m_list || !m_list->ShowHotFrame() || !m_hotItem || !m_hotItem->IsVisible()) return;
    m_hotRect = HotBand(m_hotItem);
    RECT band;
    // The hot colour is a GDI+ colour (0xAARRGGBB); the renderer takes 0xAABBGGRR.
    const COLORREF argb = m_list->HotColour();
    // With 0x80112233 this gives alpha 0x80 and red 0x11, green 0x22, blue 0x33, packed by RGB in
    // the renderer's order.
    const COLORREF colour = ARGB(GetAValue(argb), RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb)));
    if (IntersectRect(band, m_hotRect, area)) CDrawRender::Gdi()->FillRect(dc, band, colour);
}

} // namespace miniskin
