#pragma once
// Crash handling: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) on
// any thread writes a dump of our own format into
// <LocalAppData>/SvAssistant/Bugreport/, starts the crash reporter "BugReport"
// with the dump's path, and ends the process by the same signal with its
// default action, so that a shell or a core-dump collector still sees it.
// docs/crash-handling.md describes the dump, the command line and the codes.
//
// Call core_crash::InstallCrashHandler() as the first line of main. Every other
// thread the program starts calls platform::ThreadSignalStack::
// EnsureForThisThread() first, so that a stack overflow there is caught too.
// An exception that escapes a thread ends in std::terminate, which aborts:
// the same handler then writes the dump.

#include <csignal>
#include <cstddef>

namespace core_crash {

void InstallCrashHandler();

struct CrashFacts;

class CrashHandler {
public:
    // The signals handled, in one list for installation and tests.
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

    // Works out everything the handler needs and installs it; later calls do
    // nothing.
    static void Install();

    // The signal handler itself, run on the crashing thread's alternate stack.
    static void OnSignal(int signal, siginfo_t* info, void* context);

    // Writes the dump and puts its full path into `path`; false (and nothing
    // to report) when the folder or the file could not be made or written.
    static bool GenerateDump(const CrashFacts& facts, char* path, size_t capacity);

private:
    [[noreturn]] static void EndProcess(int signal);
    static void WaitForOtherCrashes();
};

} // namespace core_crash
