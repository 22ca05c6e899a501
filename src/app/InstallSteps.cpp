#include "app/InstallSteps.h"
#include "platform/FolderProbe.h"

#include "app/ExactImpl.h"
#include "app/InstallFailureReason.h"
#include "app/PackageDownload.h"
#include "app/PackageHashCheck.h"
#include "diag/Log.h"
#include "net/CDownloadState.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "service/Report.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr platform::UINT_PTR kDotsTimerId = 1;
constexpr platform::UINT kDotsFirstTickMs = 300;
constexpr platform::UINT kDotsTickMs = 500;
constexpr size_t kDotsMaxLength = 10;
constexpr size_t kLabelMaxLength = 254;

const wchar_t* const kRegKey = L"Software\\svassistant";
const wchar_t* const kRegFolderValue = L"sv_local";

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

std::wstring RecordText(const jsondata::Data& record, const std::string& path)
{
    std::wstring text;
    record.GetWString(path, &text);
    return text;
}

std::string RecordNarrow(const jsondata::Data& record, const std::string& path)
{
    std::string text;
    record.GetString(path, &text);
    return text;
}

// A missing or unreadable size counts as 0, which is never complete.
int64_t RecordSize(const jsondata::Data& record, const std::string& path)
{
    int64_t size = 0;
    record.GetInt64(path, &size);
    return size;
}

// The record keys of each package: the prefix of "url", "size" and "sha256".
const char* PackagePrefix(int kind)
{
    switch (kind) {
    case PACKAGE_OLLAMA: return "model/";
    case PACKAGE_MODEL: return "model/llm/";
    default: return "chatbox/";
    }
}

// The step whose download fetches the package, and the one that unpacks it.
int DownloadStepOfKind(int kind)
{
    return kind == PACKAGE_OLLAMA ? 1 : kind == PACKAGE_MODEL ? 3 : 4;
}

int ExtractStepOfKind(int kind)
{
    return kind == PACKAGE_OLLAMA ? 2 : kind == PACKAGE_MODEL ? 3 : 4;
}

std::wstring Truncated(std::wstring text)
{
    if (text.size() > kLabelMaxLength)
        text.resize(kLabelMaxLength);
    return text;
}

bool EnsureFolder(const std::wstring& folder)
{
    if (!util::IsDirExist(folder.c_str()))
        util::CreateDirs(folder.c_str());
    return util::IsDirExist(folder.c_str());
}

// A folder that exists but takes no file (read-only, not ours) fails here,
// before anything is downloaded into it.
bool CanWriteIn(const std::wstring& folder)
{
    return platform::FolderProbe::CanWriteIn(Utf8(folder));
}

// Free bytes for an unprivileged user on the file system that holds path (or
// its nearest existing parent, since the install folder may not exist yet).
uint64_t FreeBytesFor(const std::wstring& path)
{
    std::error_code ec;
    fs::path probe = fs::path(Utf8(path));
    while (!probe.empty() && !fs::exists(probe, ec) && probe != probe.root_path())
        probe = probe.parent_path();
    if (probe.empty())
        return 0;
    const fs::space_info space = fs::space(probe, ec);
    return ec ? 0 : static_cast<uint64_t>(space.available);
}

// Whether the folder exists and takes files, or could be made: its nearest
// existing parent is a folder this user may write to. Nothing is written.
bool CouldWriteIn(const std::wstring& folder)
{
    std::error_code ec;
    fs::path probe = fs::path(Utf8(folder));
    while (!probe.empty() && !fs::exists(probe, ec) && probe != probe.root_path())
        probe = probe.parent_path();
    return !probe.empty() && fs::is_directory(probe, ec) && ::access(probe.c_str(), W_OK | X_OK) == 0;
}

// True when the folder holds at least one regular file somewhere below it.
bool HoldsAFile(const std::wstring& folder)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(Utf8(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            return true;
    }
    return false;
}

} // namespace

