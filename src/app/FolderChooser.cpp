/*
 * Asks for a folder without blocking the event loop. CDesktopFolderChooser runs the prepared
 * question on a detached thread. That thread posts the answer to a message-only window, and the
 * window's procedure then runs the callback on the loop's thread. CScriptedFolderChooser replays
 * queued answers through the same posted-message path and records each title it was asked with.
 */
#include "app/FolderChooser.h"

#include "diag/Log.h"
#include "platform/EventLoop.h"
#include "platform/ThreadSignalStack.h"

#include <thread>

namespace app {

namespace {

// Private message carrying a heap-allocated answer in lParam; the receiving procedure owns and
// frees it.
constexpr platform::UINT WM_FOLDER_CHOSEN = platform::WM_USER + 62;

const char* NameOf(FolderChoice choice)
{
    switch (choice) {
    case FolderChoice::Chosen: return "chosen";
    case FolderChoice::Cancelled: return "cancelled";
    case FolderChoice::NoChooser: return "no chooser";
    }
    return "?";
}

} // namespace

// One chooser in flight: the window its answer comes back to and the callback.
// Shared with the worker's answer through the window's procedure, so that a
// chooser destroyed while its dialog is open drops the answer safely.
struct CDesktopFolderChooser::Pending {
    // Cleared once the answer arrives, so the destructor does not destroy the window a second
    // time.
    platform::HWND window = nullptr;
    Done done;
};

CDesktopFolderChooser::CDesktopFolderChooser() = default;

CDesktopFolderChooser::~CDesktopFolderChooser()
{
    // Once the window is gone, the worker's PostMessage fails and the worker deletes the answer.
    if (m_pending && m_pending->window)
        platform::DestroyWindow(m_pending->window);   // the worker's answer then goes nowhere
}

bool CDesktopFolderChooser::Choose(const std::wstring& title, Done done)
{
    // Only one question may be open at a time; a second call returns false and its callback is
    // never run.
    if (m_pending)
        return false;
    // The procedure's lambda holds its own reference, so the Pending object outlives
    // m_pending.reset() inside it.
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->window = platform::CreateWindowHandle(
        [this, pending](platform::HWND hwnd, platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) {
            if (msg != WM_FOLDER_CHOSEN)
                return platform::LRESULT(0);
            // Takes ownership of the answer allocated by the worker, so it is freed on every
            // return path.
            std::unique_ptr<FolderAnswer> answer(reinterpret_cast<FolderAnswer*>(lParam));
            Done done = std::move(pending->done);
            pending->window = nullptr;
            // Cleared before the callback runs, so the callback may call Choose again.
            m_pending.reset();
            platform::DestroyWindow(hwnd);
            SVLOG("ChooseFolder answer: %s", NameOf(answer->choice));
            if (done)
                done(*answer);
            return platform::LRESULT(0);
        });
    m_pending = pending;
    const platform::HWND window = pending->window;
    // Prepare runs here on the calling thread; only the question it returns runs on the worker.
    std::thread([window, ask = Prepare(title)] {
        platform::ThreadSignalStack::EnsureForThisThread();
        auto* answer = new FolderAnswer(ask());
        // If the post fails, the answer stays with the worker, which frees it.
        if (!platform::PostMessage(window, WM_FOLDER_CHOSEN, 0, reinterpret_cast<platform::LPARAM>(answer)))
            delete answer;
    }).detach();
    return true;
}

bool CScriptedFolderChooser::Choose(const std::wstring& title, Done done)
{
    m_titles.push_back(title);
    FolderAnswer answer;
    // Each call uses the next queued answer. An empty entry, or an empty queue, yields a default
    // FolderAnswer instead of Chosen.
    if (!m_answers.empty()) {
        if (!m_answers.front().empty())
            answer = FolderAnswer::Chosen(m_answers.front());
        m_answers.erase(m_answers.begin());
    }
    // Answered from the loop, as the desktop chooser is.
    auto* pending = new std::pair<FolderAnswer, Done>(answer, std::move(done));
    platform::HWND window = platform::CreateWindowHandle(
        [](platform::HWND hwnd, platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) {
            if (msg == WM_FOLDER_CHOSEN) {
                std::unique_ptr<std::pair<FolderAnswer, Done>> answer(
                    reinterpret_cast<std::pair<FolderAnswer, Done>*>(lParam));
                platform::DestroyWindow(hwnd);
                if (answer->second)
                    answer->second(answer->first);
            }
            return platform::LRESULT(0);
        });
    // If posting fails, the pair and the window are released here and the callback is never run.
    if (!platform::PostMessage(window, WM_FOLDER_CHOSEN, 0, reinterpret_cast<platform::LPARAM>(pending))) {
        delete pending;
        platform::DestroyWindow(window);
        return false;
    }
    return true;
}

} // namespace app
