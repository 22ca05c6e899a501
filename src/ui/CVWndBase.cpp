/*
 * Base class of the virtual controls. It holds a rectangle in the same absolute coordinates as its
 * parent's, flags for visibility, enabling and checking, and links to its parent and manager.
 * Create attaches a control under a parent. Moves, resizes and shows run through here, so the
 * manager hears of shape changes and the host repaints both old and new areas. Notices bubble up
 * through the parents to the host, and most event handlers are empty defaults for subclasses to
 * override.
 */
#include "ui/CVWndBase.h"

#include "ui/CControlTimers.h"
#include "ui/CMemFile.h"
#include "ui/CVContainer.h"
#include "ui/CVWndMgr.h"
#include "platform/EventLoop.h"

namespace miniskin {

CVWndBase::CVWndBase(int type) : m_type(type) {}

CVWndBase::~CVWndBase()
{
    // A timer must never call into a deleted control.
    CControlTimers::StopAll(this);
}

bool CVWndBase::Hits(POINT point, bool includeDisabled) const
{
    // Hidden controls never hit; disabled ones hit only when includeDisabled is set.
    return IsVisible() && (includeDisabled || IsEnabled()) && PtInRect(m_rect, point);
}

// VF_VISIBLE is the control's own setting, while VF_EFFECTIVE_VISIBLE also needs the ancestors
// visible. Showing descends only into children that are visible themselves, and hiding only into
// those still effectively visible, so hidden subtrees are left alone.
void CVWndBase::SetEffectiveVisible(bool visible)
{
    SetFlag(VF_EFFECTIVE_VISIBLE, visible);
    if (!IsContainer()) return;
    for (CVWndBase* child : static_cast<CVContainer*>(this)->Children()) {
        if (visible ? child->IsVisible() : child->IsEffectivelyVisible()) child->SetEffectiveVisible(visible);
    }
}

void CVWndBase::Show(bool show, bool redraw)
{
    if (IsVisible() == show) return;
    SetFlag(VF_VISIBLE, show);
    // A control under an effectively hidden parent stays effectively hidden even when shown.
    SetEffectiveVisible(show && (!m_parent || m_parent->IsEffectivelyVisible()));
    OnShow(show);
    if (redraw && GetHwnd()) Invalidate();
}

void CVWndBase::NoteShapeChange()
{
    if (m_mgr) m_mgr->OnShapeChanged();
}

void CVWndBase::Offset(int dx, int dy, bool redraw)
{
    // The first invalidate repaints where the control was, the second where it is now.
    if (redraw) Invalidate();
    OffsetRect(m_rect, dx, dy);
    if (dx != 0 || dy != 0) NoteShapeChange();
    if (redraw) Invalidate();
}

LRESULT CVWndBase::SendNotify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Notices climb to the root, and only the root hands them to the host.
    if (m_parent) return m_parent->SendNotify(msg, wParam, lParam);
    // A change notice of a native edit child would come straight back: drop it.
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && lParam != 0 && platform::IsWindow(reinterpret_cast<HWND>(lParam)))
        return 0;
    if (m_mgr && m_mgr->Owner()) return m_mgr->Owner()->SendToHost(msg, wParam, lParam);
    return 0;
}

// These default handlers do nothing; the ones that return bool report false, meaning the event was
// not handled.
void CVWndBase::OnUserMessage(UINT, WPARAM, LPARAM) {}
void CVWndBase::OnCreate() {}
void CVWndBase::OnMouseEnter() {}
void CVWndBase::OnMouseLeave() {}
bool CVWndBase::OnLButtonDown() { return false; }
void CVWndBase::OnLButtonUp() {}
bool CVWndBase::OnMouseDrag() { return false; }
void CVWndBase::OnMouseMove() {}
void CVWndBase::OnLButtonDblClk() {}
void CVWndBase::OnNcLButtonDblClk(POINT) {}
bool CVWndBase::OnMouseWheel(bool, POINT) { return false; }
void CVWndBase::OnHScroll(WPARAM, LPARAM) {}
void CVWndBase::OnRButtonDown() {}
bool CVWndBase::OnRButtonUp() { return false; }
void CVWndBase::OnKeyDown(UINT) {}
void CVWndBase::OnKeyMessage(UINT, WPARAM, LPARAM) {}
void CVWndBase::OnMouseMessage(UINT, WPARAM, LPARAM) {}
void CVWndBase::OnDragEnter(void*, POINT) {}
void CVWndBase::OnDragOver(void*, POINT) {}
void CVWndBase::OnDragLeave() {}
bool CVWndBase::OnDrop(void*, POINT) { return false; }
void CVWndBase::Draw(HDC, const RECT*) {}
void CVWndBase::OnSize() {}
void CVWndBase::OnMove() {}
void CVWndBase::OnShow(bool) {}
void CVWndBase::OnFocus(bool) {}
void CVWndBase::OnTimer(UINT_PTR, DWORD) {}
HCURSOR CVWndBase::GetCursor() { return 0; }

