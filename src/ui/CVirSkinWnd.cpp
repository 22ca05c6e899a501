/*
 * Hosts a tree of custom-drawn controls in one native window. The message map turns window
 * messages into calls on m_mgr, which holds the root container. Painting goes into one off-screen
 * cairo image, which CWindowSystem::Present copies to the screen. Invalidate only grows
 * m_dirtyRect; the paint happens later, from a posted WM_PAINT or a kInvalidateTimer tick, and
 * PaintDirty clears and redraws just that rectangle. OnDestroy only marks the root doomed, and
 * OnDispatchDone deletes it afterwards. Modifier state, the caret and its blinking are kept here,
 * because the surface has none of its own.
 */
#include "ui/CVirSkinWnd.h"

#include "ui/CDrawRender.h"
#include "ui/CRegisteredMessages.h"
#include "ui/CVWndInspector.h"
#include "ui/CVirSkinMainWnd.h"
#include "ui/CWheelRouter.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <cerrno>

namespace miniskin {

using miniwnd::CWindowSystem;

BEGIN_MSG_MAP(CVirSkinWnd, miniwnd::BaseWND)
ON_MESSAGE(platform::WM_CREATE, OnCreate)
ON_MESSAGE(platform::WM_DESTROY, OnDestroy)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(platform::WM_TIMER, OnTimer)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_MESSAGE(CInspectServer::kRequestMessage, OnInspectRequest)
ON_MESSAGE(kHoverRefreshMessage, OnHoverRefresh)
ON_REGISTERED_MESSAGE(CRegisteredMessages::GetInfo, OnGetInfo)
END_MSG_MAP()

namespace {

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so points left of or above the window stay negative.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// These key messages have no handler of their own; DefWindowProc passes them to m_mgr.
bool IsKeyMessage(UINT msg)
{
    return msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_IME_COMPOSITION ||
           msg == WM_IME_NOTIFY;
}

} // namespace

CVirSkinWnd::CVirSkinWnd(bool layered) : m_mgr(this), m_layered(layered) {}

CVirSkinWnd::~CVirSkinWnd()
{
    // A window still alive at destruction is destroyed here with m_autoDelete cleared first. The
    // cairo surface is freed after that.
    if (m_hwnd && platform::IsWindow(m_hwnd)) {
        m_autoDelete = false;
        DestroyWindow();
    }
    if (m_surface) cairo_surface_destroy(m_surface);
}

CVContainer* CVirSkinWnd::CreateRoot() { return new CVContainer(0); }

// The layered extended style follows the constructor flag, set or cleared, whatever the creation
// parameters asked for.
bool CVirSkinWnd::PreCreateWindow(miniwnd::WindowParams& params)
{
    if (m_layered)
        params.exStyle |= WS_EX_LAYERED;
    else
        params.exStyle &= ~WS_EX_LAYERED;
    return true;
}

LRESULT CVirSkinWnd::OnCreate(WPARAM, LPARAM lParam)
{
    // lParam carries the creation parameters. A missing or non-positive width or height falls back
    // to the client size: for example, width 0 with a 400-wide client gives 400.
    const auto* params = reinterpret_cast<const miniwnd::WindowParams*>(lParam);
    m_clientRect = CWindowSystem::GetClientRect(m_hwnd);
    const int width = params && params->width > 0 ? params->width : m_clientRect.Width();
    const int height = params && params->height > 0 ? params->height : m_clientRect.Height();
    CVContainer* root = CreateRoot();
    if (root) root->SetSize(width, height, false);
    m_mgr.Attach(m_layered, root);
    miniwnd::CWheelRouter::Instance().Register(m_hwnd);
    // With timer invalidation on, a repeating kInvalidateTimer paints whatever is dirty on each
    // tick, and Invalidate posts no WM_PAINT.
    if (m_timerInvalidate) platform::SetTimer(m_hwnd, kInvalidateTimer, 30, nullptr);
    m_tips = ITipsWindow::CreateFor(this);
    // The inspector runs only when there is a real display.
    if (CWindowSystem::HasDisplay()) m_inspector.Start(m_hwnd);
    return 0;
}

LRESULT CVirSkinWnd::OnDestroy(WPARAM, LPARAM)
{
    m_inspector.Stop();
    m_tips.reset();
    miniwnd::CWheelRouter::Instance().Unregister(m_hwnd);
    // A control may be running the handler that destroyed the window.
    m_rootDoomed = true;
    m_mgr.DestroyEventWindow();
    // Both timers are killed, so no tick reaches a window that is being torn down.
    platform::KillTimer(m_hwnd, kInvalidateTimer);
    platform::KillTimer(m_hwnd, kCaretTimer);
    return 0;
}

LRESULT CVirSkinWnd::OnSize(WPARAM wParam, LPARAM)
{
    // A minimise leaves m_clientRect, the root's size and the surface as they were.
    if (wParam == SIZE_MINIMIZED) return 0;
    m_clientRect = CWindowSystem::GetClientRect(m_hwnd);
    // The root gets the new size first, then the whole client area is marked dirty.
    m_mgr.Resize(m_clientRect.Width(), m_clientRect.Height());
    Invalidate(nullptr, false);
    return 0;
}

// Returning 1 reports the background as erased; PaintDirty clears its own area before drawing.
LRESULT CVirSkinWnd::OnEraseBkgnd(WPARAM, LPARAM) { return 1; }

LRESULT CVirSkinWnd::OnPaint(WPARAM wParam, LPARAM)
{
    // wParam 1: the system lost what was on screen (exposed): paint it all.
    if (wParam == 1) m_dirtyRect = m_clientRect;
    // Clearing the flag lets the next Invalidate post a fresh WM_PAINT.
    m_paintPending = false;
    PaintDirty();
    return 0;
}

// Keeps one ARGB32 image the size of the client area, at least 1x1. It is recreated only when that
// size changes; otherwise its pixels are kept, so areas outside a dirty rectangle still hold the
// last frame.
void CVirSkinWnd::EnsureSurface()
{
    const int width = std::max(1, m_clientRect.Width());
    const int height = std::max(1, m_clientRect.Height());
    if (m_surface && cairo_image_surface_get_width(m_surface) == width && cairo_image_surface_get_height(m_surface) == height)
        return;
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

bool CVirSkinWnd::PaintDirty()
{
    RECT dirty;
    // Only the part of the dirty rectangle inside the client area is painted. If none of it is
    // inside, the dirty state is reset and false tells the caller nothing was painted.
    if (!IntersectRect(dirty, m_dirtyRect, m_clientRect)) {
        m_dirtyRect = RECT{};
        return false;
    }
    EnsureSurface();
    cairo_t* cr = cairo_create(m_surface);
    // Clipping to the dirty rectangle leaves the rest of the surface as it was drawn last time.
    cairo_rectangle(cr, dirty.left, dirty.top, dirty.Width(), dirty.Height());
    cairo_clip(cr);
    // The dirty part starts fully transparent, as a fresh layered surface would.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    DrawContent(cr, &dirty);
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    m_dirtyRect = RECT{};
    ++m_paintCount;
    m_lastPaint = dirty;
    // Without a compositor per-pixel alpha cannot blend with the desktop: the
    // mostly transparent parts of a small floating window (its soft shadow)
    // are cut out instead of showing dark over black.
    if (m_layered && dirty == m_clientRect && CWindowSystem::HasDisplay() && !dynamic_cast<CVirSkinMainWnd*>(this))
        CWindowSystem::SetWindowRegion(m_hwnd, CRegion::FromAlpha(m_surface, CRegion::kShapeAlpha));
    // Only the dirty rectangle is copied to the window.
    CWindowSystem::Present(m_hwnd, m_surface, dirty);
    return true;
}

// Forces a full repaint and returns the surface, which stays owned by this window.
cairo_surface_t* CVirSkinWnd::RenderAll()
{
    m_dirtyRect = m_clientRect;
    PaintDirty();
    return m_surface;
}

// Draws the root, then the focus ring, then the caret, so the caret is on top. The ring is limited
// to clip, or to the client area when there is no clip.
void CVirSkinWnd::DrawContent(HDC dc, const RECT* clip)
{
    if (CVContainer* root = m_mgr.Root()) root->Draw(dc, clip);
    m_mgr.DrawFocusRing(dc, clip ? *clip : m_clientRect);
    // There is no system caret over a custom-drawn surface: draw our own.
    if (m_caretShown && m_caretBlinkOn && m_caretSize.cx > 0 && m_caretSize.cy > 0) {
        RECT caret = CaretRect();
        // The caret is filled only while shown, in its blink-on phase and with a non-zero size. It
        // is narrowed to the clip, and skipped if it lies outside it.
        if (!clip || IntersectRect(caret, caret, *clip)) m_mgr.GetRenderer()->FillRect(dc, caret, 0xFF000000);
    }
}

// The bool argument is not used. Rectangles merge into one bounding box clipped to the client
// area: dirty {0,0,10,10} plus {50,50,60,60} becomes {0,0,60,60}. Before the window exists, this
// does nothing.
void CVirSkinWnd::Invalidate(const RECT* rect, bool)
{
    if (!m_hwnd) return;
    RECT merged = UnionRect(m_dirtyRect, rect ? *rect : m_clientRect);
    IntersectRect(m_dirtyRect, merged, m_clientRect);
    // With the invalidate timer on, the next tick paints instead.
    if (!m_timerInvalidate) SchedulePaint();
}

void CVirSkinWnd::SchedulePaint()
{
    // At most one posted WM_PAINT is outstanding. If posting fails, the flag stays false, so a
    // later Invalidate tries again.
    if (m_paintPending || IsRectEmpty(m_dirtyRect)) return;
    m_paintPending = platform::PostMessage(m_hwnd, WM_PAINT, 0, 0);
}

LRESULT CVirSkinWnd::OnSetCursor(WPARAM, LPARAM)
{
    // A cursor chosen by the controls wins; otherwise default handling runs with zero parameters.
    if (HCURSOR cursor = m_mgr.GetCursor()) {
        CWindowSystem::SetCursor(cursor);
        return 1;
    }
    return DefWindowProc(WM_SETCURSOR, 0, 0);
}

LRESULT CVirSkinWnd::OnNcHitTest(WPARAM, LPARAM lParam)
{
    const RECT window = CWindowSystem::GetWindowRect(m_hwnd);
    const POINT p = PointOf(lParam);
    // The hit test takes window coordinates: the screen point minus the window's top-left. For
    // example, (310,220) in a window at (300,200) gives (10,20).
    return m_mgr.OnNcHitTest(POINT{p.x - window.left, p.y - window.top});
}

LRESULT CVirSkinWnd::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    // A new press ends any double-click sequence, so its release is handled again.
    m_afterDblClk = false;
    // For the press handler only, modifiers come from the message flags. IsShiftDown and
    // IsCtrlDown then report the state when the button went down, not the live state.
    m_keyState = CWindowSystem::kKeyStateKnown | ((wParam & MK_SHIFT) ? CWindowSystem::kKeyShift : 0) |
                 ((wParam & MK_CONTROL) ? CWindowSystem::kKeyCtrl : 0);
    m_mgr.OnLButtonDown(PointOf(lParam));
    m_keyState = 0;
    // Focus is taken after the controls handled the press, and only if WM_MOUSEACTIVATE answers
    // MA_ACTIVATE. m_hwnd is checked again because the press handler may have destroyed the
    // window.
    if (m_hwnd && platform::SendMessage(m_hwnd, WM_MOUSEACTIVATE, 0, 0) == MA_ACTIVATE) CWindowSystem::SetFocus(m_hwnd);
    m_mgr.OnMouseMessage(WM_LBUTTONDOWN, wParam, lParam);
    return 0;
}

LRESULT CVirSkinWnd::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    // The release that follows a handled double click is dropped.
    if (m_afterDblClk) return 0;
    m_mgr.OnLButtonUp(PointOf(lParam));
    m_mgr.OnMouseMessage(WM_LBUTTONUP, wParam, lParam);
    return 0;
}

