/*
 * Keeps a floating window up without taking activation, and closes it when the user acts
 * elsewhere. ShowAt shows the window, marks it as the current float and installs a message hook on
 * its window that runs every message through Filter. Filter dismisses the float on the wheel or a
 * click outside it, and hands keys to OnHookKey. Hide either posts the registered HideFloatWindow
 * message, which comes back through OnHideWindow, or hides at once. Hiding at once removes the
 * hook, clears the current pointer, hides the window and calls OnAfterHide.
 */
#include "ui/CFloatWnd.h"

#include "ui/CRegisteredMessages.h"
#include "platform/EventLoop.h"

namespace miniskin {

using miniwnd::CWindowSystem;

BEGIN_MSG_MAP(CFloatWnd, CVirSkinWnd)
ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
ON_MESSAGE(platform::WM_CLOSE, OnCloseFloat)
ON_REGISTERED_MESSAGE(CRegisteredMessages::HideFloatWindow, OnHideWindow)
END_MSG_MAP()

namespace {

// Float most recently shown by ShowAt. Hide and the destructor clear it only while it still points
// at their own object, so a float shown later stays current.
CFloatWnd* g_current = nullptr;

} // namespace

CFloatWnd::CFloatWnd(bool layered) : CVirSkinWnd(layered) {}

CFloatWnd::~CFloatWnd()
{
    Unhook();
    if (g_current == this) g_current = nullptr;
}

CFloatWnd* CFloatWnd::Current() { return g_current; }

void CFloatWnd::OnBeforeShow() {}
void CFloatWnd::OnAfterHide() {}
bool CFloatWnd::OnHookKey(UINT, WPARAM, LPARAM) { return false; }
// Posts the hide instead of hiding at once, so the hook is not removed while Filter is still
// handling the message that caused the dismissal.
void CFloatWnd::OnDismiss() { Hide(true); }

void CFloatWnd::ShowAt(int x, int y, int width, int height)
{
    if (!m_hwnd) return;
    const bool validSize = width >= 1 && height >= 1;
    // An already visible float is only moved or resized, and a size below 1 leaves it as it is.
    // The hook and the current pointer are left untouched.
    if (CWindowSystem::IsWindowVisible(m_hwnd)) {
        if (validSize) CWindowSystem::SetWindowPos(m_hwnd, x, y, width, height, miniwnd::SWP_NOACTIVATE);
        return;
    }
    CWindowSystem::ShowWindow(m_hwnd, miniwnd::SW_SHOWNOACTIVATE);
    OnBeforeShow();
    UINT flags = miniwnd::SWP_NOACTIVATE | miniwnd::SWP_SHOWWINDOW;
    // A width or height below 1 shows the window where it already is: ShowAt(10, 10, 0, 0) ignores
    // the coordinates.
    if (!validSize) flags |= miniwnd::SWP_NOMOVE | miniwnd::SWP_NOSIZE;
    CWindowSystem::SetWindowPos(m_hwnd, x, y, width, height, flags);
    Invalidate(nullptr, false);
    g_current = this;
    // The hook captures this. Unhook, called from Hide, OnCloseFloat and the destructor, clears it
    // before the object goes away.
    CWindowSystem::SetMessageHook(m_hwnd, [this](platform::MSG& msg) { return Filter(msg); });
    m_hooked = true;
}

void CFloatWnd::Hide(bool post)
{
    if (post) {
        if (m_hwnd) platform::PostMessage(m_hwnd, CRegisteredMessages::HideFloatWindow(), 0, 0);
        return;
    }
    Unhook();
    if (g_current == this) g_current = nullptr;
    if (m_hwnd) CWindowSystem::ShowWindow(m_hwnd, miniwnd::SW_HIDE);
    OnAfterHide();
}

void CFloatWnd::Unhook()
{
    if (m_hooked && m_hwnd) CWindowSystem::ClearMessageHook(m_hwnd);
    m_hooked = false;
}

bool CFloatWnd::Filter(platform::MSG& msg)
{
    // Messages aimed at the float itself pass through. Only the wheel dismisses it here, and only
    // when m_noWheelHide is false.
    if (!m_hwnd || msg.hwnd == m_hwnd) {
        if (msg.message == WM_MOUSEWHEEL && !m_noWheelHide) OnDismiss();
        return true;
    }
    // Covers the ten message codes starting at WM_KEYFIRST. When OnHookKey claims a key, the
    // message is retargeted to the float so the float receives it instead.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYFIRST + 9) {
        if (OnHookKey(msg.message, msg.wParam, msg.lParam)) msg.hwnd = m_hwnd;
        return true;
    }
    switch (msg.message) {
    case WM_MOUSEWHEEL:
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        OnDismiss();
        break;
    default:
        break;
    }
    return true;
}

LRESULT CFloatWnd::OnActivateApp(WPARAM wParam, LPARAM)
{
    // A wParam of 0 means the application lost activation, which dismisses a float that is
    // showing.
    if (wParam == 0 && CWindowSystem::IsWindowVisible(m_hwnd)) OnDismiss();
    return 0;
}

// Clicking the float leaves activation with the window that had it.
LRESULT CFloatWnd::OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }

LRESULT CFloatWnd::OnHideWindow(WPARAM, LPARAM)
{
    Hide(false);
    return 0;
}

LRESULT CFloatWnd::OnCloseFloat(WPARAM, LPARAM)
{
    Unhook();
    DestroyWindow();
    return 0;
}

} // namespace miniskin
