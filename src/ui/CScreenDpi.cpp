/*
 * Finds the DPI used to scale 96-DPI layout values. A forced value wins. Otherwise the first
 * usable value among the SVASSISTANT_DPI environment variable, the horizontal DPI SDL reports for
 * display 0, and 96 is measured once and cached. X and Y always return the same value.
 */
#include "ui/CScreenDpi.h"

#include "ui/UiTypes.h"

#include <SDL.h>
#include <cmath>
#include <cstdlib>

namespace miniskin {
namespace {

int g_forcedDpi = 0;
int g_measuredDpi = 0;

int FromEnvironment()
{
    const char* text = std::getenv("SVASSISTANT_DPI");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Trailing characters, or a value outside 24..960, make the variable count as unset.
    if (*end != '\0' || value < 24 || value > 960) return 0;
    return int(value);
}

int FromDisplay()
{
    // Before SDL video is initialised this returns 0, and Current then caches 96.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    float hdpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) != 0 || !(hdpi >= 48.0f && hdpi <= 480.0f)) return 0;
    return int(std::lround(hdpi));
}

int Current()
{
    if (g_forcedDpi > 0) return g_forcedDpi;
    if (g_measuredDpi == 0) {
        int dpi = FromEnvironment();
        if (dpi == 0) dpi = FromDisplay();
        if (dpi == 0) dpi = 96;
        g_measuredDpi = dpi;
    }
    return g_measuredDpi;
}

} // namespace

int CScreenDpi::LogPixelsX() { return Current(); }
int CScreenDpi::LogPixelsY() { return Current(); }

void CScreenDpi::Force(int dpi)
{
    g_forcedDpi = dpi > 0 ? dpi : 0;
    // Clearing the force also clears the cache, so the next call measures again.
    if (dpi <= 0) g_measuredDpi = 0;
}

// MulDiv rounds. Example: at 144 DPI, ScaleX(10) = 10*144/96 = 15.
int ScaleX(int n) { return MulDiv(n, CScreenDpi::LogPixelsX(), 96); }
int ScaleY(int n) { return MulDiv(n, CScreenDpi::LogPixelsY(), 96); }

RECT ScaleMargins(const RECT& margins)
{
    return RECT{ScaleX(margins.left), ScaleY(margins.top), ScaleX(margins.right), ScaleY(margins.bottom)};
}

} // namespace miniskin
