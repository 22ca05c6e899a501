#pragma once
// The install steps: turns the install record of one model into a working
// installation in four steps, in a fixed order:
//
//   1  download the Ollama archive            (skipped when <folder>ollama/ollama exists,
//   2  unpack it into <folder>ollama/           or, for the download, when the archive is complete)
//   3  download the model archive and unpack it into <folder> (password 731904qx)
//   4  download the Chatbox archive and unpack it into <folder>
//
// An archive that is complete on disk (its size equals the record's "size") is
// not downloaded again. The model is the whole state machine; the install page
// and `svtool install` only show it. It lives on one thread that runs a message
// loop (the UI thread): downloads and extractions report to a message window of
// its own, and every observer call and query happens on that thread.
//
//   state       entered by                              leaves on
//   Choosing    construction, download result 201,      Start -> Installing (or stays, with a
//               Cancel                                  refusal reason)
//   Installing  Start                                   a failure -> Failed; step 4 unpacked -> Done;
//                                                       download result 201 -> Choosing
//   Failed      a failed download, extraction or check  Start (the "重新安装" path) -> Installing
//   Done        step 4 unpacked and Chatbox/Chatbox there  (final)
//
// The folder can be changed (typed or chosen) in Choosing and Failed, never
// while a run is in flight or once Done. Closing the window asks first only
// while a download or an unpack runs (IsInstalling).
//
// The dots animation ("." growing to nine dots, every 500 ms) runs while the
// steps run and stops (hidden) on a failure and once Done; the model owns its timer.

#include "platform/WinTypes.h"
#include "support/jsondata/Data.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Job;
}

namespace app {

constexpr int kInstallStepCount = 4;
// The model archive's password.
constexpr const wchar_t* kModelArchivePassword = L"731904qx";

enum class InstallState { Choosing, Installing, Failed, Done };

// What the current step is doing.
enum class StepActivity {
    Idle,          // nothing runs (before the first Start, after a failure, when done)
    Downloading,   // an archive is being downloaded (progress and speed)
    Extracting,    // an archive is being unpacked (progress), or checked after a failed unpack
};

// Why the install failed, for the failed look and for `svtool install`.
struct InstallFailure {
    int step = 0;          // the step that failed, 1..4
    int code = 0;          // the download result code (HTTP status, 65535, 65534, 65533); 0 when no download failed
    std::wstring reason;   // one line for people naming the step and the cause (InstallFailureReason.h)
};

// Told of every change; all calls come on the model's thread, after the
// model's state has changed, so queries made inside see the new state.
class IInstallStepsObserver {
public:
    virtual ~IInstallStepsObserver() = default;
    // State() changed (look: choosing, installing, failed, done).
    virtual void OnInstallStateChanged(InstallState /*state*/) {}
    // Step(), Activity(), StatusText() or IsSpeedVisible() changed.
    virtual void OnInstallStepChanged(int /*step*/, StepActivity /*activity*/) {}
    // A step got its check mark (IsStepDone(step) is now true); skipped steps are marked too.
    virtual void OnInstallStepDone(int /*step*/) {}
    // A download reported progress: percent 0..100 and bytes per second (SpeedText()).
    virtual void OnInstallDownloadProgress(int /*percent*/, uint64_t /*bytesPerSecond*/) {}
    // An extraction reported progress: percent 0..100.
    virtual void OnInstallExtractProgress(int /*percent*/) {}
    // DotsText() or IsDotsVisible() changed.
    virtual void OnInstallDotsChanged(const std::wstring& /*dots*/) {}
    // A short Chinese reason to show in a kind-1 message box: Start refused
    // for lack of free space (the state stays as it was; failures are shown
    // by the failed look with Failure().reason instead).
    virtual void OnInstallAlert(const std::wstring& /*reason*/) {}
};

class CInstallSteps {
public:
    // job: the job the archive tool runs in, so that it ends with the program;
    // null makes the model use a job of its own. The folder starts as DefaultFolder().
    explicit CInstallSteps(platform::Job* job = nullptr);
    ~CInstallSteps();
    CInstallSteps(const CInstallSteps&) = delete;
    CInstallSteps& operator=(const CInstallSteps&) = delete;

