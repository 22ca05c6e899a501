/*
 * Keeps one thread's timers as deadlines in an unordered vector searched linearly by (window, id).
 * Set adds or resets a timer, and TakeDue picks the earliest due one as a WM_TIMER message,
 * restarting its period from the given now when removing. NextDeadline tells the loop how long it
 * may sleep.
 */
#include "TimerQueue.h"

#include "platform/EventLoop.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

std::chrono::milliseconds ClampedPeriod(UINT elapseMs)
{
    // Out-of-range periods are clamped, so 0 ms becomes USER_TIMER_MINIMUM rather than a timer
    // that is always due.
    return std::chrono::milliseconds(std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

} // namespace

UINT_PTR TimerQueue::NewThreadTimerId()
{
    // Process-wide and far above the small ids windows give their own timers,
    // so a thread timer id never looks like one of them in a log or a shared
    // timer procedure.
    static std::atomic<UINT_PTR> nextId{0x10000};
    // Atomic because every thread's queue draws from this one counter.
    return nextId.fetch_add(1);
}

UINT_PTR TimerQueue::Set(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc, Clock::time_point now)
{
    const auto period = ClampedPeriod(elapseMs);
    auto existing = Find(hwnd, id);
    // A window timer keeps the caller's id; only a thread timer with an unknown id is given a
    // fresh one.
    if (hwnd == nullptr && existing == m_timers.end())
        id = NewThreadTimerId();
    if (existing != m_timers.end()) {
        existing->period = period;
        existing->proc = proc;
        // Resetting an existing timer restarts its period from now, so its pending expiry is lost.
        existing->due = now + period;
    } else {
        m_timers.push_back(Timer{hwnd, id, period, proc, now + period});
    }
    return id;
}

bool TimerQueue::Kill(HWND hwnd, UINT_PTR id)
{
    auto it = Find(hwnd, id);
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

void TimerQueue::KillWindowTimers(HWND hwnd)
{
    // A null hwnd here removes every thread timer.
    std::erase_if(m_timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

void TimerQueue::Clear()
{
    m_timers.clear();
}

std::optional<MSG> TimerQueue::TakeDue(Clock::time_point now, HWND hwndFilter, bool remove)
{
    auto best = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->due > now || (hwndFilter != nullptr && it->hwnd != hwndFilter))
            continue;
        // Strict less-than keeps the earlier vector entry on equal deadlines.
        if (best == m_timers.end() || it->due < best->due)
            best = it;
    }
    if (best == m_timers.end())
        return std::nullopt;
    // Without remove the timer stays due, so a peek returns the same timer again.
    if (remove)
        best->due = now + best->period;
    MSG msg;
    msg.hwnd = best->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = best->id;
    msg.lParam = reinterpret_cast<LPARAM>(best->proc);
    msg.time = GetTickCount();
    return msg;
}

std::optional<TimerQueue::Clock::time_point> TimerQueue::NextDeadline() const
{
    // The window filter does not apply here, and a deadline already past is returned as is.
    if (m_timers.empty())
        return std::nullopt;
    auto earliest = std::min_element(m_timers.begin(), m_timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
    return earliest->due;
}

bool TimerQueue::Holds(HWND hwnd, UINT_PTR id, TIMERPROC proc) const
{
    auto it = Find(hwnd, id);
    return it != m_timers.end() && it->proc == proc;
}

std::vector<TimerQueue::Timer>::iterator TimerQueue::Find(HWND hwnd, UINT_PTR id)
{
    return std::find_if(m_timers.begin(), m_timers.end(),
                        [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
}

std::vector<TimerQueue::Timer>::const_iterator TimerQueue::Find(HWND hwnd, UINT_PTR id) const
{
    return std::find_if(m_timers.begin(), m_timers.end(),
                        [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
}

} // namespace platform
