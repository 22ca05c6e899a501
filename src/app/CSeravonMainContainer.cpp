/*
 * Main wizard container: it draws the frame and the top band, then shows page 1 with the model
 * catalogue and, once a model is chosen, page 4 for installing it. OnCreate posts WM_STARTUP_QUERY
 * to itself; that runs the CInitDlg modal dialog, whose success fills page 1 and whose failure
 * offers a retry. Row buttons arrive in SendNotify as WM_COMMAND. Install asks the service for an
 * install record and then switches to page 4. Open hides the window, starts the runtime and waits
 * for WM_LLMS_STARTED or a timeout, then launches the chat client and closes. The runtime start
 * and the dialogs share the job made in OnCreate.
 */
#include "app/CSeravonMainContainer.h"

#include "app/CInitDlg.h"
#include "app/CSeravonPage1.h"
#include "app/CSeravonPage4.h"
#include "app/CSeravonWindow.h"
#include "app/InstallSteps.h"
#include "app/WizardIds.h"
#include "app/SupportedSystems.h"
#include "app/WizardControls.h"
#include "app/WizardMessageBox.h"
#include "diag/Log.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "service/Report.h"
#include "support/SysUtils.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"
#include "ui/CWinCloseBtn.h"
#include "ui/CWindowSystem.h"

#include <cairo.h>
#include <cmath>
#include <cstdlib>

using namespace miniskin;

namespace {

constexpr COLORREF kAccent = 0xFB6A50;
// Band sizes and page tops are in 96 DPI units and are scaled where they are used. Page 4 sits 45
// units lower than page 1.
constexpr int kBandHeight = 220;
constexpr int kBandRadius = 5;
constexpr int kPage1Top = 200;
constexpr int kPage4Top = 245;

// x and y are expected already scaled and relative to the parent; only the text is placed here.
CVStatic* AddText(CVContainer* parent, const std::wstring& text, const wchar_t* font, COLORREF colour, int x, int y)
{
    CVStatic* label = wizard::AddLabel(parent, text, font, colour);
    label->MoveTo(x, y, false);
    return label;
}

// Unlike AddText, this takes unscaled 96 DPI values and scales them itself.
CVImage* AddPicture(CVContainer* parent, const wchar_t* name, int x, int y, int width, int height)
{
    auto* picture = new CVImage();
    picture->SetImage(name);
    picture->Create(parent, ScaleX(x), ScaleY(y), ScaleX(width), ScaleY(height));
    return picture;
}

// Converts text to UTF-8 for the service calls.
std::string Utf8(const std::wstring& text) { return util::WideToMultiByte(text, util::CP_UTF8); }

} // namespace

CSeravonMainContainer::CSeravonMainContainer(CSeravonWindow* host)
    : CVirSkinMainContainer(L"install_window"), m_host(host),
      m_launcher(std::make_unique<app::CDesktopChatClientLauncher>())
{
}

CSeravonMainContainer::~CSeravonMainContainer() = default;

// Callers treat an empty folder as "nothing installed".
std::wstring CSeravonMainContainer::InstalledFolder()
{
    return app::CInstallSteps::RegisteredFolder();
}

void CSeravonMainContainer::OnCreate()
{
    CVirSkinMainContainer::OnCreate();
    CreateFrame();
    m_page1 = new CSeravonPage1();
    // PageRect returns absolute coordinates, while Create takes coordinates relative to the
    // parent, hence the subtraction.
    const RECT page = PageRect(kPage1Top);
    m_page1->Create(this, page.left - m_rect.left, page.top - m_rect.top, page.Width(), page.Height());
    m_page1->CreateControls();
    // The archive tool runs in this job, so that it ends with the program.
    m_job = std::make_unique<platform::Job>();
    jsondata::Data result;
    result.Set("code", 0);
    result.Set("src", "app");
    service::ReportEvent(wizard::kEventAppStarted, result);
    // Posted rather than called, so the modal dialog runs from the message loop after OnCreate has
    // finished.
    platform::PostMessage(GetHwnd(), wizard::WM_STARTUP_QUERY, 0, 0);
}

