/*
 * Turns UTC seconds into a local calendar date and time by plain arithmetic with a fixed offset.
 * CurrentUtcOffset asks localtime_r once for the offset. LocalTime then splits the shifted seconds
 * into time of day and converts the day count to a civil date. Now adds the milliseconds from
 * clock_gettime.
 */
#include "CrashClock.h"

namespace core_crash {

long CrashClock::CurrentUtcOffset()
{
    const time_t now = time(nullptr);
    std::tm local {};
    // If localtime_r fails, the offset is 0, so times come out as UTC.
    if (!localtime_r(&now, &local))
        return 0;
    return local.tm_gmtoff;
}

CrashTime CrashClock::LocalTime(time_t utcSeconds) const
{
    long long seconds = static_cast<long long>(utcSeconds) + m_utcOffset;
    long long days = seconds / 86400;
    long long inDay = seconds % 86400;
    // % truncates toward zero, so a negative total is moved into range: seconds -1 gives days -1
    // and inDay 86399, that is 1969-12-31 23:59:59.
    if (inDay < 0) {
        inDay += 86400;
        --days;
    }
    CrashTime time;
    time.hour = static_cast<int>(inDay / 3600);
    time.minute = static_cast<int>(inDay % 3600 / 60);
    time.second = static_cast<int>(inDay % 60);

    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar),
    // counting in 400-year eras that start on 1 March.
    days += 719468;
    // This is floor division, so negative day counts fall into the era before. For 1970-01-01,
    // days is 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and monthIndex 10,
    // which gives day 1, month 1 and year 1970.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February end the March-based year, so they belong to the next calendar year.
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    return time;
}

CrashTime CrashClock::Now() const
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    CrashTime time = LocalTime(now.tv_sec);
    // Nanoseconds are cut down to whole milliseconds in the range 0 to 999.
    time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

} // namespace core_crash
