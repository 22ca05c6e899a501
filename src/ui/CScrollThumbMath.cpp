/*
 * Converts between a scroll bar position and the thumb's pixel offset along the track. The maths
 * is 64-bit, so large ranges and tracks do not overflow the products.
 */
#include "ui/CScrollThumbMath.h"

#include <algorithm>

namespace miniskin {

int CScrollThumbMath::ClampOffset(int offset, int trackLength, int thumbLength)
{
    return std::clamp(offset, 0, std::max(0, trackLength - thumbLength));
}

int CScrollThumbMath::ThumbOffset(const SCROLLINFO& info, int trackLength, int thumbLength)
{
    const int64_t range = Range(info);
    const int64_t travel = trackLength - thumbLength;
    if (range <= 0 || travel <= 0) return 0;
    // Example: with Range 100, nMin 0, a 200-pixel track and a 40-pixel thumb, travel is 160, so
    // nPos 50 gives offset 80.
    const int64_t offset = int64_t(info.nPos - info.nMin) * travel / range;
    return int(std::clamp<int64_t>(offset, 0, travel));
}

std::optional<int> CScrollThumbMath::TrackPosAt(const SCROLLINFO& info, int offset, int trackLength, int thumbLength)
{
    const int64_t range = Range(info);
    const int64_t travel = trackLength - thumbLength;
    if (range <= 0 || travel <= 0) return std::nullopt;
    const int64_t clamped = ClampOffset(offset, trackLength, thumbLength);
    const int64_t pixelsPerStep = travel / range;
    // This is the inverse of ThumbOffset on the clamped offset, plus half a step's pixels.
    // Example: travel 160 and range 100 give pixelsPerStep 1, whose half is 0, so offset 80 maps
    // to 80*100/160 = 50, plus nMin. It returns nullopt when there is no range or no travel.
    return int((pixelsPerStep / 2 + clamped) * range / travel + info.nMin);
}

} // namespace miniskin
