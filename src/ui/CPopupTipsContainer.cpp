/*
 * Root container of the popup tip. It paints the tips_bkg.png background as a nine-grid, then an
 * optional icon and the child views, and last each of the owner's laid-out text segments in that
 * segment's colour and font.
 */
#include "ui/CPopupTipsContainer.h"

#include "ui/CDrawRender.h"
#include "ui/CPopupTips.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVImage.h"
#include "ui/CVWndMgr.h"

namespace miniskin {

namespace {
constexpr RECT kBackgroundMargins{10, 5, 10, 5};
}

CPopupTipsContainer::CPopupTipsContainer(CPopupTips* owner) : CVContainer(0), m_owner(owner) {}

void CPopupTipsContainer::EnsureIcon()
{
    // The icon is created on the first draw after the owner names one, and is kept from then on.
    if (m_icon || !m_owner || m_owner->IconName().empty()) return;
    m_icon = new CVImage();
    m_icon->SetImage(m_owner->IconName());
    m_icon->Create(this, 5, 5, 0, 0);
    m_icon->AutoSize();
}

void CPopupTipsContainer::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    // The source margins are image pixels and the destination margins are scaled by DPI, so the
    // corners keep their size on screen.
    CSkinMgr::GetInstance()->GetImage(L"tips_bkg.png")->DrawNineGrid(dc, m_rect, kBackgroundMargins, ScaleMargins(kBackgroundMargins), 0, 0, 255);
    EnsureIcon();
    DrawChildren(dc, clip ? *clip : m_rect);
    if (!m_owner || !m_mgr || !m_mgr->GetRenderer()) return;
    for (const TipSegment& segment : m_owner->Segments()) {
        RECT rect = segment.rect;
        // The top byte is set on the 0x00BBGGRR colour before it goes to the renderer.
        m_mgr->GetRenderer()->DrawText(dc, segment.colour | 0xFF000000, segment.font, &rect, segment.text.c_str(),
                                       segment.DrawLength(), segment.format);
    }
}

} // namespace miniskin
