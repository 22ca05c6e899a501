// On Windows the crash handler runs as an exception filter on the faulting
// thread itself; after a stack overflow it has only the stack the thread keeps
// back for that case, which SetThreadStackGuarantee makes as large as the
// handler needs. No signal is ever blocked, so there is nothing to unblock.

#include "platform/ThreadSignalStack.h"

#include "Win32Include.h"

namespace platform {

bool ThreadSignalStack::EnsureForThisThread()
{
    thread_local bool guaranteed = false;
    if (guaranteed)
        return true;
    ULONG size = static_cast<ULONG>(kSize);
    guaranteed = ::SetThreadStackGuarantee(&size) != FALSE;
    return guaranteed;
}

void ThreadSignalStack::UnblockFatalSignals() {}

} // namespace platform
