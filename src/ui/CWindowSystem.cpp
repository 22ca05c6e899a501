/*
 * Emulates a small Win32-style window system on SDL and X11. Each HWND has a WindowState in a
 * global map, and the calls here read and change it, mirror it onto an SDL window when a display
 * exists, and report changes with messages such as WM_SIZE, WM_SHOWWINDOW and WM_SETFOCUS. Without
 * a display, the same state is kept with no real windows, a fixed work area, and a cursor set by
 * SetCursorPosOffscreen. Capture, focus and the border drag are each one global value; a drag runs
 * from BeginNcDrag through FollowNcDrag to EndNcDrag. Input passes the message hooks before being
 * posted.
 */
#include "ui/CWindowSystem.h"

#include "CSdlLoopWaiter.h"
#include "CWindowState.h"
#include "ui/TextUtf.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <cairo.h>
#include <map>
#include <string>
#include <vector>

namespace miniwnd {

using namespace miniskin;

namespace {

// Set once InitDisplay finds an x11 or wayland desktop. Without it no SDL windows are created, and
// the calls fall back to the stored state.
bool g_display = false;
// Cursor position used when there is no display, set by SetCursorPosOffscreen.
POINT g_offscreenCursor{};
// Message hooks keyed by owner window; DeliverInput runs them in key order.
std::map<HWND, CWindowSystem::MessageHook>& Hooks()
{
    static std::map<HWND, CWindowSystem::MessageHook> hooks;
    return hooks;
}

// Floating windows (menus, tips) never take the keyboard.
bool IsFloating(const WindowState& state) { return (state.exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) != 0; }

// Maps or unmaps an X11 window directly: without a window manager
// SDL_ShowWindow hands the new window the input focus, which a floating
// window must not take. SDL learns of the change from the map events.
bool MapX11(const WindowState& state, bool show)
{
    // Returns false when there is no SDL window or it is not on X11, so a caller checking the
    // result can fall back to SDL.
    if (!state.sdl) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(state.sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    if (show)
        XMapRaised(info.info.x11.display, info.info.x11.window);
    else
        XUnmapWindow(info.info.x11.display, info.info.x11.window);
    // Flushing sends the request to the server now, rather than with the next batch.
    XFlush(info.info.x11.display);
    return true;
}

// The handler installed before OnXError; every other X error goes to it, and null means none.
XErrorHandler g_previousXErrorHandler = nullptr;

// SDL wakes a waiting loop by sending an X event to one of its windows from
// the posting thread; when the loop destroys that window at the same moment
// (a dialog closing while another thread posts), the server answers BadWindow
// and Xlib's default handler would end the program. That error is logged and
// ignored; every other one goes to the handler that was there before.
int OnXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        core_log::write_log("CWindowSystem", 0, "CWindowSystem ignores BadWindow of an event sent to window 0x%lx",
                            static_cast<unsigned long>(error->resourceid));
        return 0;
    }
    return g_previousXErrorHandler ? g_previousXErrorHandler(display, error) : 0;
}

} // namespace

// Function-local statics give one shared instance, created on first use; Drag, Capture and Focus
// work the same way.
std::map<HWND, WindowState>& CWindowState::Windows()
{
    static std::map<HWND, WindowState> windows;
    return windows;
}

WindowState* CWindowState::Find(HWND hwnd)
{
    auto it = Windows().find(hwnd);
    // The pointer points into the map and stays valid until that entry is erased.
    return it == Windows().end() ? nullptr : &it->second;
}

WindowState* CWindowState::FindBySdlId(uint32_t windowId)
{
    // Linear search over all windows, comparing SDL's window id.
    for (auto& [hwnd, state] : Windows())
        if (state.sdl && SDL_GetWindowID(state.sdl) == windowId) return &state;
    return nullptr;
}

NcDrag& CWindowState::Drag()
{
    static NcDrag drag;
    return drag;
}

