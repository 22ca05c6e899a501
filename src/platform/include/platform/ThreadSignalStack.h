#pragma once
// An alternate signal stack for the calling thread, so that a fatal-signal
// handler can still run when the thread's own stack has overflowed. Every
// thread the program starts calls EnsureForThisThread() first thing; the stack
// is freed when the thread ends. A thread without one still gets the handler,
// only not after a stack overflow. On Windows the same call makes the thread
// keep back kSize bytes of its own stack for the exception handler
// (SetThreadStackGuarantee); UnblockFatalSignals does nothing there.

#include <cstddef>

namespace platform {

class ThreadSignalStack {
public:
    // Usable bytes of each stack: room for the crash handler's buffers and the
    // unwinder, well above the system's minimum.
    static constexpr size_t kSize = 128 * 1024;

    // Gives the calling thread its stack once; later calls do nothing. False
    // when the memory could not be had (the thread then runs without one).
    static bool EnsureForThisThread();

    // Leaves the fatal signals a crash handler catches unblocked in the calling
    // thread: a fault while they are blocked ends the process before any
    // handler runs. For threads that block every signal otherwise.
    static void UnblockFatalSignals();
};

} // namespace platform
