/*
 * Checks the speed arithmetic of CTransferMeter: AverageSpeed from bytes and milliseconds, Elapsed
 * since Start, and TakeReport, which says whether a report is due and then updates the smoothed
 * Speed.
 */
#include "net/CTransferMeter.h"

#include <gtest/gtest.h>

#include <limits>

using basic_net::CTransferMeter;

TEST(TransferMeterTest, AverageSpeedOfShortTransfersIsExact)
{
    struct Case {
        uint64_t bytes;
        int64_t elapsedMs;
        int32_t speed;
    };
    const Case cases[] = {
        {1000, 250, 4000},       // under a second: no division by zero, no truncation to 0
        {1000, 500, 2000},
        {3000, 1500, 2000},      // not 3000 / 1
        {0, 10, 0},
        {1ull << 40, 1000, std::numeric_limits<int32_t>::max()},
        {100, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTransferMeter::AverageSpeed(c.bytes, c.elapsedMs), c.speed) << c.bytes << "/" << c.elapsedMs;
}

TEST(TransferMeterTest, MeasuredZeroElapsedCountsAsHalfASecond)
{
    CTransferMeter meter;
    meter.Start(5000);
    EXPECT_EQ(meter.Elapsed(5000), 500);
    EXPECT_EQ(meter.Elapsed(5042), 42);
}

TEST(TransferMeterTest, ReportsStrictlyAfterASecondWithHalfSmoothedSpeed)
{
    CTransferMeter meter;
    meter.Start(0);
    // At exactly 1000 ms no report is due, so the first report covers 2000 ms and 4000 bytes.
    EXPECT_FALSE(meter.TakeReport(1000, 5000));
    ASSERT_TRUE(meter.TakeReport(2000, 4000));
    EXPECT_EQ(meter.Speed(), 1000);                // half of 2000 B/s, half of 0
    EXPECT_FALSE(meter.TakeReport(2500, 9000));
    // 8004 - 4000 = 4004 bytes in 1001 ms gives 4000 bytes per second.
    ASSERT_TRUE(meter.TakeReport(3001, 8004));
    EXPECT_EQ(meter.Speed(), 2500);                // half of 4000 B/s plus half of 1000
}
