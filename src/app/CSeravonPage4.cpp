/*
 * Drives the install page from an app::CInstallSteps that it owns and observes. The OnInstall*
 * callbacks redraw the page: a state change picks one of four looks (choosing, installing, failed,
 * done), and step, progress and dots events update only the parts they touch. CreateControls
 * builds every control once, most of them hidden. Each look then shows, hides and moves those
 * controls, using 96-DPI constants scaled by ScaleX/ScaleY and positions relative to the page.
 * Button clicks arrive through SendNotify as WM_COMMAND, which leads to the folder chooser, the
 * typed-folder check before Start, or opening a URL.
 */
#include "app/CSeravonPage4.h"

#include "app/WizardIds.h"
#include "app/WizardControls.h"
#include "app/WizardMessageBox.h"
#include "diag/Log.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButton.h"
#include "ui/CVImage.h"
#include "ui/CVProgressBar.h"
#include "ui/CVRichEdit.h"
#include "ui/CVStatic.h"


using namespace miniskin;
using app::InstallState;
using app::StepActivity;

namespace {

constexpr COLORREF kAccent = 0xFB6A50;
constexpr COLORREF kAccentHover = 0xFC7A55;
constexpr COLORREF kText = 0x333333;
constexpr COLORREF kPending = 0x999999;
constexpr COLORREF kRed = 0x0000FF;

// Places at 96 DPI, relative to the page.
constexpr int kTitleTop = 10;
constexpr int kFailedTitleTop = 20;
constexpr int kSubtitleTop = 50;
constexpr int kFolderTop = 92;
constexpr int kFolderWidth = 500;
constexpr int kChangeWidth = 70;
constexpr int kRowHeight = 30;
// Derived tops at 96 DPI: the install button at 92 + 30 + 20 = 142, the bar at 172, and the first
// step line at 198.
constexpr int kInstallTop = kFolderTop + kRowHeight + 20;
constexpr int kBarTop = kFolderTop + kRowHeight + 50;
constexpr int kBarWidth = 450;
constexpr int kStatusGap = 8;
constexpr int kFirstStepTop = kBarTop + 26;
constexpr int kStepPitch = 30;
constexpr int kLinksBottomGap = 40;
// The failed and done looks stack their parts from the title down.
constexpr int kReasonGap = 10;       // title to the reason line
constexpr int kRowGap = 12;          // reason line to the folder row
constexpr int kButtonGap = 20;       // folder row (or title) to the install button
constexpr int kDoneButtonGap = 30;   // "安装完成" to "立即打开"
constexpr int kStepsGap = 30;        // install button to the first step line
constexpr int kInstallWidth = 350;
constexpr int kInstallHeight = 50;

// Strips spaces, tabs and line breaks from both ends. For example, "  /opt/x \n" becomes "/opt/x",
// and text that is only whitespace becomes empty.
std::wstring Trimmed(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

} // namespace

CSeravonPage4::CSeravonPage4(platform::Job* job)
    : m_steps(std::make_unique<app::CInstallSteps>(job)), m_chooser(std::make_unique<app::CDesktopFolderChooser>())
{
    SetId(wizard::ID_PAGE4);
    // The page registers as an observer here and unregisters in the destructor, so the steps
    // object stops calling back before the page is gone.
    m_steps->AddObserver(this);
}

CSeravonPage4::~CSeravonPage4() { m_steps->RemoveObserver(this); }

CVStatic* CSeravonPage4::AddText(const std::wstring& text, const wchar_t* font, COLORREF colour, int id)
{
    return wizard::AddLabel(this, text, font, colour, id);
}

CVButton* CSeravonPage4::AddLink(const std::wstring& text, int command)
{
    auto* link = new CVButton(text, command);
    link->SetFont(CSkinMgr::GetInstance()->GetFont(L"text_font"));
    link->SetFlat(true);
    link->SetFillColour(CVButton::kNoColour);
    link->SetBorderColour(CVButton::kNoColour);
    link->SetTextColour(kAccent);
    link->SetHoverTextColour(kAccentHover);
    link->SetCursor(IDC_HAND);
    link->Create(this, 0, 0, -1, -1);
    return link;
}

void CSeravonPage4::CentreX(CVWndBase* control, int top)
{
    // Puts the control's x at half the width left over; top is page-relative.
    control->MoveTo((m_rect.Width() - control->Rect().Width()) / 2, top, false);
}

void CSeravonPage4::SetTitle(const wchar_t* text, COLORREF colour, int top)
{
    m_title->SetText(text, false);
    m_title->SetTextColour(colour);
    m_title->AutoSize(-1, false);
    CentreX(m_title, top);
    m_title->Show(true, false);
}

// Places the optional folder row and then the install button, and returns the button's bottom
// edge. At 96 DPI with the row at 92, the button goes to 92 + 30 + 20 = 142 and the call returns
// 192. Without the row, the button sits at top itself.
int CSeravonPage4::PlaceFolderRowAndButton(int top, bool withFolder)
{
    int buttonTop = top;
    if (withFolder) {
        // The row is 500 for the field plus a 5 gap plus 70 for the button, which makes 575,
        // centred across the page.
        const int rowLeft = (m_rect.Width() - ScaleX(kFolderWidth + 5 + kChangeWidth)) / 2;
        m_folder->MoveTo(rowLeft, top, false);
        m_changeFolder->MoveTo(rowLeft + ScaleX(kFolderWidth + 5), top, false);
        buttonTop = top + ScaleY(kRowHeight + kButtonGap);
    }
    m_install->MoveTo((m_rect.Width() - ScaleX(kInstallWidth)) / 2, buttonTop, false);
    return buttonTop + ScaleY(kInstallHeight);
}

void CSeravonPage4::CreateControls()
{
    m_title = AddText(kTitle, L"big_bold_font", kText, wizard::ID_TITLE);
    CentreX(m_title, ScaleY(kTitleTop));
    m_subtitle = AddText(L"点击下方“立即安装”按钮即可开始安装SV模型管家", L"text_font", kText, wizard::ID_SUBTITLE);
    CentreX(m_subtitle, ScaleY(kSubtitleTop));
    m_reason = AddText(L"", L"text_font", kText, wizard::ID_FAILURE_REASON);
    m_reason->Show(false, false);

    const int rowLeft = (m_rect.Width() - ScaleX(kFolderWidth + 5 + kChangeWidth)) / 2;
    m_folder = new CVRichEdit(wizard::ID_FOLDER, 0);
    m_folder->SetFont(CSkinMgr::GetInstance()->GetFont(L"title_font_2"));
    m_folder->SetTextColor(kText);
    m_folder->SetFrame(0, 0xC2C2C2);
    m_folder->SetWordWrap(true);
    m_folder->Create(this, rowLeft, ScaleY(kFolderTop), ScaleX(kFolderWidth), ScaleY(kRowHeight));
    // The field starts with the folder the steps object holds.
    m_folder->SetText(m_steps->Folder());

    m_changeFolder = new CVButton(L"更改目录", wizard::CMD_CHOOSE_FOLDER);
    m_changeFolder->SetFont(CSkinMgr::GetInstance()->GetFont(L"normal_font"));
    m_changeFolder->SetFlat(true);
    m_changeFolder->SetFillColour(0xFFFFFF);
    m_changeFolder->SetHoverFillColour(0xF5F5F5);
    m_changeFolder->SetBorderColour(0xC2C2C2);
    m_changeFolder->SetTextColour(kText);
    m_changeFolder->SetHoverTextColour(kAccent);
    m_changeFolder->SetCornerRadius(ScaleX(3));
    m_changeFolder->SetCursor(IDC_HAND);
    m_changeFolder->Create(this, rowLeft + ScaleX(kFolderWidth + 5), ScaleY(kFolderTop), ScaleX(kChangeWidth),
                           ScaleY(kRowHeight));

    m_install = new CVButton(L"立即安装", wizard::CMD_START_INSTALL);
    m_install->SetFont(CSkinMgr::GetInstance()->GetFont(L"big_font"));
    m_install->SetFlat(true);
    m_install->SetFillColour(kAccent);
    m_install->SetHoverFillColour(kAccentHover);
    m_install->SetBorderColour(kAccent);
    m_install->SetTextColour(0xFAFAFA);
    m_install->SetHoverTextColour(0xFAFAFA);
    m_install->SetCornerRadius(ScaleX(5));
    m_install->SetCursor(IDC_HAND);
    m_install->Create(this, (m_rect.Width() - ScaleX(kInstallWidth)) / 2, ScaleY(kInstallTop), ScaleX(kInstallWidth),
                      ScaleY(kInstallHeight));

    m_bar = new CVProgressBar(wizard::ID_PROGRESS);
    m_bar->SetBackColour(0xF5F5F5);
    m_bar->SetBarColour(kAccent);
    m_bar->Create(this, (m_rect.Width() - ScaleX(kBarWidth)) / 2, ScaleY(kBarTop), ScaleX(kBarWidth), ScaleY(10));
    m_bar->SetPos(0);
    m_bar->Show(false, false);

    m_status = AddText(L"正在安装...", L"text_font", kText, wizard::ID_STATUS);
    m_percent = AddText(L"0", L"text_font", kAccent, wizard::ID_PERCENT);
    m_percentSign = AddText(L"%", L"text_font", kAccent, wizard::ID_PERCENT_SIGN);
    m_speed = AddText(L"0 KB/S", L"text_font", kPending, wizard::ID_SPEED);
    // These four stay hidden until the installing look shows them.
    for (CVStatic* text : {m_status, m_percent, m_percentSign, m_speed})
        text->Show(false, false);

    const int linksTop = m_rect.Height() - ScaleY(kLinksBottomGap);
    auto* help = new CVImage();
    help->SetImage(L"help.png");
    help->SetId(wizard::ID_STUDY_ICON);
    help->Create(this, ScaleX(30), linksTop, ScaleX(20), ScaleY(20));
    CVButton* study = AddLink(L"查看SV大模型部署教程", wizard::CMD_OPEN_STUDY);
    // Centres the link vertically on the 20-high icon line.
    study->MoveTo(ScaleX(30 + 20 + 4), linksTop + (ScaleY(20) - study->Rect().Height()) / 2, false);

    // Step lines line up with the bar's left edge, in page coordinates.
    const int barLeft = m_bar->Rect().left - m_rect.left;
    m_stepLinesTop = ScaleY(kFirstStepTop);
    for (int i = 0; i < kStepCount; ++i) {
        m_stepLabel[i] = AddText(m_steps->StepLabel(i + 1), L"text_font", kPending, wizard::ID_STEP_LABEL + i);
        m_stepLabel[i]->MoveTo(barLeft, m_stepLinesTop + ScaleY(i * kStepPitch), false);
        m_stepLabel[i]->Show(false, false);
        m_stepCheck[i] = new CVImage();
        m_stepCheck[i]->SetImage(L"success.png");
        m_stepCheck[i]->SetId(wizard::ID_STEP_CHECK + i);
        m_stepCheck[i]->Create(this, 0, 0, ScaleX(20), ScaleY(20));
        m_stepCheck[i]->Show(false, false);
        // A single dots label is made on the first pass. PlaceDots later moves it beside whichever
        // step is active.
        if (i == 0) {
            m_dots = AddText(L"", L"text_font", kPending, wizard::ID_DOTS);
            m_dots->Show(false, false);
        }
    }

    CVButton* service = AddLink(L"联系客服", wizard::CMD_OPEN_SERVICE);
    // Right-aligns the link 30 from the page edge. Its icon then goes 24 to the left of it: 20
    // wide plus a 4 gap.
    const int serviceLeft = m_rect.Width() - ScaleX(30) - service->Rect().Width();
    service->MoveTo(serviceLeft, linksTop + (ScaleY(20) - service->Rect().Height()) / 2, false);
    auto* serviceIcon = new CVImage();
    serviceIcon->SetImage(L"service.png");
    serviceIcon->SetId(wizard::ID_SERVICE_ICON);
    serviceIcon->Create(this, serviceLeft - ScaleX(24), linksTop, ScaleX(20), ScaleY(20));
}

void CSeravonPage4::SetData(const jsondata::Data& record)
{
    m_steps->SetData(record);
    m_subtitle->SetText(m_steps->Subtitle(), false);
    m_subtitle->AutoSize(-1, false);
    CentreX(m_subtitle, ScaleY(kSubtitleTop));
    // Index 2 is step 3, the only step label that is refreshed from the record here.
    m_stepLabel[2]->SetText(m_steps->StepLabel(3), false);
    m_stepLabel[2]->AutoSize(-1, false);
    Invalidate();
}

LRESULT CSeravonPage4::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case wizard::CMD_CHOOSE_FOLDER: ChooseFolder(); break;
        case wizard::CMD_OPEN_STUDY:
            if (!m_steps->StudyUrl().empty())
                util::OpenUrl(m_steps->StudyUrl().c_str());
            break;
        case wizard::CMD_OPEN_SERVICE:
            if (!m_steps->ServiceUrl().empty())
                util::OpenUrl(m_steps->ServiceUrl().c_str());
            break;
        case wizard::CMD_START_INSTALL: StartInstall(); break;
        default: break;
        }
    }
    // Every message, including the commands handled above, also goes on to the base container.
    return CVContainer::SendNotify(msg, wParam, lParam);
}

