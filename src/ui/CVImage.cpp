/*
 * Shows one cell of a skin image by plain, tiled, rotated or smooth scaled drawing. With no loaded
 * image, or an alpha below 1, it only fills its background colour, and only when that colour's
 * alpha is nonzero.
 */
#include "ui/CVImage.h"

#include "ui/CDrawRender.h"
#include "ui/CSkinMgr.h"

namespace miniskin {

CVImage::CVImage() : CVWndBase(VT_IMAGE) {}

void CVImage::SetImage(const std::wstring& name, int cols, int rows, bool colourisable)
{
    m_image = CSkinMgr::GetInstance()->GetImage(name, cols, rows, colourisable);
}

void CVImage::AutoSize()
{
    // Without an image the control collapses to zero size at its top-left.
    const int w = m_image ? m_image->CellWidth() : 0;
    const int h = m_image ? m_image->CellHeight() : 0;
    m_rect.right = m_rect.left + w;
    m_rect.bottom = m_rect.top + h;
}

void CVImage::Draw(HDC dc, const RECT*)
{
    if (!m_image || !m_image->IsLoaded() || m_alpha < 1) {
        if (GetAValue(m_backColour) != 0) CDrawRender::Gdi()->FillRect(dc, m_rect, m_backColour);
        return;
    }
    // A rect smaller than the whole image in either dimension draws cell 0,0 at full opacity. This
    // ignores tiling, angle, row, column and alpha.
    if (m_rect.Width() < m_image->Width() || m_rect.Height() < m_image->Height()) {
        m_image->DrawCell(dc, m_rect, 0, 0, 255);
    } else if (m_tiled) {
        m_image->DrawTiled(dc, m_rect, m_row, m_col, m_tileOffset, m_alpha);
    } else if (m_angle != 0) {
        m_image->DrawRotated(dc, m_rect, 0, 0, m_alpha, m_angle);
    } else {
        m_image->DrawCellSmooth(dc, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_row, m_col);
    }
}

} // namespace miniskin
