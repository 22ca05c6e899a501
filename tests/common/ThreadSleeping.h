#pragma once
// Whether a thread of this process is asleep (blocked in a wait), for tests
// that must wake a loop that really sleeps. Each platform answers in its own
// way (common/posix, common/win32).

#include <cstdint>

namespace svtest {

// tid: the thread's id as platform::GetCurrentThreadId gave it on that thread.
bool IsThreadSleeping(uint32_t tid);

} // namespace svtest