LRESULT CVirSkinWnd::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    // A second click that does not land on the pressed target is treated as a fresh press, not a
    // double click.
    if (!m_mgr.IsSecondClickOnPressTarget(PointOf(lParam))) return OnLButtonDown(wParam, lParam);
    m_afterDblClk = true;
    m_mgr.OnLButtonDblClk(PointOf(lParam));
    m_mgr.OnMouseMessage(WM_LBUTTONDBLCLK, wParam, lParam);
    return 0;
}

LRESULT CVirSkinWnd::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
    m_mgr.OnRButtonDown(PointOf(lParam));
    m_mgr.OnMouseMessage(WM_RBUTTONDOWN, wParam, lParam);
    return 1;
}

LRESULT CVirSkinWnd::OnRButtonUp(WPARAM wParam, LPARAM lParam)
{
    m_mgr.OnRButtonUp(PointOf(lParam));
    m_mgr.OnMouseMessage(WM_RBUTTONUP, wParam, lParam);
    return 1;
}

LRESULT CVirSkinWnd::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT client = PointOf(lParam);
    const RECT window = CWindowSystem::GetWindowRect(m_hwnd);
    const POINT screen{window.left + client.x, window.top + client.y};
    // Another window under the pointer means it has left this one, unless this window holds the
    // capture. Without a display, the pointer always counts as over this window.
    HWND under = CWindowSystem::WindowFromPoint(screen);
    if (under == m_hwnd || !CWindowSystem::HasDisplay()) {
        m_mouseTracked = true;
    } else if (under && m_mouseTracked && !HasCapture()) {
        m_mouseTracked = false;
        m_mgr.OnMouseLeave();
    }
    m_mgr.OnMouseMove(client);
    // Each move runs cursor selection again, as if the system had asked.
    platform::SendMessage(m_hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hwnd), HTCLIENT);
    m_mgr.OnMouseMessage(WM_MOUSEMOVE, wParam, lParam);
    return 0;
}

