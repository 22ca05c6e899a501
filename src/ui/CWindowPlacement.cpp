/*
 * Centres a window over a reference window, or over the work area, then clamps it inside the work
 * area of the display under its top-left corner.
 */
#include "ui/CWindowPlacement.h"

#include "ui/CWindowSystem.h"

namespace miniwnd {

using namespace miniskin;

void CWindowPlacement::CenterWindow(HWND hwnd, HWND relativeTo)
{
    const RECT window = CWindowSystem::GetWindowRect(hwnd);
    // Without relativeTo the owner is used. A hidden or missing reference centres the window on
    // the work area.
    HWND reference = relativeTo ? relativeTo : CWindowSystem::GetOwner(hwnd);
    const RECT work = CWindowSystem::GetWorkArea(POINT{window.left, window.top});
    RECT around = work;
    if (reference && CWindowSystem::IsWindowVisible(reference)) around = CWindowSystem::GetWindowRect(reference);
    int x = around.left + (around.Width() - window.Width()) / 2;
    int y = around.top + (around.Height() - window.Height()) / 2;
    // Clamping keeps the window inside the work area: a 400-wide window at x=1000, in an area
    // ending at 1280, moves to 880.
    x = std::max(work.left, std::min(x, work.right - window.Width()));
    y = std::max(work.top, std::min(y, work.bottom - window.Height()));
    CWindowSystem::SetWindowPos(hwnd, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace miniwnd
