// The per-thread message loop: posting and sending across threads, nested
// loops, window lifetime, filters, hooks, waiters and thread exit.

#include "platform/EventLoop.h"

#include "common/ThreadSleeping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Upper bound on every wait in these tests, so a loop that never delivers fails its test instead
// of hanging the run.
constexpr auto kPatience = 10s;
// LoopThread's procedure turns this into PostQuitMessage(wParam), so Stop(n) makes RunMessageLoop
// return n on the loop thread.
constexpr UINT kQuitLoop = WM_USER + 100;  // the loop thread's procedure ends its loop on this

// Messages a window procedure saw, with a way to wait for them.
class Recorder {
public:
    // Notifies after the lock is released, and notifies all because more than one WaitFor caller
    // may be waiting.
    void Add(const MSG& msg)
    {
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(msg);
        }
        m_changed.notify_all();
    }
    // Re-evaluates done under the lock on every Add; returns false if kPatience passes before done
    // holds.
    bool WaitFor(std::function<bool(const std::vector<MSG>&)> done)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return done(m_messages); });
    }
    bool WaitForMessage(UINT message)
    {
        return WaitFor([message](const std::vector<MSG>& all) {
            return std::any_of(all.begin(), all.end(), [&](const MSG& m) { return m.message == message; });
        });
    }
    // Returns a copy, so callers can iterate while the procedure keeps appending on its own
    // thread.
    std::vector<MSG> Snapshot()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    std::vector<UINT> Numbers()
    {
        std::vector<UINT> numbers;
        for (const MSG& msg : Snapshot())
            numbers.push_back(msg.message);
        return numbers;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<MSG> m_messages;
};

// A thread with one window whose procedure records every message, optionally
// hands it to a handler, and runs RunMessageLoop until kQuitLoop.
class LoopThread {
public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    // Blocks until the thread has created its window, so hwnd() is valid on return; ready is
    // captured by reference, which holds because the constructor waits on readyFuture before ready
    // leaves scope, and the thread touches it only up to set_value.
    explicit LoopThread(Handler handler = {}) : m_handler(std::move(handler))
    {
        std::promise<HWND> ready;
        auto readyFuture = ready.get_future();
        m_thread = std::thread([this, &ready] {
            // Written before set_value, so the promise hand-off makes it visible to the
            // constructing thread once the constructor returns.
            m_threadId = GetCurrentThreadId();
            HWND hwnd = CreateWindowHandle([this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                m_recorder.Add(MSG{h, msg, wp, lp, 0});
                // Recorded first, so kQuitLoop itself appears in the recorder before the quit is
                // queued.
                if (msg == kQuitLoop)
                    PostQuitMessage(int(wp));
                return m_handler ? m_handler(h, msg, wp, lp) : 0;
            });
            ready.set_value(hwnd);
            // Written on the loop thread; Stop reads it only after join.
            m_exitCode = RunMessageLoop();
        });
        m_hwnd = readyFuture.get();
    }
    ~LoopThread() { Stop(); }

