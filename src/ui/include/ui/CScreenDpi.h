#pragma once
// The logical DPI of the screen and the 96-DPI scaling helpers. The value comes
// from SVASSISTANT_DPI when it holds a positive number, else from the display
// (when SDL's video is up), else 96. It is measured once; tests and tools may
// force a value.

#include "ui/UiTypes.h"

namespace miniskin {

class CScreenDpi {
public:
    static int LogPixelsX();
    static int LogPixelsY();
    // 0 returns to automatic detection (measured again on the next call).
    static void Force(int dpi);
};

// n pixels at 96 DPI in screen pixels.
int ScaleX(int n);
int ScaleY(int n);
// Nine-grid margins (left, top, right, bottom) at 96 DPI in screen pixels.
RECT ScaleMargins(const RECT& margins);

} // namespace miniskin
