// Whether a thread of this process is asleep (blocked in a wait), for tests
// that must wake a loop that really sleeps. Windows (and wine) give no
// scheduler state per thread, so a thread counts as asleep once it has used
// no processor time between two looks 50 ms apart. A thread that was only
// waiting for a processor may pass too: the tests then post a little early,
// which they survive; they never wait for ever.

#include "common/ThreadSleeping.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace svtest {

bool IsThreadSleeping(uint32_t tid)
{
    HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, tid);
    if (!thread)
        return false;
    const auto used = [thread] {
        FILETIME created, exited, kernel, user;
        if (!::GetThreadTimes(thread, &created, &exited, &kernel, &user))
            return UINT64_MAX;
        const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
        return ticks(kernel) + ticks(user);
    };
    const uint64_t before = used();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t after = used();
    ::CloseHandle(thread);
    return before != UINT64_MAX && before == after;
}

} // namespace svtest
