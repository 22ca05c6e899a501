/*
 * An image-only button. It draws the image column for its current state, unscaled, at its
 * top-left, and a click sends WM_COMMAND with its id and user data.
 */
#include "ui/CVImgButton.h"

#include "ui/CSkinMgr.h"

namespace miniskin {

CVImgButton::CVImgButton(int id) : CVButtonBase(VT_BUTTON)
{
    m_id = id;
    m_flags |= VF_TABSTOP;
}

bool CVImgButton::SetImage(const std::wstring& name, int states)
{
    // State counts outside 1 to 5 are refused. A failed lookup keeps the previous image.
    if (states < 1 || states > 5) return false;
    CSkinImage* image = CSkinMgr::GetInstance()->GetImage(name, states, 1, true);
    if (!image) return false;
    m_image = image;
    return true;
}

void CVImgButton::Draw(HDC dc, const RECT*)
{
    if (!m_image) return;
    m_image->DrawCellAt(dc, m_rect.left, m_rect.top, 0, ColumnFor(m_image->Cols(), GetState()), m_imageAlpha);
}

void CVImgButton::OnClick()
{
    // An id of 0 or no parent sends nothing.
    if (m_id != 0 && m_parent) SendNotify(WM_COMMAND, WPARAM(m_id), LPARAM(m_userData));
}

} // namespace miniskin
