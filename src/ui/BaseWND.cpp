/*
 * Implements a window base class on top of the platform event loop. Messages reach FrameworkProc,
 * which tracks nesting depth around Dispatch. Dispatch turns left presses on caption or frame
 * zones into non-client messages and does the WM_DESTROY bookkeeping. WindowProc then searches the
 * class's message maps and falls back to DefWindowProc. Derived classes hook in through their
 * message map and the PreRegisterClass, PreCreateWindow, OnSubclassed and OnDispatchDone
 * overrides.
 */
#include "ui/BaseWND.h"

#include "platform/EventLoop.h"

#include <set>

namespace miniwnd {

using namespace miniskin;

namespace {

// Win32's edge and corner hit codes run contiguously from HTLEFT to HTBOTTOMRIGHT, so the range
// test covers all eight, plus the caption.
bool IsSizingCode(int code)
{
    return code == HTCAPTION || (code >= HTLEFT && code <= HTBOTTOMRIGHT);
}

} // namespace

BaseWND::BaseWND() = default;

BaseWND::~BaseWND()
{
    // m_autoDelete is cleared first so the WM_DESTROY this triggers does not schedule a delete of
    // an object already being destroyed.
    if (m_hwnd && platform::IsWindow(m_hwnd)) {
        m_autoDelete = false;
        DestroyWindow();
    }
}

const MsgMap* BaseWND::GetThisMessageMap()
{
    // No entries and a null base: this map ends every chain.
    static const MsgMapEntry entries[] = {{0, 0, nullptr, nullptr}};
    static const MsgMap map = {nullptr, entries};
    return &map;
}

const MsgMap* BaseWND::GetMessageMap() const { return GetThisMessageMap(); }

bool BaseWND::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Maps are searched from the most derived class toward the base, and each map in order; the
    // first matching entry handles the message and no later entry sees it.
    for (const MsgMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MsgMapEntry* e = map->entries; e->handler; ++e) {
            bool match = false;
            // Command entries match a WM_COMMAND whose low word of wParam is their id; other
            // entries match the message number, which for registered messages comes from calling
            // the entry's function.
            if (e->kind == MSG_KIND_COMMAND)
                match = msg == WM_COMMAND && e->message == LOWORD(wParam);
            else
                match = (e->registered ? e->registered() : e->message) == msg;
            if (!match) continue;
            const LRESULT r = (this->*(e->handler))(wParam, lParam);
            if (result) *result = r;
            return true;
        }
    }
    return false;
}

void BaseWND::PreRegisterClass(std::wstring&) {}
bool BaseWND::PreCreateWindow(WindowParams&) { return true; }
void BaseWND::OnSubclassed() {}

LRESULT BaseWND::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (OnWndMsg(msg, wParam, lParam, &result)) return result;
    return DefWindowProc(msg, wParam, lParam);
}

