#pragma once
// The test display as a person drives it: windows found and measured with
// xdotool, the pointer moved and clicked, keys typed, and the inspection
// sockets a program's windows open in its runtime folder.

#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// Runs a shell command and returns its standard output.
std::string Run(const std::string& command);

// Whether an X display is there to open windows on (DISPLAY set).
bool HaveDisplay();

// Runs xdotool with these arguments (its complaints are dropped).
void Xdo(const std::string& args);

// A top-level X window as xdotool reports it.
struct XWindow {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};
XWindow Geometry(const std::string& windowId);
// The visible windows of an xdotool search ("--pid 123", "--name TITLE").
std::vector<XWindow> VisibleWindows(const std::string& search);
// The first visible window of pid wider than minWidth (its main window).
bool FindVisibleWindow(pid_t pid, int minWidth, XWindow& out);

struct ScreenPoint {
    int x = 0, y = 0;
};
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(ScreenPoint p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    ScreenPoint Centre() const { return ScreenPoint{x + width / 2, y + height / 2}; }
};
// Where the pointer is now.
ScreenPoint PointerPosition();
// Moves the pointer and waits until the X server has it there. "mousemove
// --sync" waits for a motion, so the pointer first goes somewhere else.
void MoveTo(int x, int y);
// Moves to (x, y) and clicks the left button there.
void ClickAt(int x, int y);
// Presses keys as xdotool names them ("Tab", "shift+Tab", "Return", "space").
void Keys(const std::string& keys);

// The inspection sockets the program pid has open in runtimeDir, one per host window.
std::vector<std::string> InspectionSockets(const std::string& runtimeDir, pid_t pid);

} // namespace e2e
