#pragma once
// Starts the crash reporter from inside the signal handler and does not wait
// for it. The command line is
//   "<reporter>" -c 0 -e <exception code> -f "<dump>" -m "<title>" -d "<YYYY-MM-DD>"
// the quotes being the Windows form the reporter has always been given; here
// each quoted value is one argument as it is, without quotes. The reporter
// runs in its own folder with the program's environment and only standard
// input, output and error of ours.
//
// Async-signal-safe: _Fork (no fork handlers, so no lock the crashed thread
// may hold is taken), then chdir and execve in the child. A close-on-exec pipe
// tells the parent whether the exec succeeded.

#include "CrashClock.h"

#include <cstddef>
#include <cstdint>

namespace core_crash {

struct ReporterCall {
    const char* reporterPath = "";
    const char* reporterDir = "";
    int32_t exceptionCode = 0;
    const char* dumpPath = "";
    const char* title = "";
    CrashTime date;
};

class CrashReporterLauncher {
public:
    // The command line as text, for the log; returns its length.
    static size_t FormatCommandLine(char* buffer, size_t capacity, const ReporterCall& call);
    // True when the reporter's program was started.
    static bool Start(const ReporterCall& call);
};

} // namespace core_crash
