/*
 * A system button that swaps between a normal and a hover image as the pointer enters and leaves.
 * It draws its image centred at its own screen-scaled size, rotated when m_angle is non-zero.
 */
#include "ui/CWinCloseBtn.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinImage.h"

namespace miniskin {

CWinCloseBtn::CWinCloseBtn(int id, bool flag) : CVSysButton(id), m_flag(flag) {}

void CWinCloseBtn::SetNormalImage(const std::wstring& name)
{
    m_normalImage = name;
    // Only the normal image is shown at once; the hover image waits for OnMouseEnter.
    SetImage(name, 1);
}

void CWinCloseBtn::SetHoverImage(const std::wstring& name) { m_hoverImage = name; }

void CWinCloseBtn::OnMouseEnter()
{
    CVSysButton::OnMouseEnter();
    // An empty image name leaves the current picture in place.
    if (!m_hoverImage.empty()) SetImage(m_hoverImage, 1);
    Invalidate();
}

void CWinCloseBtn::OnMouseLeave()
{
    CVSysButton::OnMouseLeave();
    if (!m_normalImage.empty()) SetImage(m_normalImage, 1);
    Invalidate();
}

// The picture at its own size (scaled to the screen), centred in the button:
// shrunk into a smaller square its thin cross would fade.
void CWinCloseBtn::Draw(HDC dc, const RECT*)
{
    if (!m_image || !m_image->IsLoaded()) return;
    const int width = ScaleX(m_image->CellWidth());
    const int height = ScaleY(m_image->CellHeight());
    // Centring example: a 30-pixel-wide button with a 16-pixel cell draws from left + 7.
    const int x = m_rect.left + (m_rect.Width() - width) / 2;
    const int y = m_rect.top + (m_rect.Height() - height) / 2;
    if (m_angle != 0)
        m_image->DrawRotated(dc, RECT{x, y, x + width, y + height}, 0, 0, 255, m_angle);
    else
        m_image->DrawCellSmooth(dc, x, y, width, height, 0, 0);
}

void CWinCloseBtn::OnClick()
{
    // A running timer is stopped and forgotten before the click is handled.
    if (m_timerId != 0) {
        StopTimer(m_timerId);
        m_timerId = 0;
    }
    CVSysButton::OnClick();
}

} // namespace miniskin