    // Observers are not owned; remove one before it goes.
    void AddObserver(IInstallStepsObserver* observer);
    void RemoveObserver(IInstallStepsObserver* observer);

    // --- inputs -------------------------------------------------------------
    // Keeps the install record (a new one replaces the old); reads "service", "study" and "model/llm/label".
    void SetData(const jsondata::Data& record);
    // Sets the install folder (a separator is added when missing); ignored while a run is in flight.
    void SetFolder(const std::wstring& folder);

    // --- operations ---------------------------------------------------------
    // "立即安装" / "重新安装": runs the steps from the first one, skipping what is
    // already on disk. False, with RefusalReason() set and the state unchanged,
    // when the record lacks "model" or "model/url", when a run is in flight, or
    // when the install folder's file system has not enough free space (then
    // OnInstallAlert is told too).
    bool Start();
    // The same as Start (the failed look's "重新安装"); named for readers of the views.
    bool Retry() { return Start(); }
    // Stops the download in flight and ignores a running extraction's result;
    // the model returns to Choosing. Nothing happens when no run is in flight.
    void Cancel();

    // --- queries for the views -----------------------------------------------
    InstallState State() const { return m_state; }
    // The current step, 1..4 (1 before the first Start).
    int Step() const { return m_nStep; }
    StepActivity Activity() const { return m_activity; }
    // True once step (1..4) has its check mark in this run.
    bool IsStepDone(int step) const;
    // True when step (1..4) was marked done in this run without doing its work:
    // steps 1 and 2 when ollama was already installed, step 1 when its archive was complete.
    bool IsStepSkipped(int step) const;
    // True when the archive of step 1, 3 or 4 was complete on disk and not downloaded in this run.
    bool IsDownloadSkipped(int step) const;
    // "1. 下载Ollama", "2. 部署Ollama环境", "3. 部署 <label> 大模型" (or "3. 部署" before a
    // Start), "4. 安装chatbox"; empty for other numbers.
    std::wstring StepLabel(int step) const;
    // The step labels (and checks) are shown once a run has started.
    bool AreStepLabelsVisible() const { return m_stepLabelsVisible; }
    // "正在下载Ollama...", "正在安装Ollama...", "正在部署模型...", "正在部署chatbox...",
    // "正在安装Chatbox..." ("正在安装..." before the first step).
    const std::wstring& StatusText() const { return m_statusText; }
    // The progress of the current download or extraction, 0..100 (0 when it starts).
    int Percent() const { return m_percent; }
    // The last download speed in bytes per second, and as FormatSpeed shows it.
    uint64_t Speed() const { return m_speed; }
    std::wstring SpeedText() const;
    // Whether the page shows the speed text: from Start until the Ollama unpack,
    // during the model download; hidden while unpacking and during the Chatbox download.
    bool IsSpeedVisible() const { return m_speedVisible; }
    // The dots label: its text, whether it shows, and the step label it stands beside.
    const std::wstring& DotsText() const { return m_dotsText; }
    bool IsDotsVisible() const { return m_dotsVisible; }
    int DotsStep() const { return m_nStep; }
    // True while a download or an unpack runs: closing the window then asks
    // first. Not after a failure, a download result 201, Cancel or the end.
    bool IsInstalling() const { return m_state == InstallState::Installing && m_activity != StepActivity::Idle; }
    // The folder field takes a typed folder, and the change-folder button
    // works, before a run, after a failure and after a download result 201.
    bool CanChangeFolder() const { return m_state == InstallState::Choosing || m_state == InstallState::Failed; }
    bool IsFolderEditable() const { return CanChangeFolder(); }
    // Why the last run failed (valid in the Failed state).
    const InstallFailure& Failure() const { return m_failure; }
    // Why the last Start refused to start (empty when it started).
    const std::wstring& RefusalReason() const { return m_refusal; }

    const jsondata::Data& Record() const { return m_record; }
    const std::wstring& Folder() const { return m_folder; }
    // "model/llm/label" of the record (empty when missing).
    const std::wstring& ModelLabel() const { return m_modelLabel; }
    // "点击下方“立即安装”按钮即可开始安装 <label>" (cut to 254 characters), or the text
    // without a label when the record has none.
    std::wstring Subtitle() const;
    const std::wstring& ServiceUrl() const { return m_serviceUrl; }
    const std::wstring& StudyUrl() const { return m_studyUrl; }

