/*
 * Runs one thread's message queue in the manner of the Windows message API. Other threads add
 * posted and sent messages under the mutex and then wake the waiter. In Get or Peek the owning
 * thread answers sent messages, sleeps no longer than until the next timer, and answers sends
 * again. It then takes the first matching posted message, else a pending quit, else a due timer,
 * and passes it to the hooks. Close empties everything and answers waiting senders with nothing.
 */
#include "EventLoop.h"

#include "DefaultLoopWaiter.h"
#include "WindowRegistry.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

using Clock = TimerQueue::Clock;

// Two zero bounds mean no range filter, while WM_TIMER..WM_TIMER admits only timer messages.
bool InFilterRange(UINT message, UINT filterMin, UINT filterMax)
{
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

// A null window filter admits every message, including thread messages with a null hwnd, and any
// other filter excludes them.
bool MatchesFilter(const MSG& msg, HWND hwndFilter, UINT filterMin, UINT filterMax)
{
    return (hwndFilter == nullptr || msg.hwnd == hwndFilter) &&
           InFilterRange(msg.message, filterMin, filterMax);
}

// Closes the thread's loop when the thread ends. The loop object itself may
// live on a little in other threads' hands (a post in flight), closed.
struct LoopHolder {
    std::shared_ptr<EventLoop> loop;
    ~LoopHolder()
    {
        if (loop)
            loop->Close();
    }
};

// Its destructor runs when the thread ends, and that is what closes the thread's loop.
thread_local LoopHolder t_loopHolder;

} // namespace

// The loop has a default waiter from the start, so posts wake it before any backend installs its
// own.
EventLoop::EventLoop(DWORD threadId)
    : m_threadId(threadId), m_waiter(std::make_shared<DefaultLoopWaiter>())
{
}

EventLoop& EventLoop::Current()
{
    return *CurrentShared();
}

std::shared_ptr<EventLoop> EventLoop::CurrentShared()
{
    // The first call on a thread creates the loop and registers it under the thread id, so other
    // threads can find it for thread posts.
    if (!t_loopHolder.loop) {
        t_loopHolder.loop = std::make_shared<EventLoop>(GetCurrentThreadId());
        WindowRegistry::Instance().AddThread(t_loopHolder.loop->ThreadId(), t_loopHolder.loop);
    }
    return t_loopHolder.loop;
}

EventLoop* EventLoop::CurrentIfAny()
{
    return t_loopHolder.loop.get();
}

// The procedure is looked up at each call, so a replacement from SetWindowProc applies to the next
// message. An unknown window or an empty procedure gives 0.
LRESULT EventLoop::CallProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto proc = WindowRegistry::Instance().ProcOf(hwnd);
    return proc && *proc ? (*proc)(hwnd, msg, wParam, lParam) : 0;
}

bool EventLoop::Post(const MSG& msg)
{
    std::shared_ptr<LoopWaiter> waiter;
    {
        std::lock_guard lock(m_mutex);
        // Thread messages (null hwnd) are accepted while the loop is open, but window messages
        // only for windows this loop still owns. The waiter is copied under the lock and woken
        // after the lock is released.
        if (m_closed || (msg.hwnd != nullptr && !m_windows.contains(msg.hwnd)))
            return false;
        m_posted.push_back(msg);
        waiter = m_waiter;
    }
    waiter->Wake();
    return true;
}

bool EventLoop::QueueSend(std::shared_ptr<SentMessage> sent)
{
    std::shared_ptr<LoopWaiter> waiter;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || !m_windows.contains(sent->hwnd))
            return false;
        m_sent.push_back(std::move(sent));
        waiter = m_waiter;
    }
    waiter->Wake();
    return true;
}

void EventLoop::Wake()
{
    std::shared_ptr<LoopWaiter> waiter;
    {
        std::lock_guard lock(m_mutex);
        waiter = m_waiter;
    }
    // The waiter is null after Close has moved it out.
    if (waiter)
        waiter->Wake();
}

void EventLoop::SetWaiter(std::unique_ptr<LoopWaiter> waiter)
{
    std::shared_ptr<LoopWaiter> replaced;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        replaced = std::move(m_waiter);
        // A null argument installs a fresh default waiter.
        if (waiter)
            m_waiter = std::move(waiter);
        else
            m_waiter = std::make_shared<DefaultLoopWaiter>();
    }
    // The old waiter goes once the last poster that copied it has left its
    // Wake. Messages posted before the swap are already queued and are seen
    // by the next turn, which looks at the queue before it waits.
}