    // Posts kQuitLoop rather than calling PostQuitMessage, because a quit must be queued by the
    // loop's own thread; a second call, such as the destructor's after an explicit Stop, skips the
    // post and returns the code already stored.
    int Stop(int exitCode = 0)
    {
        if (m_thread.joinable()) {
            PostMessage(m_hwnd, kQuitLoop, WPARAM(exitCode), 0);
            m_thread.join();
        }
        return m_exitCode;
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD threadId() const { return m_threadId; }
    Recorder& recorder() { return m_recorder; }

private:
    Handler m_handler;
    Recorder m_recorder;
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    // Written on the loop thread.
    std::atomic<DWORD> m_threadId{0};
    int m_exitCode = -1;
};

// Polls every millisecond, for conditions that nothing notifies, such as whether another thread is
// asleep.
bool WaitUntil(std::function<bool()> condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Empties the calling thread's queue so each test starts clean.
void DrainQueue()
{
    MSG msg;
    // PM_REMOVE with no filter takes every message, including any that an earlier test on this
    // same thread left behind.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

// Order is only required per producer: 3 threads each post 5000 messages with wParam 0 to 4999,
// under their own message number.
TEST(EventLoopPost, MessagesFromEachThreadArriveInPostingOrder)
{
    LoopThread target;
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                ASSERT_TRUE(PostMessage(target.hwnd(), WM_USER + 1 + p, WPARAM(i), 0));
        });
    }
    for (auto& producer : producers)
        producer.join();
    // Counts only numbers above WM_USER, so WM_CREATE is ignored; kQuitLoop is not posted until
    // the destructor runs, so it cannot inflate the count.
    ASSERT_TRUE(target.recorder().WaitFor([](const std::vector<MSG>& all) {
        return std::count_if(all.begin(), all.end(), [](const MSG& m) { return m.message > WM_USER; }) >=
               kProducers * kPerProducer;
    }));
    std::vector<WPARAM> next(kProducers, 0);
    for (const MSG& msg : target.recorder().Snapshot()) {
        // Skips WM_CREATE and anything outside the three producer numbers.
        if (msg.message <= WM_USER || msg.message > WM_USER + kProducers)
            continue;
        // For example WM_USER + 2 maps to producer 1, whose next expected wParam is next[1].
        const int producer = int(msg.message - WM_USER - 1);
        ASSERT_EQ(msg.wParam, next[producer]) << "producer " << producer;
        ++next[producer];
    }
}

TEST(EventLoopPost, PostWakesALoopAsleepInGetMessage)
{
    LoopThread target;
    // The loop has nothing to do, so it must be asleep rather than spinning.
    ASSERT_TRUE(WaitUntil([&] { return svtest::IsThreadSleeping(target.threadId()); }));
    ASSERT_TRUE(PostMessage(target.hwnd(), WM_USER + 7, 42, 0));
    ASSERT_TRUE(target.recorder().WaitForMessage(WM_USER + 7));
    // Stop(5) posts kQuitLoop with wParam 5, the procedure posts quit 5, and RunMessageLoop
    // returns it.
    EXPECT_EQ(target.Stop(5), 5);
}

TEST(EventLoopPost, ThreadMessagesReachTheThreadsOwnLoop)
{
    std::promise<DWORD> started;
    std::promise<MSG> received;
    std::thread worker([&] {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // creates the loop, as on Windows
        started.set_value(GetCurrentThreadId());
        // GetMessage returns 1 for any message other than WM_QUIT.
        ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
        received.set_value(msg);
    });
    // The post waits for started, which is set only after PeekMessage has created the worker's
    // queue.
    const DWORD tid = started.get_future().get();
    ASSERT_TRUE(PostThreadMessage(tid, WM_USER + 3, 11, 22));
    const MSG msg = received.get_future().get();
    // Joined before the last check, so the thread and its loop are gone.
    worker.join();
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, WM_USER + 3);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 22);
    // The thread has ended and its loop with it.
    EXPECT_FALSE(PostThreadMessage(tid, WM_USER, 0, 0));
}

TEST(EventLoopPost, PostingWithoutAWindowOrToAnUnknownOneFails)
{
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t(0x7fff0001)), WM_USER, 0, 0));
    // Thread id 0 names no thread.
    EXPECT_FALSE(PostThreadMessage(0, WM_USER, 0, 0));
    // A null window posts a thread message to the caller.
    DrainQueue();
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 9, 1, 2));
    MSG msg;
    // The message lands in the caller's own queue, so it is there at once without pumping.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 9);
    EXPECT_EQ(msg.hwnd, nullptr);
}

TEST(EventLoopSend, SameThreadSendIsADirectCall)
{
    DWORD calledOn = 0;
    HWND hwnd = CreateWindowHandle([&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        calledOn = GetCurrentThreadId();
        return msg == WM_USER ? LRESULT(wp * 2) : 0;
    });
    ASSERT_NE(hwnd, nullptr);
    // Runs the procedure on the calling thread: 21 doubled gives 42.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 21, 0), 42);
    EXPECT_EQ(calledOn, GetCurrentThreadId());
    DestroyWindow(hwnd);
}