// What runs now: the job, the one download and the window that the current
// download, extraction or archive check reports to. A new activity gets a
// new window, so a report of an activity that was replaced or cancelled
// (already queued, or posted later by a worker) goes nowhere.
struct CInstallSteps::Impl {
    explicit Impl(platform::Job* given) : job(given)
    {
        if (job == nullptr) {
            ownJob = std::make_unique<platform::Job>();
            job = ownJob.get();
        }
    }

    std::unique_ptr<platform::Job> ownJob;
    platform::Job* job;
    platform::HWND activityWindow = nullptr;
    std::unique_ptr<CPackageDownload> download;
    CExactImpl extractor;
    bool extracting = false;
    bool dotsTimer = false;
    int failedKind = 0;               // the package whose unpack failed, while its archive is checked
    std::wstring failedReason;
    // Checks an archive against its "sha256" off the UI thread; stopping the
    // activity cancels it, so a late verdict never deletes a newer download.
    CPackageHashCheck hashCheck;
    int verifyingKind = 0;            // the package whose download is being checked against its "sha256"
    bool extractEnded = false;        // its unpack ended before the check did...
    platform::WPARAM extractResult = 0;   // ...with this result
    platform::LPARAM extractDetail = 0;   // ...and this detail
};

CInstallSteps::CInstallSteps(platform::Job* job) : m_impl(std::make_unique<Impl>(job))
{
    m_window = platform::CreateWindowHandle(
        [this](platform::HWND, platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
            return OnMessage(msg, wParam, lParam);
        });
    m_folder = DefaultFolder();
    m_statusText = L"正在安装...";
}

CInstallSteps::~CInstallSteps()
{
    StopActivity();
    if (m_impl->dotsTimer)
        platform::KillTimer(m_window, kDotsTimerId);
    platform::DestroyWindow(m_window);
}

