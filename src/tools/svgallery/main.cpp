// svgallery: opens a main window with the framework's controls drawn from the
// skin, for looking at the skin and for end-to-end tests.
//   svgallery [--dpi N] [--pos X,Y] [--skin DIR] [--first-frame-exit]
//   svgallery --screenshot FILE [--dpi N] [--skin DIR]
// --screenshot renders the window once off-screen (no display needed) and
// writes it as PNG. --first-frame-exit prints "first-frame-ms <n>" (time since
// the process started) once the first frame is on screen, and exits.

#include "ProgramInfo.h"
#include "CGalleryWindow.h"

#include "ui/CAppSkin.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CWindowSystem.h"
#include "ui/TextUtf.h"
#include "platform/EventLoop.h"
#include "platform/KnownFolders.h"

#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty screenshot path means the window is shown on screen. A dpi of 0 keeps the display's own
// DPI, and hasPos tells whether x and y were given.
struct Options {
    std::string screenshot;
    int dpi = 0;
    bool hasPos = false;
    int x = 0;
    int y = 0;
    std::string skin;
    bool firstFrameExit = false;
};

void Usage()
{
    std::fprintf(stderr, "usage: svgallery [--dpi N] [--pos X,Y] [--skin DIR] [--first-frame-exit]\n"
                         "       svgallery --screenshot FILE [--dpi N] [--skin DIR]\n"
                         "Try 'svgallery --help' for more information.\n");
}

void PrintHelp()
{
    std::printf(
        "Usage: svgallery [--dpi N] [--pos X,Y] [--skin DIR] [--first-frame-exit]\n"
        "  or:  svgallery --screenshot FILE [--dpi N] [--skin DIR]\n"
        "Show the UI framework's controls in one window.\n"
        "\n"
        "      --dpi N              draw at N dots per inch (48 to 480; default: the display's)\n"
        "      --pos X,Y            place the window at X,Y\n"
        "      --skin DIR           take the skin images from DIR\n"
        "      --first-frame-exit   print \"first-frame-ms <n>\" once the first frame is shown, then exit\n"
        "      --screenshot FILE    render the window off-screen (no display needed) into the PNG FILE\n"
        "  -h, --help               display this help and exit\n"
        "      --version            output version information and exit\n"
        "\n"
        "Exit status:\n"
        "  0  the window was closed, or the screenshot written\n"
        "  1  no display, or the screenshot could not be written\n"
        "  2  wrong arguments\n");
}

// Each value option needs the argument that follows it, so an option at the very end falls into
// the final else, just as an unknown argument does. A repeated option overwrites the earlier
// value.
bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (arg == "--dpi" && hasValue) {
            // atoi returns 0 for text that is not a number, and the range check then rejects it,
            // just as it rejects "--dpi 40".
            options.dpi = std::atoi(argv[++i]);
            if (options.dpi < 48 || options.dpi > 480) return false;
        } else if (arg == "--pos" && hasValue) {
            // "--pos 10" matches only one number, so sscanf returns 1 and the arguments are
            // refused.
            if (std::sscanf(argv[++i], "%d,%d", &options.x, &options.y) != 2) return false;
            options.hasPos = true;
        } else if (arg == "--skin" && hasValue) {
            options.skin = argv[++i];
        } else if (arg == "--first-frame-exit") {
            options.firstFrameExit = true;
        } else {
            return false;
        }
    }
    return true;
}