TEST(EventLoopSend, CrossThreadSendRunsOnTheOwnerAndReturnsItsResult)
{
    std::atomic<DWORD> calledOn{0};
    LoopThread target([&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg != WM_USER + 1)
            return 0;
        calledOn = GetCurrentThreadId();
        return LRESULT(wp) + lp;
    });
    // Blocks until the target's loop runs the procedure on its own thread, which returns 40 + 2.
    EXPECT_EQ(SendMessage(target.hwnd(), WM_USER + 1, 40, 2), 42);
    EXPECT_EQ(calledOn.load(), target.threadId());
    LRESULT result = 0;
    // With a 5000 ms limit the send succeeds and stores 1 + 1 in result.
    EXPECT_TRUE(SendMessageTimeout(target.hwnd(), WM_USER + 1, 1, 1, SMTO_BLOCK, 5000, &result));
    EXPECT_EQ(result, 2);
}

TEST(EventLoopSend, ThreadsSendingToEachOtherDoNotDeadlock)
{
    // B's procedure, while handling our send, sends back to our window: we are
    // blocked in SendMessage and must run it meanwhile.
    std::atomic<int> oursRan{0};
    // Created on the test thread, which runs no loop; its procedure can only run while this thread
    // is blocked in the send at the bottom.
    HWND ours = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 2)
            ++oursRan;
        return msg == WM_USER + 2 ? 7 : 0;
    });
    LoopThread target([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        // Answers with ours' reply 7 plus 1, so the outer send returns 8.
        return msg == WM_USER + 1 ? SendMessage(ours, WM_USER + 2, 0, 0) + 1 : 0;
    });
    EXPECT_EQ(SendMessage(target.hwnd(), WM_USER + 1, 0, 0), 8);
    EXPECT_EQ(oursRan.load(), 1);
    DestroyWindow(ours);
}

// The owner thread never calls GetMessage or PeekMessage, so sent messages are never processed
// while it lives.
TEST(EventLoopSend, SenderGetsNothingWhenTheOwnerEndsOrIsTooSlow)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<HWND> created;
    std::atomic<bool> busy{false};
    std::thread owner([&] {
        HWND hwnd = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 99; });
        created.set_value(hwnd);
        busy = true;
        released.wait();  // never pumps its queue, then ends
    });
    HWND hwnd = created.get_future().get();
    // busy is set after creation, so once it is true the owner sits in released.wait().
    ASSERT_TRUE(WaitUntil([&] { return busy.load(); }));

    LRESULT result = -1;
    // Nothing pumps within 50 ms, so the send fails and leaves result at its starting -1.
    EXPECT_FALSE(SendMessageTimeout(hwnd, WM_USER, 0, 0, SMTO_NORMAL, 50, &result));
    EXPECT_EQ(result, -1);

    // A sender already waiting when the owner ends is answered with 0.
    std::atomic<DWORD> senderTid{0};
    std::promise<LRESULT> answer;
    std::thread sender([&] {
        senderTid = GetCurrentThreadId();
        // No timeout: this send blocks until the owner thread ends.
        answer.set_value(SendMessage(hwnd, WM_USER, 0, 0));
    });
    // Releases the owner only once the sender sleeps inside its send; releasing earlier could let
    // the send reach an already destroyed window and test the dead-window path instead.
    ASSERT_TRUE(WaitUntil([&] { return senderTid != 0 && svtest::IsThreadSleeping(senderTid); }));
    release.set_value();
    owner.join();
    auto pending = answer.get_future();
    // Bounded wait, so an unanswered sender fails the test instead of hanging it.
    ASSERT_EQ(pending.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(pending.get(), 0);
    sender.join();
    // The owner thread's end took its window with it.
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(EventLoopNested, QuitInAModalLoopEndsItAndThenTheOuterLoop)
{
    std::vector<std::string> trace;
    HWND hwnd = CreateWindowHandle([&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_USER + 1) {  // "DoModal"
            trace.push_back("modal begin");
            // Queued before the inner loop starts, so the inner loop has a message to dispatch.
            PostMessage(h, WM_USER + 2, 0, 0);
            MSG inner;
            BOOL got;
            // GetMessage returns 0 on WM_QUIT, leaving the quit code 3 in inner.wParam.
            while ((got = GetMessage(&inner, nullptr, 0, 0)) > 0)
                DispatchMessage(&inner);
            trace.push_back("modal end " + std::to_string(inner.wParam));
            // Re-posts the quit so the outer loop ends too; a -1 from GetMessage would not
            // re-post.
            if (got == 0)
                PostQuitMessage(int(inner.wParam));
        } else if (msg == WM_USER + 2) {
            trace.push_back("inner message");
            PostQuitMessage(3);
        } else if (msg == WM_USER + 3) {
            // WM_USER + 3 is never posted, so "after quit" must be absent from the trace.
            trace.push_back("after quit");
        }
        (void)wp;
        return 0;
    });
    DrainQueue();
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    // RunMessageLoop returns the code of the quit re-posted by the modal loop.
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_EQ(trace, (std::vector<std::string>{"modal begin", "inner message", "modal end 3"}));
    DestroyWindow(hwnd);
}

