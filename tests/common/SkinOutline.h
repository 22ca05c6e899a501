#pragma once
// The rounded outline of a skin background as painted at some DPI, and the
// pixels inside it that fail a check (transparent, cut from the window's
// shape, not on the screen). The skin's images are drawn at 96 DPI; a window
// at another DPI draws their corners scaled.

#include <algorithm>
#include <cmath>
#include <functional>

namespace svtest {

// In the image's own 96-DPI pixels: the first fully opaque pixel on each side
// and the corner radius.
struct Outline {
    double inset;
    double radius;
};
constexpr Outline kViewBackground{5, 8};   // view_bg.png: 4 px of shadow, a 1-px line, corners of 8
constexpr Outline kTipBackground{1, 5};    // tips_bkg.png: the line on the edge, corners of 5

struct OutlineHoles {
    int checked = 0;
    int bad = 0;
    int firstX = -1, firstY = -1;
};

// Calls bad(x, y) for every pixel of a width x height window inside the
// outline scaled by dpi / 96 (one pixel further in: the scaled line is
// blended over its neighbours) and counts the pixels it calls bad.
inline OutlineHoles FindOutlineHoles(int width, int height, const Outline& outline, int dpi,
                                     const std::function<bool(int, int)>& bad)
{
    OutlineHoles holes;
    const double scale = dpi / 96.0;
    const double inset = std::ceil(outline.inset * scale) + 1;
    const double radius = outline.radius * scale;
    for (int y = int(inset); y < height - int(inset); ++y)
        for (int x = int(inset); x < width - int(inset); ++x) {
            // Distance into the corner's arc (its centre sits radius inside the inset).
            const double cx = std::clamp(x + 0.5, inset + radius, width - inset - radius);
            const double cy = std::clamp(y + 0.5, inset + radius, height - inset - radius);
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius - 1.5) continue;
            ++holes.checked;
            if (!bad(x, y)) continue;
            if (holes.bad++ == 0) {
                holes.firstX = x;
                holes.firstY = y;
            }
        }
    return holes;
}

} // namespace svtest
