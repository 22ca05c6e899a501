/*
 * Checks CSegmentMan, which splits a download of known size into ranges, counts the bytes each
 * range receives, and says where each range writes. Chunks fed to segment 0 before Split stand for
 * the main transfer, and Split then limits segment 0 to its own range. Missing reports the gaps of
 * a broken download, and Resume builds one segment per gap, counting everything else as already
 * present. IsComplete turns true only when the counted bytes cover the whole split total.
 */
#include "net/CSegmentMan.h"

#include <gtest/gtest.h>

using basic_net::CSegmentMan;

TEST(SegmentManTest, SplitsIntoEqualRangesWithOpenLastRange)
{
    CSegmentMan segments;
    segments.AddChunk(0, 1000);
    // 10000000 / 4 gives 2500000 per segment, so segment i starts at i * 2500000.
    segments.Split(10000000, 4);

    ASSERT_EQ(segments.SegmentCount(), 4u);
    EXPECT_EQ(segments.At(0).length, 2500000);
    // Range ends are inclusive: 2500000 + 2500000 - 1 = 4999999. The last range is open-ended.
    EXPECT_EQ(segments.RangeText(1), "2500000-4999999");
    EXPECT_EQ(segments.RangeText(2), "5000000-7499999");
    EXPECT_EQ(segments.RangeText(3), "7500000-");
    EXPECT_EQ(segments.WriteOffset(2), 5000000);
    EXPECT_EQ(segments.At(3).length, 2500000);
}

TEST(SegmentManTest, LastRangeTakesTheRemainder)
{
    CSegmentMan segments;
    // 1001 / 2 rounds down to 500; the last segment takes the remaining 501.
    segments.Split(1001, 2);
    EXPECT_EQ(segments.At(0).length, 500);
    EXPECT_EQ(segments.At(1).start, 500);
    EXPECT_EQ(segments.At(1).length, 501);
}

TEST(SegmentManTest, SplitsOnlyAboveFiveHundredBytesPerSegment)
{
    struct Case {
        int64_t total;
        uint32_t count;
        bool split;
    };
    // Splitting happens only with more than one segment and more than 500 bytes per segment: 2000
    // in 4 is exactly 500 and does not split, 2001 does, and a size of -1 never splits.
    const Case cases[] = {
        {1500, 4, false}, {2000, 4, false}, {2001, 4, true}, {1000, 2, false},
        {1001, 2, true},  {1 << 30, 1, false}, {-1, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSegmentMan::ShouldSplit(c.total, c.count), c.split) << c.total << " in " << c.count;
        CSegmentMan segments;
        segments.Split(c.total, c.count);
        EXPECT_EQ(segments.IsSplit(), c.split) << c.total << " in " << c.count;
    }
}

// The main transfer keeps receiving while the ranged ones start. Whatever it got
// past its own range must not count again when the ranged transfer delivers the
// same bytes, or the download would be declared complete with a hole in it.
TEST(SegmentManTest, BytesPastTheMainRangeAreNeverCountedTwice)
{
    CSegmentMan segments;
    segments.AddChunk(0, 1200);         // before the split: 1200 of 2000 bytes
    segments.Split(2000, 2);            // main keeps 0-999
    // 1000 rather than 1200: after the split, the main transfer's count is limited to its range
    // 0-999.
    EXPECT_EQ(segments.Counted(), 1000);

    // The write offset follows the main stream past its range, to byte 1200.
    EXPECT_EQ(segments.WriteOffset(0), 1200);
    // AddChunk returns how many of the bytes were counted; none here, since they lie outside
    // segment 0's range.
    EXPECT_EQ(segments.AddChunk(0, 100), 0);  // 1200-1299 belongs to segment 1
    EXPECT_EQ(segments.AddChunk(1, 999), 999);
    EXPECT_FALSE(segments.IsComplete());
    EXPECT_EQ(segments.AddChunk(1, 1), 1);
    EXPECT_TRUE(segments.IsComplete());
    // Segment 0 counted 1000 and segment 1 counted 999 + 1, so the body is 2000 bytes.
    EXPECT_EQ(segments.BodySize(), 2000);
}

TEST(SegmentManTest, ChunkAcrossTheRangeEndCountsOnlyTheInsidePart)
{
    CSegmentMan segments;
    segments.Split(2000, 2);
    EXPECT_EQ(segments.AddChunk(0, 700), 700);
    // Only 300 of the second 700 bytes fit before byte 1000; received still grows to 1400.
    EXPECT_EQ(segments.AddChunk(0, 700), 300);
    EXPECT_EQ(segments.Counted(), 1000);
    EXPECT_EQ(segments.At(0).received, 1400);
}

