/*
 * Runs per-control timers as thread timers with no window. Start records which control owns each
 * timer id, TimerProc routes each expiry back to that control, and Stop or StopAll kill timers and
 * drop their entries.
 */
#include "ui/CControlTimers.h"

#include "ui/CVWndBase.h"
#include "platform/EventLoop.h"

#include <map>

namespace miniskin {
namespace {

std::map<UINT_PTR, CVWndBase*>& Map()
{
    static std::map<UINT_PTR, CVWndBase*> timers;
    return timers;
}

} // namespace

UINT_PTR CControlTimers::Start(CVWndBase* control, UINT milliseconds)
{
    // An id of 0 means no timer was created, so nothing is recorded.
    const UINT_PTR id = platform::SetTimer(nullptr, 0, milliseconds, &CControlTimers::TimerProc);
    if (id != 0) Map()[id] = control;
    return id;
}

bool CControlTimers::Stop(UINT_PTR timerId)
{
    auto it = Map().find(timerId);
    // Ids not started here are left alone and report false.
    if (it == Map().end()) return false;
    platform::KillTimer(nullptr, timerId);
    Map().erase(it);
    return true;
}

void CControlTimers::StopAll(CVWndBase* control)
{
    // erase returns the next position, so removal and iteration stay valid together.
    for (auto it = Map().begin(); it != Map().end();) {
        if (it->second == control) {
            platform::KillTimer(nullptr, it->first);
            it = Map().erase(it);
        } else {
            ++it;
        }
    }
}

CVWndBase* CControlTimers::Find(UINT_PTR timerId)
{
    auto it = Map().find(timerId);
    return it == Map().end() ? nullptr : it->second;
}

void CControlTimers::TimerProc(HWND, UINT, UINT_PTR timerId, DWORD time)
{
    CVWndBase* control = Find(timerId);
    if (!control) return;
    HWND host = control->GetHwnd();
    // A control whose window is gone is not called, though its timer keeps its entry.
    if (host && platform::IsWindow(host)) control->OnTimer(timerId, time);
}

} // namespace miniskin
