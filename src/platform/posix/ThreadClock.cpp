// Thread ids and the monotonic tick count of platform/EventLoop.h.

#include "platform/EventLoop.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {

DWORD GetCurrentThreadId()
{
    thread_local const DWORD id = DWORD(::syscall(SYS_gettid));
    return id;
}

uint64_t GetTickCount64()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
    return DWORD(GetTickCount64());
}

} // namespace platform