void CSeravonPage4::ChooseFolder()
{
    if (!m_chooser || !m_steps->CanChangeFolder())
        return;
    // The answer comes later through the loop; the chooser goes with the page,
    // and with it an answer still on its way.
    const bool shown = m_chooser->Choose(app::kFolderChooserTitle, [this](const app::FolderAnswer& answer) {
        // Checked again because the answer comes back later, and by then the steps may no longer
        // allow a change.
        if (!m_steps->CanChangeFolder())
            return;
        if (answer.choice == app::FolderChoice::NoChooser) {
            m_folder->FocusSelf();   // no chooser on this desktop: the folder is typed
            return;
        }
        if (answer.choice != app::FolderChoice::Chosen)
            return;
        m_steps->SetFolder(app::CInstallSteps::FolderForChoice(answer.folder));
        m_folder->SetText(m_steps->Folder());
        m_folder->Invalidate();
    });
    // A false return is logged as a chooser already being open, and nothing else is done.
    if (!shown)
        SVLOG("ChooseFolder: a folder chooser is open already");
}

// What the field holds is the install folder itself (a chosen folder arrives
// there with its own subfolder already added): a person may type it, so no
// chooser program is needed. "~/" stands for the home folder.
bool CSeravonPage4::TakeTypedFolder()
{
    std::wstring typed = Trimmed(m_folder->GetText());
    // An empty or unchanged field counts as accepted, so Start goes ahead with the folder the
    // steps already hold.
    if (typed.empty() || typed == m_steps->Folder())
        return true;
    // Only a leading "~/" is expanded: "~/ai" becomes HOME followed by "/ai", because substr(1)
    // keeps the slash. Without HOME, the text stays relative and the absolute-path check below
    // refuses it.
    if (typed.rfind(L"~/", 0) == 0) {
        if (const char* home = std::getenv("HOME"))
            typed = util::MultiByteToWide(home, util::CP_UTF8) + typed.substr(1);
    }
    // Returning false shows the notice and stops StartInstall before Start is called.
    if (!std::filesystem::path(util::WideToMultiByte(typed, util::CP_UTF8)).is_absolute()) {
        SVLOGW(L"StartInstall the typed folder %s is not a full path", typed.c_str());
        wizard::ShowNotice(GetHwnd(), L"请填写完整的安装目录路径。");
        return false;
    }
    m_steps->SetFolder(typed);
    m_folder->SetText(m_steps->Folder());
    return true;
}

