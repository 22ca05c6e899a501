/*
 * Shows a label and a progress bar while it fetches the model catalogue, then ends the owning
 * dialog with the result. The bar moves one step per timer tick up to 100, whatever the real work
 * is doing. If both the runtime program and the models folder exist, the runtime is started first
 * and the query waits for WM_LLMS_STARTED; otherwise the query starts at once. Every path ends in
 * Finish, which posts WM_CONFIG_RESULT to this window; OnUserMessage takes the posted copy, hands
 * it to the owner and ends the dialog with 1 or 0.
 */
#include "app/CInitDlgContainer.h"

#include "app/CInitDlg.h"
#include "app/InstallSteps.h"
#include "app/ModelCatalogue.h"
#include "app/ModelFolder.h"
#include "app/WizardIds.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"
#include "support/SysUtils.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVProgressBar.h"
#include "ui/CVStatic.h"

#include <memory>

using namespace miniskin;

CInitDlgContainer::CInitDlgContainer(CInitDlg* owner) : CVirSkinMainContainer(L"install_window"), m_owner(owner) {}

CInitDlgContainer::~CInitDlgContainer() = default;

void CInitDlgContainer::OnCreate()
{
    CVirSkinMainContainer::OnCreate();
    auto* text = new CVStatic(L"正在初始化...");
    text->SetFont(CSkinMgr::GetInstance()->GetFont(L"des_font"));
    text->SetTextColour(0x333333);
    text->SetDisabledTextColour(0x6E6E6E);
    // After AutoSize the label is centred horizontally from its measured width, 20 scaled pixels
    // from the top.
    text->Create(this, 0, 0, ScaleX(480), ScaleY(350));
    text->AutoSize(-1, false);
    text->MoveTo((m_rect.Width() - text->Rect().Width()) / 2, ScaleY(20), false);

    m_progressBar = new CVProgressBar();
    m_progressBar->SetBackColour(0xF5F5F5);
    m_progressBar->SetBarColour(0xFB6A50);
    const int barWidth = ScaleX(500);
    const int barHeight = ScaleY(10);
    // The bar is centred both ways; for example, in a container 570 wide at 96 DPI the bar starts
    // at (570 - 500) / 2 = 35.
    m_progressBar->Create(this, (m_rect.Width() - barWidth) / 2, (m_rect.Height() - barHeight) / 2, barWidth, barHeight);
    m_progressBar->SetPos(0);

    // The progress timer starts before any check, so the bar moves even on the failure paths
    // below; a successful result stops it in OnUserMessage.
    m_timerId = StartTimer(kFirstTickMs);
    // Without a job the runtime has nothing to run in, so the dialog fails at once. Finish only
    // posts, so the dialog ends after OnCreate returns.
    if (!m_owner->JobHandle()) {
        Finish(false, nullptr);
        return;
    }
    const std::wstring folder = app::CInstallSteps::RegisteredFolder();
    const std::wstring ollama = app::CInstallSteps::OllamaPath(folder);
    const std::wstring models = app::CInstallSteps::ModelsFolder(folder);
    m_modelFolder = models;
    // bNeedCheck decides two things: whether the runtime is started here, and whether NetCallback
    // later marks entries as installed.
    bNeedCheck = util::IsFileExist(ollama.c_str()) && util::IsDirExist(models.c_str()) ? 1 : 0;
    SVLOG("InitDlg bNeedCheck:%d", bNeedCheck);
    if (bNeedCheck == 1)
        m_ollama.RunLlms(GetHwnd(), m_owner->JobHandle(), ollama, models);
    else
        QuerySeravonConfig();
}

void CInitDlgContainer::OnTimer(UINT_PTR timerId, DWORD time)
{
    // The ready timer fires once. It is stopped and cleared before the check, because
    // CheckRuntimeReady may start a new one.
    if (timerId == m_readyTimer && m_readyTimer) {
        StopTimer(m_readyTimer);
        m_readyTimer = 0;
        CheckRuntimeReady();
        return;
    }
    // Timers this container does not own, and stale ids after a timer was cleared, go to the base
    // class.
    if (timerId != m_timerId || m_timerId == 0) {
        CVirSkinMainContainer::OnTimer(timerId, time);
        return;
    }
    StopTimer(m_timerId);
    m_timerId = 0;
    // Each tick restarts the timer, first after kFirstTickMs and then every kTickMs. At 99 the
    // step gives 100, and no new timer starts after that.
    SetProgress(m_progress + 1);
    if (m_progress < 100)
        m_timerId = StartTimer(kTickMs);
}

void CInitDlgContainer::SetProgress(int value)
{
    // Only the top is clamped: 150 becomes 100, while values below 0 pass through.
    m_progress = std::min(value, 100);
    if (m_progressBar) {
        m_progressBar->SetPos(m_progress);
        m_progressBar->Invalidate();
    }
}

