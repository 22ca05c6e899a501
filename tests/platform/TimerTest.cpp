// Timers: the queue as a model with a clock the test moves, then window and
// thread timers driven by a real loop.

#include "../../src/platform/TimerQueue.h"
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

using Clock = TimerQueue::Clock;
// Distinct fixed values serve as window handles for the queue model; no window is created for
// them.
const HWND kWindowA = reinterpret_cast<HWND>(uintptr_t(0x1000));
const HWND kWindowB = reinterpret_cast<HWND>(uintptr_t(0x2000));

// A do-nothing procedure whose address lets Holds and the forged-message test tell one procedure
// from another.
void FakeProc(HWND, UINT, UINT_PTR, DWORD) {}

} // namespace

TEST(TimerQueueModel, ALateTimerFiresOnceAndRestartsFromWhenItWasTaken)
{
    TimerQueue timers;
    // Time starts an hour after the clock's zero point, and every queue call is handed its time,
    // so the model never waits on a real clock.
    const auto t0 = Clock::time_point{} + 1h;
    timers.Set(kWindowA, 7, 100, nullptr, t0);
    // At 99 ms of a 100 ms period nothing is due yet.
    EXPECT_FALSE(timers.TakeDue(t0 + 99ms, nullptr, true));

    // Ten periods late: one WM_TIMER, not ten.
    auto fired = timers.TakeDue(t0 + 1000ms, nullptr, true);
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->hwnd, kWindowA);
    EXPECT_EQ(fired->message, WM_TIMER);
    EXPECT_EQ(fired->wParam, 7u);
    // The late firing counts its next period from when it was taken: 1000 + 100 = 1100 ms, not the
    // next missed slot at 1100 from t0 + 100 steps. So 1099 ms gives nothing and 1100 ms fires.
    EXPECT_FALSE(timers.TakeDue(t0 + 1000ms, nullptr, true));
    EXPECT_FALSE(timers.TakeDue(t0 + 1099ms, nullptr, true));
    EXPECT_TRUE(timers.TakeDue(t0 + 1100ms, nullptr, true));
    ASSERT_TRUE(timers.NextDeadline());
    // The firing at 1100 ms moves the deadline on to 1200 ms.
    EXPECT_EQ(*timers.NextDeadline(), t0 + 1200ms);
}

TEST(TimerQueueModel, PeekingLeavesTheTimerDue)
{
    TimerQueue timers;
    const auto t0 = Clock::time_point{} + 1h;
    timers.Set(kWindowA, 1, 50, nullptr, t0);
    // The last argument chooses removal. With false the call only peeks, so the same timer is
    // reported twice. Only the call with true rearms it, to 60 + 50 = 110 ms, which is why the
    // final peek at 60 ms finds nothing.
    EXPECT_TRUE(timers.TakeDue(t0 + 60ms, nullptr, false));
    EXPECT_TRUE(timers.TakeDue(t0 + 60ms, nullptr, false));
    EXPECT_TRUE(timers.TakeDue(t0 + 60ms, nullptr, true));
    EXPECT_FALSE(timers.TakeDue(t0 + 60ms, nullptr, false));
}

TEST(TimerQueueModel, EarliestDueFirstAndTheWindowFilter)
{
    TimerQueue timers;
    const auto t0 = Clock::time_point{} + 1h;
    // Deadlines are t0 + 300, + 100 and + 200, so at one second all are due and come out by
    // deadline: ids 2, 3, 1, not the order they were set.
    timers.Set(kWindowA, 1, 300, nullptr, t0);
    timers.Set(kWindowB, 2, 100, nullptr, t0);
    timers.Set(kWindowA, 3, 200, nullptr, t0);
    const auto late = t0 + 1s;
    EXPECT_EQ(timers.TakeDue(late, nullptr, true)->wParam, 2u);
    EXPECT_EQ(timers.TakeDue(late, nullptr, true)->wParam, 3u);
    EXPECT_EQ(timers.TakeDue(late, nullptr, true)->wParam, 1u);

    timers.Set(kWindowB, 2, 100, nullptr, t0);  // replaces: due again at t0 + 100ms
    timers.Set(kWindowA, 3, 100, nullptr, t0);
    // A window filter passes over due timers of other windows. B's id 2 is due too, yet window A
    // gets only id 3 and then nothing.
    EXPECT_EQ(timers.TakeDue(late, kWindowA, true)->wParam, 3u);
    EXPECT_FALSE(timers.TakeDue(late, kWindowA, true));
    EXPECT_EQ(timers.TakeDue(late, kWindowB, true)->wParam, 2u);
}