void CSeravonPage4::StartInstall()
{
    // The field is read only while the folder may still change; otherwise Start uses the stored
    // folder.
    if (m_steps->CanChangeFolder() && !TakeTypedFolder())
        return;
    // A refusal is only logged here; the page changes only through observer callbacks.
    if (!m_steps->Start())
        SVLOGW(L"StartInstall refused: %s", m_steps->RefusalReason().c_str());
}

void CSeravonPage4::SetInstallButton(const wchar_t* text, int command)
{
    m_install->SetText(text, false);
    // One button serves every look: its id is switched to the command that the current look needs.
    m_install->SetId(command);
    m_install->Show(true, false);
}

void CSeravonPage4::ShowChoosingLook()
{
    SetTitle(kTitle, kText, ScaleY(kTitleTop));
    for (CVWndBase* control : std::initializer_list<CVWndBase*>{m_subtitle, m_folder, m_changeFolder})
        control->Show(true, false);
    m_folder->SetText(m_steps->Folder());
    m_folder->Enable(m_steps->CanChangeFolder(), false);
    m_changeFolder->Enable(m_steps->CanChangeFolder(), false);
    SetInstallButton(L"立即安装", wizard::CMD_START_INSTALL);
    // Puts the folder row back at its first place, since the failed look may have moved it lower.
    PlaceFolderRowAndButton(ScaleY(kFolderTop), true);
    for (CVWndBase* control :
         std::initializer_list<CVWndBase*>{m_bar, m_speed, m_percent, m_percentSign, m_status, m_reason})
        control->Show(false, false);
    // Resets the step lines to their first top, since the failed and done looks move them down.
    m_stepLinesTop = ScaleY(kFirstStepTop);
    ShowStepLines();
}

