#include "app/FolderChooser.h"

#include "diag/Log.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/ThreadSignalStack.h"
#include "support/SysUtils.h"

#include <cstdlib>
#include <thread>

namespace app {

namespace {

constexpr platform::UINT WM_FOLDER_CHOSEN = platform::WM_USER + 62;

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

// The first line of the tool's answer, without its line end and without a
// trailing separator (the root stays "/").
std::wstring FirstLine(const std::string& output)
{
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    while (line.size() > 1 && line.back() == '/')
        line.pop_back();
    return util::MultiByteToWide(line, util::CP_UTF8);
}

} // namespace

// One chooser in flight: the window its answer comes back to and the callback.
// Shared with the worker's answer through the window's procedure, so that a
// chooser destroyed while its tool is open drops the answer safely.
struct CDesktopFolderChooser::Pending {
    platform::HWND window = nullptr;
    Done done;
};

CDesktopFolderChooser::CDesktopFolderChooser() = default;

CDesktopFolderChooser::~CDesktopFolderChooser()
{
    if (m_pending && m_pending->window)
        platform::DestroyWindow(m_pending->window);   // the worker's answer then goes nowhere
}

std::string CDesktopFolderChooser::CommandLineFor(const std::wstring& title)
{
    if (const char* custom = std::getenv(kFolderChooserVariable); custom && *custom)
        return custom;
    const std::string quotedTitle = platform::CommandLine::Quote(Utf8(title));
    if (!platform::ChildProcess::FindProgram("zenity").empty())
        return "zenity --file-selection --directory --title=" + quotedTitle;
    if (!platform::ChildProcess::FindProgram("kdialog").empty()) {
        const char* home = std::getenv("HOME");
        return "kdialog --title " + quotedTitle + " --getexistingdirectory " +
               platform::CommandLine::Quote(home && *home ? home : "/");
    }
    return {};
}

std::wstring CDesktopFolderChooser::RunChooser(const std::string& commandLine)
{
    platform::ChildOptions options;
    options.commandLine = commandLine;
    options.output = platform::ChildOutput::Pipe;
    platform::ChildProcess tool;
    if (!tool.Start(options)) {
        SVLOG("ChooseFolder cannot start %s (error %d)", commandLine.c_str(), tool.LastError());
        return {};
    }
    std::string output;
    char buffer[4096];
    for (long got; (got = tool.Read(buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    int exitCode = -1;
    if (!tool.Wait(exitCode) || exitCode != 0) {
        SVLOG("ChooseFolder cancelled (exit code %d)", exitCode);
        return {};
    }
    const std::wstring folder = FirstLine(output);
    if (folder.empty() || folder[0] != L'/') {
        SVLOG("ChooseFolder ignores an answer that is not an absolute folder: %s", Utf8(folder).c_str());
        return {};
    }
    SVLOGW(L"ChooseFolder chose %s", folder.c_str());
    return folder;
}

bool CDesktopFolderChooser::Choose(const std::wstring& title, Done done)
{
    if (m_pending)
        return false;
    const std::string commandLine = CommandLineFor(title);
    if (commandLine.empty()) {
        SVLOG("ChooseFolder found no folder chooser (zenity or kdialog, or %s)", kFolderChooserVariable);
        return false;
    }
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->window = platform::CreateWindowHandle(
        [this, pending](platform::HWND hwnd, platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) {
            if (msg != WM_FOLDER_CHOSEN)
                return platform::LRESULT(0);
            std::unique_ptr<std::wstring> folder(reinterpret_cast<std::wstring*>(lParam));
            Done done = std::move(pending->done);
            pending->window = nullptr;
            m_pending.reset();
            platform::DestroyWindow(hwnd);
            if (done)
                done(*folder);
            return platform::LRESULT(0);
        });
    m_pending = pending;
    SVLOG("ChooseFolder runs %s", commandLine.c_str());
    const platform::HWND window = pending->window;
    std::thread([window, commandLine] {
        platform::ThreadSignalStack::EnsureForThisThread();
        auto* folder = new std::wstring(RunChooser(commandLine));
        if (!platform::PostMessage(window, WM_FOLDER_CHOSEN, 0, reinterpret_cast<platform::LPARAM>(folder)))
            delete folder;
    }).detach();
    return true;
}

bool CScriptedFolderChooser::Choose(const std::wstring& title, Done done)
{
    m_titles.push_back(title);
    std::wstring answer;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.erase(m_answers.begin());
    }
    // Answered from the loop, as the desktop chooser is.
    auto* pending = new std::pair<std::wstring, Done>(answer, std::move(done));
    platform::HWND window = platform::CreateWindowHandle(
        [](platform::HWND hwnd, platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) {
            if (msg == WM_FOLDER_CHOSEN) {
                std::unique_ptr<std::pair<std::wstring, Done>> answer(
                    reinterpret_cast<std::pair<std::wstring, Done>*>(lParam));
                platform::DestroyWindow(hwnd);
                if (answer->second)
                    answer->second(answer->first);
            }
            return platform::LRESULT(0);
        });
    if (!platform::PostMessage(window, WM_FOLDER_CHOSEN, 0, reinterpret_cast<platform::LPARAM>(pending))) {
        delete pending;
        platform::DestroyWindow(window);
        return false;
    }
    return true;
}

} // namespace app
