#pragma once
// Runs the calling thread's message loop while a test waits for something the
// loop delivers (a posted result, a paint, a timer). Limits are generous: the
// machine may be loaded, and a wait that succeeds returns as soon as it can.

#include "platform/EventLoop.h"

#include <chrono>
#include <functional>

namespace svtest {

// Dispatches messages until done() holds or timeoutMs passes; a guard timer
// wakes the loop so that done() is looked at even when nothing else comes.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const platform::UINT_PTR guard = platform::SetTimer(nullptr, 0, 20, nullptr);
    platform::MSG msg;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (platform::GetMessage(&msg, nullptr, 0, 0) <= 0)
            break;
        platform::DispatchMessage(&msg);
    }
    platform::KillTimer(nullptr, guard);
    return done();
}

// Runs the loop for a while (lets something get going; proves nothing).
inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Delivers every message already posted to this thread: a marker posted now
// arrives after them. For "nothing else came" checks once the sender is known
// to have posted all it will.
inline bool DeliverPosted()
{
    static bool s_arrived;
    s_arrived = false;
    platform::HWND marker = platform::CreateWindowHandle(
        [](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            if (message == platform::WM_USER + 99)
                s_arrived = true;
            return 0;
        });
    platform::PostMessage(marker, platform::WM_USER + 99, 0, 0);
    const bool arrived = PumpUntil([] { return s_arrived; });
    platform::DestroyWindow(marker);
    return arrived;
}

} // namespace svtest
