// Every thread that asks for it keeps back enough stack for the crash handler
// to run after an overflow.

#include "platform/ThreadSignalStack.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The calling thread's guarantee: asking for 0 changes nothing and reports it.
ULONG CurrentGuarantee()
{
    ULONG size = 0;
    ::SetThreadStackGuarantee(&size);
    return size;
}

} // namespace

TEST(ThreadStackGuarantee, EachThreadKeepsBackTheHandlersStack)
{
    for (int round = 0; round < 2; ++round) {
        ULONG before = 0;
        ULONG after = 0;
        bool ensured = false;
        bool again = false;
        std::thread([&] {
            before = CurrentGuarantee();
            ensured = platform::ThreadSignalStack::EnsureForThisThread();
            again = platform::ThreadSignalStack::EnsureForThisThread();
            after = CurrentGuarantee();
        }).join();
        EXPECT_TRUE(ensured);
        EXPECT_TRUE(again) << "a second call is fine";
        EXPECT_LT(before, platform::ThreadSignalStack::kSize) << "a new thread starts with the system's default";
        EXPECT_GE(after, platform::ThreadSignalStack::kSize);
    }
}