TEST(EventLoopWindows, DestroyWindowSendsItsLastMessagesAndDropsItsQueue)
{
    Recorder recorder;
    HWND hwnd = CreateWindowHandle([&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        recorder.Add(MSG{h, msg, wp, lp, 0});
        return 0;
    });
    ASSERT_NE(hwnd, nullptr);
    DrainQueue();
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));
    // A thread message with no window, which must survive the window's destruction.
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 2, 0, 0));
    // Timer id 5 with a 10 ms period.
    ASSERT_NE(SetTimer(hwnd, 5, 10, nullptr), 0u);

    EXPECT_TRUE(DestroyWindow(hwnd));
    // Destruction sends only WM_DESTROY; the queued WM_USER + 1 is never dispatched.
    EXPECT_EQ(recorder.Numbers(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    // A send to a destroyed window returns 0 without calling anything.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(KillTimer(hwnd, 5));

    // Only the thread message is left; the window's message and timer are gone.
    std::this_thread::sleep_for(30ms);  // lets the killed timer's period pass
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    // Only one message was left, so the second peek finds nothing.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // A handle is never given to a later window.
    HWND next = CreateWindowHandle({});
    EXPECT_NE(next, hwnd);
    DestroyWindow(next);
}

TEST(EventLoopWindows, OnlyTheOwnerDestroysAndAProcedureMayRefuseCreation)
{
    LoopThread other;
    // Another thread's DestroyWindow fails and leaves the window alive.
    EXPECT_FALSE(DestroyWindow(other.hwnd()));
    EXPECT_TRUE(IsWindow(other.hwnd()));
    EXPECT_EQ(GetWindowThreadId(other.hwnd()), other.threadId());
    // SetTimer on a window owned by another thread returns 0.
    EXPECT_EQ(SetTimer(other.hwnd(), 1, 10, nullptr), 0u);

    int destroyed = 0;
    HWND refused = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_DESTROY)
            ++destroyed;
        // Returning -1 from WM_CREATE refuses creation; WM_DESTROY is still sent once.
        return msg == WM_CREATE ? -1 : 0;
    });
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(destroyed, 1);
}

TEST(EventLoopWindows, DestroyWindowInsideWmDestroyDoesNotRecurse)
{
    int destroys = 0;
    HWND hwnd = CreateWindowHandle([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_DESTROY) {
            ++destroys;
            // A second DestroyWindow during WM_DESTROY returns false instead of recursing.
            EXPECT_FALSE(DestroyWindow(h));
        }
        return 0;
    });
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(destroys, 1);
}

TEST(EventLoopWindows, SubclassingAndUserData)
{
    HWND hwnd = CreateWindowHandle([](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_USER ? 1 : 0; });
    // Returns the current procedure; nothing is sent before the replacement below is set.
    WNDPROC previous = SetWindowProc(hwnd, nullptr);
    SetWindowProc(hwnd, [previous](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        // Chains to the saved procedure: 10 plus its 1 for WM_USER gives 11.
        return 10 + CallWindowProc(previous, h, msg, wp, lp);
    });
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 11);
    // Returns the previous value, 0 for a fresh window.
    EXPECT_EQ(SetWindowUserData(hwnd, 1234), 0);
    EXPECT_EQ(GetWindowUserData(hwnd), 1234);
    DestroyWindow(hwnd);
    // A destroyed window reads as 0.
    EXPECT_EQ(GetWindowUserData(hwnd), 0);
}

