#pragma once
// A hidden child process started from a Windows-style command line
// (CreateProcessW with STARTF_USESHOWWINDOW / SW_HIDE on Windows; fork and exec
// with the line split as the Windows C runtime splits it on Linux).
//
//  - The program (first word of the command line) is looked up beside the
//    running program first, then on PATH; a name holding a path separator is
//    used as given. On Windows ".exe" is added to a name without an extension.
//  - The child gets the program's environment as it is at the start (plus the
//    given variables), the given current folder (or the caller's), standard
//    input on the null device, and its standard output and error together on
//    one pipe or on the null device.
//  - No other descriptor or inheritable handle of this program reaches the
//    child: a test server's socket or a lock file must not live on in it.
//  - With a job the child ends with the program (see Job.h). Detached children
//    are left to the system: nothing of them is kept here.
//
// Errors are errno values on Linux (ENOENT when the program is not found, or
// what exec reported) and the system's error codes on Windows
// (ERROR_FILE_NOT_FOUND when the program is not found); Start returns false and
// LastError() tells which.

#include "platform/ProcessId.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Job;

enum class ChildOutput {
    Null,   // standard output and error go nowhere
    Pipe,   // both go to one pipe that the parent reads with Read()
};

struct ChildOptions {
    std::string commandLine;
    std::string currentDir;              // empty: the caller's current folder
    ChildOutput output = ChildOutput::Null;
    size_t pipeSizeHint = 0;             // bytes; 0 keeps the system's size
    Job* job = nullptr;                  // started inside this job
    bool detached = false;               // fire and forget: no handle, and no job even when one is given
    // Variables set (or replaced) in the child's environment only. Workers give
    // a child its variables this way instead of changing the program's own
    // environment, which other threads read.
    std::vector<std::pair<std::string, std::string>> environment;
};

class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const ChildOptions& options);
    int LastError() const { return m_lastError; }
    // True when Start failed because the output pipe could not be made.
    bool PipeFailed() const { return m_pipeFailed; }
    ProcessId Pid() const { return m_pid; }
    // True when the child was started with a job and became one of its members
    // (when not, LastError() tells why).
    bool AssignedToJob() const { return m_assignedToJob; }

    // Reads from the output pipe: bytes read, 0 at the end of the output (every
    // writer has gone), -1 on error (LastError()). Interrupted reads are retried.
    long Read(char* buffer, size_t size);
    // True once the child has ended (a wait of 0 ms).
    bool HasExited();
    // Waits without limit. The exit code is the child's status, or on Linux
    // 128 plus the signal number when a signal ended it. False when the wait failed.
    bool Wait(int& exitCode);
    // Ends the child at once (SIGKILL; TerminateProcess with exit code 1);
    // false when it could not be told to end. Wait afterwards to reap it.
    bool Terminate();
    // Closes the read end of the pipe (the child's further writes then fail).
    void CloseOutput();

    // Finds an executable as Start does: beside the running program, then PATH.
    static std::string FindProgram(const std::string& name);

private:
    struct Impl;   // the system's handles: descriptors, or process and pipe handles

    std::unique_ptr<Impl> m_impl;
    ProcessId m_pid = -1;
    int m_lastError = 0;
    bool m_pipeFailed = false;
    bool m_assignedToJob = false;
    bool m_exited = false;
    int m_exitCode = 0;
};

} // namespace platform