LRESULT CVirSkinWnd::OnMouseLeave(WPARAM, LPARAM)
{
    m_mouseTracked = false;
    m_mgr.OnMouseLeave();
    return 0;
}

LRESULT CVirSkinWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    const POINT client = CWindowSystem::ScreenToClient(m_hwnd, PointOf(lParam));
    // A set top bit of wParam, the sign of the wheel delta, means the wheel turned down.
    const bool down = (wParam & 0x80000000u) != 0;
    m_mgr.OnMouseWheel(down, client);
    m_mgr.OnMouseMessage(WM_MOUSEWHEEL, wParam, lParam);
    return 0;
}

LRESULT CVirSkinWnd::OnNcLButtonDblClk(WPARAM, LPARAM lParam)
{
    // The double-click point arrives in screen coordinates and is made client-relative.
    m_mgr.OnNcLButtonDblClk(CWindowSystem::ScreenToClient(m_hwnd, PointOf(lParam)));
    return 0;
}

LRESULT CVirSkinWnd::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    m_mgr.OnHScroll(wParam, lParam);
    return 0;
}

LRESULT CVirSkinWnd::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // For the handler's duration, m_keyState holds lParam. IsShiftDown and IsCtrlDown read it only
    // if it carries kKeyStateKnown.
    m_keyState = lParam;
    m_mgr.OnKeyDown(UINT(wParam));
    m_keyState = 0;
    return 0;
}

