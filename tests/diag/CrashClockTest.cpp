// The crash handler's own local-time arithmetic against the C library's
// calendar, across leap days, century years and the far past and future.

#include "../../src/diag/CrashClock.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(CrashClock, AgreesWithTheCalendarOfTheCLibrary)
{
    // Offsets are seconds added to UTC, and include a half-hour negative zone and +14 h.
    const long offsets[] = {0, 8 * 3600, -5 * 3600 - 1800, 14 * 3600};
    // Neighbouring seconds such as 951782399 and 951782400 check both sides of one boundary;
    // -86401 checks a moment before the epoch.
    const time_t moments[] = {0,           951782399,  951782400,  951868800, 4107542399, 4107542400,
                              1709164800, 1798761599, 1798761600, -86401,    253402300799};
    for (long offset : offsets) {
        const core_crash::CrashClock clock(offset);
        for (time_t moment : moments) {
            // Expected local time is the UTC calendar of moment plus offset: moment 0 at offset
            // 28800 must read 1970-01-01 08:00:00.
            const time_t shifted = moment + offset;
            std::tm expected {};
            ASSERT_NE(gmtime_r(&shifted, &expected), nullptr);
            const core_crash::CrashTime got = clock.LocalTime(moment);
            SCOPED_TRACE(std::to_string(moment) + " offset " + std::to_string(offset));
            // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the clock's
            // one-based fields.
            EXPECT_EQ(got.year, expected.tm_year + 1900);
            EXPECT_EQ(got.month, expected.tm_mon + 1);
            EXPECT_EQ(got.day, expected.tm_mday);
            EXPECT_EQ(got.hour, expected.tm_hour);
            EXPECT_EQ(got.minute, expected.tm_min);
            EXPECT_EQ(got.second, expected.tm_sec);
        }
    }
}
