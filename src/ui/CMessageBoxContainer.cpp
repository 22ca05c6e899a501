/*
 * Builds the contents of a skinned message box from its owner's Kind: a title, a close button and,
 * for kinds 0, 1 and 3, an icon, one or two lines of text and buttons. The OK command ends the
 * owner's dialog with 1 and the Cancel command ends it with 0. Escape acts as the close button.
 * Enter ends the dialog with its kind for kinds 0 and 1, so for kind 0 it equals Cancel and for
 * kind 1 it equals OK.
 */
#include "ui/CMessageBoxContainer.h"

#include "ui/CFocusNavigator.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButton.h"
#include "ui/CVImage.h"
#include "ui/CVStatic.h"
#include "ui/CVSysButton.h"
#include "ui/CVWndMgr.h"
#include "ui/CWinCloseBtn.h"
#include "ui/CWindowSystem.h"
#include "ui/TextLineBreak.h"
#include "platform/EventLoop.h"

namespace miniskin {
namespace {

struct ButtonLook {
    const wchar_t* text;
    int id;
    COLORREF fill;
    COLORREF hoverFill;
};

CVButton* AddFlatButton(CVContainer* parent, const ButtonLook& look, int x, int y, int width, int height)
{
    auto* button = new CVButton(look.text, look.id);
    button->SetFlat(true);
    button->SetFont(CSkinMgr::GetInstance()->GetFont(L"bold_font"));
    button->SetCursor(IDC_HAND);
    button->SetTextColour(0x333333);
    button->SetHoverTextColour(0x101010);
    button->SetDisabledTextColour(0xB9B9B9);
    button->SetBorderColour(0xC3C3C3);
    button->SetFillColour(look.fill);
    button->SetHoverFillColour(look.hoverFill);
    button->Create(parent, x, y, width, height);
    return button;
}

} // namespace

CMessageBoxContainer::CMessageBoxContainer(const wchar_t* styleName, CMessageBoxDlg* owner, const std::wstring& text)
    : CVirSkinMainContainer(styleName), m_owner(owner), m_message(text)
{
}

void CMessageBoxContainer::OnCreate()
{
    const int kind = m_owner ? m_owner->Kind() : -1;
    AddTitle();
    AddCloseButton();
    // Any other kind, including -1 when there is no owner, gets only the title and the close
    // button.
    if (kind == 0 || kind == 1 || kind == 3) {
        AddIcon(kind);
        AddText(kind);
        AddButtons(kind);
    }
    // The base OnCreate runs after this box's own children have been added.
    CVirSkinMainContainer::OnCreate();
    // The box has its own close button; a caption close button would only repeat its tooltip.
    if (m_closeButton) m_closeButton->SetTipText(L"");
}

// The heading is the dialog's title; a box opened without one is the closing
// confirmation's.
void CMessageBoxContainer::AddTitle()
{
    std::wstring heading = GetHwnd() ? miniwnd::CWindowSystem::GetWindowText(GetHwnd()) : std::wstring();
    if (heading.empty()) heading = kDefaultHeading;
    CVStatic* title = CreateStatic(L"static_title", heading, ScaleX(20), ScaleY(15), ScaleX(216), ScaleY(20));
    title->SetTextColour(0x333333);
    title->SetDisabledTextColour(0x6E6E6E);
}

void CMessageBoxContainer::AddCloseButton()
{
    auto* close = new CWinCloseBtn(int(SC_CLOSE));
    close->SetNormalImage(L"win_close.png");
    close->SetHoverImage(L"win_close_hover.png");
    close->SetCursor(IDC_ARROW);
    close->Create(this, m_rect.Width() - ScaleX(50), ScaleY(5), ScaleX(48), ScaleY(33));
}

void CMessageBoxContainer::AddIcon(int kind)
{
    auto* icon = new CVImage();
    icon->SetImage(kind == 0 ? L"warn_icon.png" : L"info_icon.png", 1, 1, false);
    // The icon and the text sit further right for kind 0 (50 and 107) than for the others (40 and
    // 97).
    const int x = ScaleX(kind == 0 ? 50 : 40);
    if (kind == 3) {
        // The kind 3 icon takes its size from its image.
        icon->Create(this, x, ScaleY(68), 0, 0);
        icon->AutoSize();
    } else {
        icon->Create(this, x, ScaleY(68), ScaleX(48), ScaleY(48));
    }
}

void CMessageBoxContainer::AddText(int kind)
{
    const int x = ScaleX(kind == 0 ? 107 : 97);
    // Text shorter than kLineLength goes on one line at 84. Longer text is split at BreakBefore
    // into two lines at 77 and 94.
    if (m_message.size() < kLineLength) {
        CreateStatic(L"static", m_message, x, ScaleY(84), ScaleX(250), ScaleY(16));
        return;
    }
    const size_t split = TextLineBreak::BreakBefore(m_message, kLineLength);
    CreateStatic(L"static", m_message.substr(0, split), x, ScaleY(77), ScaleX(250), ScaleY(16));
    CreateStatic(L"static", m_message.substr(split), x, ScaleY(94), ScaleX(250), ScaleY(16));
}

void CMessageBoxContainer::AddButtons(int kind)
{
    const int width = m_rect.Width();
    const int height = m_rect.Height();
    // Kind 0 gets two right-aligned buttons, OK and Cancel, 10 scaled pixels apart.
    if (kind == 0) {
        const int x = width - ScaleX(182);
        const int y = height - ScaleY(55);
        AddFlatButton(this, {L"退出", kOkId, 0xF5F5F5, 0xFAFAFA}, x, y, ScaleX(76), ScaleY(30));
        AddFlatButton(this, {L"取消", kCancelId, 0xF5F5F5, 0xFAFAFA}, x + ScaleX(76 + 10), y, ScaleX(75), ScaleY(30));
        return;
    }
    // Kind 1 and kind 3 each get a single OK button with their own text and fill.
    const ButtonLook look{kind == 1 ? L"确认" : L"知道了", kOkId, COLORREF(kind == 1 ? 0xFAFAFA : 0xE6E6E6), 0xF5F5F5};
    AddFlatButton(this, look, width - ScaleX(86), height - ScaleY(40), ScaleX(76), ScaleY(30));
}

LRESULT CMessageBoxContainer::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && m_owner) {
        if (LOWORD(wParam) == kOkId) {
            m_owner->EndDialog(1);
            return 0;
        }
        if (LOWORD(wParam) == kCancelId) {
            m_owner->EndDialog(0);
            return 0;
        }
    }
    return CVirSkinMainContainer::SendNotify(msg, wParam, lParam);
}

void CMessageBoxContainer::OnKeyDown(UINT virtualKey)
{
    if (virtualKey == VK_ESCAPE && m_owner) {
        // As the close button: the dialog ends with 2.
        SendNotify(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    const int kind = m_owner ? m_owner->Kind() : -1;
    // Enter ends the box with its kind, unless the keyboard took the focus to
    // a button: then it presses that button.
    const bool keyboardOnButton =
        m_mgr && m_mgr->FocusRingShown() && dynamic_cast<CVButtonBase*>(CFocusNavigator::FocusedControl(this));
    if (virtualKey == VK_RETURN && (kind == 0 || kind == 1) && !keyboardOnButton) {
        // The handle is read before EndDialog so the check below does not have to go through the
        // owner again.
        const HWND dialog = m_owner->GetHwnd();
        m_owner->EndDialog(kind);
        // The dialog's controls go with its window: nobody is left to hear the key.
        if (!platform::IsWindow(dialog)) return;
    }
    // Kind 3, all other keys, and Enter on a focused button are handled by the base container.
    CVirSkinMainContainer::OnKeyDown(virtualKey);
}

} // namespace miniskin