TEST(TimerQueueModel, SetKillAndThreadTimerIds)
{
    TimerQueue timers;
    const auto t0 = Clock::time_point{} + 1h;
    struct Case {
        const char* name;
        HWND hwnd;
        UINT_PTR requested;
        bool keepsId;
    };
    // A thread timer (null window) asked for id 0 receives a fresh nonzero id; it is used below as
    // a known live thread timer.
    const UINT_PTR first = timers.Set(nullptr, 0, 10, FakeProc, t0);
    EXPECT_NE(first, 0u);
    const Case cases[] = {
        {"window timer keeps its id", kWindowA, 5, true},
        {"window timer id 0 is an id too", kWindowB, 0, true},
        {"existing thread timer is reset", nullptr, first, true},
        {"unknown thread timer id is replaced", nullptr, 5, false},
        {"null thread timer id gets a new one", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT_PTR id = timers.Set(c.hwnd, c.requested, 10, FakeProc, t0);
        // Window timers keep any requested id, 0 included. Thread timers keep a requested id only
        // when it names a thread timer already set; otherwise they get a new one.
        if (c.keepsId)
            EXPECT_EQ(id, c.requested);
        else
            EXPECT_NE(id, c.requested);
        EXPECT_TRUE(timers.Holds(c.hwnd, id, FakeProc));
        // Holds matches the procedure as well, so the same id with a null procedure is not held.
        EXPECT_FALSE(timers.Holds(c.hwnd, id, nullptr));
    }
    // Two thread timers asked for id 0 receive distinct ids.
    EXPECT_NE(timers.Set(nullptr, 0, 10, nullptr, t0), timers.Set(nullptr, 0, 10, nullptr, t0));

    // Kill succeeds once per timer. Window B never had an id 5, so that kill fails even though
    // window A used 5.
    EXPECT_TRUE(timers.Kill(kWindowA, 5));
    EXPECT_FALSE(timers.Kill(kWindowA, 5));
    EXPECT_FALSE(timers.Kill(kWindowB, 5));
    // KillWindowTimers removes only window B's timers; the thread timer first stays.
    timers.KillWindowTimers(kWindowB);
    EXPECT_FALSE(timers.Holds(kWindowB, 0, FakeProc));
    EXPECT_TRUE(timers.Holds(nullptr, first, FakeProc));
}

TEST(TimerQueueModel, PeriodsAreClamped)
{
    TimerQueue timers;
    const auto t0 = Clock::time_point{} + 1h;
    // Periods are held between USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM: 0 rises to the minimum
    // and 0xFFFFFFFF falls to the maximum. Setting the same window and id again replaces the
    // earlier deadline.
    timers.Set(kWindowA, 1, 0, nullptr, t0);
    EXPECT_EQ(*timers.NextDeadline(), t0 + std::chrono::milliseconds(USER_TIMER_MINIMUM));
    timers.Set(kWindowA, 1, 0xFFFFFFFF, nullptr, t0);
    EXPECT_EQ(*timers.NextDeadline(), t0 + std::chrono::milliseconds(USER_TIMER_MAXIMUM));
}

namespace {

// CountingTimerProc writes these, possibly on a worker thread, and the test thread reads them.
std::atomic<int> g_threadTimerCalls{0};
std::atomic<UINT_PTR> g_lastTimerId{0};
std::atomic<HWND> g_lastTimerWindow{nullptr};

void CountingTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD)
{
    // Other messages are ignored, so only timer ticks count.
    if (msg != WM_TIMER)
        return;
    g_lastTimerWindow = hwnd;
    g_lastTimerId = id;
    ++g_threadTimerCalls;
}

} // namespace

