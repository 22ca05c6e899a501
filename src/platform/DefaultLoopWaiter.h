#pragma once
// The waiter a loop uses until a window backend installs its own: a condition
// variable with a sticky wake flag, so a Wake that lands between the loop's
// last look at its queue and its Wait is not lost.

#include "platform/EventLoop.h"

#include <condition_variable>
#include <mutex>

namespace platform {

class DefaultLoopWaiter : public LoopWaiter {
public:
    void Wait(DWORD timeoutMs) override;
    void Wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wakeup;
    bool m_woken = false;
};

} // namespace platform
