// svtool extract ARCHIVE DIR [--password P]: unpacks an archive with the 7z tool
// the way the install page does, showing the progress it reports.

#include "CommandRegistry.h"

#include "app/ExactImpl.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "platform/ThreadSignalStack.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Show ignores a repeated percentage. m_last starts at -1, so the first report is always shown,
// and End adds a newline only on a terminal after a bar was drawn.
class ProgressView {
public:
    ProgressView() : m_tty(isatty(STDOUT_FILENO)) {}

    void Show(int percent)
    {
        if (percent == m_last)
            return;
        m_last = percent;
        if (!m_tty) {
            std::printf("progress %d%%\n", percent);
        } else {
            int filled = std::clamp(percent, 0, 100) * kWidth / 100;
            std::printf("\r[%s%s] %3d%%", std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(),
                        percent);
        }
        std::fflush(stdout);
    }

    void End()
    {
        if (m_tty && m_last >= 0)
            std::printf("\n");
    }

private:
    static constexpr int kWidth = 40;
    bool m_tty;
    int m_last = -1;
};

struct ExtractArgs {
    std::string archive;
    std::string dir;
    std::string password;
};

// A --password with no value after it falls through to the "--" test and makes parsing fail. A
// repeated --password keeps the last value.
bool ParseArgs(const std::vector<std::string>& args, ExtractArgs& out)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size())
            out.password = args[++i];
        else if (args[i].rfind("--", 0) == 0)
            return false;
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 2)
        return false;
    out.archive = positional[0];
    out.dir = positional[1];
    return true;
}

int RunExtract(const std::vector<std::string>& args)
{
    ExtractArgs parsed;
    if (!ParseArgs(args, parsed))
        return svtool::Fail("usage: extract ARCHIVE DIR [--password P]");
    std::error_code error;
    // The extractor moves the program to its own folder: hand it absolute paths.
    fs::path archive = fs::absolute(parsed.archive, error);
    // The path is already absolute here, and anything other than a regular file, such as a folder,
    // is refused.
    if (!fs::is_regular_file(archive, error))
        return svtool::Fail("no such archive: " + parsed.archive);
    fs::path dir = fs::absolute(parsed.dir, error);
    // create_directories returns false, without an error, when the folder already exists, so only
    // a set error code counts as failure.
    if (!fs::create_directories(dir, error) && error)
        return svtool::Fail("cannot create " + parsed.dir + ": " + error.message());
    std::string dirText = dir.string();
    // A trailing slash is ensured, so the extractor receives the folder as "DIR/".
    if (dirText.back() != '/')
        dirText += '/';

    ProgressView view;
    int result = -1;
    // The window callback runs inside the message loop. Progress messages go to the view, and the
    // result message stores its code and posts the quit that ends RunMessageLoop.
    platform::HWND window = platform::CreateWindowHandle(
        [&](platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM) -> platform::LRESULT {
            if (message == WM_EXTRACT_PROGRESS) {
                view.Show(static_cast<int>(wParam));
            } else if (message == WM_EXTRACT_RESULT) {
                result = static_cast<int>(wParam);
                platform::PostQuitMessage(0);
            }
            return 0;
        });
    platform::Job job;
    CExactImpl::ExtractOutcome outcome;
    // Extraction runs on its own thread so that the main thread can pump the messages it posts.
    // The worker sets up its signal stack first.
    std::thread worker([&] {
        platform::ThreadSignalStack::EnsureForThisThread();
        outcome = CExactImpl::extractFileThread(window, &job, util::MultiByteToWide(archive.string(), util::CP_UTF8),
                                                util::MultiByteToWide(dirText, util::CP_UTF8),
                                                util::MultiByteToWide(parsed.password, util::CP_UTF8));
    });
    platform::RunMessageLoop();
    // The join comes after the loop ends, so outcome is complete before it is read.
    worker.join();
    platform::DestroyWindow(window);
    if (result == 100)
        view.Show(100);   // the tool may end without printing its last percentage
    view.End();

    // Only a result of 100 counts as success. Anything else is reported through outcome: either 7z
    // never started, or it exited with this code.
    if (result == 100) {
        std::printf("extracted %s into %s\n", parsed.archive.c_str(), dirText.c_str());
        return 0;
    }
    if (!outcome.started)
        return svtool::Fail("7z could not be run (not found beside svtool or on PATH, or refused the paths)");
    return svtool::Fail("7z failed with exit code " + std::to_string(outcome.exitCode));
}

} // namespace

SVTOOL_COMMAND("extract", "extract ARCHIVE DIR [--password P]   unpack ARCHIVE into DIR with the 7z tool", RunExtract);
