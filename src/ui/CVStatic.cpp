/*
 * Draws a text label in its style's font and colours and can shrink-wrap its rectangle to the
 * measured text. When marked to show a tip for cut-off text, it takes the mouse only while the
 * text is truncated, so it can show and hide the full text as a tip.
 */
#include "ui/CVStatic.h"

#include "ui/CDrawRender.h"
#include "ui/CSkinMgr.h"
#include "ui/CVWndMgr.h"

namespace miniskin {

CVStatic::CVStatic(const std::wstring& text, int id) : CVWndBase(VT_STATIC)
{
    m_text = text;
    m_id = id;
}

void CVStatic::ApplyStyle(const StaticStyle* style)
{
    if (!style) return;
    m_textColour = style->textColour;
    m_disabledColour = style->disabledColour;
    m_font = CSkinMgr::GetInstance()->GetFont(style->fontName);
}

void CVStatic::Draw(HDC dc, const RECT*)
{
    if (m_text.empty()) return;
    RECT rect = m_rect;
    // The chosen colour gets a full top byte before it goes to the layered renderer.
    const COLORREF colour = (IsEnabled() ? m_textColour : m_disabledColour) | 0xFF000000;
    CDrawRender::GdiLayered2()->DrawText(dc, colour, m_font, &rect, m_text.c_str(), -1, m_format);
}

// Measuring is the costly part; a list refits its rows whenever its width
// changes, so the size of the last text and font measured is kept.
const SIZE& CVStatic::TextSize()
{
    if (!m_measured || m_measuredText != m_text || m_measuredFont != m_font) {
        CDrawRender::GdiLayered2()->MeasureText(m_text.c_str(), -1, m_font, GetHwnd(), &m_measuredSize);
        m_measuredText = m_text;
        m_measuredFont = m_font;
        m_measured = true;
    }
    return m_measuredSize;
}

void CVStatic::AutoSize(int maxWidth, bool redraw)
{
    const SIZE size = TextSize();
    int width = size.cx;
    m_truncated = false;
    // A negative maxWidth means no limit. Text measured at 120 with maxWidth 80 gets width 80 and
    // is marked truncated.
    if (maxWidth >= 0 && width > maxWidth) {
        width = maxWidth;
        m_truncated = true;
    }
    // Invalidating before and after the change repaints both the old area and the new one.
    if (redraw) Invalidate();
    // Right-aligned text keeps its right edge fixed and grows leftwards.
    if (m_format & DT_RIGHT)
        m_rect.left = m_rect.right - width;
    else
        m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + size.cy;
    if (redraw) Invalidate();
}

void CVStatic::OnMouseEnter()
{
    if (!m_tipWhenTruncated || !m_truncated) return;
    SetFlag(VF_HOVER, true);
    Invalidate();
    if (m_mgr && m_mgr->Owner()) m_mgr->Owner()->ShowTip(m_text);
}

void CVStatic::OnMouseLeave()
{
    if (!m_tipWhenTruncated || !m_truncated) return;
    SetFlag(VF_HOVER, false);
    Invalidate();
    if (m_mgr && m_mgr->Owner()) m_mgr->Owner()->HideTip();
}

int CVStatic::NcHitTest(POINT point)
{
    // Otherwise the label is transparent to hit testing, so the mouse passes through to whatever
    // lies beneath it.
    if (m_tipWhenTruncated && m_truncated && Hits(point, false)) return HTCLIENT;
    return HTTRANSPARENT;
}

} // namespace miniskin
