#include "ui/CVButton.h"

#include "ui/CDrawRender.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace miniskin {
namespace {

// Flat buttons take the alpha of the desktop's colorization colour where the
// desktop has one. This desktop has none, so they are drawn opaque.
constexpr BYTE kNoColorizationAlpha = 255;

constexpr int kStateHover = 1;
constexpr int kStatePressed = 2;
constexpr int kStateDisabled = 4;

void SetSource(cairo_t* cr, COLORREF colour, BYTE alpha)
{
    cairo_set_source_rgba(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0,
                          alpha / 255.0);
}

// A rectangle with quarter-circle corners of the given radius (square when 0).
void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_path(cr);
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace

CVButton::CVButton(const std::wstring& text, int id) : CVButtonBase(VT_BUTTON), m_iconWidth(ScaleX(16)), m_iconHeight(ScaleY(16))
{
    m_text = text;
    m_id = id;
    m_flags |= VF_TABSTOP;
}

bool CVButton::SetBackground(const std::wstring& name, int states)
{
    if (states < 1 || states > 5) return false;
    m_background = CSkinMgr::GetInstance()->GetImage(name, states, 1, true);
    return true;
}

bool CVButton::SetIcon(const std::wstring& name, int states)
{
    if (states < 1 || states > 5) return false;
    m_icon = CSkinMgr::GetInstance()->GetImage(name, states, 1, false);
    return true;
}

void CVButton::OnCreate()
{
    if (m_rect.Width() < 0 || m_rect.Height() < 0) {
        const SIZE content = GetContentSize();
        if (m_rect.Width() < 0) m_rect.right = m_rect.left + content.cx;
        if (m_rect.Height() < 0) m_rect.bottom = m_rect.top + content.cy;
    }
    m_alpha = kNoColorizationAlpha;
}

SIZE CVButton::TextSize()
{
    SIZE size;
    CDrawRender::GdiLayered2()->MeasureText(m_text.c_str(), -1, m_font, GetHwnd(), &size);
    return size;
}

SIZE CVButton::IconSize() const
{
    if (!m_icon) return SIZE{};
    return SIZE{m_iconWidth > 0 ? m_iconWidth : m_icon->CellWidth(), m_iconHeight > 0 ? m_iconHeight : m_icon->CellHeight()};
}

SIZE CVButton::GetContentSize()
{
    if (m_background) return SIZE{m_background->CellWidth(), m_background->CellHeight()};
    SIZE size = TextSize();
    if (m_icon) size.cx += m_icon->CellWidth() + 5;
    return size;
}

void CVButton::AutoSize(int maxWidth, bool redraw)
{
    if (m_background) return;
    int width = TextSize().cx;
    if (m_icon) width += IconSize().cx + ScaleX(10);
    if (maxWidth >= 0) width = std::min(width, maxWidth);
    if (width == m_rect.Width()) return;
    if (redraw) Invalidate();
    m_rect.right = m_rect.left + width;
    if (redraw) Invalidate();
    OnSize();
}

void CVButton::Draw(HDC dc, const RECT*)
{
    const int state = GetState();
    if (m_background)
        DrawBackground(dc, state);
    else if (m_flat)
        DrawFlat(dc, state);
    const int iconWidth = DrawIcon(dc, state);
    DrawCaption(dc, state, iconWidth > 0 ? m_rect.left + ScaleX(5) + iconWidth : m_rect.left);
}

void CVButton::DrawFlat(HDC dc, int state)
{
    // A hover fill of 0 (the default) is no hover fill: the button keeps its
    // normal fill, or none, instead of turning black.
    const bool hovered = state == kStateHover || state == kStatePressed;
    const COLORREF fill = hovered && m_hoverFillColour != 0 ? m_hoverFillColour : m_fillColour;
    const double x = m_rect.left + 1, y = m_rect.top + 1;
    // A pen on a path edge at x covers pixel x: the far edges sit on the
    // second-last pixel so that one pixel stays clear on every side.
    const double w = m_rect.Width() - 3, h = m_rect.Height() - 3;
    if (w <= 0 || h <= 0) return;
    cairo_save(dc);
    // Shapes are placed on pixel centres, as GDI+ places them, so that a
    // 1-pixel border covers whole pixels.
    cairo_translate(dc, 0.5, 0.5);
    RoundedRectPath(dc, x, y, w, h, m_cornerRadius);
    if (fill != kNoColour) {
        SetSource(dc, fill, m_alpha);
        cairo_fill_preserve(dc);
    }
    if (m_borderColour != kNoColour) {
        // The pen is centred on the path, as a GDI+ pen is.
        SetSource(dc, m_borderColour, m_alpha);
        cairo_set_line_width(dc, ScaleX(1));
        cairo_stroke(dc);
    }
    cairo_new_path(dc);
    cairo_restore(dc);
}

void CVButton::DrawBackground(HDC dc, int state)
{
    const int col = ColumnFor(m_background->Cols(), state);
    if (m_background->Height() == m_rect.Height())
        m_background->DrawThreeH(dc, m_rect, 0, col, m_capWidth, 255);
    else
        m_background->DrawNineGrid(dc, m_rect, m_margins, ScaleMargins(m_margins), 0, col, 255);
}

int CVButton::DrawIcon(HDC dc, int state)
{
    if (!m_icon) return 0;
    const SIZE size = IconSize();
    const int x = m_rect.left + ScaleX(5);
    const int y = m_rect.top + (m_rect.Height() - size.cy) / 2;
    m_icon->DrawCellSmooth(dc, x, y, size.cx, size.cy, 0, ColumnFor(m_icon->Cols(), state));
    return size.cx;
}

// The text rectangle moves with the press and the offsets; an offset on an
// axis drops the alignment flags of that axis, and an icon forces the text to
// the left, vertically centred.
void CVButton::DrawCaption(HDC dc, int state, int textLeft)
{
    if (m_text.empty()) return;
    RECT rect = m_rect;
    rect.left = textLeft;
    if (state == kStatePressed) OffsetRect(rect, 2, 2);
    OffsetRect(rect, m_textOffsetX, m_textOffsetY);
    UINT format = m_textFormat;
    if (m_textOffsetX >= 1) format &= ~(DT_CENTER | DT_RIGHT);
    if (m_textOffsetY > 0) format &= ~(DT_VCENTER | DT_BOTTOM);
    if (m_icon) format = DT_VCENTER;
    COLORREF colour = m_textColour;
    if (state == kStateDisabled)
        colour = m_disabledTextColour;
    else if (state == kStateHover || state == kStatePressed)
        colour = m_hoverTextColour;
    CDrawRender::GdiLayered2()->DrawText(dc, colour | 0xFF000000, m_font, &rect, m_text.c_str(), -1,
                                         format | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CVButton::OnClick()
{
    if (m_id != 0 && m_parent) SendNotify(WM_COMMAND, WPARAM(m_id), LPARAM(m_userData));
}

} // namespace miniskin