void CSeravonMainContainer::CreateFrame()
{
    auto* close = new CWinCloseBtn(int(SC_CLOSE));
    close->SetNormalImage(L"win_close.png");
    close->SetHoverImage(L"win_close_hover.png");
    close->SetCursor(IDC_ARROW);
    // The 32 by 33 close button sits 2 scaled pixels from the top right and sends SC_CLOSE.
    close->Create(this, m_rect.Width() - ScaleX(2 + 32), ScaleY(2), ScaleX(32), ScaleY(33));
    AddPicture(this, L"seravon.png", 20, 10, 210, 40);
    AddPicture(this, L"computer.png", 50, 60, 188, 136);
    CVStatic* name = AddText(this, L"SV模型管家", L"big_font_2", 0x333333, ScaleX(300), ScaleY(50));
    // Subtracting m_rect.top turns the label's absolute bottom into a position relative to this
    // container; the points start 10 scaled pixels lower.
    CreateSellingPoints(name->Rect().bottom - m_rect.top + ScaleY(10));
}

void CSeravonMainContainer::CreateSellingPoints(int top)
{
    const std::vector<std::vector<const wchar_t*>> rows = {
        {L"数据安全", L"·", L"离线使用", L"·", L"算力优化", L"·", L"更新便捷"},
        {L"中文界面", L"·", L"保姆级图文安装教程", L"·", L"24小时客服服务"},
    };
    int y = top;
    // Each row starts at x 300 and places its items left to right, 5 scaled pixels apart. The next
    // row begins 10 below the tallest item, so a row whose tallest bottom is 120 puts the next row
    // at 130 (at 96 DPI).
    for (const auto& row : rows) {
        int x = ScaleX(300);
        int bottom = y;
        for (const wchar_t* item : row) {
            const bool dot = std::wstring(item) == L"·";
            CVStatic* text = AddText(this, item, dot ? L"big_font" : L"des_font", kAccent, x, y);
            x = text->Rect().right - m_rect.left + ScaleX(5);
            bottom = std::max(bottom, int(text->Rect().bottom - m_rect.top));
        }
        y = bottom + ScaleY(10);
    }
    // The supported-systems line sits a further 10 below the last row.
    AddText(this, wizard::SupportedSystemsLine(), L"normal_font", 0x515151, ScaleX(300), y + ScaleY(10));
}

RECT CSeravonMainContainer::PageRect(int top) const
{
    const int x = m_rect.left + ScaleX(2);
    const int y = m_rect.top + ScaleY(top);
    // The page keeps 2 pixels of margin at each side, and its height is always the container
    // height minus 258, whatever the top. For a 780 by 680 container, PageRect(200) is 776 by 422
    // and ends at 622, while PageRect(245) ends at 667.
    return RECT{x, y, x + m_rect.Width() - ScaleX(4), y + m_rect.Height() - ScaleY(258)};
}

void CSeravonMainContainer::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible())
        return;
    // The drawing order is background, then band, then children, so the pages paint over the band.
    DrawBackground(dc, m_rect);
    DrawBand(dc);
    DrawChildren(dc, clip ? *clip : m_rect);
}

// The top band: "bg.png" stretched into a rectangle whose upper corners are rounded.
void CSeravonMainContainer::DrawBand(HDC dc)
{
    CSkinImage* band = CSkinMgr::GetInstance()->GetImage(L"bg.png");
    // Without the image the band is left out and only the background shows.
    if (!band->IsLoaded())
        return;
    const double x = m_rect.left + ScaleX(2);
    const double y = m_rect.top + ScaleY(2);
    const double w = m_rect.Width() - ScaleX(4);
    const double h = ScaleY(kBandHeight);
    const double r = ScaleX(kBandRadius);
    cairo_save(dc);
    cairo_new_path(dc);
    // The path runs up the left side, around the top-left arc, along the top, around the top-right
    // arc, down the right side, and closes along the bottom. As a clip it rounds only the upper
    // corners.
    cairo_move_to(dc, x, y + h);
    cairo_line_to(dc, x, y + r);
    cairo_arc(dc, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_line_to(dc, x + w - r, y);
    cairo_arc(dc, x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(dc, x + w, y + h);
    cairo_close_path(dc);
    cairo_set_antialias(dc, CAIRO_ANTIALIAS_BEST);
    cairo_clip(dc);
    band->DrawCellSmooth(dc, int(x), int(y), int(w), int(h), 0, 0);
    cairo_restore(dc);
}

LRESULT CSeravonMainContainer::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int command = LOWORD(wParam);
        SVLOG("SeravonMainContainer command %d", command);
        if (command == wizard::CMD_INSTALL_MODEL) {
            // The row puts its catalogue "value" in the control's user data slot of lParam.
            if (const auto* value = reinterpret_cast<const std::wstring*>(lParam))
                InstallNow(*value);
            return 0;
        }
        if (command == wizard::CMD_RUN_INSTALLED) {
            RunInstalled();
            return 0;
        }
        if (command == wizard::CMD_RETRY_CATALOGUE) {
            // Asked again once the click is over: the start-up dialog runs a loop of its own.
            m_page1->HideQueryFailed();
            platform::PostMessage(GetHwnd(), wizard::WM_STARTUP_QUERY, 0, 0);
            return 0;
        }
    }
    return CVirSkinMainContainer::SendNotify(msg, wParam, lParam);
}

