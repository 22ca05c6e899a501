#include "ui/CVListViewBody.h"

#include "ui/CDrawRender.h"
#include "ui/CVListItem.h"
#include "ui/CVListView.h"

#include <algorithm>

namespace miniskin {

CVListViewBody::CVListViewBody(CVListView* list) : CVScrollViewBody(list), m_list(list) {}

void CVListViewBody::AddItem(CVListItem* item)
{
    m_items.push_back(item);
    m_stackValid = false;
}

void CVListViewBody::RemoveAllItems()
{
    m_items.clear();
    m_stack.clear();
    m_stackValid = false;
    m_hotItem = nullptr;
    m_hotRect = RECT{};
    RemoveAll();
}

int CVListViewBody::StackHeight() const
{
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
    SetSize(width, StackHeight() + extraHeight, false);
    m_stack.clear();
    int y = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CVListItem* item = m_items[i];
        if (!item->IsVisible()) continue;
        if (i > 0) y += item->Gap();
        if (rowWidth >= 0) item->SetSize(rowWidth, item->Rect().Height(), false);
        item->MoveTo(0, y, false);
        y += item->Rect().Height();
        m_stack.push_back(item);
    }
    m_stackValid = true;
    if (m_hotItem) m_hotRect = HotBand(m_hotItem);
}

std::vector<CVListItem*>::const_iterator CVListViewBody::FirstRowReaching(int top) const
{
    return std::partition_point(m_stack.begin(), m_stack.end(),
                                [top](const CVListItem* item) { return item->Rect().bottom <= top; });
}

void CVListViewBody::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    const RECT area = clip ? *clip : m_rect;
    DrawHotFrame(dc, area);
    if (!m_stackValid) {
        DrawChildren(dc, area);
        return;
    }
    RECT part;
    for (auto it = FirstRowReaching(area.top); it != m_stack.end() && (*it)->Rect().top < area.bottom; ++it)
        if ((*it)->IsVisible() && IntersectRect(part, (*it)->Rect(), area)) (*it)->Draw(dc, &part);
}

CVWndBase* CVListViewBody::ChildFromPoint(POINT point, int flag)
{
    if (!m_stackValid) return CVScrollViewBody::ChildFromPoint(point, flag);
    auto it = FirstRowReaching(point.y + 1);
    // Rows may be narrower than the body or separated by gaps: check the one found.
    for (; it != m_stack.end() && (*it)->Rect().top <= point.y; ++it) {
        CVListItem* item = *it;
        if (item->IsVisible() && item->IsEnabled() && PtInRect(item->Rect(), point)) return item;
    }
    return nullptr;
}

RECT CVListViewBody::HotBand(const CVListItem* item) const
{
    const RECT across = m_list ? m_list->Rect() : m_rect;
    return RECT{across.left, item->Rect().top, across.right, item->Rect().bottom};
}

bool CVListViewBody::OnMouseWheel(bool down, POINT point)
{
    if (!m_stackValid) return CVScrollViewBody::OnMouseWheel(down, point);
    if (CVWndBase* row = ChildFromPoint(point, 0); row && row->OnMouseWheel(down, point)) return true;
    return m_focusChild ? m_focusChild->OnMouseWheel(down, point) : false;
}

void CVListViewBody::SetHotItem(CVListItem* item)
{
    if (item == m_hotItem) return;
    if (m_hotItem) {
        const RECT old = HotBand(m_hotItem);
        Invalidate(&old);
    }
    m_hotItem = item;
    m_hotRect = item ? HotBand(item) : RECT{};
    if (item) Invalidate(&m_hotRect);
}

// A band across the list's width behind the hot row.
void CVListViewBody::DrawHotFrame(HDC dc, const RECT& area)
{
    if (!m_list || !m_list->ShowHotFrame() || !m_hotItem || !m_hotItem->IsVisible()) return;
    m_hotRect = HotBand(m_hotItem);
    RECT band;
    // The hot colour is a GDI+ colour (0xAARRGGBB); the renderer takes 0xAABBGGRR.
    const COLORREF argb = m_list->HotColour();
    const COLORREF colour = ARGB(GetAValue(argb), RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb)));
    if (IntersectRect(band, m_hotRect, area)) CDrawRender::Gdi()->FillRect(dc, band, colour);
}

} // namespace miniskin
