/*
 * Draws and handles one row of a CVMenu: an item id with a caption that may contain & marks, or a
 * separator. When the pointer enters, the row asks its root to make it hot, and the root calls
 * SetHot. A press and release inside an enabled, non-separator row sends WM_COMMAND with the item
 * id. Draw takes everything from the root's MenuStyle: the separator image, the hover image or a
 * rounded fill, the icon cell, and the text in the root's colour.
 */
#include "ui/CVMenuItem.h"

#include "ui/CDrawRender.h"
#include "ui/CMLMainContainer.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>
#include <cmath>

namespace miniskin {

CVMenuItem::CVMenuItem(UINT id, const std::wstring& text, bool separator)
    : CVWndBase(VT_BASE), m_itemId(id), m_separator(separator)
{
    // The base id also carries the item id, as an int.
    m_id = int(id);
    m_text = text;
}

void CVMenuItem::SetHot(bool hot)
{
    // Setting the same state again changes nothing and does not repaint.
    if (m_hot == hot) return;
    m_hot = hot;
    SetFlag(VF_HOVER, hot);
    Invalidate();
}

std::wstring CVMenuItem::DisplayText() const
{
    std::wstring shown;
    // Each & is dropped and && becomes a single &. "Save &As && Close" shows as "Save As & Close".
    // A lone & at the end disappears.
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == L'&') {
            if (i + 1 < m_text.size() && m_text[i + 1] == L'&') shown += L'&', ++i;
            continue;
        }
        shown += m_text[i];
    }
    return shown;
}

// Separators report HTTRANSPARENT to hit testing.
int CVMenuItem::NcHitTest(POINT point) { return m_separator ? HTTRANSPARENT : CVWndBase::NcHitTest(point); }

void CVMenuItem::OnMouseEnter()
{
    if (auto* root = dynamic_cast<CMLMainContainer*>(m_parent)) root->SetHot(this);
}

bool CVMenuItem::OnLButtonDown()
{
    m_pressed = true;
    return true;
}

// A click counts when the button comes up over the row it went down on.
void CVMenuItem::OnLButtonUp()
{
    // The release counts only inside the row's rectangle by the manager's mouse position; disabled
    // rows and separators never send.
    const bool click = m_pressed && m_mgr && PtInRect(m_rect, m_mgr->MousePos()) && IsEnabled() && !m_separator;
    m_pressed = false;
    if (click) SendNotify(WM_COMMAND, WPARAM(m_itemId), 0);
}

void CVMenuItem::Draw(HDC dc, const RECT*)
{
    auto* root = dynamic_cast<CMLMainContainer*>(m_parent);
    const MenuStyle* style = root ? root->Style() : nullptr;
    // Nothing is drawn without a style from the root or a manager.
    if (!style || !m_mgr) return;
    CSkinMgr* skin = CSkinMgr::GetInstance();
    if (m_separator) {
        // A separator draws only its image, moved right by separatorX.
        if (!style->separatorImage.empty()) {
            RECT r = m_rect;
            r.left += style->separatorX;
            skin->GetImage(style->separatorImage)->Draw(dc, r);
        }
        return;
    }
    if (m_hot && IsEnabled()) {
        if (!style->hoverImage.empty()) {
            // The hover image is stretched as a nine-grid with 2-pixel margins, scaled for the
            // screen.
            skin->GetImage(style->hoverImage)->DrawNineGrid(dc, m_rect, RECT{2, 2, 2, 2}, ScaleMargins(RECT{2, 2, 2, 2}), 0, 0);
        } else {
            // The style gives 0xAARRGGBB.
            const COLORREF fill = style->hotFill;
            const double x = m_rect.left + 1, y = m_rect.top + 1, w = m_rect.Width() - 2, h = m_rect.Height() - 2;
            // The fill is inset one pixel and its corner radius is 5 scaled pixels, at most half
            // the shorter side.
            const double radius = std::min<double>(ScaleX(5), std::min(w, h) / 2);
            cairo_new_sub_path(dc);
            cairo_arc(dc, x + w - radius, y + radius, radius, -M_PI / 2, 0);
            cairo_arc(dc, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
            cairo_arc(dc, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
            cairo_arc(dc, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
            cairo_close_path(dc);
            // For 0x80FF0000 this gives red 1.0 at alpha about 0.5.
            cairo_set_source_rgba(dc, ((fill >> 16) & 0xFF) / 255.0, ((fill >> 8) & 0xFF) / 255.0, (fill & 0xFF) / 255.0,
                                  ((fill >> 24) & 0xFF) / 255.0);
            cairo_fill(dc);
        }
    }
    // Content starts 5 scaled pixels from the left. An icon moves x on by its cell width, then
    // textGap separates the text.
    int x = m_rect.left + ScaleX(5);
    if (m_icon) {
        const int w = m_icon->CellWidth(), h = m_icon->CellHeight();
        m_icon->DrawCellAt(dc, x, m_rect.top + (m_rect.Height() - h) / 2, 0, 0);
        x += w;
    }
    x += style->textGap;
    RECT text{x, m_rect.top, m_rect.right, m_rect.bottom};
    const std::wstring shown = DisplayText();
    HFONT font = style->textStyle ? skin->GetFont(style->textStyle->fontName) : nullptr;
    // The text colour comes from the root and is made fully opaque.
    CDrawRender::GdiLayered2()->DrawText(dc, 0xFF000000 | root->TextColour(*this), font, &text, shown.c_str(), int(shown.size()),
                                         DT_SINGLELINE | DT_VCENTER);
}

} // namespace miniskin
