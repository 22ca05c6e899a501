#pragma once
// The wheel goes to whatever lies under the mouse, not to the window with the
// keyboard focus: a wheel message aimed at one host window is retargeted to
// the registered host window under its point. Host windows register on
// creation and leave on destruction; only windows of the UI thread that made
// the router are accepted.

#include "ui/UiTypes.h"

#include <vector>

namespace miniwnd {

class CWheelRouter {
public:
    static CWheelRouter& Instance();
    bool Register(miniskin::HWND hwnd);
    void Unregister(miniskin::HWND hwnd);
    bool IsRegistered(miniskin::HWND hwnd) const;
    // The window a wheel at screenPoint aimed at target should reach.
    miniskin::HWND Route(miniskin::HWND target, miniskin::POINT screenPoint) const;

private:
    CWheelRouter();
    miniskin::DWORD m_thread;
    std::vector<miniskin::HWND> m_windows;
};

} // namespace miniwnd
