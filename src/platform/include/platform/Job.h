#pragma once
// A job: processes placed in it end when the program ends, however it ends
// (normal exit, a kill, a crash), and when the job itself is destroyed.
//
// Windows: a job object with JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE; children are
// started suspended, assigned, then resumed, so none runs outside the job.
//
// Linux: members are forked by one long-lived spawner thread and ask the kernel
// for SIGKILL when their parent goes (PR_SET_PDEATHSIG). The kernel sends that
// signal when the *thread* that forked the child ends, so the spawner thread
// lives as long as the process; a child forked from a short-lived worker would
// die with the worker. On top of that, every member still running is killed
// explicitly at exit() and when its job is destroyed. Members are held as pidfds,
// so a recycled process id is never hit.
//
// Start members with ChildOptions::job (ChildProcess.h); Assign records a
// running process as a member (on Linux it is then killed at exit and with the
// job, but only children started through the job also die with a killed program).

#include "platform/ProcessId.h"

#include <memory>
#include <vector>

namespace platform {

class Job {
public:
    Job();
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Records pid as a member; false (errno set; on Windows the system's error
    // code in GetLastError) when it cannot be opened.
    bool Assign(ProcessId pid);
    // Assign for a job that its owner may be destroying on another thread (a
    // worker that was handed the job earlier): the job is looked up among the
    // live ones and kept alive while the member is recorded. False with errno
    // ESRCH when the job is gone; the pointer is then never followed.
    static bool AssignIfAlive(Job* job, ProcessId pid);
    // Members that have not ended yet.
    std::vector<ProcessId> RunningMembers();
    // Kills every member still running.
    void TerminateAll();

private:
    struct Impl;   // the system's own state of the job: pidfds, or the job object
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