LRESULT CVirSkinWnd::OnTimer(WPARAM wParam, LPARAM)
{
    if (wParam == kInvalidateTimer) {
        // A tick with nothing dirty does no work.
        if (!IsRectEmpty(m_dirtyRect)) PaintDirty();
    } else if (wParam == kCaretTimer) {
        // Each caret tick flips the blink phase and marks the caret's rectangle dirty.
        m_caretBlinkOn = !m_caretBlinkOn;
        const RECT caret = CaretRect();
        Invalidate(&caret, false);
    }
    return 0;
}

LRESULT CVirSkinWnd::OnKillFocus(WPARAM, LPARAM)
{
    // Losing window focus clears the focused control.
    if (CVContainer* root = m_mgr.Root()) root->SetFocus(nullptr);
    return 0;
}

LRESULT CVirSkinWnd::OnGetInfo(WPARAM wParam, LPARAM lParam)
{
    HWND tool = reinterpret_cast<HWND>(lParam);
    // lParam is the inspector tool's window, and wParam goes to CVWndInspector::Build unchanged.
    // The built stream is sent to the tool with WM_COPYDATA, with this window in wParam. The
    // return is 1 only if it was sent.
    if (!m_mgr.Root() || !tool) return 0;
    const POINT cursor = GetCursorPos();
    auto stream = CVWndInspector::Build(wParam, m_hwnd, m_mgr.Root(), cursor);
    if (!stream) return 0;
    COPYDATASTRUCT data;
    data.dwData = 1;
    data.cbData = DWORD(stream->Size());
    data.lpData = stream->Data();
    platform::SendMessage(tool, platform::WM_COPYDATA, reinterpret_cast<WPARAM>(m_hwnd), reinterpret_cast<LPARAM>(&data));
    return 1;
}