void CInstallSteps::AddObserver(IInstallStepsObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CInstallSteps::RemoveObserver(IInstallStepsObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

template <typename Call>
void CInstallSteps::Notify(Call call)
{
    // A copy: an observer may remove itself (or another) while it is told.
    const std::vector<IInstallStepsObserver*> observers = m_observers;
    for (IInstallStepsObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            call(*observer);
    }
}

// --- inputs -----------------------------------------------------------------

void CInstallSteps::SetData(const jsondata::Data& record)
{
    m_record = record;
    m_serviceUrl = RecordText(record, "service");
    m_studyUrl = RecordText(record, "study");
    m_modelLabel = RecordText(record, "model/llm/label");
}

void CInstallSteps::SetFolder(const std::wstring& folder)
{
    if (m_state == InstallState::Installing) {
        SVLOGW(L"InstallSteps SetFolder %s ignored while installing", folder.c_str());
        return;
    }
    m_folder = util::AddBackslash(folder);
}

// --- queries ----------------------------------------------------------------

bool CInstallSteps::IsStepDone(int step) const
{
    return step >= 1 && step <= kInstallStepCount && m_stepDone[step - 1];
}

bool CInstallSteps::IsStepSkipped(int step) const
{
    return step >= 1 && step <= kInstallStepCount && m_stepSkipped[step - 1];
}

bool CInstallSteps::IsDownloadSkipped(int step) const
{
    return step >= 1 && step <= kInstallStepCount && m_downloadSkipped[step - 1];
}

std::wstring CInstallSteps::StepLabel(int step) const
{
    switch (step) {
    case 1: return L"1. 下载Ollama";
    case 2: return L"2. 部署Ollama环境";
    case 3: return m_step3Label;
    case 4: return L"4. 安装chatbox";
    default: return {};
    }
}

std::wstring CInstallSteps::SpeedText() const
{
    return FormatSpeed(m_speed);
}

std::wstring CInstallSteps::Subtitle() const
{
    if (m_modelLabel.empty())
        return L"点击下方“立即安装”按钮即可开始安装SV模型管家";
    return Truncated(L"点击下方“立即安装”按钮即可开始安装 " + m_modelLabel);
}

std::wstring CInstallSteps::DownloadFolder(const std::wstring& folder)
{
    return util::AddBackslash(folder) + L"download/";
}

std::wstring CInstallSteps::ModelsFolder(const std::wstring& folder)
{
    return util::AddBackslash(folder) + L"models";
}

std::wstring CInstallSteps::OllamaPath(const std::wstring& folder)
{
    return util::AddBackslash(folder) + L"ollama/ollama";
}

std::wstring CInstallSteps::ChatboxPath(const std::wstring& folder)
{
    return util::AddBackslash(folder) + L"Chatbox/Chatbox";
}

std::wstring CInstallSteps::DefaultFolder()
{
    return util::GetAppDataDir(L"");
}

std::wstring CInstallSteps::FolderForChoice(const std::wstring& chosen)
{
    return util::AddBackslash(util::AddBackslash(chosen) + L"SvAssistant");
}

std::wstring CInstallSteps::RegisteredFolder()
{
    const std::wstring folder = util::ReadRegString(platform::HKEY_CURRENT_USER, kRegKey, kRegFolderValue, L"");
    return folder.empty() ? folder : util::AddBackslash(folder);
}

bool CInstallSteps::checkStepOllama()
{
    const std::wstring dir = util::ReadRegString(platform::HKEY_CURRENT_USER, kRegKey, kRegFolderValue, L"");
    SVLOGW(L"checkStepOllama strDir:%s", dir.c_str());
    if (dir.empty() || !util::IsDirExist(dir.c_str()))
        return false;
    const std::wstring exe = OllamaPath(dir);
    SVLOGW(L"checkStepOllama strOllamaExe:%s", exe.c_str());
    return util::IsFileExist(exe.c_str());
}

std::wstring CInstallSteps::ArchivePath(int kind) const
{
    const std::wstring url = RecordText(m_record, std::string(PackagePrefix(kind)) + "url");
    return DownloadFolder(m_folder) + PackageFileName(url);
}

bool CInstallSteps::IsArchiveComplete(int kind) const
{
    const std::string prefix = PackagePrefix(kind);
    return IsPackageComplete(ArchivePath(kind), RecordSize(m_record, prefix + "size"));
}

CInstallSteps::SpaceNeed CInstallSteps::SpaceNeeded() const
{
    SpaceNeed space;
    space.available = FreeBytesFor(m_folder);
    const bool ollamaThere = util::IsFileExist(OllamaPath(m_folder).c_str());
    for (int kind : {PACKAGE_OLLAMA, PACKAGE_MODEL, PACKAGE_CHATBOX}) {
        if (kind == PACKAGE_OLLAMA && ollamaThere)
            continue;
        const int64_t size = std::max<int64_t>(0, RecordSize(m_record, std::string(PackagePrefix(kind)) + "size"));
        if (!IsArchiveComplete(kind))
            space.needed += static_cast<uint64_t>(size);   // to download
        space.needed += static_cast<uint64_t>(size);       // to unpack
    }
    return space;
}

platform::HWND CInstallSteps::ActivityWindow() const
{
    return m_impl->activityWindow;
}

// --- operations -------------------------------------------------------------

bool CInstallSteps::Refuse(const std::wstring& reason, bool alert)
{
    m_refusal = reason;
    SVLOGW(L"StartInstall refused: %s", reason.c_str());
    if (alert)
        Notify([&](IInstallStepsObserver& o) { o.OnInstallAlert(reason); });
    return false;
}

bool CInstallSteps::Start()
{
    m_refusal.clear();
    if (m_state == InstallState::Installing)
        return Refuse(L"安装正在进行中", false);
    if (m_record.Get("model").GetType() != jsondata::TYPE_MAP)
        return Refuse(L"安装信息缺少模型记录", false);
    if (RecordText(m_record, "model/url").empty())
        return Refuse(L"安装信息缺少Ollama下载地址", false);
    // A folder that cannot be written fails as such below; its free space says nothing.
    const SpaceNeed space = SpaceNeeded();
    if (CouldWriteIn(m_folder) && space.needed > space.available)
        return Refuse(NoSpaceText(space.needed - space.available), true);

    StopActivity();
    std::fill(std::begin(m_stepDone), std::end(m_stepDone), false);
    std::fill(std::begin(m_stepSkipped), std::end(m_stepSkipped), false);
    std::fill(std::begin(m_downloadSkipped), std::end(m_downloadSkipped), false);
    m_failure = {};
    m_speedVisible = true;
    m_percent = 0;
    m_nStep = 1;
    m_statusText = L"正在安装...";
    // The step lines show from the first moment of the run, before its first
    // download reports anything.
    const bool withModel = m_record.Get("model/llm").GetType() == jsondata::TYPE_MAP;
    if (withModel) {
        m_step3Label = Truncated(L"3. 部署 " + m_modelLabel + L" 大模型");
        m_stepLabelsVisible = true;
    }
    SetState(InstallState::Installing);

    if (!withModel) {
        Fail(1, 0, L"安装信息缺少模型包");
        return true;
    }
    RestartDots();

    const std::wstring download = DownloadFolder(m_folder);
    if (!EnsureFolder(download) || !CanWriteIn(download)) {
        SVLOGW(L"StartInstall cannot write in %s", download.c_str());
        Fail(1, 0, kCannotWriteFolderText);
        return true;
    }
    if (!util::WriteRegString(platform::HKEY_CURRENT_USER, kRegKey, kRegFolderValue, m_folder.c_str()))
        SVLOGW(L"StartInstall cannot write sv_local %s", m_folder.c_str());

    if (checkStepOllama()) {
        MarkStepDone(1, true);
        MarkStepDone(2, true);
        PullModels();
    } else if (IsArchiveComplete(PACKAGE_OLLAMA)) {
        m_downloadSkipped[0] = true;
        m_stepSkipped[0] = true;
        ExtractOllama(ArchivePath(PACKAGE_OLLAMA));
    } else {
        DownloadOllama();
    }
    return true;
}

void CInstallSteps::Cancel()
{
    if (m_state != InstallState::Installing)
        return;
    SVLOG("InstallSteps Cancel at step %d", m_nStep);
    StopActivity();
    StopDots();
    m_stepLabelsVisible = false;
    SetActivity(StepActivity::Idle);
    SetState(InstallState::Choosing);
}

// --- the steps ----------------------------------------------------------------

void CInstallSteps::DownloadOllama()
{
    m_nStep = 1;
    SVLOG("Step1:DownloadOllama");
    SetStatus(L"正在下载Ollama...", StepActivity::Downloading);
    StartDownload(PACKAGE_OLLAMA);
}

void CInstallSteps::ExtractOllama(const std::wstring& archive)
{
    SVLOG("Step2:ExtractOllama");
    MarkStepDone(1, m_stepSkipped[0]);
    m_nStep = 2;
    m_speedVisible = false;
    SetStatus(L"正在安装Ollama...", StepActivity::Extracting);
    StartExtract(PACKAGE_OLLAMA, archive, util::AddBackslash(m_folder) + L"ollama/", L"");
}

void CInstallSteps::PullModels()
{
    SVLOG("Step3:PullModels");
    MarkStepDone(2, m_stepSkipped[1]);
    m_nStep = 3;
    m_statusText = L"正在部署模型...";   // shown once it is known whether the archive downloads or unpacks
    const std::wstring models = ModelsFolder(m_folder);
    if (!EnsureFolder(models)) {
        SVLOGW(L"PullModels cannot make %s", models.c_str());
        return Fail(3, 0, kCannotWriteFolderText);
    }
    const std::wstring download = DownloadFolder(m_folder);
    if (!EnsureFolder(download)) {
        SVLOGW(L"PullModels cannot make %s", download.c_str());
        return Fail(3, 0, kCannotWriteFolderText);
    }
    if (RecordText(m_record, "model/llm/url").empty())
        return Fail(3, 0, L"安装信息缺少模型下载地址");
    if (IsArchiveComplete(PACKAGE_MODEL)) {
        m_downloadSkipped[2] = true;
        return ExtractModel(ArchivePath(PACKAGE_MODEL));
    }
    m_speedVisible = true;
    // A broken earlier attempt continues: the page says so, with what is already there.
    const auto continued = basic_net::CDownloadState::ContinuedPercent(
        util::WideToMultiByte(ArchivePath(PACKAGE_MODEL), util::CP_ACP),
        util::WideToMultiByte(RecordText(m_record, "model/llm/url"), util::CP_ACP));
    if (continued)
        SetStatus(L"继续下载模型…（已完成 " + std::to_wstring(*continued) + L"%）", StepActivity::Downloading);
    else
        SetStatus(L"正在部署模型...", StepActivity::Downloading);
    StartDownload(PACKAGE_MODEL);
}

void CInstallSteps::ExtractModel(const std::wstring& archive)
{
    SVLOG("Step3:ExtractModel");
    m_nStep = 3;
    m_speedVisible = false;
    SetStatus(L"正在部署模型...", StepActivity::Extracting);
    StartExtract(PACKAGE_MODEL, archive, util::AddBackslash(m_folder), kModelArchivePassword);
}

void CInstallSteps::PullChatbox()
{
    SVLOG("Step4:PullChatbox");
    MarkStepDone(3, false);
    m_nStep = 4;
    m_statusText = L"正在部署chatbox...";
    const std::wstring download = DownloadFolder(m_folder);
    if (!EnsureFolder(download)) {
        SVLOGW(L"PullChatbox cannot make %s", download.c_str());
        return Fail(4, 0, kCannotWriteFolderText);
    }
    if (RecordText(m_record, "chatbox/url").empty())
        return Fail(4, 0, L"安装信息缺少Chatbox下载地址");
    if (IsArchiveComplete(PACKAGE_CHATBOX)) {
        m_downloadSkipped[3] = true;
        return ExtractChatbox(ArchivePath(PACKAGE_CHATBOX));
    }
    // The speed text stays hidden for this download, as it was while the model unpacked.
    SetStatus(L"正在部署chatbox...", StepActivity::Downloading);
    StartDownload(PACKAGE_CHATBOX);
}

void CInstallSteps::ExtractChatbox(const std::wstring& archive)
{
    m_speedVisible = false;
    SetStatus(L"正在安装Chatbox...", StepActivity::Extracting);
    StartExtract(PACKAGE_CHATBOX, archive, util::AddBackslash(m_folder), L"");
}

void CInstallSteps::Finish()
{
    SVLOG("InstallSteps all four steps done");
    MarkStepDone(4, false);
    StopActivity();
    StopDots();
    m_speedVisible = false;
    SetActivity(StepActivity::Idle);
    SetState(InstallState::Done);
}

void CInstallSteps::Fail(int step, int code, const std::wstring& reason)
{
    SVLOGW(L"InstallSteps step %d failed (code %d): %s", step, code, reason.c_str());
    StopActivity();
    StopDots();
    m_failure = InstallFailure{step, code, reason};
    m_speedVisible = false;
    SetActivity(StepActivity::Idle);
    SetState(InstallState::Failed);
}

// --- activities ---------------------------------------------------------------

platform::HWND CInstallSteps::NewActivityWindow()
{
    StopActivity();
    m_impl->activityWindow = platform::CreateWindowHandle(
        [this](platform::HWND hwnd, platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
            if (hwnd != m_impl->activityWindow) {
                if (msg == WM_DOWNLOAD_RESULT)
                    TakeDownloadedPath(lParam);
                return platform::LRESULT(0);
            }
            return OnMessage(msg, wParam, lParam);
        });
    return m_impl->activityWindow;
}

void CInstallSteps::StopActivity()
{
    m_impl->hashCheck.Cancel();
    m_impl->verifyingKind = 0;
    m_impl->extractEnded = false;
    m_impl->download.reset();   // stops the transfer; no message follows for it
    if (m_impl->extracting && m_impl->job)
        m_impl->job->TerminateAll();
    m_impl->extracting = false;
    if (m_impl->activityWindow) {
        const platform::HWND window = m_impl->activityWindow;
        m_impl->activityWindow = nullptr;
        platform::DestroyWindow(window);   // drops whatever is still queued for it
    }
}

void CInstallSteps::StartDownload(int kind)
{
    const std::string prefix = PackagePrefix(kind);
    const platform::HWND window = NewActivityWindow();
    m_percent = 0;
    m_impl->download = std::make_unique<CPackageDownload>(window);
    // No hash check in the download itself: the model checks the archive
    // against its "sha256" while 7z already unpacks it (VerifyWhileUnpacking).
    m_impl->download->DownloadPackage(ArchivePath(kind), RecordText(m_record, prefix + "url"), kind);
}

void CInstallSteps::StartExtract(int kind, const std::wstring& archive, const std::wstring& folder,
                                 const std::wstring& password)
{
    const int step = ExtractStepOfKind(kind);
    const platform::HWND window = NewActivityWindow();
    m_percent = 0;
    if (!EnsureFolder(folder)) {
        SVLOGW(L"StartExtract cannot make %s", folder.c_str());
        return Fail(step, 0, kCannotWriteFolderText);
    }
    if (!m_impl->extractor.DoExtract(window, m_impl->job, archive, folder, password)) {
        SVLOGW(L"StartExtract the archive %s is gone", archive.c_str());
        return Fail(step, 0, L"解压" + PackageDisplayName(kind) + L"失败：找不到安装包");
    }
    m_impl->extracting = true;
}

// After a failed unpack the archive is checked beside the UI thread (hashing a
// model archive takes seconds): it stays only when it matches its "sha256", so
// that "重新安装" fetches a fresh copy of a broken one.
void CInstallSteps::CheckFailedArchive(int kind, const std::wstring& reason)
{
    const std::wstring archive = ArchivePath(kind);
    const std::string sha256 = RecordNarrow(m_record, std::string(PackagePrefix(kind)) + "sha256");
    StopActivity();
    m_impl->failedKind = kind;
    m_impl->failedReason = reason;
    auto failUnpack = [this, archive](bool keep) {
        if (!keep) {
            std::error_code ec;
            fs::remove(fs::path(Utf8(archive)), ec);
            SVLOG("InstallSteps deleted the archive %s after a failed unpack", Utf8(archive).c_str());
        }
        Fail(ExtractStepOfKind(m_impl->failedKind), 0, m_impl->failedReason);
    };
    if (sha256.empty())
        return failUnpack(false);
    m_impl->hashCheck.Start(archive, sha256, [failUnpack](bool matched, const std::string&) { failUnpack(matched); });
}

// Hashing a model archive takes about as long as unpacking it, so both run at
// once: the step ends when both have; a mismatch fails the step as a download
// that brought the wrong file (code 65533), ends 7z and deletes the archive.
void CInstallSteps::VerifyWhileUnpacking(int kind)
{
    const std::string sha256 = RecordNarrow(m_record, std::string(PackagePrefix(kind)) + "sha256");
    if (sha256.empty() || m_state != InstallState::Installing || m_activity != StepActivity::Extracting)
        return;
    m_impl->verifyingKind = kind;
    m_impl->extractEnded = false;
    const std::wstring archive = ArchivePath(kind);
    m_impl->hashCheck.Start(archive, sha256, [this, archive, sha256](bool matched, const std::string& actual) {
        if (!matched)
            SVLOG("package DOWNLOAD sha256 mismatch for %s: expected %s, got %s", Utf8(archive).c_str(),
                  sha256.c_str(), actual.c_str());
        OnArchiveVerified(matched);
        // Only now, with 7z ended by the failure, does the wrong file go.
        if (!matched) {
            std::error_code ec;
            fs::remove(fs::path(Utf8(archive)), ec);
        }
    });
}

void CInstallSteps::OnArchiveVerified(bool matched)
{
    const int kind = m_impl->verifyingKind;
    m_impl->verifyingKind = 0;
    if (!matched) {
        ReportDownloadFailure(kDownloadHashMismatch);
        // The runtime's step 1 got its check when its unpack began; the file was the wrong one.
        m_stepDone[DownloadStepOfKind(kind) - 1] = false;
        return Fail(DownloadStepOfKind(kind), kDownloadHashMismatch & 0xFFFF,
                    DownloadFailureText(kind, kDownloadHashMismatch));
    }
    if (m_impl->extractEnded) {
        m_impl->extractEnded = false;
        OnExtractResult(m_impl->extractResult, m_impl->extractDetail);
    }
}

void CInstallSteps::ReportDownloadFailure(int code)
{
    jsondata::Data result;
    result.Set("code", static_cast<int>(static_cast<uint16_t>(code)));
    result.Set("model", m_record.Get("model/model_id"));
    service::ReportEvent(kEventDownloadFailed, result);
}

// --- messages -----------------------------------------------------------------

platform::LRESULT CInstallSteps::OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (msg) {
    case WM_DOWNLOAD_PROGRESS: OnDownloadProgress(wParam, lParam); break;
    case WM_DOWNLOAD_RESULT: OnDownloadResult(wParam, lParam); break;
    case WM_EXTRACT_PROGRESS: OnExtractProgress(wParam); break;
    case WM_EXTRACT_RESULT: OnExtractResult(wParam, lParam); break;
    case platform::WM_TIMER:
        if (wParam == kDotsTimerId)
            OnDotsTick();
        break;
    default: break;
    }
    return 0;
}

void CInstallSteps::OnDownloadProgress(platform::WPARAM wParam, platform::LPARAM lParam)
{
    m_percent = std::clamp(static_cast<int>(wParam), 0, 100);
    // The speed travels as a signed 32-bit value, widened with its sign.
    m_speed = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(lParam)));
    Notify([&](IInstallStepsObserver& o) { o.OnInstallDownloadProgress(m_percent, m_speed); });
}

