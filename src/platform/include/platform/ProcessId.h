#pragma once
// A process id as the system gives it: pid_t on Linux, the DWORD process id on
// Windows (always below 2^31 there). -1 stands for "no process".

namespace platform {

using ProcessId = int;

} // namespace platform