bool EventLoop::AddWindow(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_windows.insert(hwnd);
    return true;
}

void EventLoop::RemoveWindow(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    m_windows.erase(hwnd);
    // Posts already queued for the window are dropped too, so no Get returns a message for a
    // window that is gone.
    std::erase_if(m_posted, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
}

bool EventLoop::OwnsWindow(HWND hwnd) const
{
    std::lock_guard lock(m_mutex);
    return m_windows.contains(hwnd);
}

bool EventLoop::IsClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

BOOL EventLoop::Get(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax)
{
    for (;;) {
        // A window filter that stops being ours would otherwise block forever.
        if (IsClosed() || (hwndFilter != nullptr && !OwnsWindow(hwndFilter)))
            return -1;
        // Sends are answered before and after the wait, so a send that woke the loop is answered
        // even when no post follows. The wait is 0 when a message is ready, otherwise it lasts
        // until the next timer, or INFINITE without timers. If the wake brought nothing that
        // matches, the loop goes round again.
        HandleIncomingSends();
        const bool ready = HasReadyMessage(hwndFilter, filterMin, filterMax);
        WaitOnce(ready ? 0 : TimeoutUntilNextTimer());
        HandleIncomingSends();
        if (TakeMessage(msg, hwndFilter, filterMin, filterMax, true)) {
            RunHooks(PM_REMOVE, msg);
            return msg->message == WM_QUIT ? 0 : 1;
        }
    }
}

BOOL EventLoop::Peek(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, UINT removeFlag)
{
    // Peek never blocks, and a closed loop or a foreign filter window gives 0.
    if (IsClosed() || (hwndFilter != nullptr && !OwnsWindow(hwndFilter)))
        return 0;
    HandleIncomingSends();
    WaitOnce(0);
    HandleIncomingSends();
    if (!TakeMessage(msg, hwndFilter, filterMin, filterMax, (removeFlag & PM_REMOVE) != 0))
        return 0;
    // Hooks see the message even when PM_NOREMOVE left it queued, and they get the caller's flag.
    RunHooks(removeFlag, msg);
    return 1;
}

bool EventLoop::AwaitReply(const SentMessage& sent, DWORD timeoutMs, bool handleIncoming)
{
    const bool bounded = timeoutMs != INFINITE;
    // The deadline is fixed once, and each wait is the rest rounded up: a 100 ms limit with 40 ms
    // gone waits 60 ms. Without handleIncoming, sends to this thread wait until the reply has
    // come.
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
    for (;;) {
        if (handleIncoming)
            HandleIncomingSends();
        // Acquire pairs with the release in Complete, so result and answered are read as the
        // target wrote them.
        if (sent.done.load(std::memory_order_acquire))
            return true;
        if (IsClosed())
            return false;
        DWORD waitMs = INFINITE;
        if (bounded) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            waitMs = DWORD(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        }
        WaitOnce(waitMs);
    }
}

void EventLoop::PostQuit(int exitCode)
{
    // The quit is a flag, not a queued message, so a second call only changes the code.
    // TakeMessage returns it after any matching posted messages.
    m_quitPending = true;
    m_quitCode = exitCode;
    Wake();
}

UINT_PTR EventLoop::AddHook(MessageHook hook)
{
    if (!hook)
        return 0;
    // Ids start at 1, so 0 reports a null hook that was refused.
    const UINT_PTR id = m_nextHookId++;
    m_hooks.push_back(Hook{id, std::make_shared<MessageHook>(std::move(hook))});
    return id;
}

bool EventLoop::RemoveHook(UINT_PTR hookId)
{
    return std::erase_if(m_hooks, [hookId](const Hook& hook) { return hook.id == hookId; }) > 0;
}

void EventLoop::Close()
{
    std::unordered_set<HWND> windows;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::shared_ptr<LoopWaiter> waiter;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        windows.swap(m_windows);
        sent.swap(m_sent);
        m_posted.clear();
        waiter = std::move(m_waiter);
    }
    auto& registry = WindowRegistry::Instance();
    // The registry and the senders are handled from the swapped-out copies after the lock is
    // released. Each waiting sender is completed unanswered, so its SendMessageTimeout returns 0.
    for (HWND hwnd : windows)
        registry.Remove(hwnd);
    registry.RemoveThread(m_threadId, this);
    m_timers.Clear();
    m_hooks.clear();
    for (auto& message : sent)
        Complete(*message, 0, false);
}