void CInstallSteps::OnDownloadResult(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int code = static_cast<int>(wParam & 0xFFFF);
    const int kind = static_cast<int>((wParam >> 16) & 0xFFFF);
    const std::wstring path = TakeDownloadedPath(lParam);
    m_impl->download.reset();
    if (code == 200 && !path.empty()) {
        if (kind == PACKAGE_OLLAMA)
            ExtractOllama(path);
        else if (kind == PACKAGE_MODEL)
            ExtractModel(path);
        else
            ExtractChatbox(path);
        VerifyWhileUnpacking(kind);
        return;
    }
    ReportDownloadFailure(code);

    if (code == 201) {
        // The service asked to go back: the choosing look, the folder can be changed again.
        SVLOG("InstallSteps download of package %d answered 201, back to choosing", kind);
        StopActivity();
        StopDots();
        m_speedVisible = false;
        m_stepLabelsVisible = false;
        SetActivity(StepActivity::Idle);
        SetState(InstallState::Choosing);
        return;
    }
    Fail(DownloadStepOfKind(kind), code, DownloadFailureText(kind, code));
}

void CInstallSteps::OnExtractProgress(platform::WPARAM wParam)
{
    m_percent = std::clamp(static_cast<int>(static_cast<int32_t>(wParam)), 0, 100);
    Notify([&](IInstallStepsObserver& o) { o.OnInstallExtractProgress(m_percent); });
}

