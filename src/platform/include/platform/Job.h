#pragma once
// A job: processes placed in it end when the program ends, however it ends
// (normal exit, SIGKILL, a crash), and when the job itself is destroyed (the
// counterpart of a job object with JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE).
//
// How: members are forked by one long-lived spawner thread and ask the kernel
// for SIGKILL when their parent goes (PR_SET_PDEATHSIG). The kernel sends that
// signal when the *thread* that forked the child ends, so the spawner thread
// lives as long as the process; a child forked from a short-lived worker would
// die with the worker. On top of that, every member still running is killed
// explicitly at exit() and when its job is destroyed. Members are held as pidfds,
// so a recycled process id is never hit.
//
// Start members with ChildOptions::job (ChildProcess.h); Assign records a
// running process as a member (it is then killed at exit and with the job, but
// only children started through the job also die with a killed program).

#include <functional>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace platform {

class Job {
public:
    Job();
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Records pid as a member; false (errno set) when it cannot be opened.
    bool Assign(pid_t pid);
    // Assign for a job that its owner may be destroying on another thread (a
    // worker that was handed the job earlier): the job is looked up among the
    // live ones and kept alive while the member is recorded. False with errno
    // ESRCH when the job is gone; the pointer is then never followed.
    static bool AssignIfAlive(Job* job, pid_t pid);
    // Members that have not ended yet.
    std::vector<pid_t> RunningMembers();
    // Kills every member still running (SIGKILL).
    void TerminateAll();

    // Runs fn on the spawner thread and waits for it. fn forks there; every
    // child it forks must set PR_SET_PDEATHSIG itself. Used by ChildProcess.
    static void RunOnSpawner(const std::function<void()>& fn);

private:
    struct Member {
        pid_t pid;
        int pidfd;
    };
    void DropEnded();

    std::mutex m_mutex;
    std::vector<Member> m_members;
};

} // namespace platform
