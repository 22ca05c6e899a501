// svtool runtime start OLLAMA MODELS_DIR [--wait SECONDS]: starts the local model
// runtime the way the assistant does; succeeds when the start has reported back.
// With --wait it also waits until the runtime's local API answers. Fails when
// another program already holds the runtime's port.

#include "CommandRegistry.h"

#include "app/OllamaImpl.h"
#include "platform/EventLoop.h"
#include "support/SysUtils.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// If WM_LLMS_STARTED has not arrived within 60 s, the timer's WM_TIMER ends the loop with started
// still false.
constexpr platform::UINT kStartLimitMs = 60000;
constexpr platform::UINT_PTR kTimeoutTimer = 1;

bool PollApi(int seconds);

// Polls the local API; the failed attempts' own error lines are not shown.
bool WaitForApi(int seconds)
{
    // The flush comes first so that text already buffered reaches the real stderr and not
    // /dev/null. If /dev/null cannot be opened, polling runs with stderr unchanged.
    std::fflush(stderr);
    int savedStderr = dup(STDERR_FILENO);
    int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nullFd >= 0) {
        dup2(nullFd, STDERR_FILENO);
        close(nullFd);
    }
    bool answered = PollApi(seconds);
    std::fflush(stderr);
    if (savedStderr >= 0) {
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
    }
    return answered;
}

// Counts a true result from CheckModelInstalled with an empty name as the API answering. It tries
// every 200 ms until the deadline and returns false once the deadline has passed.
bool PollApi(int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    COllamaImpl ollama;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ollama.CheckModelInstalled(""))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

int RunRuntime(const std::vector<std::string>& args)
{
    int waitSeconds = 0;
    std::vector<std::string> positional;
    // --wait is taken only when a word follows it; a trailing "--wait" becomes positional and
    // fails the count check. atoi gives 0 for a non-number, which turns waiting off.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--wait" && i + 1 < args.size())
            waitSeconds = std::atoi(args[++i].c_str());
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 3 || positional[0] != "start")
        return svtool::Fail("usage: runtime start OLLAMA MODELS_DIR [--wait SECONDS]");
    std::error_code error;
    // The error_code overloads keep bad paths from throwing. Only the program path is checked to
    // be a regular file; the models folder is not checked.
    fs::path ollama = fs::absolute(positional[1], error);
    fs::path models = fs::absolute(positional[2], error);
    if (!fs::is_regular_file(ollama, error))
        return svtool::Fail("no such program: " + positional[1]);

    bool started = false;
    // The handler quits the loop with started set on WM_LLMS_STARTED, or quits it with started
    // false on the timeout timer; it ignores every other message.
    platform::HWND window = platform::CreateWindowHandle(
        [&](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            if (message == WM_LLMS_STARTED) {
                started = true;
                platform::PostQuitMessage(0);
            } else if (message == platform::WM_TIMER) {
                platform::PostQuitMessage(1);
            }
            return 0;
        });
    platform::SetTimer(window, kTimeoutTimer, kStartLimitMs, nullptr);
    COllamaImpl runtime;
    runtime.RunLlms(window, nullptr, util::MultiByteToWide(ollama.string(), util::CP_UTF8),
                    util::MultiByteToWide(models.string(), util::CP_UTF8));
    platform::RunMessageLoop();
    platform::DestroyWindow(window);
    if (!started)
        return svtool::Fail("the runtime start did not report back");
    // Reporting back is not yet success: a PortTaken outcome fails, and the message names the
    // port.
    if (runtime.LastStart().Result() == app::CRuntimeStart::Outcome::PortTaken)
        return svtool::Fail("port " + std::to_string(runtime.LastStart().Port()) +
                            " is held by another program: stop the other runtime first");
    std::printf("runtime started: %s list (OLLAMA_MODELS=%s)\n", ollama.c_str(), models.c_str());
    if (waitSeconds > 0 && !WaitForApi(waitSeconds))
        return svtool::Fail("the runtime's local API did not answer at " + COllamaImpl::TagsUrl());
    return 0;
}

} // namespace

SVTOOL_COMMAND("runtime",
               "runtime start OLLAMA MODELS_DIR [--wait SECONDS]   start the local model runtime with its models folder",
               RunRuntime);
