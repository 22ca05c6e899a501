#pragma once
// The real windows behind host window handles. With a display (SDL video up on
// the UI thread) every host window is a borderless SDL window; without one the
// same calls keep the window's state off-screen, so that trees can be laid out,
// painted and inspected headless (screenshots, tests).
//
// SDL events are turned into window messages posted to the host windows by the
// loop waiter installed with InitDisplay: mouse (client coordinates in lParam),
// wheel (screen point), keys with virtual-key codes, text input as WM_CHAR,
// focus, leave, size, move, expose (WM_PAINT) and close.
// UI thread only, except that any thread may wake the loop.

#include "ui/CRegion.h"
#include "ui/UiTypes.h"

#include <functional>
#include <string>

struct _cairo_surface;

namespace miniwnd {

using miniskin::DWORD;
using miniskin::HCURSOR;
using miniskin::HWND;
using miniskin::LPARAM;
using miniskin::POINT;
using miniskin::RECT;
using miniskin::UINT;
using miniskin::WPARAM;

constexpr int CW_USEDEFAULT = int(0x80000000);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;

struct WindowParams {
    DWORD exStyle = 0;
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = 0;
    int height = 0;
    HWND parent = nullptr;
};

class CWindowSystem {
public:
    // Starts SDL video on this thread and installs the SDL loop waiter. False
    // (and off-screen windows from then on) when there is no display.
    static bool InitDisplay();
    static bool HasDisplay();

    static void AttachWindow(HWND hwnd, const WindowParams& params);
    static void DetachWindow(HWND hwnd);
    static bool IsAttached(HWND hwnd);

    static bool ShowWindow(HWND hwnd, int command);
    // Brings a shown window to the front (restored when minimised) with the
    // shown windows it owns above it, the last of them focused: an open
    // dialog stays on top of its owner. A hidden window stays hidden; false then.
    static bool BringToFront(HWND hwnd);
    static bool IsWindowVisible(HWND hwnd);
    static bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, UINT flags);
    static RECT GetWindowRect(HWND hwnd);
    static RECT GetClientRect(HWND hwnd);
    static bool EnableWindow(HWND hwnd, bool enable);
    static bool IsWindowEnabled(HWND hwnd);
    static void SetWindowText(HWND hwnd, const std::wstring& text);
    static std::wstring GetWindowText(HWND hwnd);
    // The icon the desktop shows for the window (WM_SETICON); an ARGB32 image.
    static void SetWindowIcon(HWND hwnd, _cairo_surface* image);
    static DWORD GetStyle(HWND hwnd);
    static void SetStyle(HWND hwnd, DWORD style);
    static DWORD GetExStyle(HWND hwnd);
    static HWND GetOwner(HWND hwnd);
    static bool IsZoomed(HWND hwnd);
    static bool IsIconic(HWND hwnd);
    // The usable area of the display that holds point (the screen without panels).
    static RECT GetWorkArea(POINT point);

    static void SetCapture(HWND hwnd);
    static void ReleaseCapture();
    static HWND GetCapture();
    static void SetFocus(HWND hwnd);
    static HWND GetFocus();
    static POINT GetCursorPos();
    // The left button as the display sees it now (true without a display).
    static bool IsLeftButtonDown();
    // Off-screen only: where the cursor is (tests).
    static void SetCursorPosOffscreen(POINT screen);
    static HWND WindowFromPoint(POINT screen);
    static void SetCursor(HCURSOR cursor);
    static bool IsShiftDown();
    static bool IsCtrlDown();
    // Key messages carry the modifiers as they were when the key went down
    // (reserved lParam bits), since the live state may have moved on by the
    // time a busy loop handles the message.
    static constexpr LPARAM kKeyStateKnown = LPARAM(1) << 25;
    static constexpr LPARAM kKeyShift = LPARAM(1) << 26;
    static constexpr LPARAM kKeyCtrl = LPARAM(1) << 27;
    static POINT ScreenToClient(HWND hwnd, POINT screen);

    // The clipboard as UTF-8 text (SDL's); without a display a clipboard of
    // this process only, so that editing works headless too.
    static void SetClipboardText(const std::wstring& text);
    static std::wstring GetClipboardText();
    static bool HasClipboardText();

    // Input method: where its candidate window goes (client coordinates), and
    // the pre-edit text of the composition that WM_IME_COMPOSITION announces
    // (empty when it ended); cursor is the caret inside it.
    static void SetTextInputRect(HWND hwnd, const RECT& rect);
    static void SetComposition(const std::wstring& text, int cursor);
    static std::wstring GetComposition(int* cursor);

    // Shapes the window (where the display supports it); an empty region
    // makes it rectangular again.
    static void SetWindowRegion(HWND hwnd, const miniskin::CRegion& region);

    // Puts the dirty part of a painted client surface on screen.
    static void Present(HWND hwnd, _cairo_surface* surface, const RECT& dirty);
    // Moves (HTCAPTION) or resizes (HTLEFT..HTBOTTOMRIGHT) the window with the
    // mouse until the left button is released. pressPoint is where the press
    // happened (screen): the pointer may have moved on by the time the press is
    // handled, and that motion belongs to the drag.
    static void BeginNcDrag(HWND hwnd, int hitCode, POINT pressPoint);
    static bool NcDragActive();
    // Follows the mouse at screenPoint (the SDL translation calls it on every
    // motion while a drag runs) and ends the drag.
    static void FollowNcDrag(POINT screenPoint);
    static void EndNcDrag();

    // A filter that sees every translated message before it is posted; it may
    // change the message or return false to drop it (floating windows).
    using MessageHook = std::function<bool(platform::MSG& msg)>;
    static void SetMessageHook(HWND owner, MessageHook hook);
    static void ClearMessageHook(HWND owner);
    // Applies the hook and posts (the SDL translation and tests use it).
    static void DeliverInput(platform::MSG msg);
};

} // namespace miniwnd
