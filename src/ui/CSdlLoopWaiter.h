#pragma once
// The UI thread's loop waiter once SDL is up: it sleeps in SDL_WaitEventTimeout
// until the next timer deadline, turns what arrived into window messages, and is
// woken from any thread by an SDL user event.

#include "platform/EventLoop.h"

#include <cstdint>

union SDL_Event;

namespace miniwnd {

class CSdlLoopWaiter : public platform::LoopWaiter {
public:
    CSdlLoopWaiter();
    void Wait(platform::DWORD timeoutMs) override;
    void Wake() override;

private:
    uint32_t m_wakeEvent;
};

} // namespace miniwnd
