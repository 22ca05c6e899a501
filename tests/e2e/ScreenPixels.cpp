/*
 * Keeps one X connection open for its lifetime and copies rectangles of the root window into
 * vectors of 0xRRGGBB values, row after row.
 */
#include "ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

ScreenPixels::ScreenPixels() : m_display(XOpenDisplay(nullptr)) {}

ScreenPixels::~ScreenPixels()
{
    if (m_display) XCloseDisplay(m_display);
}

std::vector<uint32_t> ScreenPixels::Grab(int x, int y, int width, int height) const
{
    std::vector<uint32_t> pixels;
    if (!m_display || width <= 0 || height <= 0) return pixels;
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (!image) return pixels;
    pixels.reserve(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) pixels.push_back(uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

} // namespace e2e
