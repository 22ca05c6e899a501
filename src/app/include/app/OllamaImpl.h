#pragma once
// Control of the local Ollama runtime from the outside.
//
// RunLlms ends running runtimes, points Ollama at a model folder through
// OLLAMA_MODELS and starts "<ollama>" list hidden, on a detached worker; then
// posts WM_LLMS_STARTED (2034, wParam 0, lParam 0) to the window. The started
// runtime is deliberately kept out of any job: it outlives the program. When
// another program still answers on the runtime's port once ours are ended,
// nothing is started and LastStart() says the port is taken.
//
// CheckModelInstalled asks the runtime's local API (GET <OLLAMA_HOST>/api/tags,
// default http://localhost:11434) whether its answer contains a model name.

#include "app/RuntimeAddress.h"
#include "app/RuntimeStart.h"
#include "platform/WinTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Job;
}

constexpr platform::UINT WM_LLMS_STARTED = 2034;

class COllamaImpl {
public:
    using HWND = platform::HWND;
    using HJOB = platform::Job*;

    // The whole presence check gives up after this long: a port that accepts
    // but never answers must not hold the calling (UI) thread.
    static constexpr long kCheckTimeoutMs = 3000;

    // hJob is accepted and not used. Call on the UI thread: it sets
    // OLLAMA_MODELS in the program's environment (for the children started
    // later) before the worker starts, and returns at once.
    void RunLlms(HWND hWnd, HJOB hJob, const std::wstring& strOllama, const std::wstring& strModelDir);
    // The outcome of the latest RunLlms, final once its WM_LLMS_STARTED has come.
    const app::CRuntimeStart& LastStart() const { return *m_lastStart; }
    // True when the local API answers and its text contains strModelName
    // (a plain substring test: "name" matches "name:tag", "" always matches).
    bool CheckModelInstalled(const std::string& strModelName);
    // The local API's model list (the body of /api/tags); empty when it does not
    // answer. One request serves any number of presence checks.
    std::optional<std::string> FetchTags();

    // OLLAMA_MODELS in this program's environment, read back into the log.
    static void SetModelsVariable(const std::wstring& strModelDir);
    // The worker of RunLlms: the runtime gets the folder and the variable
    // through its own start options; address is where it would listen (read
    // on the calling thread), start receives the outcome.
    static void runLlmsThread(HWND hWnd, HJOB hJob, std::wstring strOllama, std::wstring strModelDir,
                              app::CRuntimeAddress address, std::shared_ptr<app::CRuntimeStart> start);
    // http://<host>:<port>/api/tags from OLLAMA_HOST as Ollama reads it.
    static std::string TagsUrl();
    // End the first process of that name (without regard to case); true when one was found.
    static bool KillProcessByName(const wchar_t* name);

private:
    std::shared_ptr<app::CRuntimeStart> m_lastStart = std::make_shared<app::CRuntimeStart>();
};
