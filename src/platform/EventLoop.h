#pragma once
// One thread's message loop: the queue other threads post and send into, the
// thread's timers and message hooks, and the waiter it sleeps in. The public
// functions in platform/EventLoop.h are thin calls into the calling thread's
// loop (or, for posts and sends, the target's loop).
//
// Threading: Post, QueueSend and Wake may be called from any thread and take
// m_mutex only briefly; they never call foreign code under it (the waiter's
// Wake runs after the lock is released, on a shared copy of the waiter). All
// other members belong to the owning thread, which is why the timers and
// hooks need no lock.

#include "TimerQueue.h"
#include "platform/EventLoop.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

class EventLoop : public std::enable_shared_from_this<EventLoop> {
public:
    // A SendMessage from another thread, waiting in the target's queue. The
    // target fills in the answer and wakes the sender's loop.
    struct SentMessage {
        HWND hwnd = nullptr;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        std::shared_ptr<EventLoop> sender;
        LRESULT result = 0;
        bool answered = false;          // false when the target ended first
        std::atomic<bool> done{false};  // publishes result and answered
    };

    explicit EventLoop(DWORD threadId);
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // The calling thread's loop, created on first use and closed when the
    // thread ends.
    static EventLoop& Current();
    static std::shared_ptr<EventLoop> CurrentShared();
    // Null when the calling thread never needed a loop.
    static EventLoop* CurrentIfAny();
    // Calls the window's current procedure; 0 when it has none.
    static LRESULT CallProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    DWORD ThreadId() const { return m_threadId; }

    // Any thread. False when the loop has ended or the message's window is not
    // (or no longer) one of this loop's windows.
    bool Post(const MSG& msg);
    bool QueueSend(std::shared_ptr<SentMessage> sent);
    void Wake();

    // Owning thread only.
    void SetWaiter(std::unique_ptr<LoopWaiter> waiter);
    bool AddWindow(HWND hwnd);
    // Forgets the window and drops its queued messages.
    void RemoveWindow(HWND hwnd);
    bool OwnsWindow(HWND hwnd) const;
    bool IsClosed() const;
    BOOL Get(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax);
    BOOL Peek(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, UINT removeFlag);
    // Blocks until the target answered sent (true) or timeoutMs passed (false),
    // running messages other threads send here meanwhile when handleIncoming.
    bool AwaitReply(const SentMessage& sent, DWORD timeoutMs, bool handleIncoming);
    void PostQuit(int exitCode);
    TimerQueue& Timers() { return m_timers; }
    UINT_PTR AddHook(MessageHook hook);
    bool RemoveHook(UINT_PTR hookId);
    // Ends the loop (thread exit): frees its windows without messages, drops
    // timers, hooks and queued messages, answers waiting senders with nothing
    // and releases the waiter.
    void Close();

private:
    struct Hook {
        UINT_PTR id;
        std::shared_ptr<MessageHook> hook;
    };

    bool HandleIncomingSends();
    static void Complete(SentMessage& sent, LRESULT result, bool answered);
    bool HasReadyMessage(HWND hwndFilter, UINT filterMin, UINT filterMax);
    bool TakeMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, bool remove);
    DWORD TimeoutUntilNextTimer() const;
    void WaitOnce(DWORD timeoutMs);
    void RunHooks(UINT removeFlag, MSG* msg);

    const DWORD m_threadId;

    mutable std::mutex m_mutex;  // guards the members up to m_closed
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    std::unordered_set<HWND> m_windows;
    std::shared_ptr<LoopWaiter> m_waiter;
    bool m_closed = false;

    TimerQueue m_timers;
    std::vector<Hook> m_hooks;
    UINT_PTR m_nextHookId = 1;
    bool m_quitPending = false;
    int m_quitCode = 0;
};

} // namespace platform
