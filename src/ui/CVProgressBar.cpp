/*
 * Draws a percentage bar. SetPos clamps the value to 0..100, and Draw derives the filled part from
 * BarRight. Without a bar colour it paints skin images; with one it paints flat colours and an
 * outline or background. It can then print the number in the middle.
 */
#include "ui/CVProgressBar.h"

#include "ui/CDrawRender.h"
#include "ui/CSkinMgr.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>

namespace miniskin {
namespace {

constexpr COLORREF kTextColour = 0xFF383838;
constexpr COLORREF kDefaultBorder = 0xFFFFFF;

// The line sits on half pixels so that a 1-pixel stroke covers exactly one row of pixels.
void StrokeOutline(HDC dc, const RECT& r, COLORREF colour)
{
    cairo_save(dc);
    cairo_set_source_rgb(dc, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
    cairo_set_line_width(dc, 1.0);
    cairo_rectangle(dc, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
    cairo_stroke(dc);
    cairo_restore(dc);
}

} // namespace

CVProgressBar::CVProgressBar(int id, bool showText) : CVWndBase(VT_PROGRESS), m_showText(showText) { m_id = id; }

void CVProgressBar::SetPos(int percent)
{
    // 150 becomes 100 and -5 becomes 0.
    m_position = std::clamp(percent, 0, 100);
    Invalidate();
}

// With left 10, width 102 and position 50: 10 + 100 * 50 / 100 + 1 = 61. At 0 the right edge is
// left + 1; at 100 it is left + width - 1.
int CVProgressBar::BarRight() const { return m_rect.left + (m_rect.Width() - 2) * m_position / 100 + 1; }

void CVProgressBar::SetImages(const std::wstring& background, const std::wstring& bar)
{
    m_background = CSkinMgr::GetInstance()->GetImage(background);
    m_bar = CSkinMgr::GetInstance()->GetImage(bar);
}

void CVProgressBar::Draw(HDC dc, const RECT*)
{
    const RECT bar{m_rect.left, m_rect.top, BarRight(), m_rect.bottom};
    // An unset bar colour selects image mode.
    if (m_barColour == kUnset)
        DrawImages(dc, bar);
    else
        DrawColours(dc, bar);
    if (m_showText) DrawPercent(dc);
}

void CVProgressBar::DrawImages(HDC dc, const RECT& bar)
{
    // Image mode needs both images; otherwise nothing is drawn.
    if (!m_background || !m_bar) return;
    m_background->DrawThreeH(dc, m_rect, 0, 0, 1);
    m_bar->DrawThreeH(dc, bar, 0, 0, 1);
}

void CVProgressBar::DrawColours(HDC dc, const RECT& bar)
{
    // A border colour wins over a back colour; with neither, the default outline colour is used.
    if (m_borderColour != kUnset)
        StrokeOutline(dc, m_rect, m_borderColour);
    else if (m_backColour != kUnset)
        CDrawRender::Gdi()->FillRect(dc, m_rect, m_backColour | 0xFF000000);
    else
        StrokeOutline(dc, m_rect, kDefaultBorder);
    // The bar colour is made fully opaque.
    CDrawRender::Gdi()->FillRect(dc, bar, m_barColour | 0xFF000000);
}

void CVProgressBar::DrawPercent(HDC dc)
{
    if (!m_mgr || !m_mgr->GetRenderer()) return;
    wchar_t text[32];
    // Only the number is printed, with no percent sign.
    std::swprintf(text, 32, L"%d", m_position);
    RECT rect = m_rect;
    m_mgr->GetRenderer()->DrawText(dc, kTextColour, m_font, &rect, text, -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace miniskin
