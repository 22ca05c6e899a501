#include "ui/CVWndMgr.h"

#include "ui/CDrawRender.h"

namespace miniskin {

CVWndMgr::CVWndMgr(IVWndHost* owner) : m_owner(owner) {}

CVWndMgr::~CVWndMgr()
{
    DestroyEventWindow();
    DeleteRoot();
}

void CVWndMgr::DeleteRoot()
{
    m_dragContainer = nullptr;
    m_rootGoing = true;
    m_root.reset();
    m_rootGoing = false;
    m_pressTarget = nullptr;
}

void CVWndMgr::OnShapeChanged()
{
    if (m_rootGoing) return;
    ++m_shapeGeneration;
    if (!m_hoverRefreshPending && m_owner) m_hoverRefreshPending = m_owner->ScheduleHoverRefresh();
}

bool CVWndMgr::IsSecondClickOnPressTarget(POINT point) const
{
    if (!m_root || !m_pressTarget || m_pressGeneration != m_shapeGeneration) return false;
    return m_root->HitTest(point, false) == m_pressTarget;
}

void CVWndMgr::Attach(bool layered, CVContainer* root)
{
    m_renderer = layered ? CDrawRender::GdiLayered() : CDrawRender::Gdi();
    m_hwnd = m_owner ? m_owner->GetHwnd() : nullptr;
    Create();
    m_root.reset(root);
    if (!root) return;
    root->m_mgr = this;
    root->SetFlag(VF_EFFECTIVE_VISIBLE, root->IsVisible());
    root->OnCreate();
}

void CVWndMgr::OnMouseMove(POINT point)
{
    m_mousePos = point;
    if (!m_root) return;
    if (m_captured && !(m_owner && m_owner->HasCapture())) {
        // The capture went to another window while the button was down.
        m_captured = false;
        m_root->OnLButtonUp();
        return;
    }
    m_root->OnMouseMove();
    if (m_captured) m_root->OnMouseDrag();
}

void CVWndMgr::OnMouseLeave()
{
    if (!m_root) return;
    if (m_captured && !(m_owner && m_owner->HasCapture())) {
        m_captured = false;
        m_root->OnLButtonUp();
        return;
    }
    m_root->OnMouseLeave();
}

void CVWndMgr::OnLButtonDown(POINT point)
{
    m_mousePos = point;
    if (m_owner) m_owner->SetCapture();
    m_captured = true;
    m_pressTarget = m_root ? m_root->HitTest(point, false) : nullptr;
    if (m_root) m_root->OnLButtonDown();
    m_pressGeneration = m_shapeGeneration;
}

void CVWndMgr::OnLButtonUp(POINT point)
{
    m_mousePos = point;
    if (m_owner) m_owner->ReleaseCapture();
    m_captured = false;
    if (m_root) m_root->OnLButtonUp();
}

void CVWndMgr::OnLButtonDblClk(POINT point)
{
    m_mousePos = point;
    if (m_root) m_root->OnLButtonDblClk();
}

void CVWndMgr::OnRButtonDown(POINT point)
{
    m_mousePos = point;
    if (m_root) m_root->OnRButtonDown();
}

void CVWndMgr::OnRButtonUp(POINT point)
{
    m_mousePos = point;
    if (m_root) m_root->OnRButtonUp();
}

void CVWndMgr::OnMouseWheel(bool down, POINT point)
{
    m_mousePos = point;
    if (m_root) m_root->OnMouseWheel(down, point);
}

void CVWndMgr::OnNcLButtonDblClk(POINT point)
{
    m_mousePos = point;
    if (m_root) m_root->OnNcLButtonDblClk(point);
}

int CVWndMgr::OnNcHitTest(POINT point)
{
    return m_root ? m_root->NcHitTest(point) : HTTRANSPARENT;
}

void CVWndMgr::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    if (m_root) m_root->OnHScroll(wParam, lParam);
}

void CVWndMgr::OnKeyDown(UINT virtualKey)
{
    if (!m_root) return;
    if (virtualKey != VK_TAB) {
        m_root->OnKeyDown(virtualKey);
        return;
    }
    const bool backwards = m_owner && m_owner->IsShiftDown();
    if (backwards ? m_root->FocusPrev() : m_root->FocusNext()) return;
    // Past the last (or first) tab stop: start again from the other end.
    m_root->SetFocus(nullptr);
    if (backwards)
        m_root->FocusPrev();
    else
        m_root->FocusNext();
}

void CVWndMgr::OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_root) m_root->OnKeyMessage(msg, wParam, lParam);
}

void CVWndMgr::OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_root) m_root->OnMouseMessage(msg, wParam, lParam);
}

void CVWndMgr::OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_root) m_root->OnUserMessage(msg, wParam, lParam);
}

HCURSOR CVWndMgr::GetCursor()
{
    return m_root ? m_root->GetCursor() : 0;
}

void CVWndMgr::Resize(int width, int height)
{
    if (m_root) m_root->SetSize(width, height, false);
}

void CVWndMgr::ShowCaret(bool show)
{
    if (m_owner) m_owner->ShowCaret(show);
}

void CVWndMgr::CreateCaret(int width, int height)
{
    if (m_owner) m_owner->CreateCaret(width, height);
}

void CVWndMgr::SetCaretPos(int x, int y)
{
    if (m_owner) m_owner->SetCaretPos(x, y);
}

} // namespace miniskin
