#pragma once
// Timers of windowless controls: one process-wide map from timer id to control.
// The timer procedure calls the control's OnTimer while its host window exists;
// ids not in the map are ignored.

#include "ui/UiTypes.h"

namespace miniskin {

class CVWndBase;

class CControlTimers {
public:
    static UINT_PTR Start(CVWndBase* control, UINT milliseconds);
    static bool Stop(UINT_PTR timerId);
    // Stops every timer of a control that is going away.
    static void StopAll(CVWndBase* control);
    static CVWndBase* Find(UINT_PTR timerId);

private:
    static void TimerProc(HWND hwnd, UINT msg, UINT_PTR timerId, DWORD time);
};

} // namespace miniskin
