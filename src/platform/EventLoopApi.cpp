// The Windows-shaped functions of platform/EventLoop.h, each a short call into
// the calling thread's loop, the target's loop or the window registry.

#include "EventLoop.h"
#include "WindowRegistry.h"

namespace platform {

namespace {

WindowRegistry& Registry()
{
    return WindowRegistry::Instance();
}

} // namespace

void SetLoopWaiter(std::unique_ptr<LoopWaiter> waiter)
{
    EventLoop::Current().SetWaiter(std::move(waiter));
}

// The window is registered and joined to the loop before WM_CREATE is sent, so the procedure can
// already post to it or set its timers there. A result of -1 destroys the window again, which
// sends it WM_DESTROY, and yields null.
HWND CreateWindowHandle(WNDPROC proc)
{
    auto loop = EventLoop::CurrentShared();
    if (loop->IsClosed())
        return nullptr;
    HWND hwnd = Registry().Add(loop, loop->ThreadId(), std::move(proc));
    loop->AddWindow(hwnd);
    if (EventLoop::CallProcedure(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

bool DestroyWindow(HWND hwnd)
{
    // Destruction proceeds only when the registry's BeginDestroy accepts the window for the
    // calling thread. Otherwise no message is sent and false is returned.
    if (!Registry().BeginDestroy(hwnd, GetCurrentThreadId()))
        return false;
    EventLoop& loop = EventLoop::Current();
    // WM_DESTROY is the last message the procedure gets: owners free the
    // object behind the procedure there.
    EventLoop::CallProcedure(hwnd, WM_DESTROY, 0, 0);
    // After the procedure's last word, so timers and posts it made on the way
    // out go too. The loop forgets the window first: from then on posts from
    // other threads fail instead of queueing for a window that is gone.
    loop.Timers().KillWindowTimers(hwnd);
    loop.RemoveWindow(hwnd);
    Registry().Remove(hwnd);
    return true;
}

bool IsWindow(HWND hwnd)
{
    return hwnd != nullptr && Registry().Contains(hwnd);
}

DWORD GetWindowThreadId(HWND hwnd)
{
    return Registry().ThreadOf(hwnd);
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    return Registry().ReplaceProc(hwnd, std::move(proc));
}

LONG_PTR SetWindowUserData(HWND hwnd, LONG_PTR value)
{
    return Registry().SetUserData(hwnd, value);
}

LONG_PTR GetWindowUserData(HWND hwnd)
{
    return Registry().UserData(hwnd);
}

// An empty procedure gives 0 instead of a call.
LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

UINT RegisterWindowMessage(const std::string& name)
{
    return Registry().RegisterMessageName(name);
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const MSG message{hwnd, msg, wParam, lParam, GetTickCount()};
    // A null window posts a thread message to the calling thread's own loop.
    if (hwnd == nullptr)
        return EventLoop::Current().Post(message);
    auto loop = Registry().LoopOf(hwnd);
    // The result is false when the window is unknown or its loop refuses the post.
    return loop && loop->Post(message);
}

bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto loop = Registry().LoopOfThread(threadId);
    return loop && loop->Post(MSG{nullptr, msg, wParam, lParam, GetTickCount()});
}

BOOL SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                        UINT timeoutMs, LRESULT* result)
{
    auto target = Registry().LoopOf(hwnd);
    if (!target)
        return 0;
    // On the target's own thread the procedure is called directly, without the queue, so the
    // time-out does not apply.
    if (target->ThreadId() == GetCurrentThreadId()) {
        const LRESULT answer = EventLoop::CallProcedure(hwnd, msg, wParam, lParam);
        if (result)
            *result = answer;
        return 1;
    }
    auto self = EventLoop::CurrentShared();
    auto sent = std::make_shared<EventLoop::SentMessage>();
    sent->hwnd = hwnd;
    sent->message = msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    if (!target->QueueSend(sent))
        return 0;
    // The result is 0 when the target refused the send, the time-out passed, this loop closed, or
    // the target ended before answering. After a time-out the shared record stays valid, and the
    // target may still run the procedure, but that answer is dropped. With SMTO_BLOCK this thread
    // answers no sends while it waits.
    if (!self->AwaitReply(*sent, timeoutMs, (flags & SMTO_BLOCK) == 0) || !sent->answered)
        return 0;
    if (result)
        *result = sent->result;
    return 1;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Any failure reads as 0, the same as a procedure that answered 0.
    LRESULT result = 0;
    SendMessageTimeout(hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return result;
}

void PostQuitMessage(int exitCode)
{
    EventLoop::Current().PostQuit(exitCode);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr)
        return -1;
    return EventLoop::Current().Get(msg, hwnd, filterMin, filterMax);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlag)
{
    if (msg == nullptr)
        return 0;
    return EventLoop::Current().Peek(msg, hwnd, filterMin, filterMax, removeFlag);
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    // A thread without a loop owns no windows or timers, so nothing is dispatched.
    EventLoop* loop = EventLoop::CurrentIfAny();
    if (loop == nullptr)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure of a live timer of this thread is called: a posted
        // WM_TIMER with a made-up lParam must not become a jump to any address.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (loop->Timers().Holds(msg->hwnd, msg->wParam, proc))
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Thread messages and windows of other threads are not dispatched.
    if (msg->hwnd == nullptr || !loop->OwnsWindow(msg->hwnd))
        return 0;
    return EventLoop::CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int RunMessageLoop()
{
    MSG msg;
    BOOL got;
    while ((got = GetMessage(&msg, nullptr, 0, 0)) != 0) {
        // The result is -1 once the loop is closed, otherwise the exit code carried in WM_QUIT's
        // wParam.
        if (got == -1)
            return -1;
        DispatchMessage(&msg);
    }
    return int(msg.wParam);
}

UINT_PTR AddMessageHook(MessageHook hook)
{
    return EventLoop::Current().AddHook(std::move(hook));
}

bool RemoveMessageHook(UINT_PTR hookId)
{
    EventLoop* loop = EventLoop::CurrentIfAny();
    return loop && loop->RemoveHook(hookId);
}

// A window timer needs a window of the calling thread's loop, while a null window makes a thread
// timer. For a window timer, a 0 from the timer queue is reported as 1.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    EventLoop& loop = EventLoop::Current();
    if (hwnd != nullptr && !loop.OwnsWindow(hwnd))
        return 0;
    const UINT_PTR timerId = loop.Timers().Set(hwnd, id, elapseMs, proc, TimerQueue::Clock::now());
    return hwnd != nullptr && timerId == 0 ? 1 : timerId;
}

bool KillTimer(HWND hwnd, UINT_PTR id)
{
    // A thread that never had a loop has no timers, so the result is false.
    EventLoop* loop = EventLoop::CurrentIfAny();
    if (loop == nullptr || (hwnd != nullptr && !loop->OwnsWindow(hwnd)))
        return false;
    return loop->Timers().Kill(hwnd, id);
}

} // namespace platform
