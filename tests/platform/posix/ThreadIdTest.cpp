// Thread ids are the kernel's: the main thread's id is the process id.

#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(ThreadIds, TheMainThreadsIdIsTheProcessId)
{
    EXPECT_EQ(platform::GetCurrentThreadId(), platform::DWORD(::getpid()))
        << "gtest runs tests on the main thread";
}
