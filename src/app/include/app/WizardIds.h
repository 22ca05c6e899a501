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
constexpr platform::UINT WM_COME_FORWARD = 2041;     // another start of the program asks for the running window

// Commands.
constexpr int CMD_CHOOSE_FOLDER = 2025;
constexpr int CMD_INSTALL_MODEL = 2026;   // a row's "一键安装"
constexpr int CMD_OPEN_STUDY = 2034;
constexpr int CMD_OPEN_SERVICE = 2035;
constexpr int CMD_START_INSTALL = 2036;   // "立即安装" and "重新安装"
constexpr int CMD_RUN_INSTALLED = 2039;   // "立即打开"
constexpr int CMD_RETRY_CATALOGUE = 2040; // the list page's "重试" after a failed configuration query

constexpr int kFirstRowId = 2065;

// Usage events.
constexpr int kEventAppStarted = 2005;
constexpr int kEventInstallChosen = 2006;

} // namespace wizard

namespace wizard {

// Ids of the install page's texts and pictures (the inspection tree shows them).
enum Page4Id : int {
    ID_PAGE4 = 4000,
    ID_TITLE = 4001,
    ID_SUBTITLE = 4002,
    ID_FOLDER = 4003,
    ID_PROGRESS = 4004,
    ID_STATUS = 4005,
    ID_PERCENT = 4006,
    ID_PERCENT_SIGN = 4007,
    ID_SPEED = 4008,
    ID_STUDY_ICON = 4009,
    ID_SERVICE_ICON = 4010,
    ID_STEP_LABEL = 4011,   // 4011..4014
    ID_STEP_CHECK = 4021,   // 4021..4024
    ID_DOTS = 4030,
    ID_FAILURE_REASON = 4031,   // the line under "安装失败" that says why
};

// Ids of the list page.
enum Page1Id : int {
    ID_PAGE1 = 3900,
    ID_PAGE1_PICTURE = 3901,
    ID_PAGE1_CAPTION = 3902,
    ID_MODEL_LIST = 3903,
    ID_PAGE1_FAILED = 3904,   // "获取模型列表失败" (the "重试" button's id is its command)
    ID_ROW_LABEL = 3911,
    ID_ROW_TEXT = 3912,
    ID_ROW_BADGE = 3913,
    ID_ROW_INSTALLED = 3914,
};

} // namespace wizard
