/*
 * Sits between a host window and its tree of virtual controls. It owns the root and routes mouse,
 * keyboard and other messages to it, tracks mouse capture and the last mouse position, and drives
 * keyboard focus and its focus ring. Controls report shape changes here. Each change bumps a
 * generation counter, refreshes the ring and asks the host for a hover refresh, at most once until
 * OnHoverRefreshed reports it done.
 */
#include "ui/CVWndMgr.h"

#include "ui/CDrawRender.h"
#include "ui/CFocusNavigator.h"
#include "ui/CFocusRing.h"

namespace miniskin {

CVWndMgr::CVWndMgr(IVWndHost* owner) : m_owner(owner) {}

CVWndMgr::~CVWndMgr()
{
    // The event window is destroyed first, then the root with all its controls.
    DestroyEventWindow();
    DeleteRoot();
}

void CVWndMgr::DeleteRoot()
{
    m_dragContainer = nullptr;
    // m_rootGoing mutes OnShapeChanged and UpdateFocusRing while the controls are destroyed, so
    // they do not call back into a half-deleted tree.
    m_rootGoing = true;
    m_root.reset();
    m_rootGoing = false;
    m_pressTarget = nullptr;
    m_focusRingBounds = RECT{};
}

void CVWndMgr::OnShapeChanged()
{
    if (m_rootGoing) return;
    ++m_shapeGeneration;
    UpdateFocusRing();
    // Only one hover refresh is requested at a time; the host's answer tells whether one is now
    // pending.
    if (!m_hoverRefreshPending && m_owner) m_hoverRefreshPending = m_owner->ScheduleHoverRefresh();
}

bool CVWndMgr::IsSecondClickOnPressTarget(POINT point) const
{
    // A second click counts only if nothing changed shape since the press and the same control is
    // still under the point.
    if (!m_root || !m_pressTarget || m_pressGeneration != m_shapeGeneration) return false;
    return m_root->HitTest(point, false) == m_pressTarget;
}

void CVWndMgr::Attach(bool layered, CVContainer* root)
{
    m_renderer = layered ? CDrawRender::GdiLayered() : CDrawRender::Gdi();
    m_hwnd = m_owner ? m_owner->GetHwnd() : nullptr;
    Create();
    // The manager takes ownership of the root and sets the root's manager link and visibility
    // itself, because the root has no parent to go through Create.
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
    // If capture was lost while the button was down, a release is faked so that no control stays
    // pressed.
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
    // A mouse press hides a ring that keyboard focus had shown.
    if (m_focusRingShown) {
        m_focusRingShown = false;
        UpdateFocusRing();
    }
    // The press target is found before the press is dispatched, and the generation is taken after
    // it. Shape changes made by the press itself therefore do not spoil a later second click.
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
    CVWndBase* focused = CFocusNavigator::FocusedControl(m_root.get());
    // Tab moves focus, backwards with Shift. Up and Down move to the adjacent row from a focusable
    // control. Only when no row is found does the key reach the controls.
    if (virtualKey == VK_TAB) {
        const bool backwards = m_owner && m_owner->IsShiftDown();
        FocusFromKeyboard(CFocusNavigator::Next(m_root.get(), focused, !backwards));
        return;
    }
    if ((virtualKey == VK_UP || virtualKey == VK_DOWN) && CFocusNavigator::IsFocusable(focused)) {
        if (CVWndBase* next = CFocusNavigator::InAdjacentRow(focused, virtualKey == VK_UP ? -1 : 1)) {
            FocusFromKeyboard(next);
            return;
        }
    }
    m_root->OnKeyDown(virtualKey);
}

void CVWndMgr::FocusFromKeyboard(CVWndBase* control)
{
    if (!control) return;
    m_focusRingShown = true;
    CFocusNavigator::Focus(control);
    CFocusNavigator::BringIntoView(control);
    UpdateFocusRing();
}

CVWndBase* CVWndMgr::FocusRingControl() const
{
    if (!m_focusRingShown || !m_root) return nullptr;
    CVWndBase* focused = CFocusNavigator::FocusedControl(m_root.get());
    return CFocusNavigator::IsFocusable(focused) ? focused : nullptr;
}

void CVWndMgr::UpdateFocusRing()
{
    if (m_rootGoing) return;
    const RECT bounds = CFocusRing::Bounds(FocusRingControl());
    // Only a changed ring causes invalidation, and then both the old and the new bounds are
    // repainted.
    if (bounds == m_focusRingBounds) return;
    if (m_owner) {
        if (!IsRectEmpty(m_focusRingBounds)) m_owner->Invalidate(&m_focusRingBounds);
        if (!IsRectEmpty(bounds)) m_owner->Invalidate(&bounds);
    }
    m_focusRingBounds = bounds;
}

void CVWndMgr::DrawFocusRing(HDC dc, const RECT& clip) const
{
    const CVWndBase* control = FocusRingControl();
    // A ring whose bounds differ from the recorded ones is skipped until UpdateFocusRing has
    // invalidated its new place.
    if (control && CFocusRing::Bounds(control) == m_focusRingBounds) CFocusRing::Draw(dc, control, clip);
}

void CVWndMgr::OnHoverRefreshed()
{
    m_hoverRefreshPending = false;
    UpdateFocusRing();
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
    // The root takes the new host size without repainting.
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