TEST(TimersInALoop, ThreadTimerWithAProcedureRunsOnAThreadWithoutWindows)
{
    g_threadTimerCalls = 0;
    UINT_PTR id = 0;
    std::thread worker([&] {
        // The timer is set and pumped on the worker, so its WM_TIMER messages arrive on that
        // thread's queue even though the thread has no window.
        id = SetTimer(nullptr, 0, 10, CountingTimerProc);
        ASSERT_NE(id, 0u);
        MSG msg;
        while (g_threadTimerCalls < 3 && GetMessage(&msg, nullptr, 0, 0) > 0) {
            EXPECT_EQ(msg.message, WM_TIMER);
            EXPECT_EQ(msg.hwnd, nullptr);
            // Dispatching a thread WM_TIMER calls CountingTimerProc with a null window and the
            // timer's id.
            DispatchMessage(&msg);
        }
        // The first KillTimer removes the timer; the second finds nothing.
        EXPECT_TRUE(KillTimer(nullptr, id));
        EXPECT_FALSE(KillTimer(nullptr, id));
    });
    worker.join();
    EXPECT_EQ(g_threadTimerCalls.load(), 3);
    EXPECT_EQ(g_lastTimerId.load(), id);
    EXPECT_EQ(g_lastTimerWindow.load(), nullptr);
}

TEST(TimersInALoop, WindowTimerReachesTheProcedureUntilKilled)
{
    std::vector<WPARAM> ticks;
    // The procedure kills the timer during its third tick and quits the loop, so exactly three
    // ticks of id 100 are recorded.
    HWND hwnd = CreateWindowHandle([&](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_TIMER) {
            ticks.push_back(wp);
            if (ticks.size() == 3) {
                KillTimer(h, wp);
                PostQuitMessage(0);
            }
        }
        return 0;
    });
    ASSERT_EQ(SetTimer(hwnd, 100, 10, nullptr), 100u);
    ASSERT_EQ(SetTimer(hwnd, 0, 5000, nullptr), 1u);  // id 0 works; 1 means success
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(ticks, (std::vector<WPARAM>{100, 100, 100}));
    // Id 100 was killed inside the procedure. The 5000 ms timer with id 0 never fired in this
    // short run but is still live.
    EXPECT_FALSE(KillTimer(hwnd, 100));
    EXPECT_TRUE(KillTimer(hwnd, 0));
    DestroyWindow(hwnd);
}

TEST(TimersInALoop, TheLoopSleepsUntilTheTimerIsDue)
{
    // A 300 ms timer with nothing else to do: GetMessage returns the timer and
    // not before its time (no early spin-out through a zero wait).
    const auto start = std::chrono::steady_clock::now();
    const UINT_PTR id = SetTimer(nullptr, 0, 300, nullptr);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    // At least 300 ms elapsed shows that GetMessage waited for the deadline instead of returning
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    KillTimer(nullptr, id);
}

TEST(TimersInALoop, PostedMessagesComeBeforeDueTimers)
{
    HWND hwnd = CreateWindowHandle({});
    const UINT_PTR id = SetTimer(hwnd, 9, 10, nullptr);
    ASSERT_NE(id, 0u);
    // Although the timer is already due, the message posted afterwards comes out first.
    std::this_thread::sleep_for(30ms);  // the timer is now due
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_TIMER);
    // A range filter that leaves WM_TIMER out takes no timer.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    DestroyWindow(hwnd);
}

TEST(TimersInALoop, ForgedTimerMessagesCallNoProcedure)
{
    g_threadTimerCalls = 0;
    // A WM_TIMER whose lParam is a procedure but names no live timer.
    MSG forged{nullptr, WM_TIMER, 12345, reinterpret_cast<LPARAM>(&CountingTimerProc), 0};
    // Id 12345 names no timer, so dispatching calls nothing.
    DispatchMessage(&forged);
    const UINT_PTR id = SetTimer(nullptr, 0, 1000, CountingTimerProc);
    forged.wParam = id;
    forged.lParam = reinterpret_cast<LPARAM>(&FakeProc);  // live id, other procedure
    // A live id with a different procedure in lParam also calls nothing: the procedure runs only
    // when id and procedure both match a live timer.
    DispatchMessage(&forged);
    EXPECT_EQ(g_threadTimerCalls.load(), 0);
    forged.lParam = reinterpret_cast<LPARAM>(&CountingTimerProc);
    // Now id and procedure match the live timer, so CountingTimerProc runs once.
    DispatchMessage(&forged);
    EXPECT_EQ(g_threadTimerCalls.load(), 1);
    KillTimer(nullptr, id);
    DispatchMessage(&forged);  // killed: no call
    EXPECT_EQ(g_threadTimerCalls.load(), 1);
}
