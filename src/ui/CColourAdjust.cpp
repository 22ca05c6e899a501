/*
 * Shifts a pixel's hue, saturation and lightness. AdjustPixel converts RGB to byte-scaled HSL with
 * integer arithmetic, moves each component by a signed amount, and converts back with
 * floating-point maths. Hue amounts are scaled so that 180 is half a turn, and saturation and
 * lightness so that 100 is the full range.
 */
#include "ui/CColourAdjust.h"

#include <algorithm>
#include <cmath>

namespace miniskin {
namespace {

constexpr int kHlsMax = 255;
constexpr int kRgbMax = 255;
// A grey has no hue and gets this value, 170 on the 0..255 scale.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// Standard piecewise ramp over degrees; the hue is first wrapped into 0..360.
double HueToChannel(double p, double q, double hue)
{
    while (hue < 0) hue += 360.0;
    while (hue >= 360.0) hue -= 360.0;
    if (hue < 60.0) return p + (q - p) * hue / 60.0;
    if (hue < 180.0) return q;
    if (hue < 240.0) return p + (q - p) * (240.0 - hue) / 60.0;
    return p;
}

BYTE ToByte(double v)
{
    return BYTE(std::clamp(int(v * 255.0 + 0.5), 0, 255));
}

} // namespace

bool CColourAdjust::IsIdentity(int hue, int saturation, int lightness)
{
    // With integer inputs this is true only when all three amounts are zero.
    return std::fabs(hue / 180.0) < 1e-6 && std::fabs(saturation / 100.0) < 1e-6 && std::fabs(lightness / 100.0) < 1e-6;
}

HslBytes CColourAdjust::RgbToHsl(BYTE r, BYTE g, BYTE b)
{
    const int cMax = std::max({int(r), int(g), int(b)});
    const int cMin = std::min({int(r), int(g), int(b)});
    HslBytes out;
    // Example: pure red (255, 0, 0) gives l 128, s 255 and h 0; a grey (100, 100, 100) gives l
    // 100, s 0 and h 170.
    out.l = ((cMax + cMin + 1) * kHlsMax) / (2 * kRgbMax);
    if (cMax == cMin) {
        out.s = 0;
        out.h = kUndefinedHue;
        return out;
    }
    const int diff = cMax - cMin;
    // Saturation is divided by the channel sum for dark colours and by its complement for light
    // ones.
    const int denominator = out.l <= kHlsMax / 2 ? cMax + cMin : 2 * kRgbMax - cMax - cMin;
    out.s = (diff * kHlsMax + denominator / 2) / denominator;
    const int rDelta = ((cMax - r) * (kHlsMax / 6) + diff / 2) / diff;
    const int gDelta = ((cMax - g) * (kHlsMax / 6) + diff / 2) / diff;
    const int bDelta = ((cMax - b) * (kHlsMax / 6) + diff / 2) / diff;
    if (r == cMax)
        out.h = bDelta - gDelta;
    else if (g == cMax)
        out.h = kHlsMax / 3 + rDelta - bDelta;
    else
        out.h = 2 * kHlsMax / 3 + gDelta - rDelta;
    if (out.h < 0) out.h += kHlsMax;
    if (out.h > kHlsMax) out.h -= kHlsMax;
    return out;
}

void CColourAdjust::HslToRgb(const HslBytes& hsl, BYTE& r, BYTE& g, BYTE& b)
{
    // The 0..255 hue becomes degrees, and saturation and lightness become fractions of 1.
    const double hue = hsl.h * 360.0 / kHlsMax;
    const double sat = hsl.s / double(kHlsMax);
    const double light = hsl.l / double(kHlsMax);
    if (sat <= 0.0) {
        r = g = b = ToByte(light);
        return;
    }
    const double q = light < 0.5 ? light * (1.0 + sat) : light + sat - light * sat;
    const double p = 2.0 * light - q;
    r = ToByte(HueToChannel(p, q, hue + 120.0));
    g = ToByte(HueToChannel(p, q, hue));
    b = ToByte(HueToChannel(p, q, hue - 120.0));
}

void CColourAdjust::AdjustPixel(BYTE& r, BYTE& g, BYTE& b, int hue, int saturation, int lightness)
{
    if (IsIdentity(hue, saturation, lightness)) return;
    HslBytes hsl = RgbToHsl(r, g, b);

    // A hue amount of 90 adds int(64.25) = 64; the sum wraps modulo 256.
    hsl.h = (hsl.h + int(hue / 180.0 * 127.5 + 0.5)) % 256;
    if (hsl.h < 0) hsl.h += 256;

    const double s = saturation / 100.0;
    // Positive amounts move s toward 255 by that fraction, e.g. +50 on s 100 adds 78; exactly -100
    // sets it to 1; other negatives scale it down.
    if (s >= 0)
        hsl.s += int((255 - hsl.s) * s + 0.5);
    else if (std::fabs(s + 1.0) < 0.001)
        hsl.s = 1;
    else
        hsl.s += int(hsl.s * s - 0.5);
    // Saturation is kept at least 1, so HslToRgb always takes its coloured branch rather than the
    // grey one.
    if (hsl.s == 0) hsl.s = 1;

    // Lightness follows the same rule as saturation, except that exactly -100 gives 0.
    const double l = lightness / 100.0;
    if (l >= 0)
        hsl.l += int((255 - hsl.l) * l + 0.5);
    else if (std::fabs(l + 1.0) < 0.001)
        hsl.l = 0;
    else
        hsl.l += int(hsl.l * l - 0.5);

    hsl.s = std::clamp(hsl.s, 0, 255);
    hsl.l = std::clamp(hsl.l, 0, 255);
    HslToRgb(hsl, r, g, b);
}

} // namespace miniskin
