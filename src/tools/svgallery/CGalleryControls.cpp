/*
 * Lays out a page of sample controls in rows, each row placed by a helper at a fixed y in 96-DPI
 * units. SendNotify handles clicks: it checks one radio button and unchecks the rest, advances
 * both progress bars, or queues a message box. The box does not open inside the click. Its kind is
 * kept in m_pendingKind, and a one-shot timer opens it from OnTimer, which then shows the result
 * in m_result. OnCreate must have run before any click arrives, since the bar and result pointers
 * are set there.
 */
#include "CGalleryControls.h"

#include "ui/CMessageBoxDlg.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButton.h"
#include "ui/CVProgressBar.h"
#include "ui/CVRadioBox.h"
#include "ui/CVStatic.h"

#include <string>

namespace svgallery {

using namespace miniskin;

namespace {

constexpr COLORREF kAccent = 0xFB6A50;
constexpr COLORREF kAccentHover = 0xFC826C;
constexpr COLORREF kBorder = 0xC3C3C3;
constexpr int kKinds[] = {0, 1, 3};
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 200;

// Positions and width are in 96-DPI units and are scaled here; the height is always 30 units.
CVButton* AddFlat(CVContainer* parent, const wchar_t* text, int id, int x, int y, int width)
{
    auto* button = new CVButton(text, id);
    button->SetFlat(true);
    button->SetFont(CSkinMgr::GetInstance()->GetFont(L"normal_font"));
    button->SetTextColour(0x333333);
    button->SetHoverTextColour(0x101010);
    button->SetFillColour(0xF5F5F5);
    button->SetHoverFillColour(0xE6E6E6);
    button->SetBorderColour(kBorder);
    button->SetCornerRadius(ScaleX(4));
    button->SetCursor(IDC_HAND);
    button->Create(parent, ScaleX(x), ScaleY(y), ScaleX(width), ScaleY(30));
    return button;
}

CVStatic* AddLabel(CVContainer* parent, const wchar_t* style, const std::wstring& text, int x, int y, int id)
{
    // Created with zero size, then sized to its text.
    CVStatic* label = parent->CreateStatic(style, text, ScaleX(x), ScaleY(y), 0, 0, id);
    label->AutoSize(-1, false);
    return label;
}

} // namespace

CGalleryControls::CGalleryControls() : CVContainer(0) {}

// Kind 3, and any other kind besides 0 and 1, takes the default text.
const wchar_t* CGalleryControls::MessageText(int kind)
{
    switch (kind) {
    case 0: return L"确定要退出SV模型管家吗？";
    case 1: return L"模型已安装完成。";
    default: return L"提示文字超过十八个字时，会分成上下两行显示。";
    }
}

void CGalleryControls::OnCreate()
{
    AddLabel(this, L"static_title", L"基本控件", 24, 0, kTitleId);
    AddFlatButtons(32);
    AddRadioBoxes(76);
    AddProgressBars(112);
    AddMessageBoxButtons(148);
}

void CGalleryControls::AddFlatButtons(int y)
{
    AddFlat(this, L"扁平按钮", kFlatId, 24, y, 96);
    CVButton* accent = AddFlat(this, L"圆角按钮", kAccentId, 132, y, 96);
    accent->SetFillColour(kAccent);
    accent->SetHoverFillColour(kAccentHover);
    accent->SetBorderColour(CVButton::kNoColour);
    accent->SetTextColour(0xFFFFFF);
    accent->SetHoverTextColour(0xFFFFFF);
    accent->SetCornerRadius(ScaleX(15));
    CVButton* tip = AddFlat(this, L"悬停看提示", kTipButtonId, 240, y, 110);
    tip->SetTipText(L"按钮的提示文字\n第二行：按下或移开鼠标即消失");
    AddFlat(this, L"已禁用", kDisabledId, 362, y, 80)->Enable(false, false);
    // Created with width 0 and sized to text and icon afterwards.
    CVButton* icon = AddFlat(this, L"带图标", kIconButtonId, 454, y, 0);
    icon->SetIcon(L"success.png", 1);
    icon->AutoSize(-1, false);
}

void CGalleryControls::AddRadioBoxes(int y)
{
    const CheckStyle* style = CSkinMgr::GetInstance()->GetCheckStyle(L"radiobox");
    const wchar_t* texts[kRadioCount] = {L"选项一", L"选项二", L"选项三"};
    int x = 24;
    for (int i = 0; i < kRadioCount; ++i) {
        auto* radio = new CVRadioBox(texts[i], kFirstRadioId + i);
        radio->ApplyStyle(style, 8);
        radio->Create(this, ScaleX(x), ScaleY(y), 0, ScaleY(24));
        radio->AutoSize(-1, false);
        // Create scales x again, so the radio's pixel width is converted back to 96-DPI units and
        // an 8-unit gap is added; at 144 DPI, a 90-pixel radio moves x by 68.
        x += radio->Rect().Width() * 96 / CScreenDpi::LogPixelsX() + 8;
    }
    // The first radio starts checked.
    static_cast<CVRadioBox*>(FindChild(kFirstRadioId))->SetChecked(true, false);
    CVStatic* longText = AddLabel(this, L"static", L"这一段文字太长，放不下时悬停即可看到全文。", x + 24, y + 4, kLongTextId);
    longText->SetTipWhenTruncated(true);
    // Here AutoSize gets ScaleX(150) in place of the -1 used elsewhere, together with the tip on
    // truncation set above.
    longText->AutoSize(ScaleX(150), false);
}

void CGalleryControls::AddProgressBars(int y)
{
    m_textBar = new CVProgressBar(kTextBarId, true);
    m_textBar->SetBarColour(kAccent);
    m_textBar->SetBorderColour(kBorder);
    m_textBar->SetFont(CSkinMgr::GetInstance()->GetFont(L"small_font"));
    // Both bars are centred on y + 13: 4 + 18/2 here, 9 + 8/2 for the plain bar.
    m_textBar->Create(this, ScaleX(24), ScaleY(y + 4), ScaleX(200), ScaleY(18));
    m_textBar->SetPos(40);
    m_plainBar = new CVProgressBar(kPlainBarId, false);
    m_plainBar->SetBarColour(0x50AF4C);
    m_plainBar->SetBackColour(0xE6E6E6);
    m_plainBar->Create(this, ScaleX(240), ScaleY(y + 9), ScaleX(200), ScaleY(8));
    m_plainBar->SetPos(70);
    AddFlat(this, L"+10%", kStepId, 456, y, 60);
}

void CGalleryControls::AddMessageBoxButtons(int y)
{
    int x = 24;
    for (int i = 0; i < 3; ++i) {
        // Buttons sit 108 units apart (96 wide plus a 12 gap). Button i is labelled with
        // kKinds[i], not i.
        AddFlat(this, (L"消息框 " + std::to_wstring(kKinds[i])).c_str(), kFirstMessageBoxId + i, x, y, 96);
        x += 108;
    }
    // After the loop x is 348, so the label starts 24 units right of the last button's edge.
    m_result = AddLabel(this, L"static_gray", L"消息框结果: -", x + 12, y + 7, kMessageResultId);
}

void CGalleryControls::CheckOnly(int radioId)
{
    for (int i = 0; i < kRadioCount; ++i)
        if (CVWndBase* radio = FindChild(kFirstRadioId + i)) radio->SetChecked(kFirstRadioId + i == radioId, true);
}

void CGalleryControls::Step()
{
    // Wraps after full: from 40 it goes 50, 60, ... 100, then 0.
    const int next = m_textBar->Pos() >= 100 ? 0 : m_textBar->Pos() + 10;
    m_textBar->SetPos(next);
    // The plain bar takes the text bar's value, so the first click moves it from 70 to 50.
    m_plainBar->SetPos(next);
}

LRESULT CGalleryControls::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (msg == WM_COMMAND) {
        if (id >= kFirstRadioId && id < kFirstRadioId + kRadioCount) CheckOnly(id);
        if (id == kStepId) Step();
        // While a timer is pending, further message box clicks are ignored.
        if (id >= kFirstMessageBoxId && id < kFirstMessageBoxId + 3 && m_boxTimer == 0) {
            // The box runs its own loop: start it after this click has been handled.
            m_pendingKind = kKinds[id - kFirstMessageBoxId];
            m_boxTimer = StartTimer(1);
        }
    }
    // Every notification still reaches the base container.
    return CVContainer::SendNotify(msg, wParam, lParam);
}

void CGalleryControls::OnTimer(UINT_PTR timerId, DWORD)
{
    if (timerId != m_boxTimer) return;
    // Stopped and cleared before the modal box opens, so the timer cannot fire again during it and
    // later clicks are accepted.
    StopTimer(m_boxTimer);
    m_boxTimer = 0;
    RunMessageBox();
}

void CGalleryControls::RunMessageBox()
{
    const int kind = m_pendingKind;
    CMessageBoxDlg box(kind, MessageText(kind));
    // Blocks until the box is closed; the result is shown with its kind.
    const int result = box.DoModal(GetHwnd(), L"提示", ScaleX(kBoxWidth), ScaleY(kBoxHeight), false);
    m_result->SetText(L"消息框 " + std::to_wstring(kind) + L": " + std::to_wstring(result), true);
    // Resized because the new text length differs.
    m_result->AutoSize(-1, true);
}

} // namespace svgallery