void CInitDlgContainer::OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LLMS_STARTED) {
        QuerySeravonConfig();
    } else if (msg == wizard::WM_CONFIG_RESULT) {
        // The unique_ptr owns the copy that Finish posted, so it is freed on every path, and a
        // null pointer from a failure is harmless.
        std::unique_ptr<jsondata::Data> list(reinterpret_cast<jsondata::Data*>(lParam));
        if (wParam == 1 && list) {
            m_owner->SetList(*list);
            SetProgress(100);
            if (m_timerId)
                StopTimer(m_timerId);
            m_timerId = 0;
        }
        // The dialog ends with 1 only when the result is flagged 1 and carries a list; any failure
        // ends it with 0.
        m_owner->EndDialog(wParam == 1 && list ? 1 : 0);
        return;
    }
    CVirSkinMainContainer::OnUserMessage(msg, wParam, lParam);
}

bool CInitDlgContainer::QuerySeravonConfig()
{
    // A new request object replaces any earlier one and is kept as a member, so it stays alive
    // while the reply is pending.
    m_request = std::make_unique<service::CServiceRequest>("QuerySeravonConfig");
    const bool started = service::QuerySeravonConfig(
        *m_request, [this](const service::ServiceResult& result) { NetCallback(result); });
    // A query that cannot be sent would leave the dialog open for good.
    if (!started)
        Finish(false, nullptr);
    return started;
}

void CInitDlgContainer::NetCallback(const service::ServiceResult& result)
{
    // The failure reason is only logged; the user sees the dialog end with 0.
    if (!result.ok) {
        SVLOG("NetCallback failed: %s", result.reason.c_str());
        Finish(false, nullptr);
        return;
    }
    if (result.data.GetType() != jsondata::TYPE_LIST) {
        SVLOG("NetCallback the catalogue \"model\" is not a list");
        Finish(false, nullptr);
        return;
    }
    // Entries no row could work with are left out here, before the installed
    // marks are asked for.
    m_list = app::CModelCatalogue::UsableEntries(result.data);
    // When the runtime was not checked, the entries are passed on without any "installed" field
    // being set here.
    if (bNeedCheck != 1) {
        Finish(true, &m_list);
        return;
    }
    // A non-empty notice means another program holds the runtime's port. The marks then come from
    // the names in the models folder, and the owner keeps the notice so it can be shown later.
    if (const std::wstring notice = m_ollama.LastStart().Notice(); !notice.empty()) {
        SVLOG("InitDlg the runtime's port %d is held by another program: installed marks come from the model folder",
              m_ollama.LastStart().Port());
        MarkInstalled(m_list, app::CModelFolder::NameList(m_modelFolder));
        m_owner->SetRuntimeNotice(notice);
        Finish(true, &m_list);
        return;
    }
    // The runtime was just restarted and may not listen yet: asking it now
    // would mark every installed model as missing.
    m_runtimeDeadline = platform::GetTickCount64() + kRuntimeWaitMs;
    CheckRuntimeReady();
}

void CInitDlgContainer::CheckRuntimeReady()
{
    // One request answers both "does it listen" and every entry's mark.
    const std::optional<std::string> tags = m_ollama.FetchTags();
    // Until the deadline, a failed fetch is retried every kRuntimePollMs through m_readyTimer.
    // Once the deadline has passed, MarkInstalled gets no tags and marks every entry as not
    // installed.
    if (!tags && platform::GetTickCount64() < m_runtimeDeadline) {
        m_readyTimer = StartTimer(kRuntimePollMs);
        return;
    }
    if (!tags)
        SVLOG("InitDlg the runtime did not answer within %u ms", unsigned(kRuntimeWaitMs));
    MarkInstalled(m_list, tags);
    Finish(true, &m_list);
}

void CInitDlgContainer::MarkInstalled(jsondata::Data& list, const std::optional<std::string>& tags)
{
    // An entry counts as installed when its "value" appears anywhere in the tags text. For
    // example, "abc" matches a text containing "abc:7b". An entry with no "value" searches for the
    // empty string, which find reports at 0.
    for (size_t i = 0; i < list.Size(); ++i) {
        jsondata::Data entry = list.GetAt(i);
        std::string value;
        entry.GetString("value", &value);
        entry.Set("installed", tags && tags->find(value) != std::string::npos);
        list.SetAt(i, entry);
    }
}

void CInitDlgContainer::Finish(bool ok, jsondata::Data* list)
{
    // A copy is posted only on success; m_list keeps the original. If posting fails, nothing will
    // ever own the copy, so it is deleted here.
    auto* copy = ok && list ? new jsondata::Data(*list) : nullptr;
    if (!platform::PostMessage(GetHwnd(), wizard::WM_CONFIG_RESULT, ok ? 1 : 0, reinterpret_cast<LPARAM>(copy)))
        delete copy;
}