HWND& CWindowState::Capture()
{
    static HWND capture = nullptr;
    return capture;
}

HWND& CWindowState::Focus()
{
    static HWND focus = nullptr;
    return focus;
}

void CWindowState::ApplyRect(WindowState& state, const RECT& rect, bool notify)
{
    // resized compares sizes only, so a pure move sends no WM_SIZE. SDL is told only of the
    // position or size that differ from what it has.
    const bool resized = rect.Width() != state.rect.Width() || rect.Height() != state.rect.Height();
    state.rect = rect;
    if (state.sdl) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(state.sdl, &x, &y);
        SDL_GetWindowSize(state.sdl, &w, &h);
        if (x != rect.left || y != rect.top) SDL_SetWindowPosition(state.sdl, rect.left, rect.top);
        if (w != rect.Width() || h != rect.Height()) SDL_SetWindowSize(state.sdl, rect.Width(), rect.Height());
    }
    if (notify && resized)
        platform::SendMessage(state.hwnd, WM_SIZE, state.zoomed ? SIZE_MAXIMIZED : 0, MAKELPARAM(rect.Width(), rect.Height()));
}

void CWindowState::FollowDrag(POINT mouse)
{
    NcDrag& drag = Drag();
    WindowState* state = Find(drag.hwnd);
    // A drag whose window is gone is ended.
    if (!state) {
        EndDrag();
        return;
    }
    // Offsets are measured from the press point against the rectangle at press time, so each
    // motion event places the window absolutely and missed events do not add up.
    const int dx = mouse.x - drag.startMouse.x;
    const int dy = mouse.y - drag.startMouse.y;
    RECT r = drag.startRect;
    constexpr int kMinSize = 32;
    // A caption hit moves the whole rectangle. An edge or corner hit moves only those edges, never
    // closer than kMinSize to the opposite edge: dragging the left edge of a 100-wide rectangle
    // right by 90 stops at width 32.
    switch (drag.hitCode) {
    case HTCAPTION: OffsetRect(r, dx, dy); break;
    case HTLEFT: r.left = std::min(r.left + dx, r.right - kMinSize); break;
    case HTRIGHT: r.right = std::max(r.right + dx, r.left + kMinSize); break;
    case HTTOP: r.top = std::min(r.top + dy, r.bottom - kMinSize); break;
    case HTBOTTOM: r.bottom = std::max(r.bottom + dy, r.top + kMinSize); break;
    case HTTOPLEFT: r.left = std::min(r.left + dx, r.right - kMinSize); r.top = std::min(r.top + dy, r.bottom - kMinSize); break;
    case HTTOPRIGHT: r.right = std::max(r.right + dx, r.left + kMinSize); r.top = std::min(r.top + dy, r.bottom - kMinSize); break;
    case HTBOTTOMLEFT: r.left = std::min(r.left + dx, r.right - kMinSize); r.bottom = std::max(r.bottom + dy, r.top + kMinSize); break;
    case HTBOTTOMRIGHT: r.right = std::max(r.right + dx, r.left + kMinSize); r.bottom = std::max(r.bottom + dy, r.top + kMinSize); break;
    default: return;
    }
    ApplyRect(*state, r, true);
}

void CWindowState::EndDrag()
{
    // Resets to an empty drag and stops SDL's mouse capture.
    Drag() = NcDrag{};
    if (g_display) SDL_CaptureMouse(SDL_FALSE);
}

bool CWindowSystem::InitDisplay()
{
    // Once a display is up, further calls return at once.
    if (g_display) return true;
    // Closing the last window must not make SDL post a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Termination signals keep their usual meaning (and the crash handler its own).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A click that activates a window is also delivered as a click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface is a plain X image: no GL context just to show pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // If SDL video cannot start, g_display stays false and everything runs headless.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Only a real desktop counts: SDL's fallback drivers show nothing and wait by polling.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name != "x11" && name != "wayland") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_display = true;
    // The X error handler is installed once and only on x11, keeping the previous one for
    // chaining.
    if (name == "x11" && !g_previousXErrorHandler) g_previousXErrorHandler = XSetErrorHandler(OnXError);
    // Text input stays on for the whole session, so typed characters arrive as SDL text events.
    SDL_StartTextInput();
    // The platform loop is given an SDL-based waiter.
    platform::SetLoopWaiter(std::make_unique<CSdlLoopWaiter>());
    return true;
}