    // The install folder registered as "sv_local" by the last Start, with a
    // separator added; empty when none is registered.
    static std::wstring RegisteredFolder();
    // Paths of the installation under a folder (ending with a separator).
    static std::wstring DownloadFolder(const std::wstring& folder);   // <folder>download/
    static std::wstring ModelsFolder(const std::wstring& folder);     // <folder>models
    static std::wstring OllamaPath(const std::wstring& folder);       // <folder>ollama/ollama
    static std::wstring ChatboxPath(const std::wstring& folder);      // <folder>Chatbox/Chatbox
    // <LocalAppData>/SvAssistant/ (created when missing).
    static std::wstring DefaultFolder();
    // The install folder for a folder the user picked: "<chosen>/SvAssistant/".
    static std::wstring FolderForChoice(const std::wstring& chosen);
    // True when the folder registered as "sv_local" exists and ollama/ollama under it is a file.
    static bool checkStepOllama();
    // Bytes the install needs on the folder's file system: archives still to
    // download plus every archive to unpack again; free bytes there. For the
    // free-space check, and for views that want to show it.
    struct SpaceNeed {
        uint64_t needed = 0;
        uint64_t available = 0;
    };
    SpaceNeed SpaceNeeded() const;

    // The window the current download, extraction or archive check reports to
    // (null when none runs); a test may post a download or extraction message to it.
    platform::HWND ActivityWindow() const;

private:
    struct Impl;
    friend struct Impl;

    template <typename Call>
    void Notify(Call call);
    bool Refuse(const std::wstring& reason, bool alert);
    std::wstring ArchivePath(int kind) const;
    bool IsArchiveComplete(int kind) const;

    // The steps, each named as the log calls it.
    void DownloadOllama();
    void ExtractOllama(const std::wstring& archive);
    void PullModels();
    void ExtractModel(const std::wstring& archive);
    void PullChatbox();
    void ExtractChatbox(const std::wstring& archive);
    void Finish();
    void Fail(int step, int code, const std::wstring& reason);

    platform::HWND NewActivityWindow();
    void StopActivity();
    void StartDownload(int kind);
    void StartExtract(int kind, const std::wstring& archive, const std::wstring& folder, const std::wstring& password);
    void FailUnpack(int kind, platform::LPARAM detail);
    void CheckFailedArchive(int kind, const std::wstring& reason);
    void VerifyWhileUnpacking(int kind);
    void OnArchiveVerified(bool matched);
    void ReportDownloadFailure(int code);

    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam);
    void OnDownloadProgress(platform::WPARAM wParam, platform::LPARAM lParam);
    void OnDownloadResult(platform::WPARAM wParam, platform::LPARAM lParam);
    void OnExtractProgress(platform::WPARAM wParam);
    void OnExtractResult(platform::WPARAM wParam, platform::LPARAM lParam);

    void RestartDots();
    void StopDots();
    void OnDotsTick();

    // The one place each piece of state changes; each logs or tells the observers.
    void SetState(InstallState state);
    void SetActivity(StepActivity activity);
    void SetStatus(const std::wstring& text, StepActivity activity);
    void NotifyStep();
    void MarkStepDone(int step, bool skipped);

    std::unique_ptr<Impl> m_impl;
    platform::HWND m_window = nullptr;
    std::vector<IInstallStepsObserver*> m_observers;

    jsondata::Data m_record;
    std::wstring m_folder;
    std::wstring m_modelLabel;
    std::wstring m_serviceUrl;
    std::wstring m_studyUrl;
    std::wstring m_step3Label = L"3. 部署";

    InstallState m_state = InstallState::Choosing;
    int m_nStep = 1;
    StepActivity m_activity = StepActivity::Idle;
    bool m_stepDone[kInstallStepCount] = {};
    bool m_stepSkipped[kInstallStepCount] = {};
    bool m_downloadSkipped[kInstallStepCount] = {};
    bool m_stepLabelsVisible = false;
    std::wstring m_statusText;
    int m_percent = 0;
    uint64_t m_speed = 0;
    bool m_speedVisible = false;
    std::wstring m_dotsText;
    bool m_dotsVisible = false;
    InstallFailure m_failure;
    std::wstring m_refusal;
};

} // namespace app
