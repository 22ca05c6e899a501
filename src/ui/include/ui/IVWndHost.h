#pragma once
// What the control tree needs from the real window that hosts it. The host
// window implements it; tests can give the tree a host of their own.

#include "ui/UiTypes.h"

#include <string>

namespace miniskin {

class IVWndHost {
public:
    virtual ~IVWndHost() = default;
    virtual HWND GetHwnd() const = 0;
    virtual bool IsLayered() const = 0;
    // Records damage; null means the whole client area. Never paints directly.
    virtual void Invalidate(const RECT* rect) = 0;
    // Paints pending damage now (UpdateWindow).
    virtual void UpdateNow() = 0;
    // Asks for one OnHoverRefresh of the manager on a later loop turn; false
    // when the host cannot (no window).
    virtual bool ScheduleHoverRefresh() { return false; }
    // Notifications that leave the tree end here (SendMessage to the window).
    virtual LRESULT SendToHost(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    // Cursor position in client coordinates.
    virtual POINT GetCursorPos() const = 0;
    virtual void ShowTip(const std::wstring& text) = 0;
    virtual void HideTip() = 0;
    virtual void ShowCaret(bool show) = 0;
    virtual void SetCaretPos(int x, int y) = 0;
    virtual void CreateCaret(int, int) {}
    // Whether Shift is held (Shift+Tab moves the focus backwards).
    virtual bool IsShiftDown() const { return false; }
    // Whether Ctrl is held (editing shortcuts).
    virtual bool IsCtrlDown() const { return false; }
    // Where the input method shows its candidates: the caret, in client coordinates.
    virtual void SetTextInputRect(const RECT&) {}
};

} // namespace miniskin
