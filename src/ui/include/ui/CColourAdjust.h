#pragma once
// Recolouring of skin pixels by a hue shift (degrees) and saturation and
// lightness changes (percent). RGB goes to HSL in byte units (hue 0..255 with
// the sextants at 0, 85 and 170, grey at 170), the three changes are applied
// there in integer steps, and HSL comes back to RGB in floating point.

#include "ui/UiTypes.h"

namespace miniskin {

struct HslBytes {
    int h = 0;
    int s = 0;
    int l = 0;
};

class CColourAdjust {
public:
    static HslBytes RgbToHsl(BYTE r, BYTE g, BYTE b);
    static void HslToRgb(const HslBytes& hsl, BYTE& r, BYTE& g, BYTE& b);
    // Adjusts one pixel in place; unchanged when all three amounts are zero.
    static void AdjustPixel(BYTE& r, BYTE& g, BYTE& b, int hue, int saturation, int lightness);
    static bool IsIdentity(int hue, int saturation, int lightness);
};

} // namespace miniskin