LRESULT CVirSkinWnd::OnInspectRequest(WPARAM wParam, LPARAM lParam)
{
    m_inspector.Serve(wParam, int(lParam));
    return 0;
}

bool CVirSkinWnd::ScheduleHoverRefresh()
{
    // No refresh is posted before the window exists or once the root is doomed. The result says
    // whether a message was posted.
    return m_hwnd && !m_rootDoomed && platform::PostMessage(m_hwnd, kHoverRefreshMessage, 0, 0);
}

bool CVirSkinWnd::PointerRestsHere(POINT& client) const
{
    // The pointer counts as resting here only if no capture or border drag is under way, the
    // window is visible and enabled, and it is the window under the pointer. client then holds the
    // pointer's client position.
    if (!m_hwnd || m_rootDoomed || m_mgr.Captured() || CWindowSystem::GetCapture() || CWindowSystem::NcDragActive())
        return false;
    if (!CWindowSystem::IsWindowVisible(m_hwnd) || !CWindowSystem::IsWindowEnabled(m_hwnd)) return false;
    const POINT screen = CWindowSystem::GetCursorPos();
    if (CWindowSystem::WindowFromPoint(screen) != m_hwnd) return false;
    client = CWindowSystem::ScreenToClient(m_hwnd, screen);
    return true;
}

// Controls moved under a pointer that did not: hit-test it again as a real
// move would (hover, tooltip and cursor follow), so that a button that appeared
// under it is hovered and its first press is a click.
LRESULT CVirSkinWnd::OnHoverRefresh(WPARAM, LPARAM)
{
    // m_mgr is told first, even when no move follows.
    m_mgr.OnHoverRefreshed();
    POINT client;
    if (!PointerRestsHere(client)) return 0;
    // The synthesised move has no button or modifier flags in wParam.
    return OnMouseMove(0, MAKELPARAM(client.x, client.y));
}

LRESULT CVirSkinWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Key messages without a handler, and any message above WM_USER (WM_USER itself excluded),
    // reach m_mgr before the base default handling.
    if (IsKeyMessage(msg)) m_mgr.OnKeyMessage(msg, wParam, lParam);
    if (msg > platform::WM_USER) m_mgr.OnUserMessage(msg, wParam, lParam);
    return BaseWND::DefWindowProc(msg, wParam, lParam);
}