void CSeravonPage4::ShowInstallingLook()
{
    for (CVWndBase* control :
         std::initializer_list<CVWndBase*>{m_title, m_subtitle, m_folder, m_changeFolder, m_install, m_reason})
        control->Show(false, false);
    // The folder field is disabled while the install runs, as well as hidden.
    m_folder->Enable(false, false);
    for (CVWndBase* control : std::initializer_list<CVWndBase*>{m_bar, m_percent, m_percentSign, m_status})
        control->Show(true, false);
    m_stepLinesTop = ScaleY(kFirstStepTop);
    ShowStatus();
    ShowStepLines();
}

// "安装失败", the line that says why, the folder row (a bad folder is changed
// here) and "重新安装", with the step lines below them.
void CSeravonPage4::ShowFailedLook()
{
    for (CVWndBase* control :
         std::initializer_list<CVWndBase*>{m_subtitle, m_bar, m_speed, m_percent, m_percentSign, m_status})
        control->Show(false, false);
    SetTitle(kFailedTitle, kRed, ScaleY(kFailedTitleTop));
    m_reason->SetText(m_steps->Failure().reason, false);
    m_reason->AutoSize(-1, false);
    // The reason goes kReasonGap below the title's bottom edge, converted to page coordinates.
    CentreX(m_reason, m_title->Rect().bottom - m_rect.top + ScaleY(kReasonGap));
    m_reason->Show(true, false);
    m_folder->SetText(m_steps->Folder());
    m_folder->Enable(m_steps->CanChangeFolder(), false);
    m_changeFolder->Enable(m_steps->CanChangeFolder(), false);
    m_folder->Show(true, false);
    m_changeFolder->Show(true, false);
    // The folder row never sits above kFolderTop, but a tall reason pushes it lower. At 96 DPI, if
    // the reason ends at 100, the row goes to 112 instead of 92.
    const int rowTop = std::max<int>(ScaleY(kFolderTop), m_reason->Rect().bottom - m_rect.top + ScaleY(kRowGap));
    SetInstallButton(L"重新安装", wizard::CMD_START_INSTALL);
    // Step lines start 30 below the button's bottom edge.
    m_stepLinesTop = PlaceFolderRowAndButton(rowTop, true) + ScaleY(kStepsGap);
    ShowStepLines();
}

