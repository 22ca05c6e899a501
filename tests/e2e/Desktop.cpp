/*
 * Drives the X test display through the xdotool command line and reads results back as text. Run
 * is the single path to the shell. Geometry, VisibleWindows and FindVisibleWindow turn xdotool's
 * "--shell" and search output into XWindow values. MoveTo and ClickAt build pointer input out of
 * plain xdotool calls. InspectionSockets finds a program's per-window sockets by scanning file
 * names, without connecting to them. Every helper returns zero, empty or false when a command
 * prints nothing, so callers poll until the expected value appears.
 */
#include "Desktop.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sstream>

namespace e2e {

namespace {

// The value of NAME= in xdotool's --shell output.
int ShellValue(const std::string& output, const std::string& name)
{
    // Reads line by line. A name that never appears, or a value atoi cannot parse, gives 0.
    std::istringstream lines(output);
    std::string line;
    const std::string prefix = name + "=";
    // rfind at position 0 is a starts-with test, so "X=" matches only a line that begins with it,
    // never one that merely contains it.
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atoi(line.c_str() + prefix.size());
    return 0;
}

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

} // namespace

// Only standard output is captured. Callers append "2>/dev/null" themselves. If popen fails, the
// result is an empty string.
std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Reads until fread returns 0, which covers both end of output and a read error. pclose
        // then waits for the command to finish.
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

void Xdo(const std::string& args) { Run("xdotool " + args + " 2>/dev/null"); }

XWindow Geometry(const std::string& windowId)
{
    const std::string shell = Run("xdotool getwindowgeometry --shell " + windowId + " 2>/dev/null");
    XWindow window;
    window.id = windowId;
    window.x = ShellValue(shell, "X");
    window.y = ShellValue(shell, "Y");
    window.width = ShellValue(shell, "WIDTH");
    window.height = ShellValue(shell, "HEIGHT");
    return window;
}

std::vector<XWindow> VisibleWindows(const std::string& search)
{
    std::vector<XWindow> found;
    // xdotool prints one window id per line. Each id costs one more xdotool call to measure the
    // window.
    std::istringstream ids(Run("xdotool search --onlyvisible " + search + " 2>/dev/null"));
    std::string id;
    while (ids >> id)
        found.push_back(Geometry(id));
    return found;
}

bool FindVisibleWindow(pid_t pid, int minWidth, XWindow& out)
{
    for (const XWindow& window : VisibleWindows("--pid " + std::to_string(pid))) {
        // Strictly wider than minWidth. The first match in xdotool's order wins.
        if (window.width > minWidth) {
            out = window;
            return true;
        }
    }
    return false;
}

ScreenPoint PointerPosition()
{
    const std::string shell = Run("xdotool getmouselocation --shell 2>/dev/null");
    return ScreenPoint{ShellValue(shell, "X"), ShellValue(shell, "Y")};
}

void MoveTo(int x, int y)
{
    // Parking the pointer at 0,0 first makes the following "--sync" move a real motion, which it
    // can wait for.
    Xdo("mousemove 0 0");
    Xdo("mousemove --sync " + Point(x, y));
}

void ClickAt(int x, int y)
{
    MoveTo(x, y);
    Xdo("click 1");
}

void Keys(const std::string& keys) { Xdo("key --delay 50 " + keys); }

std::vector<std::string> InspectionSockets(const std::string& runtimeDir, pid_t pid)
{
    std::vector<std::string> sockets;
    // The trailing dash stops pid 12 from matching the sockets of pid 123, for example
    // "svassistant-ui-123-…".
    const std::string prefix = "svassistant-ui-" + std::to_string(pid) + "-";
    if (DIR* dir = ::opendir(runtimeDir.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Keeps names that start with the prefix and end in ".sock". The size check keeps
            // substr in range. readdir order is not sorted.
            if (name.rfind(prefix, 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".sock")
                sockets.push_back(runtimeDir + "/" + name);
        }
        ::closedir(dir);
    }
    return sockets;
}

} // namespace e2e
