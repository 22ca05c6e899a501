// The wizard's start-up figures, measured in a process that runs the same
// start-up as svassistant (CSeravonApp::Run) with a paint hook:
//   first-frame-ms   process start to the first frame of the main window on screen
//   rows-ms          process start to the first frame showing the catalogue rows
//   rss-kib          resident memory at that moment (the list page)
// The program then closes its window and ends. Run it through
// bench/app/wizard_startup.sh, which provides the service and a display.

#include "app/CSeravonApp.h"
#include "app/CSeravonMainContainer.h"
#include "app/CSeravonPage1.h"
#include "app/CSeravonWindow.h"
#include "platform/EventLoop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Milliseconds since this process started (kernel start time against CLOCK_BOOTTIME).
double MillisecondsSinceStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    const char* p = text.c_str() + close + 2;
    for (int field = 3; field < 22 && *p; ++field)
        p = std::strchr(p, ' ') + 1;
    const unsigned long long startTicks = std::strtoull(p, nullptr, 10);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long ResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    CSeravonApp& app = CSeravonApp::GetApp();
    app.SetArguments(argc, argv);
    double firstFrame = -1;
    bool done = false;
    app.SetPaintHook([&] {
        if (firstFrame < 0)
            firstFrame = MillisecondsSinceStart();
        CSeravonWindow* window = app.MainWindow();
        CSeravonPage1* page = window && window->Container() ? window->Container()->Page1() : nullptr;
        if (done || !page || page->RowCount() == 0)
            return;
        done = true;
        std::printf("first-frame-ms %.1f\nrows-ms %.1f\nrss-kib %ld\n", firstFrame, MillisecondsSinceStart(),
                    ResidentKib());
        std::fflush(stdout);
        platform::PostMessage(window->GetHwnd(), platform::WM_CLOSE, 0, 0);
    });
    const int code = app.Run();
    return done ? code : 1;
}
