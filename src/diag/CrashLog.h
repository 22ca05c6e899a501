#pragma once
// The crash handler's log lines. The debug log takes a lock and formats with
// stdio, which a signal handler must not do (the crashed thread may hold that
// lock), so the handler writes its lines through the log's signal-safe path:
// the line is composed here in the log's own form
//   (pid) hh:mm:ss.mmm <module>_CrashHandler: <message>
// and handed to both devices without the lock. Prepare() runs at installation
// and opens what the log would otherwise open on first use.

#include "CrashClock.h"

namespace core_crash {

class CrashLog {
public:
    static constexpr const char* kSourceName = "CrashHandler";

    // Creates the debug log (reading its switches) and opens its file.
    static void Prepare();
    // Writes one line when the log is on; async-signal-safe.
    static void Write(const CrashClock& clock, const char* message);
    // The same, message given in two parts (the second may be long).
    static void Write(const CrashClock& clock, const char* prefix, const char* text, const char* suffix = "");
};

} // namespace core_crash
