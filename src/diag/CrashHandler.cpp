#include "diag/CrashHandler.h"

#include "CrashClock.h"
#include "CrashDumpWriter.h"
#include "CrashLog.h"
#include "CrashRegisters.h"
#include "CrashReporterLauncher.h"
#include "CrashSetup.h"
#include "ExceptionCode.h"
#include "SafeText.h"

#include "platform/ThreadSignalStack.h"

#include <atomic>
#include <cerrno>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core_crash {

namespace {

std::atomic<const CrashSetup*> s_setup {nullptr};
// Handlers running right now: the first to finish waits for the others, so
// that ending the process does not cut another thread's dump short.
std::atomic<int> s_inFlight {0};
// How long a finished handler waits for the others before ending anyway.
constexpr long kOtherCrashWaitMs = 5000;

constexpr size_t kPathSize = PATH_MAX + 512;
constexpr size_t kCommandLineSize = 3 * PATH_MAX;

// Creates each missing level of an absolute folder path (mkdir is
// async-signal-safe); true when the folder exists afterwards.
bool MakeFolders(const char* folder)
{
    char level[kPathSize];
    size_t length = 0;
    for (size_t i = 0; folder[i] && length + 1 < sizeof level; ++i) {
        level[length++] = folder[i];
        if (folder[i] == '/' && length > 1) {
            level[length] = '\0';
            mkdir(level, 0700);
        }
    }
    level[length] = '\0';
    struct stat info {};
    return length > 0 && stat(level, &info) == 0 && S_ISDIR(info.st_mode);
}

// The reporter beside the program (or in the development folder), else the
// one found on PATH at installation, else the first again (its start then
// fails and is logged).
void ChooseReporter(const CrashSetup& setup, const char*& path, const char*& dir)
{
    path = setup.reporterPath.c_str();
    dir = setup.reporterDir.c_str();
    if (access(path, X_OK) != 0 && !setup.pathReporterPath.empty()) {
        path = setup.pathReporterPath.c_str();
        dir = setup.pathReporterDir.c_str();
    }
}

} // namespace

void InstallCrashHandler()
{
    CrashHandler::Install();
}

void CrashHandler::Install()
{
    if (s_setup.load())
        return;
    const CrashSetup* setup = new CrashSetup(CrashSetup::FromRunningProgram());
    const CrashSetup* expected = nullptr;
    if (!s_setup.compare_exchange_strong(expected, setup)) {
        delete setup;
        return;
    }
    // The first backtrace loads the unwinder (dlopen, malloc): do it now.
    void* frame[1];
    backtrace(frame, 1);
    CrashLog::Prepare();
    platform::ThreadSignalStack::EnsureForThisThread();

    struct sigaction action {};
    action.sa_sigaction = &CrashHandler::OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault inside the handler ends the process at once instead of
    // entering it again.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void CrashHandler::OnSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    s_inFlight.fetch_add(1);
    const CrashSetup* setup = s_setup.load();
    const CrashClock clock(setup ? setup->utcOffset : 0);
    CrashLog::Write(clock, "CrashHandler");

    CrashFacts facts;
    facts.signal = signal;
    facts.code = info ? info->si_code : 0;
    // Only faults carry an address; for abort() the field holds the sender.
    const bool isFault = signal != SIGABRT && info && info->si_code > 0;
    facts.faultAddress = isFault ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    facts.context = static_cast<const ucontext_t*>(context);
    facts.exceptionCode = ExceptionCodeFor(signal, facts.code, facts.faultAddress,
                                           CrashRegisters(facts.context).StackPointer());
    facts.pid = getpid();
    facts.tid = gettid();
    facts.time = clock.Now();

    char dumpPath[kPathSize];
    if (setup && GenerateDump(facts, dumpPath, sizeof dumpPath)) {
        ReporterCall call;
        ChooseReporter(*setup, call.reporterPath, call.reporterDir);
        call.exceptionCode = SignedExceptionCode(facts.exceptionCode);
        call.dumpPath = dumpPath;
        call.title = setup->title.c_str();
        call.date = facts.time;
        char commandLine[kCommandLineSize];
        CrashReporterLauncher::FormatCommandLine(commandLine, sizeof commandLine, call);
        CrashLog::Write(clock, "CrashHandler szCmd:", commandLine);
        const bool started = CrashReporterLauncher::Start(call);
        CrashLog::Write(clock, "create bugReport: ", commandLine, started ? " return 1" : " return 0");
    }

    s_inFlight.fetch_sub(1);
    WaitForOtherCrashes();
    errno = savedErrno;
    EndProcess(signal);
}

bool CrashHandler::GenerateDump(const CrashFacts& facts, char* path, size_t capacity)
{
    const CrashSetup* setup = s_setup.load();
    if (!setup || setup->dumpFolder.empty() || !MakeFolders(setup->dumpFolder.c_str()))
        return false;
    // The folder ends with '/' and the name is joined with one more: the
    // doubled separator is harmless and keeps the name's long-standing form.
    SafeText name(path, capacity);
    name.Add(setup->dumpFolder.c_str()).AddChar('/').Add(setup->title.c_str()).AddChar('-');
    name.AddDecimalPadded(facts.time.hour, 2).AddDecimalPadded(facts.time.minute, 2);
    name.AddDecimalPadded(facts.time.second, 2).AddChar('-').Add(setup->versionDigits.c_str()).AddChar('-');
    name.AddDecimal(facts.pid).AddChar('-').AddDecimal(facts.tid).Add(".dmp");
    if (name.truncated())
        return false;
    CrashLog::Write(CrashClock(setup->utcOffset), "GenerateDump fileName:", path);

    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = CrashDumpWriter(fd, *setup).Write(facts);
    close(fd);
    return written && access(path, F_OK) == 0;
}

void CrashHandler::WaitForOtherCrashes()
{
    const timespec step {0, 1000000};
    for (long waited = 0; s_inFlight.load() > 0 && waited < kOtherCrashWaitMs; ++waited)
        nanosleep(&step, nullptr);
}

void CrashHandler::EndProcess(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Not reached: the default action of every handled signal ends the process.
    _exit(128 + signal);
}

} // namespace core_crash