TEST(EventLoopThreadExit, AThreadsWindowsAndLoopGoWithIt)
{
    HWND hwnd = nullptr;
    DWORD tid = 0;
    std::thread([&] {
        hwnd = CreateWindowHandle({});
        tid = GetCurrentThreadId();
        // Leaves a thread timer behind when the thread ends.
        SetTimer(nullptr, 0, 10, nullptr);
    }).join();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    // A handle whose thread has ended maps to thread id 0.
    EXPECT_EQ(GetWindowThreadId(hwnd), 0u);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessage(tid, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
}

TEST(EventLoopFilters, PeekMessageTakesOnlyWhatTheFilterAdmits)
{
    HWND first = CreateWindowHandle({});
    HWND second = CreateWindowHandle({});
    struct Case {
        const char* name;
        HWND hwnd;
        UINT min, max;
        UINT expected;  // 0: nothing
    };
    // Each case sees the queue first:+1, second:+2, thread:+3, first:+4; "window and range" skips
    // +1 as below the range and +2 as second's, so gives +4, while second's only message +2 lies
    // outside +3..+3.
    const Case cases[] = {
        {"any", nullptr, 0, 0, WM_USER + 1},
        {"second window", second, 0, 0, WM_USER + 2},
        {"range", nullptr, WM_USER + 3, WM_USER + 10, WM_USER + 3},
        {"window and range", first, WM_USER + 2, WM_USER + 10, WM_USER + 4},
        {"range without a match", nullptr, WM_USER + 50, WM_USER + 60, 0},
        {"window without a match", second, WM_USER + 3, WM_USER + 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrainQueue();
        PostMessage(first, WM_USER + 1, 0, 0);
        PostMessage(second, WM_USER + 2, 0, 0);
        PostMessage(nullptr, WM_USER + 3, 0, 0);
        PostMessage(first, WM_USER + 4, 0, 0);
        MSG msg;
        // PM_NOREMOVE shows the same message that PM_REMOVE then takes.
        BOOL peeked = PeekMessage(&msg, c.hwnd, c.min, c.max, PM_NOREMOVE);
        ASSERT_EQ(peeked != 0, c.expected != 0);
        if (!peeked)
            continue;
        EXPECT_EQ(msg.message, c.expected);
        ASSERT_TRUE(PeekMessage(&msg, c.hwnd, c.min, c.max, PM_REMOVE));
        EXPECT_EQ(msg.message, c.expected);
        // The rest of the queue keeps its order.
        std::vector<UINT> rest;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            rest.push_back(msg.message);
        // Four posted minus the one removed leaves 3, still in posting order, which is also
        // ascending here.
        EXPECT_EQ(rest.size(), 3u);
        EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    }
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(EventLoopFilters, QuitComesAfterPostedMessagesAndIgnoresFilters)
{
    HWND hwnd = CreateWindowHandle({});
    DrainQueue();
    PostQuitMessage(4);
    // Posted after the quit, yet delivered before it.
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 1);
    // A filter that admits nothing queued still returns WM_QUIT.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_USER + 5, WM_USER + 6, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // GetMessage returns 0 for WM_QUIT, with the code 4 in wParam.
    ASSERT_EQ(GetMessage(&msg, hwnd, WM_USER + 5, WM_USER + 6), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
    // The quit is consumed once and not repeated.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // A filter that names no window of ours is an error, not an endless wait.
    DestroyWindow(hwnd);
    EXPECT_EQ(GetMessage(&msg, hwnd, 0, 0), -1);
}

TEST(EventLoopHooks, AHookSeesAndMayRedirectMessages)
{
    Recorder firstSaw, secondSaw;
    HWND first = CreateWindowHandle([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { firstSaw.Add({h, m, w, l, 0}); return 0; });
    HWND second = CreateWindowHandle([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { secondSaw.Add({h, m, w, l, 0}); return 0; });
    DrainQueue();
    std::vector<UINT> seenFlags;
    UINT_PTR selfRemoving = 0;
    // Captured by reference so the hook sees the id assigned after AddMessageHook returns; it
    // removes itself on its first call.
    selfRemoving = AddMessageHook([&](UINT, MSG*) { RemoveMessageHook(selfRemoving); });
    UINT_PTR redirect = AddMessageHook([&](UINT flag, MSG* msg) {
        seenFlags.push_back(flag);
        if (msg->message == WM_USER + 1)
            msg->hwnd = second;
    });
    ASSERT_NE(redirect, 0u);
    PostMessage(first, WM_USER + 1, 0, 0);
    PostMessage(first, WM_USER + 2, 0, 0);
    MSG msg;
    // This peek calls the hooks with PM_NOREMOVE; the self-removing hook goes away here.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    // One non-removing peek plus two removing ones; the final peek on an empty queue adds no flag.
    EXPECT_EQ(seenFlags, (std::vector<UINT>{PM_NOREMOVE, PM_REMOVE, PM_REMOVE}));
    // The redirect rewrote hwnd, so DispatchMessage handed WM_USER + 1 to second.
    EXPECT_EQ(secondSaw.Numbers(), (std::vector<UINT>{WM_CREATE, WM_USER + 1}));
    EXPECT_EQ(firstSaw.Numbers(), (std::vector<UINT>{WM_CREATE, WM_USER + 2}));
    // Already removed by itself, so a second removal fails.
    EXPECT_FALSE(RemoveMessageHook(selfRemoving));
    EXPECT_TRUE(RemoveMessageHook(redirect));
    DestroyWindow(first);
    DestroyWindow(second);
}

namespace {

// Counts what the loop asks of its waiter; sleeps like the default one.
class CountingWaiter : public LoopWaiter {
public:
    // A timeout of 0 returns at once but still clears a pending wake; a Wake arriving before Wait
    // leaves m_woken set, so that Wait returns without sleeping.
    void Wait(DWORD timeoutMs) override
    {
        ++waits;
        lastTimeout = timeoutMs;
        std::unique_lock lock(m_mutex);
        if (timeoutMs == INFINITE)
            m_cv.wait(lock, [&] { return m_woken; });
        else if (timeoutMs > 0)
            m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_woken; });
        m_woken = false;
    }
    // Sets the flag under the lock, so a Wait between its predicate check and its sleep cannot
    // miss it.
    void Wake() override
    {
        ++wakes;
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_cv.notify_one();
    }
    // Atomic because the test thread reads these while the loop thread updates them.
    std::atomic<int> waits{0};
    std::atomic<int> wakes{0};
    std::atomic<DWORD> lastTimeout{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_woken = false;
};

} // namespace

TEST(EventLoopWaiter, AnInstalledWaiterIsWokenByPostsAndWaitedOnceATurn)
{
    std::promise<CountingWaiter*> installed;
    std::promise<void> go;
    std::shared_future<void> goNow = go.get_future().share();
    std::atomic<int> waitsForOneMessage{-1};
    std::atomic<DWORD> idleTimeout{0};
    DWORD tid = 0;
    std::thread loop([&] {
        tid = GetCurrentThreadId();
        auto waiter = std::make_unique<CountingWaiter>();
        CountingWaiter* counting = waiter.get();
        SetLoopWaiter(std::move(waiter));
        // The test thread posts before go, so the first GetMessage finds a message already queued.
        installed.set_value(counting);
        goNow.wait();
        MSG msg;
        // One message is already queued: the turn that returns it waits once,
        // without blocking.
        const int before = counting->waits;
        GetMessage(&msg, nullptr, 0, 0);
        waitsForOneMessage = counting->waits - before;
        // Nothing queued and no timer: the next turn sleeps without a deadline
        // until the main thread's post wakes it.
        GetMessage(&msg, nullptr, 0, 0);
        // The timeout the waiter was given in the turn that slept.
        idleTimeout = counting->lastTimeout.load();
    });
    CountingWaiter* waiter = installed.get_future().get();
    ASSERT_TRUE(PostThreadMessage(tid, WM_USER + 1, 0, 0));
    // Checked right after the post returns: posting to a thread with a waiter calls its Wake.
    EXPECT_GE(waiter->wakes.load(), 1);
    go.set_value();
    ASSERT_TRUE(WaitUntil([&] { return waitsForOneMessage >= 0; }));
    EXPECT_EQ(waitsForOneMessage.load(), 1);
    // Posts only once the loop thread sleeps, so the second GetMessage really waited.
    ASSERT_TRUE(WaitUntil([&] { return svtest::IsThreadSleeping(tid); }));
    ASSERT_TRUE(PostThreadMessage(tid, WM_USER + 2, 0, 0));
    // The loop thread ends after its second GetMessage.
    loop.join();
    EXPECT_EQ(idleTimeout.load(), INFINITE);
}

TEST(EventLoopWaiter, ReplacingTheWaiterWhilePostsArriveLosesNothing)
{
    constexpr int kPosts = 20000;
    std::atomic<int> received{0};
    LoopThread target([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 1) {
            // Swap the waiter now and then while the producer keeps posting.
            if (++received % 1000 == 0)
                SetLoopWaiter(std::make_unique<CountingWaiter>());
        }
        return 0;
    });
    std::thread producer([&] {
        for (int i = 0; i < kPosts; ++i)
            PostMessage(target.hwnd(), WM_USER + 1, 0, 0);
    });
    producer.join();
    // All 20000 posts must reach the procedure within kPatience while the waiter is swapped 20
    // times.
    ASSERT_TRUE(WaitUntil([&] { return received.load() == kPosts; }));
}

namespace {

// A backend that, while waiting, hands the loop over to another waiter (as a
// window backend shutting down inside its own event handling might).
class SelfReplacingWaiter : public LoopWaiter {
public:
    // Sets *alive on construction and clears it on destruction, so the test can see when the
    // waiter is released.
    explicit SelfReplacingWaiter(bool* alive) : m_alive(alive) { *m_alive = true; }
    ~SelfReplacingWaiter() override { *m_alive = false; }
    void Wait(DWORD) override
    {
        SetLoopWaiter(nullptr);  // back to the default waiter
        m_stillHere = *m_alive;  // touches this object after the swap
    }
    void Wake() override {}
    // Written after the swap in Wait.
    bool m_stillHere = false;

private:
    bool* m_alive;
};

} // namespace

TEST(EventLoopWaiter, AWaiterReplacedInsideItsOwnWaitLivesUntilWaitReturns)
{
    bool alive = false;
    std::thread([&] {
        // Installed on this new thread only.
        SetLoopWaiter(std::make_unique<SelfReplacingWaiter>(&alive));
        PostMessage(nullptr, WM_USER, 0, 0);
        MSG msg;
        // The turn that returns the queued message calls Wait, in which the waiter swaps itself
        // out.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_FALSE(alive);  // released once its Wait was over
        // The default waiter took over: a post still wakes the loop.
        PostMessage(nullptr, WM_USER + 1, 0, 0);
        ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
        EXPECT_EQ(msg.message, WM_USER + 1);
    }).join();
}

TEST(EventLoopMisc, RegisteredMessageNumbers)
{
    const UINT info = RegisterWindowMessage("UIskin:VWND_GETINFO");
    EXPECT_GE(info, WM_REGISTERED_FIRST);
    EXPECT_LE(info, WM_REGISTERED_LAST);
    // Lookup ignores case: the lower-cased name maps to the same number.
    EXPECT_EQ(RegisterWindowMessage("uiskin:vwnd_getinfo"), info);
    EXPECT_NE(RegisterWindowMessage("UIskin:WM_HIDEWINDOW"), info);
    // An empty name gets 0, outside the registered range.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    UINT fromThread = 0;
    // Numbers are shared across threads, not per thread.
    std::thread([&] { fromThread = RegisterWindowMessage("UIskin:VWND_GETINFO"); }).join();
    EXPECT_EQ(fromThread, info);
}

TEST(EventLoopMisc, TickCountAndThreadIds)
{
    const uint64_t before = GetTickCount64();
    std::this_thread::sleep_for(20ms);
    const uint64_t after = GetTickCount64();
    // 19 rather than 20 leaves room for rounding of the tick count; 60000 is a generous upper
    // bound.
    EXPECT_GE(after - before, 19u);
    EXPECT_LT(after - before, 60000u);
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
}
