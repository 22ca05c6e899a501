#pragma once
// A window shape as a list of one-pixel-high rectangles, built from a bitmap:
// every run of pixels whose red, green and blue are not all inside the
// transparent range [key, key + tolerance] is a rectangle of the shape.

#include "ui/UiTypes.h"

#include <vector>

struct _cairo_surface;

namespace miniskin {

class CRegion {
public:
    // An ARGB32 surface (premultiplied: a fully transparent pixel reads as black).
    // An invalid surface gives an empty region.
    static CRegion FromBitmap(_cairo_surface* surface, COLORREF transparentKey, BYTE tolerance);
    static CRegion FromRect(const RECT& rect);
    // Every pixel whose alpha reaches minAlpha (per-pixel-alpha windows).
    static CRegion FromAlpha(_cairo_surface* surface, BYTE minAlpha);
    // The alpha a floating window's pixel needs to stay in its shape: fainter
    // ones (a soft shadow) would show dark over black without a compositor.
    static constexpr BYTE kShapeAlpha = 0x80;

    bool IsEmpty() const { return m_rects.empty(); }
    bool Contains(POINT p) const;
    const std::vector<RECT>& Rects() const { return m_rects; }
    RECT Bounds() const { return m_bounds; }

private:
    void Add(const RECT& rect);
    std::vector<RECT> m_rects;
    RECT m_bounds{};
};

} // namespace miniskin
