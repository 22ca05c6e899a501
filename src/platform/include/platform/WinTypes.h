#pragma once
// The small set of Windows-shaped types the program is written against. Handles
// are opaque ids handed out by the platform layer, never pointers to real memory.

#include <cstdint>
#include <functional>

namespace platform {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;

struct HWND__;
using HWND = HWND__*;

constexpr DWORD INFINITE = 0xFFFFFFFF;

// A window procedure. Message windows and host windows alike are driven by one.
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// The classic timer callback: (window or null, WM_TIMER, timer id, tick count).
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
};

// Message numbers keep their Windows values so that logs and peers agree.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
// RegisterWindowMessage hands out numbers from this range.
constexpr UINT WM_REGISTERED_FIRST = 0xC000;
constexpr UINT WM_REGISTERED_LAST = 0xFFFF;

// Window timers shorter or longer than this are clamped, as on Windows.
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// SendMessageTimeout flags. SMTO_BLOCK: the waiting sender handles no messages
// sent to its own thread meanwhile. SMTO_ABORTIFHUNG is accepted and has no
// effect (a target is never judged hung).
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

} // namespace platform
