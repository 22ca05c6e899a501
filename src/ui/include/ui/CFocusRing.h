#pragma once
// The ring that shows which control has the keyboard focus. The manager draws
// it over the tree once the keyboard has moved the focus (a click hides it
// again), so a mouse user never sees it.
//
// Two lines around the control, scaled with the DPI: a light one against the
// control's edge and a dark one outside it, so that the ring shows on the
// light page as well as around a coloured button or over a coloured band.
// It is cut to the scroll views the control shows in, and pulled in over the
// control where it would leave the window.

#include "ui/CVWndBase.h"

namespace miniskin {

class CFocusRing {
public:
    // Dark line outside the light one, as 0xRRGGBB.
    static constexpr uint32_t kDarkColour = 0x1A1A1A;
    static constexpr uint32_t kLightColour = 0xFFFFFF;

    // How far the ring reaches outside the control, in pixels.
    static int Reach();
    // What the ring covers, in client coordinates: the control grown by
    // Reach (kept inside the window), cut to the scroll views above it.
    // Empty for no control.
    static RECT Bounds(const CVWndBase* control);
    // Paints the ring around control within clip.
    static void Draw(HDC dc, const CVWndBase* control, const RECT& clip);
};

} // namespace miniskin
