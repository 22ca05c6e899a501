#pragma once
// Internal: what the window system keeps per host window, shared between the
// window calls and the SDL event translation.

#include "ui/CWindowSystem.h"

#include <map>

struct SDL_Window;

namespace miniwnd {

struct WindowState {
    HWND hwnd = nullptr;
    SDL_Window* sdl = nullptr;
    RECT rect{};          // screen rectangle (the whole window is client area)
    RECT restoreRect{};   // before maximising
    bool visible = false;
    bool enabled = true;
    bool zoomed = false;
    bool iconic = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    std::wstring title;
    std::wstring className;
};

struct NcDrag {
    HWND hwnd = nullptr;
    int hitCode = 0;
    POINT startMouse{};
    RECT startRect{};
};

class CWindowState {
public:
    static std::map<HWND, WindowState>& Windows();
    static WindowState* Find(HWND hwnd);
    static WindowState* FindBySdlId(uint32_t windowId);
    static NcDrag& Drag();
    static HWND& Capture();
    static HWND& Focus();
    // Moves or resizes the dragged window to follow the mouse.
    static void FollowDrag(POINT mouseScreen);
    static void EndDrag();
    // Records a new client size and tells the window (WM_SIZE).
    static void ApplyRect(WindowState& state, const RECT& rect, bool notify);
};

} // namespace miniwnd
