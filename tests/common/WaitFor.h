#pragma once
// Polls for a condition instead of sleeping a fixed time: the machine may be
// loaded, so callers give generous limits.

#include <chrono>
#include <thread>

namespace svtest {

// pause: between two looks (longer for conditions that cost the program under
// test work, such as a query of its control tree).
template <typename Condition, typename Limit = std::chrono::seconds>
bool WaitFor(Condition condition, Limit limit = std::chrono::seconds(30),
             std::chrono::milliseconds pause = std::chrono::milliseconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace svtest
