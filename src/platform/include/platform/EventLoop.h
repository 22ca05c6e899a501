#pragma once
// Per-thread message loop with Windows semantics.
//
// Every thread that creates a window or asks for messages owns one loop; it is
// created on first use. Window handles are ids bound to the thread that created
// them, handed out by a counter (a destroyed window's id is not given again).
// Contract:
//  - PostMessage / PostThreadMessage may be called from any thread; they queue
//    the message and wake the owning loop at once (never by polling). Messages
//    posted by one thread arrive in the order they were posted. Posting to a
//    destroyed window (or a thread whose loop has ended) returns false and
//    drops the message.
//  - SendMessage on the owning thread calls the window procedure directly; from
//    another thread it queues the call and blocks until the owner has run it.
//    While it waits, the sender runs messages other threads send to it, so two
//    threads that send to each other do not deadlock.
//  - GetMessage blocks until a message is ready, returns 0 for WM_QUIT, 1 for
//    any other message and -1 when the window filter is not a window of this
//    thread. Order of delivery: messages sent from other threads (run inside
//    GetMessage/PeekMessage), posted messages, WM_QUIT, then due timers.
//    WM_QUIT is returned whatever the filters are. GetMessage may be called
//    again from inside a window procedure: that is a nested (modal) loop; a
//    quit ends only the loop that takes it, the modal code posts it again with
//    PostQuitMessage to end the outer loop too.
//  - Timers (SetTimer) fire on the thread that set them as WM_TIMER with
//    wParam = timer id and lParam = the TIMERPROC (or 0). A due timer yields one
//    WM_TIMER however late it is, and its next period starts when that message
//    is taken. With a TIMERPROC, DispatchMessage calls the procedure instead of
//    the window procedure. A null window gives a thread timer whose id is
//    chosen by the loop; it works on a thread without windows.
//  - With nothing ready the loop sleeps in its waiter until a post or the next
//    timer deadline (an idle loop uses no CPU).
//  - When a thread ends, its loop ends with it: its windows are freed without
//    further messages, its timers are dropped and senders still waiting on it
//    get 0.

#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// How a loop sleeps between turns. The default waits on the loop's own queue;
// a window backend (SDL) installs one that waits for its events instead and
// turns them into messages. Wait returns early when Wake is called (from any
// thread) or when the backend has something to deliver.
//
// The loop calls Wait exactly once per turn of GetMessage/PeekMessage (with
// time-out 0 when a message is already ready, so a backend gets its turn even
// under a stream of posts), and every post calls the owning loop's Wake.
// Lifetime: the installed waiter lives until its thread's loop ends (thread
// exit). A waiter replaced by SetLoopWaiter is released once no other thread
// is inside its Wake, so Wake never runs on a destroyed waiter.
class LoopWaiter {
public:
    virtual ~LoopWaiter() = default;
    // Sleeps until woken or until timeoutMs passes (INFINITE: no time-out).
    // A Wake that came before Wait makes the next Wait return at once. Wait(0)
    // comes once per message taken, so it should only poll (a timed wait on
    // an expired deadline costs a system call and often a reschedule).
    virtual void Wait(DWORD timeoutMs) = 0;
    // Thread-safe: ends a current or the next Wait early.
    virtual void Wake() = 0;
};

// Replaces the calling thread's waiter (for example by the SDL backend); null
// puts the default waiter back.
void SetLoopWaiter(std::unique_ptr<LoopWaiter> waiter);

// The kernel thread id (gettid).
DWORD GetCurrentThreadId();

// Windows (message-only or, once the UI backend attaches one, visible).
// Sends WM_CREATE (lParam 0) before returning; a procedure that answers -1
// refuses the window, which is then destroyed, and null is returned.
HWND CreateWindowHandle(WNDPROC proc);
// Sends WM_DESTROY (the last message the procedure gets), kills the window's
// timers, drops its queued messages and frees the handle. Only the owning
// thread may destroy a window; false for another thread's window, an unknown
// handle or a window already being destroyed.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// 0 for an unknown handle.
DWORD GetWindowThreadId(HWND hwnd);
// Replaces the procedure (subclassing); returns the previous one.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
// One pointer-sized value per window for its owner (GWL_USERDATA); the setter
// returns the previous value, both give 0 for an unknown handle.
LONG_PTR SetWindowUserData(HWND hwnd, LONG_PTR value);
LONG_PTR GetWindowUserData(HWND hwnd);
// Calls a window procedure (typically the one SetWindowProc returned); 0 for an
// empty one.
LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A process-wide message number for a name (compared without regard to ASCII
// case), from WM_REGISTERED_FIRST up; the same name always gives the same
// number. 0 for an empty name or when the range is used up.
UINT RegisterWindowMessage(const std::string& name);

// A null hwnd posts a thread message to the calling thread.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// False when the thread has no loop (it never created a window nor asked for
// messages) or its loop has ended.
bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 for an unknown window or when the owner ends before answering.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage that gives up after timeoutMs (an answer that comes later is
// dropped). True with *result set when the procedure ran in time; false on
// time-out, an unknown window or an owner that ended. result may be null.
BOOL SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                        UINT timeoutMs, LRESULT* result);
void PostQuitMessage(int exitCode);

// hwnd filter: null takes messages of any window of this thread (and thread
// messages); min/max 0,0 takes every message number.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlag);
// Calls the target window's procedure (the TIMERPROC for a WM_TIMER that
// carries one and names a live timer of this thread); 0 for thread messages
// and for windows that are gone or belong to another thread.
LRESULT DispatchMessage(const MSG* msg);

// Runs GetMessage/DispatchMessage until WM_QUIT; returns the quit code (-1
// when GetMessage fails, which only happens once the thread's loop has ended).
int RunMessageLoop();

// Message hooks (WH_GETMESSAGE): called on the hooking thread with every
// message GetMessage or PeekMessage is about to return (removeFlag tells which
// PeekMessage mode took it); a hook may change the message, for example send
// it to another window or clear its window so it goes nowhere. A hook may
// remove itself or others while it runs. 0 for an empty hook.
using MessageHook = std::function<void(UINT removeFlag, MSG* msg)>;
UINT_PTR AddMessageHook(MessageHook hook);
bool RemoveMessageHook(UINT_PTR hookId);

// hwnd must be a window of the calling thread (else 0 / false). Returns the
// timer id: for a window timer the given id (or 1 when the id is 0; the timer
// itself keeps id 0, as on Windows), for a thread
// timer a new id unless id names a live thread timer of this thread, which is
// then reset. Setting an existing timer again replaces it. The period is
// clamped to USER_TIMER_MINIMUM .. USER_TIMER_MAXIMUM.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds since an arbitrary start, monotonic (GetTickCount).
DWORD GetTickCount();
uint64_t GetTickCount64();

} // namespace platform
