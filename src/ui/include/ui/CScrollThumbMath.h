#pragma once
// Where a scroll bar's thumb sits for a scroll position, and which position a
// thumb offset stands for. Lengths are along the bar: trackLength is the
// bar's height (vertical) or width, thumbLength the thumb's.
//
//   range  = max - page - min + 1
//   travel = trackLength - thumbLength
//   offset = (pos - min) * travel / range, kept inside 0..travel
//   track  = ((travel / range / 2 + offset) * range) / travel + min
//
// A bar whose content fits (range <= 0) or whose thumb fills the track
// (travel <= 0) has nothing to scroll: the thumb stays at offset 0 and no
// offset stands for a position (TrackPosAt gives nothing).

#include "ui/ScrollTypes.h"

#include <optional>

namespace miniskin {

class CScrollThumbMath {
public:
    static int Range(const SCROLLINFO& info) { return info.nMax - info.nPage - info.nMin + 1; }
    static int ThumbOffset(const SCROLLINFO& info, int trackLength, int thumbLength);
    // offset is clamped to 0..travel first.
    static std::optional<int> TrackPosAt(const SCROLLINFO& info, int offset, int trackLength, int thumbLength);
    static int ClampOffset(int offset, int trackLength, int thumbLength);
};

} // namespace miniskin