void CInstallSteps::OnExtractResult(platform::WPARAM wParam, platform::LPARAM lParam)
{
    m_impl->extracting = false;
    if (m_impl->verifyingKind != 0) {
        // The archive's check has not answered yet: the step goes on once it has.
        m_impl->extractEnded = true;
        m_impl->extractResult = wParam;
        m_impl->extractDetail = lParam;
        return;
    }
    const bool toolOk = wParam == 100;
    if (m_nStep == 2) {
        const bool ready = checkStepOllama();
        SVLOG("Extract Ollama Complete bSetupOllama:%d!", ready ? 1 : 0);
        if (!ready || !toolOk) {
            SVLOG("Extract Ollama not ready");
            return FailUnpack(PACKAGE_OLLAMA, toolOk ? 0 : lParam);
        }
        SVLOG("Extract Ollama ready");
        return PullModels();
    }
    if (m_nStep == 3) {
        const std::wstring manifests = util::AddBackslash(ModelsFolder(m_folder)) + L"manifests";
        if (!toolOk || !HoldsAFile(manifests)) {
            SVLOGW(L"Extract model failed (result %d, manifests under %s: %d)", static_cast<int>(wParam),
                   manifests.c_str(), HoldsAFile(manifests) ? 1 : 0);
            return FailUnpack(PACKAGE_MODEL, toolOk ? 0 : lParam);
        }
        MarkStepDone(3, false);
        return PullChatbox();
    }
    const std::wstring chatbox = ChatboxPath(m_folder);
    if (!toolOk || !util::IsFileExist(chatbox.c_str())) {
        SVLOGW(L"Extract Chatbox failed (result %d, %s present: %d)", static_cast<int>(wParam), chatbox.c_str(),
               util::IsFileExist(chatbox.c_str()) ? 1 : 0);
        return FailUnpack(PACKAGE_CHATBOX, toolOk ? 0 : lParam);
    }
    Finish();
}

