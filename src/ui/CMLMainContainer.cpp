/*
 * Forms the body of a menu. It stacks CVMenuItem children in one column as wide as the widest
 * visible item. It tracks a single hot item that both the mouse and the arrow keys move, and hands
 * chosen commands to the owning CVMenu. It paints either a nine-grid image or a filled rectangle
 * with a 1-pixel border, then draws the rows clipped to the content insets. Every child is treated
 * as a CVMenuItem.
 */
#include "ui/CMLMainContainer.h"

#include "ui/CDrawRender.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CTextPainter.h"
#include "ui/CVMenu.h"
#include "ui/CVMenuItem.h"

#include <cairo.h>

namespace miniskin {
namespace {

constexpr int kSeparatorHeight = 4;
constexpr int kDefaultItemHeight = 22;

} // namespace

CMLMainContainer::CMLMainContainer(CVMenu* menu, const MenuStyle* style) : CVContainer(0), m_menu(menu), m_style(style) {}

void CMLMainContainer::SetHot(CVMenuItem* item)
{
    // At most one item is hot: the old one is cleared before the new one is set, and null just
    // clears it.
    if (item == m_hot) return;
    if (m_hot) m_hot->SetHot(false);
    m_hot = item;
    if (m_hot) m_hot->SetHot(true);
}

int CMLMainContainer::ItemHeight(const CVMenuItem& item) const
{
    if (item.IsSeparator()) return kSeparatorHeight;
    // Separators are 4 high. Other items use the style's height when it is positive, and 22
    // otherwise.
    return m_style && m_style->itemHeight > 0 ? m_style->itemHeight : kDefaultItemHeight;
}

int CMLMainContainer::MeasureItem(const CVMenuItem& item) const
{
    if (!m_style) return 0;
    HFONT font = m_style->textStyle ? CSkinMgr::GetInstance()->GetFont(m_style->textStyle->fontName) : nullptr;
    const std::wstring shown = item.DisplayText();
    const SIZE text = CTextPainter::Measure(shown.c_str(), int(shown.size()), font);
    const int icon = item.Icon() ? item.Icon()->CellWidth() : 0;
    // Sums the style's extra width, text gap and left inset, 5 scaled pixels, the icon cell and
    // the text width. Without a style every item measures 0.
    return m_style->extraWidth + m_style->textGap + m_style->contentInsets.left + ScaleX(5) + icon + text.cx;
}

COLORREF CMLMainContainer::TextColour(const CVMenuItem& item) const
{
    const StaticStyle* text = m_style ? m_style->textStyle : nullptr;
    // Without a text style, fixed colours are used. Disabled wins over hot in both cases.
    if (!text) return item.IsEnabled() ? 0x383838 : 0xB9B9B9;
    if (!item.IsEnabled()) return text->disabledColour;
    return item.IsHot() ? text->hoverColour : text->textColour;
}

SIZE CMLMainContainer::Layout(int widthLimit)
{
    const RECT insets = m_style ? m_style->contentInsets : RECT{};
    int width = 0;
    for (CVWndBase* child : m_children) {
        auto* item = static_cast<CVMenuItem*>(child);
        if (item->IsVisible()) width = std::max(width, MeasureItem(*item));
    }
    // A limit of 0 or less leaves the width as measured.
    if (widthLimit > 0) width = std::min(width, widthLimit);
    int y = insets.top;
    const int itemWidth = std::max(0, width - insets.left - insets.right);
    for (CVWndBase* child : m_children) {
        auto* item = static_cast<CVMenuItem*>(child);
        if (!item->IsVisible()) continue;
        const int h = ItemHeight(*item);
        item->SetPos(insets.left, y, itemWidth, h, false);
        y += h;
    }
    // Example: insets of 4 at top and bottom with an item, a separator and an item give 4 + 22 + 4
    // + 22 + 4 = 56.
    return SIZE{width, y + insets.bottom};
}

LRESULT CMLMainContainer::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        // The low word of wParam is the item id; lParam is passed on unchanged.
        m_menu->OnItemChosen(UINT(LOWORD(wParam)), lParam);
        return 0;
    }
    return CVContainer::SendNotify(msg, wParam, lParam);
}

void CMLMainContainer::MoveHot(int step)
{
    std::vector<CVMenuItem*> rows;
    for (CVWndBase* child : m_children) {
        auto* item = static_cast<CVMenuItem*>(child);
        if (item->IsVisible()) rows.push_back(item);
    }
    if (rows.empty()) return;
    const int count = int(rows.size());
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (rows[size_t(i)] == m_hot) index = i;
    // Without a hot item the search starts just outside the list, so the first step lands on the
    // first row going down or the last row going up.
    if (index < 0) index = step > 0 ? -1 : count;
    for (int tried = 0; tried < count; ++tried) {
        // The double modulo keeps the index in range for negative steps: index 0 with step -1 and
        // 3 rows gives ((-1 % 3) + 3) % 3 = 2.
        index = ((index + step) % count + count) % count;
        CVMenuItem* candidate = rows[size_t(index)];
        // Each row is tried at most once. If every row is a separator or disabled, the hot item
        // stays as it was.
        if (!candidate->IsSeparator() && candidate->IsEnabled()) {
            SetHot(candidate);
            return;
        }
    }
}

void CMLMainContainer::OnKeyDown(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_DOWN: MoveHot(1); break;
    case VK_UP: MoveHot(-1); break;
    case VK_ESCAPE: m_menu->Close(); break;
    case VK_RETURN:
        if (m_hot && m_hot->IsEnabled()) m_menu->OnItemChosen(m_hot->ItemId(), 0);
        break;
    default: break;
    }
}

void CMLMainContainer::OnMouseLeave()
{
    CVContainer::OnMouseLeave();
    SetHot(nullptr);
}

void CMLMainContainer::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    const RECT area = clip ? *clip : m_rect;
    if (m_style && !m_style->backgroundImage.empty()) {
        CSkinMgr::GetInstance()->GetImage(m_style->backgroundImage)->DrawNineGrid(dc, m_rect, m_style->backgroundMargins,
                                                                                 ScaleMargins(m_style->backgroundMargins), 0, 0);
    } else {
        // The top byte is read as alpha for both the style fill and the default fill.
        const COLORREF fill = m_style ? m_style->backgroundFill : 0xE5E6E6E6;
        cairo_save(dc);
        cairo_rectangle(dc, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
        cairo_set_source_rgba(dc, ((fill >> 16) & 0xFF) / 255.0, ((fill >> 8) & 0xFF) / 255.0, (fill & 0xFF) / 255.0,
                              ((fill >> 24) & 0xFF) / 255.0);
        cairo_fill(dc);
        // The half-pixel offset puts the 1-pixel border on pixel centres, so it covers exactly one
        // pixel row.
        cairo_rectangle(dc, m_rect.left + 0.5, m_rect.top + 0.5, m_rect.Width() - 1, m_rect.Height() - 1);
        cairo_set_source_rgb(dc, 0xCC / 255.0, 0xCC / 255.0, 0xCC / 255.0);
        cairo_set_line_width(dc, 1);
        cairo_stroke(dc);
        cairo_restore(dc);
    }
    // The rows stay inside the content insets.
    const RECT insets = m_style ? m_style->contentInsets : RECT{};
    RECT content{m_rect.left + insets.left, m_rect.top + insets.top, m_rect.right - insets.right, m_rect.bottom - insets.bottom};
    RECT rows;
    // Rows are drawn only where the content area and the clip overlap.
    if (IntersectRect(rows, content, area)) DrawChildren(dc, rows);
}

} // namespace miniskin