LRESULT BaseWND::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case platform::WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved by Win32, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        // Close goes through WM_CLOSE, so a WM_CLOSE entry in a message map gets to handle it
        // before DestroyWindow.
        case SC_CLOSE: platform::SendMessage(m_hwnd, platform::WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: CWindowSystem::ShowWindow(m_hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: CWindowSystem::ShowWindow(m_hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: CWindowSystem::ShowWindow(m_hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_NCHITTEST:
        // By default every point is client area, so Dispatch never starts a drag unless a derived
        // class answers WM_NCHITTEST itself.
        return HTCLIENT;
    case WM_NCLBUTTONDOWN:
        // A press on the frame activates the window, as any press does.
        if (!(CWindowSystem::GetExStyle(m_hwnd) & WS_EX_NOACTIVATE)) CWindowSystem::SetFocus(m_hwnd);
        // wParam carries the hit code, which tells BeginNcDrag whether to move or which edge to
        // resize.
        CWindowSystem::BeginNcDrag(m_hwnd, int(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        CWindowSystem::SetCursor(IDC_ARROW);
        return 1;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

void BaseWND::OnDispatchDone() {}

// A window destroyed from inside one of its own handlers (a close button's
// click) is deleted only once that handler has returned.
LRESULT BaseWND::FrameworkProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // result is kept in a local, so it can still be returned after delete this without touching
    // members.
    ++m_dispatchDepth;
    const LRESULT result = Dispatch(msg, wParam, lParam);
    if (--m_dispatchDepth == 0) {
        OnDispatchDone();
        if (m_deleteWhenDone) delete this;
    }
    return result;
}

// A left press on a caption or sizing zone becomes its non-client message, as
// the system would report it: the window then moves or resizes.
LRESULT BaseWND::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A press while some window holds the mouse capture is passed on unchanged.
    if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && !CWindowSystem::GetCapture()) {
        const RECT window = CWindowSystem::GetWindowRect(m_hwnd);
        // The press position is relative to the window, so it is shifted by the window's top-left
        // corner: a click at (10, 5) in a window at (100, 50) is hit-tested at (110, 55).
        const POINT screen{window.left + GET_X_LPARAM(lParam), window.top + GET_Y_LPARAM(lParam)};
        const LPARAM screenParam = MAKELPARAM(screen.x, screen.y);
        const int code = int(WindowProc(WM_NCHITTEST, 0, screenParam));
        // A double click becomes WM_NCLBUTTONDBLCLK; other hit codes fall through as ordinary
        // client messages.
        if (IsSizingCode(code)) return WindowProc(msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK, WPARAM(code), screenParam);
    }
    if (msg == platform::WM_DESTROY) {
        // Handlers run first while m_hwnd is still valid; only then is the window detached and the
        // handle cleared, and an auto-delete is only flagged here, for FrameworkProc to carry out.
        const LRESULT result = WindowProc(msg, wParam, lParam);
        CWindowSystem::DetachWindow(m_hwnd);
        m_hwnd = nullptr;
        if (m_autoDelete) m_deleteWhenDone = true;
        return result;
    }
    return WindowProc(msg, wParam, lParam);
}

bool BaseWND::Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void*, void*)
{
    WindowParams params;
    params.exStyle = exStyle;
    params.className = className ? className : L"";
    params.title = title ? title : L"";
    params.style = style;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.parent = parent;
    // PreCreateWindow may edit params, or return false to abort before any handle exists.
    if (!PreCreateWindow(params)) return false;

    // Process-wide set of class names already seen, so PreRegisterClass runs once per class name
    // rather than once per window.
    static std::set<std::wstring> registered;
    if (!registered.count(params.className)) {
        std::wstring name = params.className;
        PreRegisterClass(name);
        registered.insert(name);
    }

    // The loop announces the new handle with a WM_CREATE of its own before the
    // window exists here; the framework's WM_CREATE (with the parameters) follows.
    m_hwnd = platform::CreateWindowHandle([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Messages that arrive before CreateWindowHandle returns find m_hwnd null and are answered
        // with 0.
        if (!m_hwnd) return 0;
        return FrameworkProc(msg, wParam, lParam);
    });
    if (!m_hwnd) return false;
    OnSubclassed();
    CWindowSystem::AttachWindow(m_hwnd, params);
    // m_creating points at the stack params only while WM_CREATE is being sent.
    m_creating = &params;
    const LRESULT created = platform::SendMessage(m_hwnd, platform::WM_CREATE, 0, reinterpret_cast<LPARAM>(&params));
    m_creating = nullptr;
    // A WM_CREATE handler returning -1 vetoes creation: the window is destroyed and Create fails.
    if (created == -1) {
        DestroyWindow();
        return false;
    }
    if (params.style & WS_VISIBLE) CWindowSystem::ShowWindow(m_hwnd, SW_SHOW);
    return true;
}

bool BaseWND::DestroyWindow()
{
    // This includes the case after WM_DESTROY has cleared the handle.
    if (!m_hwnd) return false;
    return platform::DestroyWindow(m_hwnd);
}

} // namespace miniwnd