// A full disk, a folder that takes no file or a missing tool say nothing
// against the archive: it is kept for "重新安装". Anything else may come from
// the archive itself, which is then checked (and deleted unless it matches).
void CInstallSteps::FailUnpack(int kind, platform::LPARAM lParam)
{
    using Failure = CExactImpl::ExtractFailure;
    const CExactImpl::ExtractDetail detail = CExactImpl::DetailOf(lParam);
    const std::wstring reason = UnpackFailureText(kind, detail);
    if (detail.failure == Failure::NoSpace || detail.failure == Failure::CannotWrite ||
        detail.failure == Failure::NoTool) {
        SVLOGW(L"InstallSteps keeps the archive of package %d: %s", kind, reason.c_str());
        return Fail(ExtractStepOfKind(kind), 0, reason);
    }
    CheckFailedArchive(kind, reason);
}

// --- dots -----------------------------------------------------------------------

void CInstallSteps::RestartDots()
{
    StopDots();
    m_impl->dotsTimer = platform::SetTimer(m_window, kDotsTimerId, kDotsFirstTickMs, nullptr) != 0;
    m_dotsVisible = true;
    m_dotsText = L".";
    Notify([&](IInstallStepsObserver& o) { o.OnInstallDotsChanged(m_dotsText); });
}

