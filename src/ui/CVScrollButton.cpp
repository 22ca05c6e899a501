/*
 * Draws a scroll bar thumb in one of two ways. With a loaded image, it uses a three-part skin
 * image plus an optional centred grip. Otherwise it paints a filled capsule in a normal or active
 * colour picked from the button state. The image constructor fetches both images from the skin
 * manager, while the colour constructor keeps the given colours.
 */
#include "ui/CVScrollButton.h"

#include "ui/CSkinImage.h"
#include "ui/CSkinMgr.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace miniskin {

// A zero colour argument falls back to the matching default colour.
CVScrollButton::CVScrollButton(COLORREF colour, COLORREF activeColour)
    : m_colour(colour ? colour : kDefaultColour), m_activeColour(activeColour ? activeColour : kDefaultActiveColour)
{
}

CVScrollButton::CVScrollButton(const std::wstring& image, const std::wstring& grip, bool vertical)
    : m_colour(kDefaultColour), m_activeColour(kDefaultActiveColour), m_vertical(vertical)
{
    if (!image.empty()) m_image = CSkinMgr::GetInstance()->GetImage(image, 3, 1, false);
    if (!grip.empty()) m_grip = CSkinMgr::GetInstance()->GetImage(grip, 1, 1, false);
}

void CVScrollButton::Draw(HDC dc, const RECT*)
{
    // An image that failed to load still falls back to the coloured drawing.
    if (m_image && m_image->IsLoaded())
        DrawImage(dc);
    else
        DrawColoured(dc);
}

void CVScrollButton::DrawColoured(HDC dc) const
{
    if (!dc || IsRectEmpty(m_rect)) return;
    const int state = const_cast<CVScrollButton*>(this)->GetState();
    // States 1 and 2 use the active colour; any other state uses the normal one.
    const COLORREF colour = (state == 1 || state == 2) ? m_activeColour : m_colour;
    const double w = m_rect.Width(), h = m_rect.Height();
    // The corner radius is half the shorter side, so the ends are full semicircles: a 10 by 40
    // thumb gets radius 5.
    const double r = std::min(w, h) / 2.0;
    // The outline is four quarter arcs, one per corner. The context is saved and restored so that
    // the fill colour does not carry into later drawing.
    cairo_save(dc);
    cairo_new_sub_path(dc);
    cairo_arc(dc, m_rect.left + w - r, m_rect.top + r, r, -M_PI / 2, 0);
    cairo_arc(dc, m_rect.left + w - r, m_rect.top + h - r, r, 0, M_PI / 2);
    cairo_arc(dc, m_rect.left + r, m_rect.top + h - r, r, M_PI / 2, M_PI);
    cairo_arc(dc, m_rect.left + r, m_rect.top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(dc);
    cairo_set_source_rgb(dc, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
    cairo_fill(dc);
    cairo_restore(dc);
}

void CVScrollButton::DrawImage(HDC dc)
{
    const int column = ColumnFor(m_image->Cols(), GetState());
    // The caps take a third of the image cell but at most half the thumb's length, so they never
    // overlap.
    if (m_vertical)
        m_image->DrawThreeV(dc, m_rect, 0, column, std::min(m_image->CellHeight() / 3, m_rect.Height() / 2));
    else
        m_image->DrawThreeH(dc, m_rect, 0, column, std::min(m_image->CellWidth() / 3, m_rect.Width() / 2));
    if (m_grip && m_grip->IsLoaded()) {
        // The grip cell is centred on the thumb in both directions.
        const int x = m_rect.left + (m_rect.Width() - m_grip->CellWidth()) / 2;
        const int y = m_rect.top + (m_rect.Height() - m_grip->CellHeight()) / 2;
        m_grip->DrawCellAt(dc, x, y, 0, 0);
    }
}

} // namespace miniskin