void CSeravonMainContainer::OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Both messages also reach the base class afterwards.
    if (msg == wizard::WM_STARTUP_QUERY)
        RunStartupQuery();
    else if (msg == WM_LLMS_STARTED)
        OnRuntimeStarted();
    CVirSkinMainContainer::OnUserMessage(msg, wParam, lParam);
}

void CSeravonMainContainer::RunStartupQuery()
{
    // DoModal blocks in the dialog's own loop until EndDialog; 1 means the catalogue arrived.
    CInitDlg dialog(m_job.get());
    const int result = dialog.DoModal(GetHwnd(), L"", ScaleX(570), ScaleY(175), false);
    SVLOG("Init complete!");
    Invalidate();
    if (result == 1 && m_page1) {
        m_page1->SetList(dialog.List());
        // A runtime notice is shown only on success, after the list is in place.
        if (!dialog.RuntimeNotice().empty())
            wizard::ShowNotice(GetHwnd(), dialog.RuntimeNotice());
        return;
    }
    // Without the catalogue the window would show its frame and nothing else:
    // the page says so and offers to ask again.
    if (!platform::IsWindow(GetHwnd()))
        return;
    if (m_page1)
        m_page1->ShowQueryFailed();
    wizard::ShowNotice(GetHwnd(), L"获取模型列表失败，请检查网络。");
}

bool CSeravonMainContainer::Installing() const
{
    // True only while page 4 exists and reports an install in progress.
    return m_page4 && m_page4->Installing();
}

bool CSeravonMainContainer::CanClose()
{
    if (!Installing())
        return true;
    // Closing goes ahead only when the box returns 1.
    return wizard::ShowMessageBox(GetHwnd(), 0, L"退出 - 提示", L"正在安装中，您是否确定退出？") == 1;
}

void CSeravonMainContainer::InstallNow(const std::wstring& value)
{
    // While a record query is pending, further install clicks are ignored. The callback clears the
    // flag before handling the result.
    if (m_recordPending)
        return;
    service::ReportEvent(wizard::kEventInstallChosen, [] {
        jsondata::Data result;
        result.Set("code", 0);
        return result;
    }());
    m_recordRequest = std::make_unique<service::CServiceRequest>("QueryInstallRecord");
    m_recordPending = service::QueryInstallRecord(*m_recordRequest, Utf8(value),
                                                  [this](const service::ServiceResult& result) {
                                                      m_recordPending = false;
                                                      OnInstallRecord(result);
                                                  });
    // If the request could not be sent, a made-up failure result runs the same failure path at
    // once, so the user still sees the notice.
    if (!m_recordPending)
        OnInstallRecord(service::ServiceResult{false, "the request could not be sent", {}});
}

void CSeravonMainContainer::OnInstallRecord(const service::ServiceResult& result)
{
    // On failure the page stays as it is and only a notice is shown.
    if (!result.ok) {
        SVLOG("InstallNow no install record: %s", result.reason.c_str());
        wizard::ShowNotice(GetHwnd(), L"获取安装信息失败，请稍后重试。");
        return;
    }
    m_record = result.data;
    bool lead = false;
    m_record.GetBool("lead", &lead);
    SVLOG("InstallNow load lead %d", lead ? 1 : 0);
    // A channel is recorded only for lead records, and only when it is non-zero.
    if (lead) {
        const int nChannel = app::CPromotionChannel::ChannelOf(m_record);
        SVLOG("InstallNow load lead nChannel=%d", nChannel);
        if (nChannel != 0)
            m_channel.Record(nChannel);
    }
    ShowInstallPage();
}

