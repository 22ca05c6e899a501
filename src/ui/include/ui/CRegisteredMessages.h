#pragma once
// Registered window messages: one process-wide number per name, from 0xC000 up,
// the same number for every later registration of the same name.

#include "ui/UiTypes.h"

#include <string>

namespace miniskin {

class CRegisteredMessages {
public:
    static UINT Register(const std::wstring& name);
    // The framework's own messages.
    static UINT GetInfo();          // "UIskin:VWND_GETINFO"
    static UINT HideFloatWindow();  // "UIskin:WM_HIDEWINDOW"
    static UINT HideMenu();         // "miniskin:WM_HIDEWINDOW"
};

} // namespace miniskin
