/*
 * Wait sleeps until Wake sets the flag or the time-out ends, then clears the flag, so a Wake that
 * came before the Wait still ends it once.
 */
#include "DefaultLoopWaiter.h"

#include <chrono>

namespace platform {

void DefaultLoopWaiter::Wait(DWORD timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto woken = [this] { return m_woken; };
    if (timeoutMs == INFINITE)
        m_wakeup.wait(lock, woken);
    else if (timeoutMs > 0)
        m_wakeup.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
    m_woken = false;
}

void DefaultLoopWaiter::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wakeup.notify_one();
}

} // namespace platform