bool CWindowSystem::HasDisplay() { return g_display; }

void CWindowSystem::AttachWindow(HWND hwnd, const WindowParams& params)
{
    WindowState state;
    state.hwnd = hwnd;
    state.style = params.style;
    state.exStyle = params.exStyle;
    state.owner = params.parent;
    state.title = params.title;
    state.className = params.className;
    // Sizes below 1 become 1. CW_USEDEFAULT centres on the work area of the display holding (0,0):
    // a 400x300 window in a 1280x1024 area lands at (440,362).
    const int width = std::max(1, params.width);
    const int height = std::max(1, params.height);
    RECT work = GetWorkArea(POINT{});
    const int x = params.x == CW_USEDEFAULT ? work.left + (work.Width() - width) / 2 : params.x;
    const int y = params.y == CW_USEDEFAULT ? work.top + (work.Height() - height) / 2 : params.y;
    state.rect = RECT{x, y, x + width, y + height};
    state.restoreRect = state.rect;
    if (g_display) {
        // SDL windows are borderless, since the whole window is client area, and start hidden
        // until ShowWindow.
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
        // Floating windows skip the taskbar and become popup-menu windows; WS_THICKFRAME lets SDL
        // resize the window.
        if (params.exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU;
        if (params.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (params.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        state.sdl = SDL_CreateWindow(TextUtf::ToUtf8(params.title).c_str(), x, y, width, height, flags);
    }
    // The state is stored under hwnd.
    CWindowState::Windows()[hwnd] = state;
}

void CWindowSystem::DetachWindow(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state) return;
    // Capture, focus and any drag held by the window are dropped before its state goes, so no
    // global still names this HWND. Focus is cleared without a WM_KILLFOCUS.
    if (CWindowState::Capture() == hwnd) ReleaseCapture();
    if (CWindowState::Focus() == hwnd) CWindowState::Focus() = nullptr;
    if (CWindowState::Drag().hwnd == hwnd) CWindowState::EndDrag();
    if (state->sdl) SDL_DestroyWindow(state->sdl);
    Hooks().erase(hwnd);
    CWindowState::Windows().erase(hwnd);
}

bool CWindowSystem::IsAttached(HWND hwnd) { return CWindowState::Find(hwnd) != nullptr; }

bool CWindowSystem::ShowWindow(HWND hwnd, int command)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state) return false;
    // The return value is the visibility before the call, as with Win32 ShowWindow.
    const bool wasVisible = state->visible;
    switch (command) {
    case SW_HIDE:
        state->visible = false;
        if (state->sdl) SDL_HideWindow(state->sdl);
        // A floating window is also unmapped through X11 directly.
        if (IsFloating(*state)) MapX11(*state, false);
        if (CWindowState::Focus() == hwnd) CWindowState::Focus() = nullptr;
        break;
    case SW_MINIMIZE:
        state->iconic = true;
        if (state->sdl) SDL_MinimizeWindow(state->sdl);
        // Minimising leaves visible unchanged, so no WM_SHOWWINDOW follows; the window gets
        // WM_SIZE with SIZE_MINIMIZED and a zero size.
        platform::SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SW_MAXIMIZE: {
        state->visible = true;
        // The rectangle is saved only on the first maximise, so maximising twice keeps the
        // original restore place.
        if (!state->zoomed) state->restoreRect = state->rect;
        state->zoomed = true;
        state->iconic = false;
        if (state->sdl) SDL_ShowWindow(state->sdl);
        // The maximised size is the work area of the display under the window's top-left corner.
        const RECT work = GetWorkArea(POINT{state->rect.left, state->rect.top});
        CWindowState::ApplyRect(*state, work, true);
        break;
    }
    case SW_RESTORE:
        state->visible = true;
        state->iconic = false;
        if (state->sdl) {
            SDL_RestoreWindow(state->sdl);
            SDL_ShowWindow(state->sdl);
        }
        // Only a zoomed window goes back to restoreRect; restoring from a minimise keeps the
        // current rectangle.
        if (state->zoomed) {
            state->zoomed = false;
            CWindowState::ApplyRect(*state, state->restoreRect, true);
        }
        break;
    default:
        state->visible = true;
        // SW_SHOWNOACTIVATE on a floating window maps it through X11 so it does not take focus; if
        // that fails, SDL shows it. Only activating shows of a window without WS_EX_NOACTIVATE
        // raise it and give it focus.
        if (state->sdl && !(command == SW_SHOWNOACTIVATE && IsFloating(*state) && MapX11(*state, true))) {
            SDL_ShowWindow(state->sdl);
            if (command != SW_SHOWNOACTIVATE && !(state->exStyle & WS_EX_NOACTIVATE)) SDL_RaiseWindow(state->sdl);
        }
        if (command != SW_SHOWNOACTIVATE && !(state->exStyle & WS_EX_NOACTIVATE)) SetFocus(hwnd);
        break;
    }
    // A change of visibility sends WM_SHOWWINDOW, and a newly shown window also gets a posted
    // WM_PAINT so it draws itself.
    if (state->visible != wasVisible) {
        platform::SendMessage(hwnd, WM_SHOWWINDOW, state->visible ? 1 : 0, 0);
        if (state->visible) platform::PostMessage(hwnd, WM_PAINT, 0, 0);
    }
    return wasVisible;
}

