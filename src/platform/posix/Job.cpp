/*
 * Groups child processes so they can be killed together. Each Job tracks its members by pid and
 * pidfd and drops ended ones whenever a process is assigned or the members are listed.
 * TerminateAll sends SIGKILL to the remaining members, and it runs on destruction and from an
 * atexit handler that walks the registry of live jobs. RunOnJobSpawner runs a function on one
 * dedicated thread that never ends, and waits for it.
 */
#include "platform/Job.h"
#include "JobSpawner.h"
#include "platform/ThreadSignalStack.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The thread that forks job members. It is never ended (and its state never
// freed): its end would fire every member's death signal.
class Spawner {
public:
    void Run(const std::function<void()>& fn)
    {
        // The task lives on the caller's stack, which holds because the caller waits below until
        // the spawner marks it done.
        Task task { &fn, false };
        std::unique_lock lock(m_mutex);
        EnsureThread();
        m_tasks.push_back(&task);
        m_wake.notify_one();
        // The spawner runs each task while holding m_mutex, so calls from several threads run one
        // at a time in queue order.
        m_finished.wait(lock, [&] { return task.done; });
    }

private:
    struct Task {
        const std::function<void()>* fn;
        bool done;
    };

    // After a fork the child has no spawner thread even though the state says
    // so; it gets one of its own.
    void EnsureThread()
    {
        // m_ownerPid starts at 0, so the first call also starts the thread.
        if (m_ownerPid == getpid())
            return;
        m_ownerPid = getpid();
        // Queued task pointers belong to the parent's threads, which do not exist in the child.
        m_tasks.clear();
        std::thread([this] { Loop(); }).detach();
    }

    void Loop()
    {
        // Process-directed signals are for the program's other threads.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        // A fault here must still reach the crash handler.
        ThreadSignalStack::UnblockFatalSignals();
        ThreadSignalStack::EnsureForThisThread();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_tasks.empty(); });
            Task* task = m_tasks.front();
            m_tasks.pop_front();
            (*task->fn)();
            task->done = true;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<Task*> m_tasks;
    pid_t m_ownerPid = 0;
};

Spawner& TheSpawner()
{
    static Spawner* spawner = new Spawner;
    return *spawner;
}

// Every live job, so that exit() ends their members.
struct JobRegistry {
    std::mutex mutex;
    std::set<Job*> jobs;
};

JobRegistry& Registry()
{
    // Never freed, so the atexit handler can still lock it late in exit.
    static JobRegistry* registry = new JobRegistry;
    return *registry;
}

void TerminateEveryJobAtExit()
{
    JobRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (Job* job : registry.jobs)
        job->TerminateAll();
}

struct Member {
    pid_t pid;
    int pidfd;
};

bool HasEnded(int pidfd)
{
    pollfd entry { pidfd, POLLIN, 0 };
    // A pidfd becomes readable once its process has ended; the zero timeout makes this a check
    // rather than a wait.
    return poll(&entry, 1, 0) > 0;
}

} // namespace

struct Job::Impl {
    std::mutex mutex;
    std::vector<Member> members;

    void DropEnded()
    {
        auto ended = std::remove_if(members.begin(), members.end(), [](const Member& member) {
            if (!HasEnded(member.pidfd))
                return false;
            close(member.pidfd);
            return true;
        });
        members.erase(ended, members.end());
    }
};

Job::Job()
    : m_impl(std::make_unique<Impl>())
{
    // The static initialiser registers the atexit handler once, whichever Job is built first.
    static bool atExitRegistered = (std::atexit(TerminateEveryJobAtExit), true);
    (void)atExitRegistered;
    JobRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.jobs.insert(this);
}

Job::~Job()
{
    {
        JobRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        // Leaving the registry first means AssignIfAlive, which checks membership under the same
        // lock, cannot reach a Job being destroyed.
        registry.jobs.erase(this);
    }
    TerminateAll();
}

bool Job::Assign(ProcessId pid)
{
    if (pid <= 0) {
        errno = EINVAL;
        return false;
    }
    // A pidfd names this exact process, so later signals cannot reach an unrelated process that
    // reuses the pid; on failure errno is left from the syscall.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return false;
    std::lock_guard lock(m_impl->mutex);
    // Pruning here keeps the list and its open pidfds from growing with processes that have
    // already ended.
    m_impl->DropEnded();
    m_impl->members.push_back({ pid, pidfd });
    return true;
}

bool Job::AssignIfAlive(Job* job, ProcessId pid)
{
    // ~Job leaves the registry under this lock before it frees anything.
    JobRegistry& registry = Registry();
    // Held through Assign, so a destructor racing with this call waits until the assignment is
    // finished.
    std::lock_guard lock(registry.mutex);
    if (registry.jobs.count(job) == 0) {
        errno = ESRCH;
        return false;
    }
    return job->Assign(pid);
}

std::vector<ProcessId> Job::RunningMembers()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->DropEnded();
    std::vector<ProcessId> pids;
    for (const Member& member : m_impl->members)
        pids.push_back(member.pid);
    return pids;
}

void Job::TerminateAll()
{
    std::lock_guard lock(m_impl->mutex);
    for (const Member& member : m_impl->members) {
        // Signals go through the pidfd, and nothing waits for the processes to exit; the list is
        // empty afterwards.
        syscall(SYS_pidfd_send_signal, member.pidfd, SIGKILL, nullptr, 0);
        close(member.pidfd);
    }
    m_impl->members.clear();
}

void RunOnJobSpawner(const std::function<void()>& fn)
{
    // Blocks until fn has run on the spawner thread.
    TheSpawner().Run(fn);
}

} // namespace platform
