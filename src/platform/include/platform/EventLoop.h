#pragma once
// Per-thread message loop with Windows semantics.
//
// Every thread that creates a window or asks for messages owns one loop; it is
// created on first use. Window handles are ids bound to the thread that created
// them. Contract:
//  - PostMessage / PostThreadMessage may be called from any thread; they queue
//    the message and wake the owning loop at once (never by polling). Posting to
//    a destroyed window returns false and drops the message.
//  - SendMessage on the owning thread calls the window procedure directly; from
//    another thread it queues the call and blocks until the owner has run it.
//  - GetMessage blocks until a message is ready, returns 0 for WM_QUIT and 1
//    otherwise. Timers are delivered as WM_TIMER when due; with nothing due the
//    loop sleeps (an idle loop uses no CPU). GetMessage may be called again from
//    inside a window procedure: that is a nested (modal) loop.
//  - Timers (SetTimer) fire on the thread that set them; with a TIMERPROC the
//    procedure is called instead of the window procedure. A null window gives a
//    thread timer whose id is chosen by the loop.

#include "platform/WinTypes.h"

#include <memory>

namespace platform {

// How a loop sleeps between turns. The default waits on the loop's own queue;
// a window backend (SDL) installs one that waits for its events instead and
// turns them into messages. Wait returns early when Wake is called (from any
// thread) or when the backend has something to deliver.
class LoopWaiter {
public:
    virtual ~LoopWaiter() = default;
    // Sleeps until woken or until timeoutMs passes (INFINITE: no time-out).
    virtual void Wait(DWORD timeoutMs) = 0;
    // Thread-safe: ends a current or the next Wait early.
    virtual void Wake() = 0;
};

// Replaces the calling thread's waiter (for example by the SDL backend).
void SetLoopWaiter(std::unique_ptr<LoopWaiter> waiter);

DWORD GetCurrentThreadId();

// Windows (message-only or, once the UI backend attaches one, visible).
HWND CreateWindowHandle(WNDPROC proc);
// Sends WM_DESTROY, kills the window's timers and frees the handle.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
DWORD GetWindowThreadId(HWND hwnd);
// Replaces the procedure (subclassing); returns the previous one.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// hwnd filter: null takes messages of any window of this thread (and thread
// messages); min/max 0,0 takes every message number.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlag);
LRESULT DispatchMessage(const MSG* msg);

// Runs GetMessage/DispatchMessage until WM_QUIT; returns the quit code.
int RunMessageLoop();

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds since an arbitrary start, monotonic (GetTickCount).
DWORD GetTickCount();
uint64_t GetTickCount64();

} // namespace platform
