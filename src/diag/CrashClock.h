#pragma once
// Local date and time for the crash handler. localtime_r may take locks and
// read time-zone files, so the offset from UTC is taken once when the handler
// is installed and the handler only adds it to the clock. A change of daylight
// saving time between start-up and a crash shows as one hour off in the dump's
// name; the dump itself also carries the time.

#include <ctime>

namespace core_crash {

struct CrashTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class CrashClock {
public:
    // Takes the current UTC offset of the local time zone.
    static long CurrentUtcOffset();

    explicit CrashClock(long utcOffsetSeconds = 0) : m_utcOffset(utcOffsetSeconds) {}

    // The local time of the moment `utcSeconds` (async-signal-safe).
    CrashTime LocalTime(time_t utcSeconds) const;
    // The local time now (async-signal-safe: clock_gettime and arithmetic).
    CrashTime Now() const;

private:
    long m_utcOffset;
};

} // namespace core_crash