// "安装完成" over "立即打开", the checked step lines below them. The button
// stays where "立即安装" was, so that a pointer resting there is on it.
void CSeravonPage4::ShowDoneLook()
{
    for (CVWndBase* control : std::initializer_list<CVWndBase*>{m_subtitle, m_status, m_percent, m_percentSign, m_bar,
                                                                m_speed, m_folder, m_changeFolder, m_dots, m_reason})
        control->Show(false, false);
    const int buttonTop = ScaleY(kInstallTop);
    // The title is sized at top 0 first, because its height is only known after AutoSize.
    SetTitle(kDoneTitle, kText, 0);
    // The title's bottom ends 30 above the button: its top is 142 - 30 - height at 96 DPI.
    CentreX(m_title, buttonTop - ScaleY(kDoneButtonGap) - m_title->Rect().Height());
    SetInstallButton(L"立即打开", wizard::CMD_RUN_INSTALLED);
    // With no folder row, the button stays at 142, so PlaceFolderRowAndButton returns 192 and the
    // step lines start at 222 (96 DPI).
    m_stepLinesTop = PlaceFolderRowAndButton(buttonTop, false) + ScaleY(kStepsGap);
    ShowStepLines();
}

void CSeravonPage4::ShowStatus()
{
    m_status->SetText(m_steps->StatusText(), false);
    m_status->AutoSize(-1, false);
    const int left = m_bar->Rect().left - m_rect.left;
    // The status line sits kStatusGap above the bar, with its own height taken off so that its
    // bottom edge clears the bar.
    const int top = m_bar->Rect().top - m_rect.top - ScaleY(kStatusGap) - m_status->Rect().Height();
    m_status->MoveTo(left, top, false);
    // The number follows the status text, and the sign follows the number, so each moves when the
    // text before it changes width.
    m_percent->MoveTo(m_status->Rect().right - m_rect.left, top, false);
    m_percentSign->MoveTo(m_percent->Rect().right - m_rect.left, top, false);
    PlaceSpeed();
    m_speed->Show(m_steps->IsSpeedVisible(), false);
    PlaceDots();
}

