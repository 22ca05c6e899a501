#pragma once
// The timers of one thread's loop. Used only by the owning thread, so it needs
// no lock. A timer is a deadline, not a queued message: GetMessage asks for a
// due timer when nothing else is ready and gets one WM_TIMER however late the
// timer is; its next period starts when that message is taken.

#include "platform/WinTypes.h"

#include <chrono>
#include <optional>
#include <vector>

namespace platform {

class TimerQueue {
public:
    using Clock = std::chrono::steady_clock;

    // Adds or replaces the timer (hwnd, id). For a thread timer (null hwnd) an
    // id that does not name one of this queue's thread timers is replaced by a
    // fresh one. Returns the id the timer got.
    UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc, Clock::time_point now);
    bool Kill(HWND hwnd, UINT_PTR id);
    void KillWindowTimers(HWND hwnd);
    void Clear();

    // The due timer with the earliest deadline among those the filter admits
    // (null hwnd filter: every timer; otherwise that window's timers), as a
    // WM_TIMER message. With remove the timer starts its next period at now.
    std::optional<MSG> TakeDue(Clock::time_point now, HWND hwndFilter, bool remove);
    // The earliest deadline of all timers, if any.
    std::optional<Clock::time_point> NextDeadline() const;
    // True when (hwnd, id) is a live timer with exactly this procedure.
    bool Holds(HWND hwnd, UINT_PTR id, TIMERPROC proc) const;
    bool Empty() const { return m_timers.empty(); }

private:
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        Clock::duration period;
        TIMERPROC proc;
        Clock::time_point due;
    };

    std::vector<Timer>::iterator Find(HWND hwnd, UINT_PTR id);
    std::vector<Timer>::const_iterator Find(HWND hwnd, UINT_PTR id) const;
    static UINT_PTR NewThreadTimerId();

    std::vector<Timer> m_timers;
};

} // namespace platform
