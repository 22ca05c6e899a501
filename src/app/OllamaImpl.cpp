#include "app/OllamaImpl.h"

#include "diag/Log.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/Processes.h"
#include "platform/ThreadSignalStack.h"
#include "support/SysUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr auto kSettlePause = std::chrono::milliseconds(3000);
constexpr auto kPortPollPause = std::chrono::milliseconds(50);
constexpr size_t kEnvReadBackLimit = 256;

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

size_t AppendBody(char* data, size_t size, size_t count, void* userData)
{
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

// Starts "<ollama>" list detached: it and the runtime it leaves behind must
// outlive this program, so neither a job nor a death signal applies.
void StartList(const std::wstring& strOllama, const std::string& modelDir, const std::string& currentDir)
{
    std::wstring commandLine = L"\"" + strOllama + L"\" list";
    std::vector<std::string> args = platform::CommandLine::Split(Utf8(commandLine));
    if (args.size() != 2 || args[0] != Utf8(strOllama)) {
        SVLOGW(L"runLlmsThread refused, the path would leave its quotes: %s", commandLine.c_str());
        return;
    }
    platform::ChildOptions options;
    options.commandLine = Utf8(commandLine);
    options.currentDir = currentDir;
    options.environment = {{"OLLAMA_MODELS", modelDir}};
    options.output = platform::ChildOutput::Null;
    options.detached = true;
    platform::ChildProcess list;
    list.Start(options);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The processes listening on the port that run our runtime program.
std::vector<pid_t> OurRuntimesOnPort(int port, const std::string& ollama)
{
    const std::vector<pid_t> programs = platform::FindProcessesRunning(ollama);
    std::vector<pid_t> ours;
    for (pid_t pid : platform::FindProcessesListeningOn(port))
        if (std::find(programs.begin(), programs.end(), pid) != programs.end())
            ours.push_back(pid);
    return ours;
}

// After the kill by name (one process of each name) a runtime of ours may still
// hold the port: a second server, or one the name did not catch. A listener
// running our runtime program is ours to end; any other is not.
bool PortHeldByAnotherProgram(const app::CRuntimeAddress& address, const std::string& ollama)
{
    if (!address.Answers(COllamaImpl::kCheckTimeoutMs))
        return false;
    const std::vector<pid_t> ours = OurRuntimesOnPort(address.Port(), ollama);
    if (ours.empty())
        return true;
    SVLOG("runLlmsThread port %d answers: ending %d more processes of %s", address.Port(), int(ours.size()),
          ollama.c_str());
    for (pid_t pid : ours)
        platform::TerminateProcess(pid);
    // The port closes as soon as the ended processes are gone.
    const auto limit = std::chrono::steady_clock::now() + kSettlePause;
    while (address.Answers(COllamaImpl::kCheckTimeoutMs)) {
        if (std::chrono::steady_clock::now() > limit)
            return true;
        std::this_thread::sleep_for(kPortPollPause);
    }
    return false;
}

} // namespace

void COllamaImpl::RunLlms(HWND hWnd, HJOB hJob, const std::wstring& strOllama, const std::wstring& strModelDir)
{
    // The variable is set here, on the calling (UI) thread, so that children
    // started later by this program (the chat client) see it as well. The
    // worker below never changes the program's environment or current folder:
    // other threads read them.
    if (util::IsFileExist(strOllama.c_str()))
        SetModelsVariable(strModelDir);
    // A fresh outcome per start: a worker still running from an earlier start
    // fills in its own.
    m_lastStart = std::make_shared<app::CRuntimeStart>();
    std::thread(runLlmsThread, hWnd, hJob, strOllama, strModelDir, app::CRuntimeAddress::FromEnvironment(),
                m_lastStart)
        .detach();
}

void COllamaImpl::SetModelsVariable(const std::wstring& strModelDir)
{
    if (setenv("OLLAMA_MODELS", Utf8(strModelDir).c_str(), 1) != 0) {
        SVLOG("SetEnvironmentVariableW failed: %d", errno);
        return;
    }
    const char* readBack = std::getenv("OLLAMA_MODELS");
    std::wstring value = util::MultiByteToWide(std::string(readBack ? readBack : "").substr(0, kEnvReadBackLimit),
                                               util::CP_UTF8);
    SVLOGW(L"OLLAMA_MODELS in current process: %ws", value.c_str());
}

void COllamaImpl::runLlmsThread(HWND hWnd, HJOB /*hJob*/, std::wstring strOllama, std::wstring strModelDir,
                                app::CRuntimeAddress address, std::shared_ptr<app::CRuntimeStart> start)
{
    platform::ThreadSignalStack::EnsureForThisThread();
    if (!util::IsFileExist(strOllama.c_str()))
        return;
    KillProcessByName(L"ollama app");
    KillProcessByName(L"ollama");
    std::this_thread::sleep_for(kSettlePause);

    std::string modelDir = Utf8(strModelDir);
    bool canEnterModelDir = IsFolder(modelDir);
    SVLOGW(L"runLlmsThread strModelDir:%ws, strOllama:%ws", strModelDir.c_str(), strOllama.c_str());

    // With our runtimes ended, whatever still answers on the port is another
    // program (a system service, say). A runtime started now could not listen,
    // and the one answering would be asked for models it never had.
    if (PortHeldByAnotherProgram(address, Utf8(strOllama))) {
        SVLOG("runLlmsThread port %d is held by another program: the runtime is not started", address.Port());
        start->Finish(app::CRuntimeStart::Outcome::PortTaken, address.Port());
    } else {
        // The child starts in the model folder with OLLAMA_MODELS naming it;
        // when that folder cannot be entered it starts where the program is.
        StartList(strOllama, modelDir, canEnterModelDir ? modelDir : std::string());
        start->Finish(app::CRuntimeStart::Outcome::Started, address.Port());
    }
    if (hWnd)
        platform::PostMessage(hWnd, WM_LLMS_STARTED, 0, 0);
}

bool COllamaImpl::KillProcessByName(const wchar_t* name)
{
    return util::KillProcessByName(name);
}

std::string COllamaImpl::TagsUrl()
{
    return app::CRuntimeAddress::FromEnvironment().TagsUrl();
}

bool COllamaImpl::CheckModelInstalled(const std::string& strModelName)
{
    const std::optional<std::string> tags = FetchTags();
    return tags && tags->find(strModelName) != std::string::npos;
}

std::optional<std::string> COllamaImpl::FetchTags()
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return std::nullopt;
    std::string body;
    std::string url = TagsUrl();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kCheckTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The runtime is local: a proxy from the environment must not be asked.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        std::fprintf(stderr, "curl 请求失败: %s\n", curl_easy_strerror(result));
        return std::nullopt;
    }
    return body;
}
