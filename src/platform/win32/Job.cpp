// Jobs on Windows: a job object that kills its processes when its last handle
// closes. The handle is never inherited, so it closes when the job is destroyed
// or when the program ends, however it ends.

#include "platform/Job.h"

#include "Win32Include.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

namespace platform {
namespace {

// Every live job, so that AssignIfAlive never follows a destroyed one.
struct JobRegistry {
    std::mutex mutex;
    std::set<Job*> jobs;
};

JobRegistry& Registry()
{
    static JobRegistry* registry = new JobRegistry;
    return *registry;
}

struct Member {
    ProcessId pid;
    HANDLE process;   // held so that the id is not reused while listed
};

} // namespace

struct Job::Impl {
    std::mutex mutex;
    HANDLE job = nullptr;
    std::vector<Member> members;

    void DropEnded()
    {
        auto ended = std::remove_if(members.begin(), members.end(), [](const Member& member) {
            if (::WaitForSingleObject(member.process, 0) != WAIT_OBJECT_0)
                return false;
            ::CloseHandle(member.process);
            return true;
        });
        members.erase(ended, members.end());
    }
};

Job::Job()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->job = ::CreateJobObjectW(nullptr, nullptr);
    if (m_impl->job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(m_impl->job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            // A job that would not end its members is worse than none: Assign then fails.
            ::CloseHandle(m_impl->job);
            m_impl->job = nullptr;
        }
    }
    JobRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.jobs.insert(this);
}

Job::~Job()
{
    {
        JobRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        registry.jobs.erase(this);
    }
    TerminateAll();
    if (m_impl->job)
        ::CloseHandle(m_impl->job);
}

bool Job::Assign(ProcessId pid)
{
    if (pid <= 0) {
        errno = EINVAL;
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!m_impl->job) {
        errno = EINVAL;
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    HANDLE process = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                   static_cast<::DWORD>(pid));
    if (!process) {
        errno = ESRCH;
        return false;
    }
    if (!::AssignProcessToJobObject(m_impl->job, process)) {
        const ::DWORD error = ::GetLastError();
        ::CloseHandle(process);
        errno = EPERM;
        ::SetLastError(error);
        return false;
    }
    std::lock_guard lock(m_impl->mutex);
    m_impl->DropEnded();
    m_impl->members.push_back({ pid, process });
    return true;
}

bool Job::AssignIfAlive(Job* job, ProcessId pid)
{
    // ~Job leaves the registry under this lock before it frees anything.
    JobRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    if (registry.jobs.count(job) == 0) {
        errno = ESRCH;
        ::SetLastError(ERROR_INVALID_HANDLE);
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
    if (m_impl->job)
        ::TerminateJobObject(m_impl->job, 1);
    for (const Member& member : m_impl->members)
        ::CloseHandle(member.process);
    m_impl->members.clear();
}

} // namespace platform