bool CWindowSystem::BringToFront(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state || !state->visible) return false;
    // An iconic window is restored first.
    if (state->iconic) ShowWindow(hwnd, SW_RESTORE);
    if (state->sdl) SDL_RaiseWindow(state->sdl);
    // Visible owned windows that are not floating are raised above it. Focus goes to the last of
    // them in map order, or to hwnd if there are none.
    HWND top = hwnd;
    for (auto& [owned, ownedState] : CWindowState::Windows()) {
        if (ownedState.owner != hwnd || !ownedState.visible || IsFloating(ownedState)) continue;
        if (ownedState.sdl) SDL_RaiseWindow(ownedState.sdl);
        top = owned;
    }
    SetFocus(top);
    return true;
}

bool CWindowSystem::IsWindowVisible(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state && state->visible;
}

bool CWindowSystem::SetWindowPos(HWND hwnd, int x, int y, int width, int height, UINT flags)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state) return false;
    RECT r = state->rect;
    // OffsetRect keeps the size while moving. A new size is applied from the new left and top, at
    // least 1x1.
    if (!(flags & SWP_NOMOVE)) OffsetRect(r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(1, width);
        r.bottom = r.top + std::max(1, height);
    }
    CWindowState::ApplyRect(*state, r, true);
    // SWP_SHOWWINDOW shows the window after the move, without activation if SWP_NOACTIVATE is set.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    return true;
}

RECT CWindowSystem::GetWindowRect(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state ? state->rect : RECT{};
}

RECT CWindowSystem::GetClientRect(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    // The whole window is client area, so the client rectangle is the window size at origin (0,0).
    return state ? RECT{0, 0, state->rect.Width(), state->rect.Height()} : RECT{};
}

bool CWindowSystem::EnableWindow(HWND hwnd, bool enable)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state) return false;
    // Returns whether the window was disabled before. Only the flag changes; no message is sent.
    const bool wasDisabled = !state->enabled;
    state->enabled = enable;
    return wasDisabled;
}

bool CWindowSystem::IsWindowEnabled(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state && state->enabled;
}

