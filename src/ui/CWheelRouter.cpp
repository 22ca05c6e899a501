/*
 * Keeps a process-wide list of windows on the thread that first used the router. Wheel input can
 * then go to the registered window under the pointer, rather than the one it was aimed at.
 */
#include "ui/CWheelRouter.h"

#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <algorithm>

namespace miniwnd {

CWheelRouter::CWheelRouter() : m_thread(platform::GetCurrentThreadId()) {}

CWheelRouter& CWheelRouter::Instance()
{
    static CWheelRouter router;
    return router;
}

bool CWheelRouter::Register(miniskin::HWND hwnd)
{
    // Null, dead, other-thread or already listed windows are refused, so each window appears once.
    if (!hwnd || !platform::IsWindow(hwnd) || platform::GetWindowThreadId(hwnd) != m_thread || IsRegistered(hwnd)) return false;
    m_windows.push_back(hwnd);
    return true;
}

void CWheelRouter::Unregister(miniskin::HWND hwnd)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), hwnd), m_windows.end());
}

bool CWheelRouter::IsRegistered(miniskin::HWND hwnd) const
{
    return std::find(m_windows.begin(), m_windows.end(), hwnd) != m_windows.end();
}

miniskin::HWND CWheelRouter::Route(miniskin::HWND target, miniskin::POINT screenPoint) const
{
    miniskin::HWND under = CWindowSystem::WindowFromPoint(screenPoint);
    // Falls back to target when nothing registered, other than target, lies under the point.
    if (under && under != target && IsRegistered(under)) return under;
    return target;
}

} // namespace miniwnd
