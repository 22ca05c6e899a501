#pragma once
// Finding and ending processes by executable name, program file or listening
// port: /proc on Linux; on Windows a Toolhelp snapshot, the process image
// path, the TCP listener table and TerminateProcess.

#include "platform/ProcessId.h"

#include <string>
#include <vector>

namespace platform {

// Processes whose executable name (comm, or the last component of
// /proc/PID/exe, or argv[0]'s file name; on Windows the file name with or
// without ".exe") equals name without regard to case.
std::vector<ProcessId> FindProcessesByName(const std::string& name);
// Processes running the program file at path (compared after resolving links),
// as far as this user may see: another user's processes are not found.
std::vector<ProcessId> FindProcessesRunning(const std::string& program);
// Processes holding a listening TCP socket (IPv4 or IPv6) on port, as far as
// this user may see their descriptors: another user's processes are not found.
// Under wine none is ever found: it does not tell a socket's owner.
std::vector<ProcessId> FindProcessesListeningOn(int port);
// Sends SIGKILL (Windows: TerminateProcess, exit code 1); true when the
// process was told to end.
bool TerminateProcess(ProcessId pid);

} // namespace platform
