/*
 * Draws a keyboard focus ring with cairo: a light inner band and a darker outer band with rounded
 * corners, with widths scaled from 96 DPI. Bounds gives the pixels the ring covers, pulled inside
 * the top-level window and trimmed by each enclosing scroll view's body clip. Draw clips to that
 * area intersected with the caller's clip, then strokes both bands.
 */
#include "ui/CFocusRing.h"

#include "ui/CScreenDpi.h"
#include "ui/CVContainer.h"
#include "ui/CVRollScrollView.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace miniskin {

namespace {

// Widths at 96 DPI.
constexpr double kLightWidth = 1.0;
constexpr double kDarkWidth = 2.0;
constexpr double kCornerRadius = 4.0;

// Example: 144 DPI gives 1.5.
double Scale() { return CScreenDpi::LogPixelsX() / 96.0; }

void SetColour(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is clamped to between 0 and half the shorter side so the arcs cannot overlap. The
    // four arcs then run clockwise from the top right corner.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// A line of width centred at distance out from the control's edge.
void StrokeAround(cairo_t* cr, const RECT& rect, double out, double width, uint32_t colour)
{
    RoundedRect(cr, rect.left - out, rect.top - out, rect.Width() + 2 * out, rect.Height() + 2 * out,
                kCornerRadius * Scale() + out);
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// What the ring goes around: the control, pulled in where the ring would
// leave the window (a close button in its corner).
RECT RingAround(const CVWndBase* control, int reach)
{
    const CVWndBase* top = control;
    while (top->Parent()) top = top->Parent();
    const RECT window = top->Rect();
    RECT around = control->Rect();
    // Each edge is kept at least `reach` inside the top-level rectangle, so the whole ring stays
    // inside the window.
    around.left = std::max(around.left, window.left + reach);
    around.top = std::max(around.top, window.top + reach);
    around.right = std::min(around.right, window.right - reach);
    around.bottom = std::min(around.bottom, window.bottom - reach);
    return around;
}

} // namespace

// Example: at 96 DPI this is ceil(3) = 3, and at 120 DPI it is ceil(3.75) = 4.
int CFocusRing::Reach() { return int(std::ceil((kLightWidth + kDarkWidth) * Scale())); }

RECT CFocusRing::Bounds(const CVWndBase* control)
{
    if (!control) return RECT{};
    RECT bounds = RingAround(control, Reach());
    // A control squeezed to nothing by RingAround gets no ring.
    if (IsRectEmpty(bounds)) return RECT{};
    InflateRect(bounds, Reach(), Reach());
    for (const CVContainer* up = control->Parent(); up; up = up->Parent())
        if (auto* view = dynamic_cast<const CVRollScrollView*>(up))
            if (!IntersectRect(bounds, bounds, view->BodyClip())) return RECT{};
    return bounds;
}

void CFocusRing::Draw(HDC dc, const CVWndBase* control, const RECT& clip)
{
    RECT area;
    if (!dc || !IntersectRect(area, Bounds(control), clip)) return;
    const double light = kLightWidth * Scale();
    const double dark = kDarkWidth * Scale();
    cairo_save(dc);
    cairo_rectangle(dc, area.left, area.top, area.Width(), area.Height());
    cairo_clip(dc);
    const RECT rect = RingAround(control, Reach());
    // The light band spans 0..light outside the edge and the dark band spans light..light+dark, so
    // the dark band lies outermost.
    StrokeAround(dc, rect, light / 2, light, kLightColour);
    StrokeAround(dc, rect, light + dark / 2, dark, kDarkColour);
    cairo_restore(dc);
}

} // namespace miniskin