// A plain control answers for itself; containers override these to search their children.
CVWndBase* CVWndBase::HitTest(POINT point, bool includeDisabled)
{
    return Hits(point, includeDisabled) ? this : nullptr;
}

CVWndBase* CVWndBase::ChildFromPoint(POINT point, int)
{
    return Hits(point, false) ? this : nullptr;
}

int CVWndBase::NcHitTest(POINT point)
{
    return Hits(point, false) ? HTCLIENT : HTTRANSPARENT;
}

// A plain control adds one zero 32-bit value as its extra inspector data.
void CVWndBase::WriteInfo(minilib::CMemFile& stream) { stream.WriteUInt32(0); }

// x and y are relative to the parent, and the rectangle is shifted by the parent's top-left into
// the parent's coordinates. The parent is linked and the child added before OnCreate runs, so
// OnCreate can already reach the manager and create children of its own.
void CVWndBase::Create(CVContainer* parent, int x, int y, int width, int height)
{
    if (!parent) return;
    SetFlag(VF_EFFECTIVE_VISIBLE, IsVisible() && parent->IsEffectivelyVisible());
    m_rect = RECT{x, y, x + width, y + height};
    m_mgr = parent->Mgr();
    m_parent = parent;
    OffsetRect(m_rect, parent->Rect().left, parent->Rect().top);
    parent->AddChild(this);
    OnCreate();
}

void CVWndBase::MoveTo(int x, int y, bool redraw)
{
    if (!m_parent) return;
    // dx is the distance to the wanted place: parent left 100, x 10 and current left 105 give dx
    // 5. With no change there is no repaint and no OnMove.
    const int dx = m_parent->Rect().left + x - m_rect.left;
    const int dy = m_parent->Rect().top + y - m_rect.top;
    if (dx == 0 && dy == 0) return;
    Offset(dx, dy, redraw);
    OnMove();
}

void CVWndBase::SetSize(int width, int height, bool redraw)
{
    // Resizing keeps the top-left corner fixed; an unchanged size skips OnSize altogether.
    if (m_rect.Width() == width && m_rect.Height() == height) return;
    if (redraw && GetHwnd()) Invalidate();
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    NoteShapeChange();
    if (redraw && GetHwnd()) Invalidate();
    OnSize();
}

void CVWndBase::SetPos(int x, int y, int width, int height, bool redraw)
{
    // Size is set before position, so OnSize runs before OnMove.
    SetSize(width, height, redraw);
    MoveTo(x, y, redraw);
}

void CVWndBase::Enable(bool enable, bool redraw)
{
    SetFlag(VF_ENABLED, enable);
    if (redraw) Invalidate();
}

void CVWndBase::SetChecked(bool checked, bool redraw)
{
    SetFlag(VF_CHECKED, checked);
    if (redraw) Invalidate();
}

void CVWndBase::SetText(const std::wstring& text, bool redraw)
{
    m_text = text;
    if (redraw) Invalidate();
}

void CVWndBase::Invalidate(const RECT* rect, bool)
{
    // Nothing is invalidated until the control belongs to a live host window.
    if (!m_mgr || !m_mgr->Owner() || !GetHwnd() || !platform::IsWindow(GetHwnd())) return;
    m_mgr->Owner()->Invalidate(rect ? rect : &m_rect);
}

HWND CVWndBase::GetHwnd() const { return m_mgr ? m_mgr->Hwnd() : nullptr; }

bool CVWndBase::IsLayered() const { return m_mgr && m_mgr->Owner() && m_mgr->Owner()->IsLayered(); }

UINT_PTR CVWndBase::StartTimer(UINT milliseconds) { return CControlTimers::Start(this, milliseconds); }

bool CVWndBase::StopTimer(UINT_PTR timerId) { return CControlTimers::Stop(timerId); }

void CVWndBase::FocusSelf()
{
    // Focus is set from the top down: each ancestor first focuses itself within its own parent,
    // and then focuses this child.
    if (!m_parent) return;
    m_parent->FocusSelf();
    m_parent->SetFocus(this);
}

// These give the edge relative to the parent, or as stored for a control without a parent.
int CVWndBase::Left() const { return m_parent ? m_rect.left - m_parent->Rect().left : m_rect.left; }
int CVWndBase::Top() const { return m_parent ? m_rect.top - m_parent->Rect().top : m_rect.top; }
int CVWndBase::Right() const { return m_parent ? m_rect.right - m_parent->Rect().left : m_rect.right; }

} // namespace miniskin
