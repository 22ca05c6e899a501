/*
 * Starts the reporter from a signal handler. Start formats every argument into stack buffers
 * before forking. The child resets its signal mask, marks inherited descriptors close-on-exec,
 * changes to the reporter's folder and execs, and a close-on-exec pipe tells the parent whether
 * that exec happened. FormatCommandLine builds the same arguments as one quoted text for logging.
 */
#include "CrashReporterLauncher.h"

#include "SafeText.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace core_crash {

namespace {

void FormatCode(char* buffer, size_t capacity, int32_t code)
{
    SafeText(buffer, capacity).AddDecimal(code);
}

void FormatDate(char* buffer, size_t capacity, const CrashTime& date)
{
    SafeText text(buffer, capacity);
    text.AddDecimalPadded(date.year, 4).AddChar('-').AddDecimalPadded(date.month, 2).AddChar('-');
    text.AddDecimalPadded(date.day, 2);
}

[[noreturn]] void RunReporter(const ReporterCall& call, char* const argv[], int statusPipe)
{
    // The handler's blocked signals must not reach the reporter; exec resets
    // the handlers themselves.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // No descriptor of the crashed program lives on in the reporter.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (chdir(call.reporterDir) == 0)
        execve(call.reporterPath, argv, environ);
    const int error = errno;
    ssize_t ignored = write(statusPipe, &error, sizeof error);
    (void)ignored;
    // _exit runs none of the crashed program's atexit handlers and flushes none of its stdio
    // buffers.
    _exit(127);
}

} // namespace

size_t CrashReporterLauncher::FormatCommandLine(char* buffer, size_t capacity, const ReporterCall& call)
{
    char date[16];
    FormatDate(date, sizeof date, call.date);
    SafeText text(buffer, capacity);
    // The code is signed decimal, so 0xC0000005 prints as -1073741819.
    text.AddChar('"').Add(call.reporterPath).Add("\" -c 0 -e ").AddDecimal(call.exceptionCode);
    text.Add(" -f \"").Add(call.dumpPath).Add("\" -m \"").Add(call.title).Add("\" -d \"").Add(date).AddChar('"');
    return text.length();
}

bool CrashReporterLauncher::Start(const ReporterCall& call)
{
    char code[16];
    char date[16];
    FormatCode(code, sizeof code, call.exceptionCode);
    FormatDate(date, sizeof date, call.date);
    char* const argv[] = {const_cast<char*>(call.reporterPath), const_cast<char*>("-c"), const_cast<char*>("0"),
                          const_cast<char*>("-e"), code, const_cast<char*>("-f"), const_cast<char*>(call.dumpPath),
                          const_cast<char*>("-m"), const_cast<char*>(call.title), const_cast<char*>("-d"), date,
                          nullptr};

    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return false;
    const pid_t child = _Fork();
    if (child == 0) {
        close(status[0]);
        RunReporter(call, argv, status[1]);
    }
    // The parent must drop its write end, or read would never see end of file after the exec.
    close(status[1]);
    if (child < 0) {
        close(status[0]);
        return false;
    }
    // End of file: the exec closed the pipe, the reporter runs. An errno
    // value: the exec failed and the child ends at once.
    int error = 0;
    ssize_t got;
    do {
        got = read(status[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    // A successful start leaves the child unwaited; on failure it is reaped so no zombie is left.
    if (got == 0)
        return true;
    int childStatus = 0;
    while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
    }
    return false;
}

} // namespace core_crash
