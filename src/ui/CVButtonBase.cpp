/*
 * Shared behaviour of clickable controls. Hover, press, focus and enabled flags map to a state
 * from 0 to 4, and that state picks an image column. A left press and release, Enter or Space
 * leads to OnClick, which subclasses override; the base does nothing. Tooltips are shown and
 * hidden through the host of the control's manager.
 */
#include "ui/CVButtonBase.h"

#include "ui/CFocusNavigator.h"
#include "ui/CVWndMgr.h"

namespace miniskin {

namespace {

// The row is the image's column count minus one, and the index within it is the state. For
// example, a 3-column image shows column 0 when focused and column 2 when disabled.
constexpr int kColumns[5][5] = {
    {0, 0, 0, 0, 0},
    {0, 1, 1, 0, 1},
    {0, 1, 2, 0, 2},
    {0, 1, 2, 0, 3},
    {0, 1, 2, 3, 4},
};

IVWndHost* HostOf(const CVWndBase* control)
{
    return control->Mgr() ? control->Mgr()->Owner() : nullptr;
}

} // namespace

CVButtonBase::CVButtonBase(int type) : CVWndBase(type) {}

int CVButtonBase::ColumnFor(int columns, int state)
{
    if (columns < 1 || columns > 5 || state < 0 || state > 4) return 0;
    return kColumns[columns - 1][state];
}

// Disabled outranks everything. Pressed counts only while hovered, so a press dragged off the
// control looks focused or normal.
int CVButtonBase::GetState()
{
    if (!HasFlag(VF_ENABLED)) return 4;
    if (HasFlag(VF_HOVER) && HasFlag(VF_PRESSED)) return 2;
    if (HasFlag(VF_HOVER)) return 1;
    if (HasFlag(VF_FOCUSED)) return 3;
    return 0;
}

// The tip is capped at 259 characters.
void CVButtonBase::SetTipText(const std::wstring& text) { m_tipText = text.substr(0, 259); }

void CVButtonBase::OnMouseEnter()
{
    SetFlag(VF_HOVER, true);
    Invalidate();
    if (!m_tipText.empty())
        if (IVWndHost* host = HostOf(this)) host->ShowTip(m_tipText);
}

void CVButtonBase::OnMouseLeave()
{
    SetFlag(VF_HOVER, false);
    Invalidate();
    if (IVWndHost* host = HostOf(this)) host->HideTip();
}

bool CVButtonBase::OnLButtonDown()
{
    SetFlag(VF_PRESSED, true);
    Invalidate();
    IVWndHost* host = HostOf(this);
    if (host) host->HideTip();
    // OnLButtonUp clicks only if the mouse is still over the control and the control has not moved
    // since this press.
    m_pressOrigin = POINT{m_rect.left, m_rect.top};
    if (host) host->UpdateNow();
    return true;
}

void CVButtonBase::OnLButtonUp()
{
    SetFlag(VF_PRESSED, false);
    Invalidate();
    if (HasFlag(VF_HOVER) && m_pressOrigin == POINT{m_rect.left, m_rect.top}) OnClick();
}

void CVButtonBase::OnKeyDown(UINT virtualKey)
{
    if (virtualKey == VK_RETURN) ClickFromKeyboard();
}

void CVButtonBase::OnKeyMessage(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_CHAR && wParam == L' ') ClickFromKeyboard();
}

// The focus stays with a button that was hidden or disabled (its page went
// away after its click): it must not click again unseen.
void CVButtonBase::ClickFromKeyboard()
{
    if (!CFocusNavigator::IsFocusable(this)) return;
    OnClick();
    Invalidate();
}

void CVButtonBase::OnClick() {}

} // namespace miniskin
