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
}

bool CSegmentMan::ShouldSplit(int64_t total, uint32_t count)
{
    return count >= 2 && total > static_cast<int64_t>(count) * kMinBytesPerSegment;
}

void CSegmentMan::Split(int64_t total, uint32_t count)
{
    if (IsSplit() || !ShouldSplit(total, count))
        return;
    int64_t size = total / count;
    m_total = total;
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

int64_t CSegmentMan::AddChunk(size_t index, int64_t len)
{
    Segment& segment = m_segments[index];
    int64_t counted = len;
    if (IsSplit()) {
        int64_t end = segment.start + segment.length;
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
    if (index + 1 == m_segments.size())
        std::snprintf(text, sizeof text, "%" PRId64 "-", segment.start);
    else
        std::snprintf(text, sizeof text, "%" PRId64 "-%" PRId64, segment.start, segment.start + segment.length - 1);
    return text;
}

int64_t CSegmentMan::BodySize() const
{
    return std::max(m_counted, m_segments[0].received);
}

} // namespace basic_net
