#include "platform/ThreadSignalStack.h"

#include <csignal>
#include <initializer_list>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Owns one thread's alternate stack: a guard page below the usable part, so
// that a handler running out of room faults instead of writing over other
// memory. Switched off and unmapped when the thread ends.
class AltStackOwner {
public:
    bool Install()
    {
        if (m_base)
            return true;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t usable = ThreadSignalStack::kSize;
        if (usable < static_cast<size_t>(SIGSTKSZ))
            usable = static_cast<size_t>(SIGSTKSZ);
        usable = (usable + page - 1) / page * page;
        void* base = mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                          -1, 0);
        if (base == MAP_FAILED)
            return false;
        mprotect(base, page, PROT_NONE);
        stack_t stack {};
        stack.ss_sp = static_cast<char*>(base) + page;
        stack.ss_size = usable;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(base, usable + page);
            return false;
        }
        m_base = base;
        m_length = usable + page;
        return true;
    }

    ~AltStackOwner()
    {
        if (!m_base)
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(m_base, m_length);
    }

private:
    void* m_base = nullptr;
    size_t m_length = 0;
};

thread_local AltStackOwner t_altStack;

} // namespace

bool ThreadSignalStack::EnsureForThisThread()
{
    return t_altStack.Install();
}

void ThreadSignalStack::UnblockFatalSignals()
{
    sigset_t fatal;
    sigemptyset(&fatal);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaddset(&fatal, signal);
    pthread_sigmask(SIG_UNBLOCK, &fatal, nullptr);
}

} // namespace platform