void CInstallSteps::StopDots()
{
    if (m_impl->dotsTimer)
        platform::KillTimer(m_window, kDotsTimerId);
    m_impl->dotsTimer = false;
    if (m_dotsVisible) {
        m_dotsVisible = false;
        Notify([&](IInstallStepsObserver& o) { o.OnInstallDotsChanged(m_dotsText); });
    }
}

void CInstallSteps::OnDotsTick()
{
    platform::KillTimer(m_window, kDotsTimerId);
    m_dotsText += L".";
    if (m_dotsText.size() >= kDotsMaxLength)
        m_dotsText = L".";
    m_impl->dotsTimer = platform::SetTimer(m_window, kDotsTimerId, kDotsTickMs, nullptr) != 0;
    Notify([&](IInstallStepsObserver& o) { o.OnInstallDotsChanged(m_dotsText); });
}

// --- state changes ----------------------------------------------------------------

void CInstallSteps::SetState(InstallState state)
{
    m_state = state;
    static const char* const names[] = {"choosing", "installing", "failed", "done"};
    SVLOG("InstallSteps state %s at step %d", names[static_cast<int>(state)], m_nStep);
    Notify([&](IInstallStepsObserver& o) { o.OnInstallStateChanged(state); });
}

void CInstallSteps::SetActivity(StepActivity activity)
{
    m_activity = activity;
    NotifyStep();
}

void CInstallSteps::SetStatus(const std::wstring& text, StepActivity activity)
{
    m_statusText = text;
    m_percent = 0;
    SetActivity(activity);
}

void CInstallSteps::NotifyStep()
{
    Notify([&](IInstallStepsObserver& o) { o.OnInstallStepChanged(m_nStep, m_activity); });
}

void CInstallSteps::MarkStepDone(int step, bool skipped)
{
    if (IsStepDone(step))
        return;
    m_stepDone[step - 1] = true;
    m_stepSkipped[step - 1] = skipped;
    Notify([&](IInstallStepsObserver& o) { o.OnInstallStepDone(step); });
}

} // namespace app
