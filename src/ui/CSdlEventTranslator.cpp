/*
 * Translates SDL events into Windows-style messages for the emulated windows. Each event is
 * matched to a window's state by its SDL window id, and each message is handed to
 * CWindowSystem::DeliverInput. Mouse messages follow the capture window. Keys and text go to the
 * focused window, or to the event's window when nothing has focus. The wheel goes wherever
 * CWheelRouter routes it. Window events first update the cached rect and the minimised, focus and
 * capture state, then announce the change. Disabled windows get no input messages, but they still
 * receive window events.
 */
#include "CSdlEventTranslator.h"

#include "CWindowState.h"
#include "ui/CWheelRouter.h"
#include "ui/TextUtf.h"

#include <SDL.h>

namespace miniwnd {

using namespace miniskin;

namespace {

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A null target, such as no window or no route, is dropped here, so callers need not check.
    if (!hwnd) return;
    platform::MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    CWindowSystem::DeliverInput(m);
}

UINT VirtualKey(SDL_Keycode key)
{
    // Letters map to upper-case codes and digits to their ASCII codes, as Windows virtual keys do.
    // Any key not listed maps to 0 and is dropped by TranslateKey.
    if (key >= SDLK_a && key <= SDLK_z) return UINT('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return UINT('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + UINT(key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

// Keys that Windows also reports as characters.
wchar_t ControlChar(UINT vk)
{
    // Only these keys produce WM_CHAR from a key press; printable characters arrive through
    // SDL_TEXTINPUT instead.
    switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return 0;
    }
}

WindowState* ByWindowId(uint32_t id)
{
    WindowState* state = CWindowState::FindBySdlId(id);
    // A disabled window counts as missing, so input meant for it goes nowhere.
    return state && state->enabled ? state : nullptr;
}

POINT GlobalMouse() { return CWindowSystem::GetCursorPos(); }

// Shift and Ctrl as they are when the button goes down (Shift+click extends a selection).
WPARAM ModifierKeys()
{
    const SDL_Keymod mod = SDL_GetModState();
    return ((mod & KMOD_SHIFT) ? MK_SHIFT : 0) | ((mod & KMOD_CTRL) ? MK_CONTROL : 0);
}

// Mouse messages go to the capturing window while there is one.
void PostMouse(WindowState* over, UINT msg, WPARAM keys, int x, int y)
{
    HWND capture = CWindowState::Capture();
    if (capture && (!over || over->hwnd != capture)) {
        // SDL's x,y are relative to the window under the mouse, so the capture window gets the
        // global cursor converted to its own client coordinates.
        const POINT client = CWindowSystem::ScreenToClient(capture, GlobalMouse());
        Post(capture, msg, keys, MAKELPARAM(client.x, client.y));
        return;
    }
    // With no capture, an unknown or disabled window gets nothing.
    if (over) Post(over->hwnd, msg, keys, MAKELPARAM(x, y));
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    // This looks up by id directly, without ByWindowId, so disabled windows still see moves,
    // resizes and focus changes.
    WindowState* state = CWindowState::FindBySdlId(e.windowID);
    if (!state) return;
    HWND hwnd = state->hwnd;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        Post(hwnd, WM_PAINT, 1, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // Shifts the rect by the difference, which keeps its size and moves its origin to the new
        // position.
        OffsetRect(state->rect, e.data1 - state->rect.left, e.data2 - state->rect.top);
        Post(hwnd, WM_MOVE, 0, MAKELPARAM(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A SIZE_CHANGED event that repeats the cached size posts nothing.
        if (e.data1 != state->rect.Width() || e.data2 != state->rect.Height()) {
            state->rect.right = state->rect.left + e.data1;
            state->rect.bottom = state->rect.top + e.data2;
            Post(hwnd, WM_SIZE, state->zoomed ? SIZE_MAXIMIZED : 0, MAKELPARAM(e.data1, e.data2));
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        state->iconic = true;
        Post(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // Only leaving the minimised state resends the size and a repaint; other restores post
        // nothing here.
        if (state->iconic) {
            state->iconic = false;
            Post(hwnd, WM_SIZE, 0, MAKELPARAM(state->rect.Width(), state->rect.Height()));
            Post(hwnd, WM_PAINT, 1, 0);
        }
        break;
    case SDL_WINDOWEVENT_LEAVE:
        Post(hwnd, WM_MOUSELEAVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        HWND old = CWindowState::Focus();
        // Focusing the window that already has focus sends nothing.
        if (old == hwnd) break;
        CWindowState::Focus() = hwnd;
        if (old) {
            // The order follows Windows: the old window loses focus and is told which window
            // gained it, then the new window gets WM_SETFOCUS naming the old one.
            Post(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
            Post(old, WM_NCACTIVATE, 0, 0);
        }
        Post(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        Post(hwnd, WM_NCACTIVATE, 1, 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (CWindowState::Focus() == hwnd) {
            CWindowState::Focus() = nullptr;
            Post(hwnd, WM_KILLFOCUS, 0, 0);
            Post(hwnd, WM_NCACTIVATE, 0, 0);
            // The program lost the keyboard: popups (menus) close.
            for (const auto& [other, otherState] : CWindowState::Windows())
                if (otherState.visible) Post(other, WM_ACTIVATEAPP, 0, 0);
        }
        // Another window took the mouse: the capture is gone.
        if (CWindowState::Capture() == hwnd) CWindowState::Capture() = nullptr;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(hwnd, platform::WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& e)
{
    WindowState* state = ByWindowId(e.windowID);
    // The keyboard target is the focused window, or else the window the event names.
    HWND target = CWindowState::Focus() ? CWindowState::Focus() : (state ? state->hwnd : nullptr);
    const UINT vk = VirtualKey(e.keysym.sym);
    if (!target || vk == 0) return;
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // lParam holds a repeat count of 1, bit 30 for auto-repeat, and CWindowSystem's flags for
    // known key state, Shift and Ctrl.
    LPARAM lParam = 1 | (e.repeat ? (LPARAM(1) << 30) : 0) | CWindowSystem::kKeyStateKnown;
    if (e.keysym.mod & KMOD_SHIFT) lParam |= CWindowSystem::kKeyShift;
    if (e.keysym.mod & KMOD_CTRL) lParam |= CWindowSystem::kKeyCtrl;
    if (e.type == SDL_KEYDOWN) {
        Post(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lParam);
        const wchar_t c = ControlChar(vk);
        // Alt or Ctrl suppresses the character, so Ctrl+Backspace, for example, sends only the
        // key-down.
        if (c && !alt && !(e.keysym.mod & KMOD_CTRL)) Post(target, WM_CHAR, WPARAM(c), lParam);
    } else {
        // On key-up, bits 30 and 31 are set: previously down, and releasing.
        Post(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, lParam | (LPARAM(3) << 30));
    }
}

void TranslateText(const SDL_TextInputEvent& e)
{
    WindowState* state = ByWindowId(e.windowID);
    HWND target = CWindowState::Focus() ? CWindowState::Focus() : (state ? state->hwnd : nullptr);
    if (!target) return;
    const std::wstring text = TextUtf::FromUtf8(e.text);
    for (wchar_t c : text) {
        // Where wchar_t is wider than 16 bits, characters above U+FFFF are sent as a UTF-16
        // surrogate pair in two WM_CHAR messages. Example: U+1F600 gives v 0xF600, so 0xD83D and
        // then 0xDE00.
        if (uint32_t(c) >= 0x10000) {
            const uint32_t v = uint32_t(c) - 0x10000;
            Post(target, WM_CHAR, 0xD800 + (v >> 10), 1);
            Post(target, WM_CHAR, 0xDC00 + (v & 0x3FF), 1);
        } else {
            Post(target, WM_CHAR, WPARAM(c), 1);
        }
    }
}

// The input method's pre-edit text: kept where the control reads it, announced
// to the focused window as a composition message.
void TranslateEditing(const SDL_TextEditingEvent& e)
{
    WindowState* state = ByWindowId(e.windowID);
    HWND target = CWindowState::Focus() ? CWindowState::Focus() : (state ? state->hwnd : nullptr);
    if (!target) return;
    // start is the cursor position within the pre-edit text, as SDL reports it.
    CWindowSystem::SetComposition(TextUtf::FromUtf8(e.text), e.start);
    Post(target, WM_IME_COMPOSITION, 0, 0);
}

} // namespace

void CSdlEventTranslator::Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        // During a non-client drag the pointer moves the window, and no WM_MOUSEMOVE is posted.
        if (CWindowSystem::NcDragActive()) {
            CWindowSystem::FollowNcDrag(GlobalMouse());
            break;
        }
        // Only the left and right buttons go into wParam; motion carries no modifier flags.
        WPARAM keys = (event.motion.state & SDL_BUTTON_LMASK ? MK_LBUTTON : 0) | (event.motion.state & SDL_BUTTON_RMASK ? MK_RBUTTON : 0);
        PostMouse(ByWindowId(event.motion.windowID), WM_MOUSEMOVE, keys, event.motion.x, event.motion.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN: {
        if (CWindowSystem::NcDragActive()) break;
        WindowState* state = ByWindowId(event.button.windowID);
        if (event.button.button == SDL_BUTTON_LEFT) {
            // SDL counts clicks in a row. Even counts (2, 4, …) become double-clicks and odd
            // counts plain downs, so a triple click arrives as a double-click followed by a down.
            const bool doubleClick = event.button.clicks >= 2 && event.button.clicks % 2 == 0;
            PostMouse(state, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON | ModifierKeys(), event.button.x,
                      event.button.y);
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            // The right button gets no Shift or Ctrl flags.
            PostMouse(state, WM_RBUTTONDOWN, MK_RBUTTON, event.button.x, event.button.y);
        }
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        if (CWindowSystem::NcDragActive()) {
            // The left release that ends a non-client drag ends it here and is not delivered as
            // WM_LBUTTONUP.
            if (event.button.button == SDL_BUTTON_LEFT) CWindowState::EndDrag();
            break;
        }
        WindowState* state = ByWindowId(event.button.windowID);
        // Button-up messages report no buttons or keys in wParam.
        if (event.button.button == SDL_BUTTON_LEFT)
            PostMouse(state, WM_LBUTTONUP, 0, event.button.x, event.button.y);
        else if (event.button.button == SDL_BUTTON_RIGHT)
            PostMouse(state, WM_RBUTTONUP, 0, event.button.x, event.button.y);
        break;
    }
    case SDL_MOUSEWHEEL: {
        WindowState* state = ByWindowId(event.wheel.windowID);
        // Wheel events with no vertical motion are ignored.
        if (!state || event.wheel.y == 0) break;
        const POINT screen = GlobalMouse();
        // Each notch is WHEEL_DELTA, and flipped devices reverse the sign. Example: y 1 on a
        // flipped device gives -120.
        const int delta = event.wheel.y * WHEEL_DELTA * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
        // Route chooses the target from the event's window and the cursor's screen point, so the
        // target may differ from the window SDL names.
        HWND target = CWheelRouter::Instance().Route(state->hwnd, screen);
        // The delta is packed as a signed 16-bit value in the high word of wParam, and the
        // cursor's screen point goes into lParam.
        Post(target, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16), MAKELPARAM(screen.x, screen.y));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_TEXTEDITING:
        TranslateEditing(event.edit);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    default:
        break;
    }
}

} // namespace miniwnd