void CWindowSystem::SetWindowText(HWND hwnd, const std::wstring& text)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state) return;
    state->title = text;
    // SDL takes titles as UTF-8.
    if (state->sdl) SDL_SetWindowTitle(state->sdl, TextUtf::ToUtf8(text).c_str());
}

void CWindowSystem::SetWindowIcon(HWND hwnd, cairo_surface_t* image)
{
    WindowState* state = CWindowState::Find(hwnd);
    // A failed cairo surface, a null image or a window without SDL is ignored.
    if (!state || !state->sdl || !image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(image);
    // Cairo's ARGB32 is a native-endian 32-bit pixel, as SDL's ARGB8888.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
        cairo_image_surface_get_height(image), 32, cairo_image_surface_get_stride(image), SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(state->sdl, icon);
    // SDL_FreeSurface releases only the wrapper around cairo's pixels, which stay with the image's
    // owner.
    SDL_FreeSurface(icon);
}

std::wstring CWindowSystem::GetWindowText(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state ? state->title : std::wstring();
}

DWORD CWindowSystem::GetStyle(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    // WS_VISIBLE is never stored: it is added here from the visible flag, and SetStyle strips it.
    return state ? state->style | (state->visible ? WS_VISIBLE : 0) : 0;
}

void CWindowSystem::SetStyle(HWND hwnd, DWORD style)
{
    if (WindowState* state = CWindowState::Find(hwnd)) state->style = style & ~WS_VISIBLE;
}

DWORD CWindowSystem::GetExStyle(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state ? state->exStyle : 0;
}

HWND CWindowSystem::GetOwner(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state ? state->owner : nullptr;
}

bool CWindowSystem::IsZoomed(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state && state->zoomed;
}

bool CWindowSystem::IsIconic(HWND hwnd)
{
    WindowState* state = CWindowState::Find(hwnd);
    return state && state->iconic;
}

RECT CWindowSystem::GetWorkArea(POINT point)
{
    // Without a display, or when SDL cannot report usable bounds, a fixed 1280x1024 area at the
    // origin is used.
    if (!g_display) return RECT{0, 0, 1280, 1024};
    SDL_Point p{point.x, point.y};
    int display = 0;
    // The last display whose bounds contain the point wins; a point on no display uses display 0.
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&p, &bounds)) display = i;
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return RECT{0, 0, 1280, 1024};
    return RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

void CWindowSystem::SetCapture(HWND hwnd)
{
    // Capture is one global HWND. SDL also captures the real mouse, so motion outside the window
    // still arrives.
    CWindowState::Capture() = hwnd;
    if (g_display) SDL_CaptureMouse(SDL_TRUE);
}

void CWindowSystem::ReleaseCapture()
{
    CWindowState::Capture() = nullptr;
    // SDL's capture stays on while a border drag is running.
    if (g_display && !CWindowState::Drag().hwnd) SDL_CaptureMouse(SDL_FALSE);
}

HWND CWindowSystem::GetCapture() { return CWindowState::Capture(); }

void CWindowSystem::SetFocus(HWND hwnd)
{
    HWND old = CWindowState::Focus();
    // Setting the same window again sends nothing.
    if (old == hwnd) return;
    CWindowState::Focus() = hwnd;
    // The global changes before either message, so handlers already see the new focus.
    // WM_KILLFOCUS goes only to an old window that still exists, with the new one in wParam. Then
    // WM_SETFOCUS goes to the new one, with the old one in wParam.
    if (old && CWindowState::Find(old)) platform::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) {
        WindowState* state = CWindowState::Find(hwnd);
        if (state && state->sdl) SDL_SetWindowInputFocus(state->sdl);
        platform::SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
}

HWND CWindowSystem::GetFocus() { return CWindowState::Focus(); }