bool EventLoop::HandleIncomingSends()
{
    bool handled = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(m_mutex);
            if (m_sent.empty())
                break;
            // One send is taken at a time under the lock and its procedure is called outside it.
            // The procedure may therefore post or send itself, and sends queued meanwhile are
            // handled in the same call.
            sent = std::move(m_sent.front());
            m_sent.pop_front();
        }
        // The window may have gone between queueing and now.
        const bool alive = OwnsWindow(sent->hwnd);
        const LRESULT result =
            alive ? CallProcedure(sent->hwnd, sent->message, sent->wParam, sent->lParam) : 0;
        Complete(*sent, result, alive);
        handled = true;
    }
    return handled;
}

void EventLoop::Complete(SentMessage& sent, LRESULT result, bool answered)
{
    sent.result = result;
    sent.answered = answered;
    // result and answered are written before the release store, and then the sender's loop is
    // woken to recheck done.
    sent.done.store(true, std::memory_order_release);
    sent.sender->Wake();
}

bool EventLoop::HasReadyMessage(HWND hwndFilter, UINT filterMin, UINT filterMax)
{
    {
        std::lock_guard lock(m_mutex);
        if (std::any_of(m_posted.begin(), m_posted.end(), [&](const MSG& msg) {
                return MatchesFilter(msg, hwndFilter, filterMin, filterMax);
            }))
            return true;
    }
    // The order matches TakeMessage: posted messages, then a pending quit, then due timers. Timers
    // are only looked at here (remove false), and only when WM_TIMER lies within the filter range.
    if (m_quitPending)
        return true;
    if (!InFilterRange(WM_TIMER, filterMin, filterMax))
        return false;
    return m_timers.TakeDue(Clock::now(), hwndFilter, false).has_value();
}

bool EventLoop::TakeMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, bool remove)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_posted.begin(), m_posted.end(), [&](const MSG& queued) {
            return MatchesFilter(queued, hwndFilter, filterMin, filterMax);
        });
        if (it != m_posted.end()) {
            *msg = *it;
            // Without remove the message stays queued, and the next take returns it again.
            if (remove)
                m_posted.erase(it);
            return true;
        }
    }
    // A quit ignores the filters so that any loop, modal ones included, ends.
    if (m_quitPending) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(m_quitCode), 0, GetTickCount()};
        // The quit stays pending when it is only peeked at.
        if (remove)
            m_quitPending = false;
        return true;
    }
    if (!InFilterRange(WM_TIMER, filterMin, filterMax))
        return false;
    auto timer = m_timers.TakeDue(Clock::now(), hwndFilter, remove);
    if (!timer)
        return false;
    *msg = *timer;
    return true;
}

DWORD EventLoop::TimeoutUntilNextTimer() const
{
    auto deadline = m_timers.NextDeadline();
    if (!deadline)
        return INFINITE;
    const auto now = Clock::now();
    if (*deadline <= now)
        return 0;
    // Rounded up: waking a little early would only cost another turn, but a
    // zero wait before the deadline would spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    // The wait is rounded up, so 2.3 ms left waits 3 ms. It is capped below INFINITE so a far-off
    // timer is not read as no time-out.
    return DWORD(std::min<long long>(ms, INFINITE - 1));
}

void EventLoop::WaitOnce(DWORD timeoutMs)
{
    // Only the owner replaces m_waiter, so it may read it without the lock.
    // The copy keeps the waiter alive should something the backend runs
    // inside Wait install another one.
    std::shared_ptr<LoopWaiter> waiter = m_waiter;
    if (waiter)
        waiter->Wait(timeoutMs);
}

void EventLoop::RunHooks(UINT removeFlag, MSG* msg)
{
    if (m_hooks.empty())
        return;
    // A copy, because a hook may add or remove hooks while it runs; a hook
    // removed by an earlier one in this round is skipped.
    const std::vector<Hook> hooks = m_hooks;
    for (const Hook& hook : hooks) {
        const bool stillInstalled = std::any_of(m_hooks.begin(), m_hooks.end(),
                                                [&](const Hook& h) { return h.id == hook.id; });
        if (stillInstalled)
            (*hook.hook)(removeFlag, msg);
    }
}

} // namespace platform