TEST(SegmentManTest, MainTransferCarryingTheWholeBodyGivesItsOwnSize)
{
    CSegmentMan segments;
    segments.Split(3000, 3);
    segments.AddChunk(1, 200);  // a ranged transfer that broke off early
    for (int i = 0; i < 3; ++i)
        segments.AddChunk(0, 1000);
    EXPECT_FALSE(segments.IsComplete());
    // The counted bytes are 1000 from the main range plus 200 from segment 1, so the download is
    // not complete; BodySize still gives 3000 because the main transfer received the whole body.
    EXPECT_EQ(segments.BodySize(), 3000);
}

TEST(SegmentManTest, UnsplitDownloadCountsEveryByteAndIsNeverCompleteByCounting)
{
    CSegmentMan segments;
    segments.AddChunk(0, 4096);
    segments.AddChunk(0, 10);
    EXPECT_EQ(segments.Counted(), 4106);
    EXPECT_EQ(segments.WriteOffset(0), 4106);
    // With no split there is no known total, so counting never makes the download complete; Reset
    // then leaves a single empty segment.
    EXPECT_FALSE(segments.IsComplete());
    segments.Reset();
    EXPECT_EQ(segments.Counted(), 0);
    EXPECT_EQ(segments.SegmentCount(), 1u);
}

// What a broken download records as missing, and how a continued one counts.
TEST(SegmentManTest, MissingRangesAndTheirContinuation)
{
    using Gap = CSegmentMan::Gap;
    struct Chunk {
        size_t segment;
        int64_t bytes;
    };
    struct Case {
        const char* name;
        uint32_t split;  // 0: never split
        std::vector<Chunk> chunks;
        std::vector<std::pair<int64_t, int64_t>> missing;
    };
    const Case cases[] = {
        {"unsplit", 0, {{0, 3000}}, {{3000, 10000}}},
        {"nothing yet", 0, {}, {{0, 10000}}},
        {"split, each part way", 4, {{0, 100}, {1, 2000}, {3, 2500}}, {{100, 2500}, {4500, 5000}, {5000, 7500}}},
        // The main transfer ran past its range before the split: only its range counts.
        {"main past its range", 4, {{0, 4000}, {1, 500}}, {{3000, 5000}, {5000, 7500}, {7500, 10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSegmentMan segments;
        size_t chunk = 0;
        // A leading chunk for segment 0 is fed before Split, like a main transfer that was already
        // running when the split happened.
        if (c.split && !c.chunks.empty() && c.chunks[0].segment == 0)
            segments.AddChunk(0, c.chunks[chunk++].bytes);
        if (c.split)
            segments.Split(10000, c.split);
        for (; chunk < c.chunks.size(); ++chunk)
            segments.AddChunk(c.chunks[chunk].segment, c.chunks[chunk].bytes);
        std::vector<std::pair<int64_t, int64_t>> missing;
        std::vector<Gap> gaps = segments.Missing(10000);
        for (const Gap& gap : gaps)
            missing.emplace_back(gap.from, gap.to);
        EXPECT_EQ(missing, c.missing);

        // Continued: one range per gap, the rest counts as there already.
        CSegmentMan continued;
        continued.Resume(10000, gaps);
        int64_t missingBytes = 0;
        for (const Gap& gap : gaps)
            missingBytes += gap.to - gap.from;
        // For "main past its range" the gaps total 7000 bytes, so 3000 count as already there.
        EXPECT_EQ(continued.Counted(), 10000 - missingBytes);
        ASSERT_EQ(continued.SegmentCount(), gaps.size());
        for (size_t i = 0; i < gaps.size(); ++i) {
            std::string range = std::to_string(gaps[i].from) + "-";
            // Each range closes at to - 1, except the one that reaches 10000, which stays open.
            EXPECT_EQ(continued.RangeText(i), gaps[i].to == 10000 ? range : range + std::to_string(gaps[i].to - 1));
            EXPECT_EQ(continued.WriteOffset(i), gaps[i].from);
            // Filling each gap exactly is what makes the continued download complete.
            continued.AddChunk(i, gaps[i].to - gaps[i].from);
        }
        EXPECT_TRUE(continued.IsComplete());
    }
}
