#pragma once
// Byte-range bookkeeping of one download, apart from any transport.
//
// A download starts as one transfer (segment 0, open-ended). When the size is
// known and worth it, Split cuts it into count ranges: segment 0 keeps the main
// transfer (which asked for no range and keeps receiving past its own range),
// segments 1..count-1 ask for "start-end", the last one for "start-" (open end).
//
// Counting: before the split every byte counts. After it, a chunk counts only for
// the part that lies inside its segment's range, so bytes the main transfer
// receives past its range (which a ranged segment also fetches) are written but
// never counted twice. The download is complete when the counted total reaches
// the expected total.

#include <cstdint>
#include <string>
#include <vector>

namespace basic_net {

class CSegmentMan {
public:
    // Splitting pays off only above this many bytes per segment.
    static constexpr int64_t kMinBytesPerSegment = 500;

    struct Segment {
        int64_t start = 0;     // first byte of the range
        int64_t offset = 0;    // where the next chunk of this segment goes
        int64_t length = -1;   // bytes in the range; -1 open-ended
        int64_t received = 0;  // every byte this segment's transfer delivered
        int64_t counted = 0;   // the part of received that lies inside the range
    };

    CSegmentMan() { Reset(); }

    void Reset();

    // True when total bytes in count segments is worth splitting.
    static bool ShouldSplit(int64_t total, uint32_t count);
    // Cuts the single transfer into count ranges of total bytes. Bytes segment 0
    // already received beyond its new range stop counting.
    void Split(int64_t total, uint32_t count);
    // Continues a broken download of total bytes: one ranged segment per missing
    // range (from, to), in order; every byte outside them counts as received.
    struct Gap {
        int64_t from = 0;
        int64_t to = 0;
    };
    void Resume(int64_t total, const std::vector<Gap>& missing);
    // The ranges still missing, for a download of total bytes whose segments
    // started at 0 (unsplit) or cover total (split or resumed).
    std::vector<Gap> Missing(int64_t total) const;

    // Where a chunk of len bytes for segment index goes; call before AddChunk.
    int64_t WriteOffset(size_t index) const { return m_segments[index].offset; }
    // Records a chunk written at WriteOffset(index); returns the bytes it counted.
    int64_t AddChunk(size_t index, int64_t len);

    // "start-end" (inclusive) or "start-" for the open-ended last segment (whose
    // end is the end of the file).
    std::string RangeText(size_t index) const;

    // Split or resumed: every segment has its own range.
    bool IsSplit() const { return m_ranged; }
    // After the split: the segment received its whole range.
    bool RangeDone(size_t index) const
    {
        return IsSplit() && m_segments[index].counted >= m_segments[index].length;
    }
    bool IsComplete() const { return IsSplit() && m_counted >= m_total; }
    size_t SegmentCount() const { return m_segments.size(); }
    const Segment& At(size_t index) const { return m_segments[index]; }
    int64_t Counted() const { return m_counted; }
    int64_t Total() const { return m_total; }
    // The body size a finished download reports: the counted total, or what the
    // main transfer received by itself when it had to carry the whole body.
    int64_t BodySize() const;

private:
    std::vector<Segment> m_segments;
    int64_t m_total = 0;
    int64_t m_counted = 0;
    bool m_ranged = false;
};

} // namespace basic_net