bool IsDir(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The skin beside the program first, then the source tree's.
std::string SkinDir(const Options& options)
{
    // An explicit --skin is used as given, without checking that the directory exists.
    if (!options.skin.empty()) return options.skin;
    const std::string program = platform::ModulePath();
    if (!program.empty()) {
        // For /opt/sv/bin/svgallery this gives /opt/sv/bin/skin. A path with no '/' gives npos,
        // which plus 1 wraps to 0, so the result is the relative "skin".
        const std::string dir = program.substr(0, program.find_last_of('/') + 1) + "skin";
        if (IsDir(dir)) return dir;
    }
    // When neither of the above applies, the compiled-in SV_SKIN_DIR is used.
    return SV_SKIN_DIR;
}

// Milliseconds since this process started (kernel start time against CLOCK_BOOTTIME).
double MillisecondsSinceStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in /proc/self/stat sits in parentheses and may contain spaces or ')'.
    // Searching from the last ')' therefore finds the end of that field, and the text after ") "
    // begins at field 3.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    unsigned long long startTicks = 0;
    const char* p = text.c_str() + close + 2;
    // Each step skips one space-separated field, going from field 3 up to field 22, the process
    // start time in clock ticks since boot.
    for (int field = 3; field < 22 && *p; ++field) p = std::strchr(p, ' ') + 1;
    startTicks = std::strtoull(p, nullptr, 10);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    // The start time is converted to milliseconds using the kernel's tick rate. For example, 12345
    // ticks at 100 per second is 123450 ms, which is subtracted from the current boot-time clock.
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv)
{
    // Help and version are checked before Parse, which would otherwise refuse them as unknown
    // arguments.
    switch (tools::FindInfoRequest(argc, argv)) {
    case tools::InfoRequest::Help:
        PrintHelp();
        return 0;
    case tools::InfoRequest::Version:
        tools::PrintVersion("svgallery");
        return 0;
    case tools::InfoRequest::None:
        break;
    }
    Options options;
    if (!Parse(argc, argv, options)) {
        Usage();
        return 2;
    }
    const bool offscreen = !options.screenshot.empty();
    // The DPI is forced before any ScaleX or ScaleY call and before the skin is set up, so every
    // scaled size uses it.
    if (options.dpi > 0) miniskin::CScreenDpi::Force(options.dpi);
    // Off-screen rendering skips display setup, so --screenshot works without a display.
    if (!offscreen && !miniwnd::CWindowSystem::InitDisplay()) {
        std::fprintf(stderr, "svgallery: no display (set DISPLAY or use --screenshot)\n");
        return 1;
    }
    // The skin manager, the skin folder and the "gallery" style must all be set up before the
    // window is created, since its root asks for that style.
    miniskin::CSkinMgr::GetInstance()->Init(0, 0, 0);
    miniskin::CAppSkin::Setup(miniskin::TextUtf::FromUtf8(SkinDir(options)));
    svgallery::CGalleryWindow::AddSkinStyle();

    svgallery::CGalleryWindow::FirstFrameHook onFirstFrame;
    if (options.firstFrameExit) {
        // The hook prints the time since start, flushes stdout so that a test reading the pipe
        // sees the line at once, and ends the event loop.
        onFirstFrame = [] {
            std::printf("first-frame-ms %.1f\n", MillisecondsSinceStart());
            std::fflush(stdout);
            platform::PostQuitMessage(0);
        };
    }
    auto* window = new svgallery::CGalleryWindow(onFirstFrame);
    // Without --pos, the window system picks the position.
    const int x = options.hasPos ? options.x : miniwnd::CW_USEDEFAULT;
    const int y = options.hasPos ? options.y : miniwnd::CW_USEDEFAULT;
    if (!window->Create(0, L"SvGallery", L"SV模型管家 · 控件一览", svgallery::CGalleryWindow::kStyle, x, y,
                        miniskin::ScaleX(svgallery::CGalleryWindow::kWidth),
                        miniskin::ScaleY(svgallery::CGalleryWindow::kHeight), nullptr)) {
        std::fprintf(stderr, "svgallery: cannot create the window\n");
        return 1;
    }
    if (offscreen) {
        cairo_surface_t* surface = window->RenderAll();
        const cairo_status_t status = cairo_surface_write_to_png(surface, options.screenshot.c_str());
        // The window is deleted before the write status is checked, so it is freed on both exit
        // paths.
        delete window;
        if (status != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "svgallery: cannot write %s\n", options.screenshot.c_str());
            return 1;
        }
        return 0;
    }
    miniwnd::CWindowSystem::ShowWindow(window->GetHwnd(), miniwnd::SW_SHOW);
    // The exit code is whatever the event loop returns, which is 0 after the quit posted on
    // destroy or by the first-frame hook.
    const int code = platform::RunMessageLoop();
    delete window;
    return code;
}
