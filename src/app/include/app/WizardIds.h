#pragma once
// Message and command numbers of the wizard's windows. Messages are posted to
// a host window and reach its root container (OnUserMessage); commands come up
// the control tree as WM_COMMAND with the id in the low word.

#include "platform/WinTypes.h"

namespace wizard {

// Messages.
constexpr platform::UINT WM_CONFIG_RESULT = 2025;    // wParam 1/0, lParam heap jsondata::Data (owned by receiver)
constexpr platform::UINT WM_LLMS_STARTED_MSG = 2034; // the runtime start has run
constexpr platform::UINT WM_STARTUP_QUERY = 2035;    // the main window runs the start-up dialog

// Commands.
constexpr int CMD_CHOOSE_FOLDER = 2025;
constexpr int CMD_INSTALL_MODEL = 2026;   // a row's "一键安装"
constexpr int CMD_OPEN_STUDY = 2034;
constexpr int CMD_OPEN_SERVICE = 2035;
constexpr int CMD_START_INSTALL = 2036;   // "立即安装" and "重新安装"
constexpr int CMD_RUN_INSTALLED = 2039;   // "立即打开"

constexpr int kFirstRowId = 2065;

// Usage events.
constexpr int kEventAppStarted = 2005;
constexpr int kEventInstallChosen = 2006;

} // namespace wizard