LRESULT CVirSkinWnd::SendToHost(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returns 0 when there is no window.
    return m_hwnd ? platform::SendMessage(m_hwnd, msg, wParam, lParam) : 0;
}

bool CVirSkinWnd::IsShiftDown() const
{
    // Key state known from the message being handled wins over the live keyboard state.
    if (m_keyState & CWindowSystem::kKeyStateKnown) return (m_keyState & CWindowSystem::kKeyShift) != 0;
    return CWindowSystem::IsShiftDown();
}

bool CVirSkinWnd::IsCtrlDown() const
{
    if (m_keyState & CWindowSystem::kKeyStateKnown) return (m_keyState & CWindowSystem::kKeyCtrl) != 0;
    return CWindowSystem::IsCtrlDown();
}

void CVirSkinWnd::SetCapture() { CWindowSystem::SetCapture(m_hwnd); }

void CVirSkinWnd::ReleaseCapture()
{
    // Capture is released only if this window holds it, so another window's capture is left alone.
    if (CWindowSystem::GetCapture() == m_hwnd) CWindowSystem::ReleaseCapture();
}

bool CVirSkinWnd::HasCapture() const { return m_hwnd && CWindowSystem::GetCapture() == m_hwnd; }

POINT CVirSkinWnd::GetCursorPos() const { return CWindowSystem::ScreenToClient(m_hwnd, CWindowSystem::GetCursorPos()); }

void CVirSkinWnd::ShowTip(const std::wstring& text)
{
    if (m_tips) m_tips->ShowTip(text);
}

void CVirSkinWnd::HideTip()
{
    if (m_tips) m_tips->HideTip();
}

void CVirSkinWnd::OnDispatchDone()
{
    // Deletes a root doomed by OnDestroy. Waiting until here keeps the root alive while a
    // control's handler that destroyed the window may still be running. The flag is cleared first,
    // so a second call does nothing.
    if (!m_rootDoomed) return;
    m_rootDoomed = false;
    m_mgr.DeleteRoot();
}

RECT CVirSkinWnd::CaretRect() const
{
    return RECT{m_caretPos.x, m_caretPos.y, m_caretPos.x + m_caretSize.cx, m_caretPos.y + m_caretSize.cy};
}

void CVirSkinWnd::CreateCaret(int width, int height)
{
    // Marks the caret's current rectangle dirty before its size changes.
    const RECT old = CaretRect();
    Invalidate(&old, false);
    m_caretSize = SIZE{width, height};
}

// No surface here has a system caret, so every host window blinks its own.
void CVirSkinWnd::ShowCaret(bool show)
{
    // Showing restarts the blink in its visible phase and starts the repeating kCaretTimer. A
    // missing window or a failed timer is logged with errno. Hiding kills the timer.
    m_caretShown = show;
    const RECT caret = CaretRect();
    Invalidate(&caret, false);
    if (show) {
        m_caretBlinkOn = true;
        if (!m_hwnd || platform::SetTimer(m_hwnd, kCaretTimer, 500, nullptr) == 0)
            core_log::write_log("VirSkinWnd", 0, "ShowCaret timer caret error:%d", errno);
    } else {
        core_log::write_log("VirSkinWnd", 0, "ShowCaret kill timer caret");
        if (m_hwnd) platform::KillTimer(m_hwnd, kCaretTimer);
    }
}

void CVirSkinWnd::SetCaretPos(int x, int y)
{
    // Both the old and the new rectangle are marked dirty, so the caret is erased where it was and
    // drawn where it now is.
    const RECT old = CaretRect();
    Invalidate(&old, false);
    m_caretPos = POINT{x, y};
    const RECT now = CaretRect();
    Invalidate(&now, false);
}

} // namespace miniskin
