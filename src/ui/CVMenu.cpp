/*
 * Shows a pop-up menu window whose root is a CMLMainContainer styled by name; AddItem puts
 * CVMenuItem rows into that root. Track lays the rows out at full size, fits the menu to the work
 * area, shows a window one pixel tall and unrolls it on the open timer. Close rolls it up on the
 * close timer; the last step posts the registered HideMenu message, whose handler hides the
 * window, and OnAfterHide resets the timers and state. While the height changes, the window stays
 * anchored at the tracked point and grows downwards or upwards. A chosen item starts the close and
 * goes to the owner as WM_COMMAND.
 */
#include "ui/CVMenu.h"

#include "ui/CMLMainContainer.h"
#include "ui/CRegisteredMessages.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVMenuItem.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"

namespace miniskin {

using miniwnd::CWindowSystem;

// Routes timers to the open and close steps and size changes to the cached client rectangle, and
// handles the registered hide message.
BEGIN_MSG_MAP(CVMenu, CFloatWnd)
ON_MESSAGE(platform::WM_TIMER, OnMenuTimer)
ON_MESSAGE(WM_SIZE, OnMenuSize)
ON_REGISTERED_MESSAGE(CRegisteredMessages::HideMenu, OnHideMenu)
END_MSG_MAP()

CVMenu::CVMenu(const wchar_t* styleName) : CFloatWnd(true), m_styleName(styleName ? styleName : L"menu") {}

CVMenu::~CVMenu() = default;

bool CVMenu::Create()
{
    // A second Create keeps the existing window.
    if (m_hwnd) return true;
    // The window starts at 100 by 100; Track sets its real position and size.
    return BaseWND::Create(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"GPUISkin", L"_xxxx_VMENU_WINDOW", WS_POPUP | WS_CLIPSIBLINGS, 0, 0,
                           100, 100, nullptr);
}

CVContainer* CVMenu::CreateRoot()
{
    // The root takes the menu style named at construction, "menu" by default.
    return new CMLMainContainer(this, CSkinMgr::GetInstance()->GetMenuStyle(m_styleName.c_str()));
}

CMLMainContainer* CVMenu::MenuRoot() const { return static_cast<CMLMainContainer*>(m_mgr.Root()); }

void CVMenu::AddItem(UINT flags, UINT id, const std::wstring& text)
{
    CMLMainContainer* root = MenuRoot();
    if (!root) return;
    // MF_SEPARATOR makes a separator row.
    auto* item = new CVMenuItem(id, text, (flags & MF_SEPARATOR) != 0);
    item->Create(root, 0, 0, 0, 0);
    // MF_GRAYED disables the row without a repaint.
    if (flags & MF_GRAYED) item->Enable(false, false);
}

void CVMenu::RemoveAll()
{
    if (CMLMainContainer* root = MenuRoot()) {
        // The hot row is cleared before the rows are removed, so the root holds no pointer to a
        // removed row.
        root->SetHot(nullptr);
        root->RemoveAll();
    }
}

bool CVMenu::IsOpen() const { return m_hwnd && CWindowSystem::IsWindowVisible(m_hwnd); }

void CVMenu::Track(CVWndBase* owner, int x, int y, bool downward)
{
    CMLMainContainer* root = MenuRoot();
    if (!root || !m_hwnd) return;
    m_owner = owner;
    m_downward = downward;
    // Tracking again while open hides the menu first.
    if (IsOpen()) Hide(false);
    // A close still in progress is cancelled, so the menu reopens cleanly.
    platform::KillTimer(m_hwnd, kCloseTimer);
    m_closing = false;
    root->SetHot(nullptr);
    const MenuStyle* style = root->Style();
    // A positive width limit in the style wins over m_widthLimit.
    const int limit = style && style->widthLimit > 0 ? style->widthLimit : m_widthLimit;
    const SIZE size = root->Layout(limit);
    m_width = size.cx;
    m_fullHeight = size.cy;
    root->SetSize(m_width, m_fullHeight, false);
    // Keep the menu on the screen: left of the right edge, and above the
    // bottom when it does not fit below the point.
    const RECT work = CWindowSystem::GetWorkArea(POINT{x, y});
    // With work right 1920, width 200, a margin of 5 and x 1800: 1800 + 205 > 1920, so x becomes
    // 1715.
    if (x + m_width + ScaleX(5) > work.right) x = work.right - m_width - ScaleX(5);
    x = std::max(x, int(work.left));
    // The menu turns upwards only when it does not fit below but does fit above.
    if (m_downward && y + m_fullHeight > work.bottom && y - m_fullHeight >= work.top) m_downward = false;
    m_anchor = POINT{x, y};
    // Height 0 makes ApplyHeight show one pixel.
    m_height = 0;
    ApplyHeight();
    // An upward menu's one-pixel window sits just above the tracked point.
    ShowAt(x, m_downward ? y : y - 1, m_width, 1);
    platform::SetTimer(m_hwnd, kOpenTimer, kAnimationMs, nullptr);
    core_log::write_log("VMenu", 0, "Track x:%d y:%d width:%d height:%d", x, y, m_width, m_fullHeight);
}

// The window shows the top m_height pixels of the menu; unrolling upwards its
// bottom stays at the tracked point.
void CVMenu::ApplyHeight()
{
    // Upward with anchor y 500 and height 120, the top is 380, so the bottom stays at the point.
    const int shown = std::max(1, m_height);
    const int top = m_downward ? m_anchor.y : m_anchor.y - shown;
    CWindowSystem::SetWindowPos(m_hwnd, m_anchor.x, top, m_width, shown, miniwnd::SWP_NOACTIVATE);
}

void CVMenu::OpenStep()
{
    if (m_height >= m_fullHeight) {
        platform::KillTimer(m_hwnd, kOpenTimer);
        return;
    }
    // The menu grows by 30 until it passes two thirds of its height, then by 20, both scaled. At
    // scale 1 with full height 150: 30, 60, 90, 120, 140, then 150 after clamping.
    m_height += m_height * 3 > m_fullHeight * 2 ? ScaleY(20) : ScaleY(30);
    m_height = std::min(m_height, m_fullHeight);
    ApplyHeight();
    if (m_height >= m_fullHeight) platform::KillTimer(m_hwnd, kOpenTimer);
}

void CVMenu::Close()
{
    // A menu that is already closing or hidden is left alone.
    if (!m_hwnd || m_closing || !IsOpen()) return;
    m_closing = true;
    platform::KillTimer(m_hwnd, kOpenTimer);
    platform::SetTimer(m_hwnd, kCloseTimer, kAnimationMs, nullptr);
}

void CVMenu::CloseStep()
{
    // The last step comes when 20 scaled pixels or fewer remain. Hiding is posted, so it runs
    // after this timer handler returns.
    if (m_height <= ScaleY(20)) {
        platform::KillTimer(m_hwnd, kCloseTimer);
        m_height = 0;
        platform::PostMessage(m_hwnd, CRegisteredMessages::HideMenu(), 0, 0);
        return;
    }
    m_height -= ScaleY(20);
    ApplyHeight();
}

LRESULT CVMenu::OnMenuTimer(WPARAM wParam, LPARAM lParam)
{
    if (wParam == kOpenTimer) {
        OpenStep();
        return 0;
    }
    if (wParam == kCloseTimer) {
        CloseStep();
        return 0;
    }
    // Other timers go to the base handler.
    return OnTimer(wParam, lParam);
}

// The rows keep their places while the window unrolls: the root stays at the
// menu's full size and only the visible part is painted.
LRESULT CVMenu::OnMenuSize(WPARAM wParam, LPARAM)
{
    if (wParam == SIZE_MINIMIZED) return 0;
    // Only the cached client rectangle changes; the root keeps its full size.
    m_clientRect = CWindowSystem::GetClientRect(m_hwnd);
    Invalidate(nullptr, false);
    return 0;
}

LRESULT CVMenu::OnHideMenu(WPARAM, LPARAM)
{
    // The window is hidden; OnAfterHide then resets the rest.
    Hide(false);
    return 0;
}

void CVMenu::OnAfterHide()
{
    platform::KillTimer(m_hwnd, kOpenTimer);
    platform::KillTimer(m_hwnd, kCloseTimer);
    m_closing = false;
    m_height = 0;
    if (CMLMainContainer* root = MenuRoot()) root->SetHot(nullptr);
}

// Keys come to the menu while it is open; one that is rolling up leaves them
// to the window they were meant for.
bool CVMenu::OnHookKey(UINT, WPARAM, LPARAM) { return !m_closing; }

// Dismissing runs the same rolled-up close as choosing.
void CVMenu::OnDismiss() { Close(); }

void CVMenu::OnItemChosen(UINT id, LPARAM lParam)
{
    CMLMainContainer* root = MenuRoot();
    // Read before Close, because Close sets m_closing. A choice counts only if a row is hot, an
    // owner exists, and the menu was not already closing.
    const bool chosen = root && root->HotItem() && m_owner && !m_closing;
    Close();
    if (chosen) {
        core_log::write_log("VMenu", 0, "OnItemChosen id:0x%x", id);
        // The command reaches the owner while the menu rolls up.
        m_owner->SendNotify(WM_COMMAND, WPARAM(id), lParam);
    }
}

} // namespace miniskin