// SDL's global mouse state is only refreshed by some X servers' input events;
// asking the X server itself is always current.
static bool QueryX11Pointer(POINT& out, unsigned int* buttonMask = nullptr)
{
    // The first window with an SDL window supplies the X display. If it is not on X11, or no SDL
    // window exists, false sends the caller back to SDL.
    for (auto& [hwnd, state] : CWindowState::Windows()) {
        if (!state.sdl) continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(state.sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        Display* display = info.info.x11.display;
        Window root, child;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        // Root coordinates are screen coordinates; mask holds the button and modifier bits.
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return false;
        out = POINT{rootX, rootY};
        if (buttonMask) *buttonMask = mask;
        return true;
    }
    return false;
}

POINT CWindowSystem::GetCursorPos()
{
    // Headless runs use the position set by SetCursorPosOffscreen.
    if (!g_display) return g_offscreenCursor;
    POINT p;
    if (QueryX11Pointer(p)) return p;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

bool CWindowSystem::IsLeftButtonDown()
{
    if (!g_display) return true;  // headless drags end by their own release message
    POINT p;
    unsigned int mask = 0;
    // Button1Mask is the left button.
    if (QueryX11Pointer(p, &mask)) return (mask & Button1Mask) != 0;
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

void CWindowSystem::SetCursorPosOffscreen(POINT screen) { g_offscreenCursor = screen; }

HWND CWindowSystem::WindowFromPoint(POINT screen)
{
    HWND found = nullptr;
    // Later windows are above earlier ones; the focused window above all.
    for (auto& [hwnd, state] : CWindowState::Windows())
        if (state.visible && PtInRect(state.rect, screen)) found = hwnd;
    // A focus window that is missing, hidden or not under the point takes no part.
    HWND focus = CWindowState::Focus();
    if (WindowState* f = CWindowState::Find(focus); f && f->visible && PtInRect(f->rect, screen)) {
        // Topmost floating windows stay above the focused one.
        if (!found || !(CWindowState::Find(found)->exStyle & WS_EX_TOPMOST)) found = focus;
    }
    return found;
}

void CWindowSystem::SetCursor(HCURSOR cursor)
{
    if (!g_display) return;
    // One SDL cursor is created per HCURSOR and kept for the rest of the process; unknown cursors
    // map to the arrow.
    static std::map<HCURSOR, SDL_Cursor*> cursors;
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (cursor) {
    case IDC_HAND: id = SDL_SYSTEM_CURSOR_HAND; break;
    case IDC_IBEAM: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case IDC_WAIT: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case IDC_SIZEWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case IDC_SIZENS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case IDC_SIZENWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case IDC_SIZENESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    default: break;
    }
    SDL_Cursor*& c = cursors[cursor];
    if (!c) c = SDL_CreateSystemCursor(id);
    // SDL_SetCursor is skipped when that cursor is already current.
    if (c && SDL_GetCursor() != c) SDL_SetCursor(c);
}

bool CWindowSystem::IsShiftDown()
{
    // Without a display, both modifiers read as up.
    return g_display && (SDL_GetModState() & KMOD_SHIFT) != 0;
}

bool CWindowSystem::IsCtrlDown()
{
    return g_display && (SDL_GetModState() & KMOD_CTRL) != 0;
}

POINT CWindowSystem::ScreenToClient(HWND hwnd, POINT screen)
{
    // The client origin is the window's top-left, since the window has no frame. An unknown window
    // gives the screen point back unchanged.
    const RECT r = GetWindowRect(hwnd);
    return POINT{screen.x - r.left, screen.y - r.top};
}

void CWindowSystem::SetWindowRegion(HWND hwnd, const CRegion& region)
{
    WindowState* state = CWindowState::Find(hwnd);
    if (!state || !state->sdl) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(state->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    int eventBase = 0, errorBase = 0;
    // Without the X Shape extension, the window keeps its plain rectangle.
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return;
    const Window window = info.info.x11.window;
    // An empty region removes the bounding shape, so the whole window shows again.
    if (region.IsEmpty()) {
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(display);
        return;
    }
    std::vector<XRectangle> rects;
    rects.reserve(region.Rects().size());
    for (const RECT& r : region.Rects())
        rects.push_back(XRectangle{short(r.left), short(r.top), (unsigned short)r.Width(), (unsigned short)r.Height()});
    XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
    XFlush(display);
}

void CWindowSystem::Present(HWND hwnd, cairo_surface_t* surface, const RECT& dirty)
{
    WindowState* state = CWindowState::Find(hwnd);
    // Nothing is copied into a hidden window; ShowWindow posts a WM_PAINT when it shows it.
    if (!state || !state->sdl || !surface || !state->visible) return;
    SDL_Surface* target = SDL_GetWindowSurface(state->sdl);
    if (!target) return;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface), width, height, 32,
                                                             cairo_image_surface_get_stride(surface), SDL_PIXELFORMAT_ARGB8888);
    if (!source) return;
    // With blending off, the ARGB pixels are copied, alpha included, instead of being mixed with
    // what the window held.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    RECT clipped;
    // Only the dirty part that fits both the image and the window surface is copied and pushed to
    // the screen: dirty {0,0,500,500} with a 400x300 image and window gives 400x300.
    if (IntersectRect(clipped, dirty, RECT{0, 0, std::min(width, target->w), std::min(height, target->h)})) {
        SDL_Rect area{clipped.left, clipped.top, clipped.Width(), clipped.Height()};
        SDL_Rect to = area;
        SDL_BlitSurface(source, &area, target, &to);
        SDL_UpdateWindowSurfaceRects(state->sdl, &area, 1);
    }
    SDL_FreeSurface(source);
}

void CWindowSystem::BeginNcDrag(HWND hwnd, int hitCode, POINT pressPoint)
{
    WindowState* state = CWindowState::Find(hwnd);
    // Only HTCAPTION and the edge and corner codes from HTLEFT to HTBOTTOMRIGHT start a drag. A
    // maximised window can be moved but not resized.
    if (!state || hitCode < HTCAPTION || hitCode > HTBOTTOMRIGHT || (hitCode > HTCAPTION && hitCode < HTLEFT)) return;
    if (state->zoomed && hitCode != HTCAPTION) return;
    NcDrag& drag = CWindowState::Drag();
    drag.hwnd = hwnd;
    drag.hitCode = hitCode;
    drag.startMouse = pressPoint;
    // The press point and starting rectangle are kept, so FollowDrag measures from them.
    drag.startRect = state->rect;
    if (g_display) SDL_CaptureMouse(SDL_TRUE);
    // The press may be handled late (a busy loop): motion seen before the drag
    // began was not followed, and the button may be up already, its release
    // gone by as a plain message. Catch up with the pointer now, and end a drag
    // whose button is no longer held.
    if (!g_display) return;
    CWindowState::FollowDrag(GetCursorPos());
    if (!IsLeftButtonDown()) CWindowState::EndDrag();
}

bool CWindowSystem::NcDragActive() { return CWindowState::Drag().hwnd != nullptr; }

void CWindowSystem::FollowNcDrag(POINT screenPoint)
{
    // Motion with no drag running is ignored.
    if (NcDragActive()) CWindowState::FollowDrag(screenPoint);
}

void CWindowSystem::EndNcDrag() { CWindowState::EndDrag(); }

// One hook per owner; setting it again replaces the old one.
void CWindowSystem::SetMessageHook(HWND owner, MessageHook hook) { Hooks()[owner] = std::move(hook); }

void CWindowSystem::ClearMessageHook(HWND owner) { Hooks().erase(owner); }

void CWindowSystem::DeliverInput(platform::MSG msg)
{
    // The hooks are copied first, so a hook that adds or removes hooks does not disturb this loop.
    const auto hooks = Hooks();
    for (const auto& [owner, hook] : hooks)
        if (hook && !hook(msg)) return;
    if (msg.hwnd) platform::PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

} // namespace miniwnd
