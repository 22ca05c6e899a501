/*
 * Adds drag behaviour to a scroll thumb whose parent is a CVScrollBarBase. A press records where
 * along the thumb it grabbed, each drag step tells the bar the thumb's new leading edge, and the
 * release tells the bar the drag has ended.
 */
#include "ui/CVScrollButtonBase.h"

#include "ui/CVScrollBarBase.h"
#include "ui/CVWndMgr.h"

namespace miniskin {

CVScrollButtonBase::CVScrollButtonBase() : CVButtonBase(VT_SCROLLTHUMB) {}

CVScrollBarBase* CVScrollButtonBase::Bar() const { return dynamic_cast<CVScrollBarBase*>(m_parent); }

int CVScrollButtonBase::MouseAlongBar() const
{
    const CVScrollBarBase* bar = Bar();
    if (!bar || !m_mgr) return 0;
    const POINT mouse = m_mgr->MousePos();
    return bar->Vertical() ? mouse.y - bar->Rect().top : mouse.x - bar->Rect().left;
}

bool CVScrollButtonBase::OnLButtonDown()
{
    CVButtonBase::OnLButtonDown();
    if (const CVScrollBarBase* bar = Bar()) {
        const int start = bar->Vertical() ? m_rect.top - bar->Rect().top : m_rect.left - bar->Rect().left;
        // m_grab keeps the grabbed point under the mouse. A thumb at 40 and the mouse at 55 give
        // 15, so a later mouse at 80 asks for an edge at 65.
        m_grab = MouseAlongBar() - start;
    }
    return true;
}

bool CVScrollButtonBase::OnMouseDrag()
{
    if (CVScrollBarBase* bar = Bar()) bar->OnThumbTrack(MouseAlongBar() - m_grab);
    return true;
}

void CVScrollButtonBase::OnLButtonUp()
{
    CVButtonBase::OnLButtonUp();
    if (CVScrollBarBase* bar = Bar()) bar->OnThumbEnd();
}

} // namespace miniskin
