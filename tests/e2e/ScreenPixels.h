#pragma once
// What the X server shows on the screen of the test display, read back pixel
// by pixel (0xRRGGBB), whatever windows of which programs lie there.

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace e2e {

class ScreenPixels {
public:
    // Opens a connection of its own to $DISPLAY.
    ScreenPixels();
    ~ScreenPixels();
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // The screen's rectangle (x, y, width, height), row by row; empty when it
    // cannot be read (outside the screen, no display).
    std::vector<uint32_t> Grab(int x, int y, int width, int height) const;

private:
    _XDisplay* m_display = nullptr;
};

} // namespace e2e
