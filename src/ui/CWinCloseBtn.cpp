#include "ui/CWinCloseBtn.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinImage.h"

namespace miniskin {

CWinCloseBtn::CWinCloseBtn(int id, bool flag) : CVSysButton(id), m_flag(flag) {}

void CWinCloseBtn::SetNormalImage(const std::wstring& name)
{
    m_normalImage = name;
    SetImage(name, 1);
}

void CWinCloseBtn::SetHoverImage(const std::wstring& name) { m_hoverImage = name; }

void CWinCloseBtn::OnMouseEnter()
{
    CVSysButton::OnMouseEnter();
    if (!m_hoverImage.empty()) SetImage(m_hoverImage, 1);
    Invalidate();
}

void CWinCloseBtn::OnMouseLeave()
{
    CVSysButton::OnMouseLeave();
    if (!m_normalImage.empty()) SetImage(m_normalImage, 1);
    Invalidate();
}

void CWinCloseBtn::Draw(HDC dc, const RECT*)
{
    if (!m_image) return;
    const int side = ScaleX(16);
    const int x = m_rect.left + (m_rect.Width() - side) / 2;
    const int y = m_rect.top + 2 + (m_rect.Height() - side) / 2;
    if (m_angle != 0)
        m_image->DrawRotated(dc, RECT{x, y, x + side, y + side}, 0, 0, 255, m_angle);
    else
        m_image->DrawCellSmooth(dc, x, y, side, side, 0, 0);
}

void CWinCloseBtn::OnClick()
{
    if (m_timerId != 0) {
        StopTimer(m_timerId);
        m_timerId = 0;
    }
    CVSysButton::OnClick();
}

} // namespace miniskin