void CSeravonMainContainer::ShowInstallPage()
{
    if (m_page1)
        m_page1->Show(false, true);
    // Page 4 is built once and then reused; each choice only refreshes its data.
    if (!m_page4) {
        m_page4 = new CSeravonPage4(m_job.get());
        const RECT page = PageRect(kPage4Top);
        m_page4->Create(this, page.left - m_rect.left, page.top - m_rect.top, page.Width(), page.Height());
        m_page4->CreateControls();
    }
    m_page4->SetData(m_record);
    m_page4->Show(true, true);
    Invalidate();
}

void CSeravonMainContainer::RunInstalled()
{
    const std::wstring folder = InstalledFolder();
    if (!m_job)
        return;
    const std::wstring ollama = app::CInstallSteps::OllamaPath(folder);
    // An empty folder or a missing runtime program stops here, with the window still shown.
    if (folder.empty() || !util::IsFileExist(ollama.c_str())) {
        // The runtime start would end silently with the window hidden for good.
        SVLOGW(L"RunInstalled no runtime at %s", ollama.c_str());
        wizard::ShowNotice(GetHwnd(), L"未找到Ollama，请重新安装。");
        return;
    }
    // The window stays hidden while the runtime starts; the watch timer shows it again if
    // WM_LLMS_STARTED does not arrive within kRuntimeStartLimitMs.
    miniwnd::CWindowSystem::ShowWindow(GetHwnd(), miniwnd::SW_HIDE);
    m_ollama.RunLlms(GetHwnd(), m_job.get(), ollama, app::CInstallSteps::ModelsFolder(folder));
    // A repeated start replaces the running watch, so only one timer is ever pending.
    if (m_runtimeWatch)
        StopTimer(m_runtimeWatch);
    m_runtimeWatch = StartTimer(kRuntimeStartLimitMs);
}

void CSeravonMainContainer::OnTimer(UINT_PTR timerId, DWORD time)
{
    // The watch fires once. It is cleared before the window is shown again.
    if (timerId == m_runtimeWatch && m_runtimeWatch) {
        StopTimer(m_runtimeWatch);
        m_runtimeWatch = 0;
        SVLOG("RunInstalled the runtime did not report back");
        ShowAgain(L"启动Ollama失败，请重新安装。");
        return;
    }
    CVirSkinMainContainer::OnTimer(timerId, time);
}

void CSeravonMainContainer::ShowAgain(const std::wstring& reason)
{
    miniwnd::CWindowSystem::ShowWindow(GetHwnd(), miniwnd::SW_SHOW);
    wizard::ShowNotice(GetHwnd(), reason);
}

void CSeravonMainContainer::OnRuntimeStarted()
{
    // The watch is stopped so it cannot fire after a successful start.
    if (m_runtimeWatch) {
        StopTimer(m_runtimeWatch);
        m_runtimeWatch = 0;
    }
    // The chat client would talk to the other program's runtime, which has
    // none of our models: the user stops it first and opens again.
    if (const std::wstring notice = m_ollama.LastStart().Notice(); !notice.empty()) {
        ShowAgain(notice);
        return;
    }
    const std::wstring folder = InstalledFolder();
    const std::wstring chatbox = app::CInstallSteps::ChatboxPath(folder);
    // The chat client is launched only if its file exists, and a launch failure is only logged.
    // Either way the wizard then closes.
    if (!folder.empty() && util::IsDirExist(folder.c_str()) && util::IsFileExist(chatbox.c_str())) {
        // Detached and outside the job: the chat client outlives the wizard.
        if (!m_launcher->Launch(chatbox))
            SVLOGW(L"OnRuntimeStarted cannot open %s", chatbox.c_str());
    }
    // Posted, so the close runs after this handler has returned.
    platform::PostMessage(GetHwnd(), platform::WM_CLOSE, 0, 0);
}
