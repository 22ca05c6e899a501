/*
 * Tracks how a download of known size is cut into byte ranges that are fetched in parallel, and
 * how many bytes of each range have arrived. It starts with one open-ended segment; Split divides
 * it once the total is known, and Resume rebuilds segments from the gaps of an earlier run.
 * AddChunk counts only bytes inside a segment's range, Missing reports the unfilled ranges a later
 * Resume needs, and RangeText builds the HTTP Range value for one segment.
 */
#include "net/CSegmentMan.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace basic_net {

void CSegmentMan::Reset()
{
    m_segments.assign(1, Segment{});
    m_total = 0;
    m_counted = 0;
    m_ranged = false;
}

bool CSegmentMan::ShouldSplit(int64_t total, uint32_t count)
{
    // Each segment must get more than kMinBytesPerSegment on average; a count of 0 or 1 never
    // splits.
    return count >= 2 && total > static_cast<int64_t>(count) * kMinBytesPerSegment;
}

void CSegmentMan::Split(int64_t total, uint32_t count)
{
    if (IsSplit() || !ShouldSplit(total, count))
        return;
    // The last segment takes the remainder; e.g. total 10 in 3 gives ranges 0-2, 3-5 and 6-9.
    int64_t size = total / count;
    m_total = total;
    m_ranged = true;
    Segment& main = m_segments[0];
    main.length = size;
    // The main transfer may already be past its new range; only its own range counts.
    main.counted = std::min(main.received, size);
    m_counted = main.counted;
    for (uint32_t i = 1; i < count; ++i) {
        Segment segment;
        segment.start = static_cast<int64_t>(i) * size;
        segment.offset = segment.start;
        segment.length = (i == count - 1) ? total - segment.start : size;
        m_segments.push_back(segment);
    }
}

void CSegmentMan::Resume(int64_t total, const std::vector<Gap>& missing)
{
    m_segments.clear();
    m_total = total;
    // Starts at the total and loses each gap's length, leaving the bytes already on disk; e.g.
    // total 100 with gap 40-60 counts 80.
    m_counted = total;
    m_ranged = true;
    for (const Gap& gap : missing) {
        Segment segment;
        segment.start = gap.from;
        segment.offset = gap.from;
        segment.length = gap.to - gap.from;
        m_counted -= segment.length;
        m_segments.push_back(segment);
    }
    // With no gaps, one empty segment at the end stands for a finished file, so index 0 stays
    // valid.
    if (m_segments.empty())
        m_segments.push_back(Segment{total, total, 0, 0, 0});
}

std::vector<CSegmentMan::Gap> CSegmentMan::Missing(int64_t total) const
{
    std::vector<Gap> gaps;
    for (const Segment& segment : m_segments) {
        // An unsplit download, or a segment with negative length, runs to the total passed in.
        int64_t end = (!m_ranged || segment.length < 0) ? total : segment.start + segment.length;
        int64_t from = segment.start + segment.counted;
        if (from < end)
            gaps.push_back({from, end});
    }
    return gaps;
}

int64_t CSegmentMan::AddChunk(size_t index, int64_t len)
{
    Segment& segment = m_segments[index];
    int64_t counted = len;
    if (IsSplit()) {
        int64_t end = segment.start + segment.length;
        // Bytes past the segment's end still advance offset and received but are not counted; e.g.
        // offset 90, end 100 and len 20 counts 10.
        int64_t inside = std::min(segment.offset + len, end) - segment.offset;
        counted = std::max<int64_t>(0, inside);
    }
    segment.offset += len;
    segment.received += len;
    segment.counted += counted;
    m_counted += counted;
    return counted;
}

std::string CSegmentMan::RangeText(size_t index) const
{
    const Segment& segment = m_segments[index];
    char text[64];
    // The last segment gets an open range such as "600-"; others end inclusively, e.g. start 0 and
    // length 300 give "0-299".
    if (segment.start + segment.length == m_total)
        std::snprintf(text, sizeof text, "%" PRId64 "-", segment.start);
    else
        std::snprintf(text, sizeof text, "%" PRId64 "-%" PRId64, segment.start, segment.start + segment.length - 1);
    return text;
}

int64_t CSegmentMan::BodySize() const
{
    // After a split the main segment's bytes past its range are left out of m_counted, so the
    // larger of the two values is reported.
    return std::max(m_counted, m_segments[0].received);
}

} // namespace basic_net
