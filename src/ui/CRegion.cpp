/*
 * Builds a hit-test region as a list of rectangles plus their bounding box. A region can come from
 * one rectangle, from the pixels of an ARGB32 cairo image surface whose alpha reaches a threshold,
 * or from the pixels whose colour lies outside a key-colour band. The image scans add one
 * rectangle, one pixel high, for each run of kept pixels in a row, so a region can hold many
 * rectangles. Contains checks the bounds first and then each rectangle.
 */
#include "ui/CRegion.h"

#include <cairo.h>

namespace miniskin {
namespace {

// When the list is full, room grows by this many rectangles, so growth is linear rather than
// doubling.
constexpr size_t kGrowStep = 100;

bool InRange(int value, int key, int tolerance)
{
    // The band runs from key to key+tolerance, capped at 255; values below key never match.
    // Example: key 250 with tolerance 10 accepts 250..255.
    const int high = key + tolerance > 255 ? 255 : key + tolerance;
    return value >= key && value <= high;
}

} // namespace

void CRegion::Add(const RECT& rect)
{
    if (m_rects.size() == m_rects.capacity()) m_rects.reserve(m_rects.size() + kGrowStep);
    m_rects.push_back(rect);
    // The bounds grow with each rectangle, which lets Contains reject distant points without
    // scanning the list.
    m_bounds = UnionRect(m_bounds, rect);
}

CRegion CRegion::FromRect(const RECT& rect)
{
    CRegion region;
    // An empty rectangle gives an empty region.
    if (!IsRectEmpty(rect)) region.Add(rect);
    return region;
}

static bool IsArgbImage(cairo_surface_t* surface)
{
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

CRegion CRegion::FromAlpha(cairo_surface_t* surface, BYTE minAlpha)
{
    CRegion region;
    // Anything other than an ARGB32 image surface in a good state gives an empty region.
    if (!IsArgbImage(surface)) return region;
    // Flushes pending drawing into memory before the raw bytes are read.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // A minAlpha of 0 acts as 1, so pixels with zero alpha are left out.
    const uint32_t threshold = minAlpha ? minAlpha : 1;
    for (int y = 0; y < height; ++y) {
        // Each row starts at y*stride, which can be more than width*4; alpha is the top byte of
        // the native 32-bit pixel.
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] >> 24) < threshold) ++x;
            const int start = x;
            while (x < width && (row[x] >> 24) >= threshold) ++x;
            // Example: a row with alphas 0,255,255,0,9 and threshold 10 adds one rectangle,
            // {1,y,3,y+1}.
            if (x > start) region.Add(RECT{start, y, x, y + 1});
        }
    }
    return region;
}

CRegion CRegion::FromBitmap(cairo_surface_t* surface, COLORREF key, BYTE tolerance)
{
    CRegion region;
    if (!IsArgbImage(surface)) return region;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
    auto transparent = [&](uint32_t px) {
        // The channels are read from cairo's premultiplied data, so a semi-transparent pixel
        // compares darker than its straight colour.
        return InRange(int((px >> 16) & 0xFF), kr, tolerance) && InRange(int((px >> 8) & 0xFF), kg, tolerance) &&
               InRange(int(px & 0xFF), kb, tolerance);
    };
    // Rows are walked bottom-up as a bottom-up DIB would be; the shape is the same.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        int x = 0;
        while (x < width) {
            while (x < width && transparent(row[x])) ++x;
            const int start = x;
            while (x < width && !transparent(row[x])) ++x;
            // The kept runs are the pixels whose colour falls outside the key band in at least one
            // channel.
            if (x > start) region.Add(RECT{start, y, x, y + 1});
        }
    }
    return region;
}

bool CRegion::Contains(POINT p) const
{
    if (!PtInRect(m_bounds, p)) return false;
    for (const RECT& r : m_rects)
        if (PtInRect(r, p)) return true;
    return false;
}

} // namespace miniskin