void CSeravonPage4::ShowStepLines()
{
    const bool visible = m_steps->AreStepLabelsVisible();
    for (int i = 0; i < kStepCount; ++i) {
        const bool done = m_steps->IsStepDone(i + 1);
        m_stepLabel[i]->SetText(m_steps->StepLabel(i + 1), false);
        m_stepLabel[i]->SetTextColour(done ? kText : kPending);
        m_stepLabel[i]->AutoSize(-1, false);
        // Each label is 30 below the one before it, from m_stepLinesTop.
        m_stepLabel[i]->MoveTo(m_bar->Rect().left - m_rect.left, m_stepLinesTop + ScaleY(i * kStepPitch), false);
        m_stepLabel[i]->Show(visible, false);
        const RECT& label = m_stepLabel[i]->Rect();
        // The check goes 10 right of its label and is centred on the label's height: it starts
        // (height - 20) / 2 below the label's top.
        m_stepCheck[i]->MoveTo(label.right - m_rect.left + ScaleX(10),
                               label.top - m_rect.top + (label.bottom - label.top - ScaleY(20)) / 2, false);
        m_stepCheck[i]->Show(visible && done, false);
    }
    // The dots are placed again because the labels were just resized and moved.
    PlaceDots();
    Invalidate();
}

void CSeravonPage4::PlaceDots()
{
    const int step = m_steps->DotsStep();
    // A step outside 1..kStepCount leaves the dots as they are, neither moved nor hidden.
    if (step < 1 || step > kStepCount)
        return;
    m_dots->SetText(m_steps->DotsText(), false);
    m_dots->AutoSize(-1, false);
    const RECT& label = m_stepLabel[step - 1]->Rect();
    // The dots go 4 right of the active step's label, on the same top.
    m_dots->MoveTo(label.right - m_rect.left + ScaleX(4), label.top - m_rect.top, false);
    m_dots->Show(m_steps->IsDotsVisible(), false);
}

// The speed ends where the bar ends, on the status line (also before the
// first progress report, so that it never shows where it was made).
void CSeravonPage4::PlaceSpeed()
{
    m_speed->SetText(m_steps->SpeedText(), false);
    m_speed->AutoSize(-1, false);
    // The speed's right edge meets the bar's right edge, on the same top as the percent number.
    m_speed->MoveTo(m_bar->Rect().right - m_rect.left - m_speed->Rect().Width(), m_percent->Rect().top - m_rect.top,
                    false);
}

void CSeravonPage4::SetPercent(int percent)
{
    m_percent->SetText(std::to_wstring(percent), false);
    m_percent->AutoSize(-1, false);
    // The sign is moved after the number's text is set, since a change from 9 to 10 widens it.
    m_percentSign->MoveTo(m_percent->Rect().right - m_rect.left, m_percent->Rect().top - m_rect.top, false);
    m_bar->SetPos(percent);
}

void CSeravonPage4::OnInstallStateChanged(InstallState state)
{
    switch (state) {
    case InstallState::Choosing: ShowChoosingLook(); break;
    case InstallState::Installing: ShowInstallingLook(); break;
    case InstallState::Failed: ShowFailedLook(); break;
    case InstallState::Done: ShowDoneLook(); break;
    }
    Invalidate();
}

// A step change refreshes the percent, the bar and the whole status line.
void CSeravonPage4::OnInstallStepChanged(int, StepActivity)
{
    SetPercent(m_steps->Percent());
    ShowStatus();
    Invalidate();
}

void CSeravonPage4::OnInstallStepDone(int) { ShowStepLines(); }

// The byte count is not used; the speed text comes from the steps object.
void CSeravonPage4::OnInstallDownloadProgress(int percent, uint64_t)
{
    SetPercent(percent);
    PlaceSpeed();
    Invalidate();
}

// Extract progress leaves the speed text where it is.
void CSeravonPage4::OnInstallExtractProgress(int percent)
{
    SetPercent(percent);
    Invalidate();
}

// The dots text comes from the steps object, not from the argument.
void CSeravonPage4::OnInstallDotsChanged(const std::wstring&)
{
    PlaceDots();
    m_dots->Invalidate();
}

void CSeravonPage4::OnInstallAlert(const std::wstring& reason)
{
    wizard::ShowNotice(GetHwnd(), reason);
}
