#pragma once
// Centring a window on another one (or on its owner, or on the work area) and
// keeping it inside the work area.

#include "ui/UiTypes.h"

namespace miniwnd {

class CWindowPlacement {
public:
    // relativeTo null: the owner of the window when it has a visible one, else the work area.
    static void CenterWindow(miniskin::HWND hwnd, miniskin::HWND relativeTo);
};

} // namespace miniwnd
