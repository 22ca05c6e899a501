// Thread ids and the monotonic tick count of platform/EventLoop.h.

#include "platform/EventLoop.h"

#include "Win32Include.h"

namespace platform {

DWORD GetCurrentThreadId()
{
    return ::GetCurrentThreadId();
}

uint64_t GetTickCount64()
{
    return ::GetTickCount64();
}

DWORD GetTickCount()
{
    return DWORD(::GetTickCount64());
}

} // namespace platform
