#include "ui/CVListView.h"

#include "ui/CVListItem.h"
#include "ui/CVListViewBody.h"
#include "ui/CVScrollBarBase.h"

#include <algorithm>

namespace miniskin {

namespace {
const std::vector<CVListItem*> kNoItems;
}

CVListView::CVListView(int layoutMode) : CVRollScrollView(kDragVertical, VT_LISTVIEW), m_layoutMode(layoutMode) {}

CVScrollViewBody* CVListView::CreateBody() { return new CVListViewBody(this); }

CVListViewBody* CVListView::ListBody() const { return static_cast<CVListViewBody*>(m_body); }

const std::vector<CVListItem*>& CVListView::Items() const { return m_body ? ListBody()->Items() : kNoItems; }

int CVListView::RowWidthFor(const CVListItem* item) const
{
    if (m_layoutMode == kLayoutFixed) return item->InitialWidth();
    // As wide as the part of the body that is painted: a wider row would lose its right end.
    return std::max(0, ViewportWidth() - VBarRoom());
}

void CVListView::AddItem(CVListItem* item)
{
    if (!item || !m_body) return;
    item->Create(m_body, 0, 0, RowWidthFor(item), item->InitialHeight());
    item->SetBounds(m_rect);
    ListBody()->AddItem(item);
}

void CVListView::RemoveAllItems()
{
    if (!m_body) return;
    ListBody()->RemoveAllItems();
    ListBody()->Layout(std::max(0, ViewportWidth()), -1, HBarHeight());
    Invalidate();
}

// The body gets its height first: that decides whether the vertical bar shows,
// which in turn decides how wide the rows of a filling list are.
void CVListView::UpdateLayout()
{
    if (!m_body) return;
    CVListViewBody* body = ListBody();
    const int width = std::max(0, ViewportWidth());
    body->SetSize(width, body->StackHeight() + HBarHeight(), false);
    const int rowWidth = m_layoutMode == kLayoutFixed ? -1 : RowWidthFor(nullptr);
    body->Layout(width, rowWidth, HBarHeight());
    Invalidate();
}

void CVListView::OnDragScrollStart()
{
    if (auto* row = dynamic_cast<CVListItem*>(m_body ? m_body->PressedChild() : nullptr)) row->CancelClick();
}

void CVListView::StartFling(const Gesture& gesture)
{
    // Bounded before the conversion: a release in the same millisecond divides by 0.0001.
    const int vy = int(std::clamp(gesture.vy, -1.0e6, 1.0e6));
    AnimateFling(0, -vy / 5);
}

} // namespace miniskin
