#pragma once
// Finding and ending processes by executable name (the /proc counterpart of a
// Toolhelp snapshot and TerminateProcess).

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// Processes whose executable name (comm, or the last component of
// /proc/PID/exe, or argv[0]'s file name) equals name without regard to case.
std::vector<pid_t> FindProcessesByName(const std::string& name);
// Processes running the program file at path (compared after resolving links),
// as far as this user may see: another user's processes are not found.
std::vector<pid_t> FindProcessesRunning(const std::string& program);
// Processes holding a listening TCP socket (IPv4 or IPv6) on port, as far as
// this user may see their descriptors: another user's processes are not found.
std::vector<pid_t> FindProcessesListeningOn(int port);
// Sends SIGKILL; true when the signal was delivered.
bool TerminateProcess(pid_t pid);

} // namespace platform
