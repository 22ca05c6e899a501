/*
 * Holds and owns child controls and routes mouse, keyboard, scroll, drag-and-drop and paint calls
 * to them. It tracks four child roles: hover, pressed, focus and drag-over. After a press, the
 * pressed child alone follows the mouse through OnMouseDrag until release; at other times hover
 * follows the child under the mouse. Hit tests visit on-top children first and later-added
 * children before earlier ones, while painting runs in the reverse order. Removed children are
 * deleted, and keys reach only the focus child.
 */
#include "ui/CVContainer.h"

#include "ui/CSkinMgr.h"
#include "ui/CVStatic.h"
#include "ui/CVWndMgr.h"

#include <algorithm>

namespace miniskin {

CVContainer::CVContainer(int layoutParam, int type) : CVWndBase(type), m_layoutParam(layoutParam) {}

CVContainer::~CVContainer() { RemoveAll(); }

void CVContainer::AddChild(CVWndBase* child)
{
    // Null and duplicate children are ignored. An added child is deleted when it is removed or
    // when the container is cleared.
    if (!child || std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return;
    m_children.push_back(child);
    NoteShapeChange();
}

void CVContainer::RemoveAll()
{
    // The list and every role pointer are emptied before any child is deleted, so the container
    // never points at a deleted child while deletion runs.
    std::vector<CVWndBase*> children;
    children.swap(m_children);
    m_hoverChild = m_pressedChild = m_focusChild = m_dragOverChild = nullptr;
    for (CVWndBase* child : children) {
        // The manager's drag container is cleared if it is about to be deleted.
        if (m_mgr && m_mgr->DragContainer() == child) m_mgr->SetDragContainer(nullptr);
        delete child;
    }
    if (!children.empty()) NoteShapeChange();
}

// A pointer that is not a direct child is ignored and not deleted. Every role that named the child
// is cleared before the delete.
void CVContainer::RemoveChild(CVWndBase* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    if (m_hoverChild == child) m_hoverChild = nullptr;
    if (m_pressedChild == child) m_pressedChild = nullptr;
    if (m_focusChild == child) m_focusChild = nullptr;
    if (m_dragOverChild == child) m_dragOverChild = nullptr;
    if (m_mgr && m_mgr->DragContainer() == child) m_mgr->SetDragContainer(nullptr);
    delete child;
    NoteShapeChange();
}

void CVContainer::Offset(int dx, int dy, bool redraw)
{
    CVWndBase::Offset(dx, dy, redraw);
    // Children move by the same amount without a redraw of their own.
    for (CVWndBase* child : m_children) child->Offset(dx, dy, false);
}

void CVContainer::OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (CVWndBase* child : m_children) child->OnUserMessage(msg, wParam, lParam);
}

CVWndBase* CVContainer::ChildUnderMouse()
{
    // Without a manager there is no mouse position, so no child is found.
    return m_mgr ? ChildFromPoint(m_mgr->MousePos(), 0) : nullptr;
}

void CVContainer::OnMouseLeave()
{
    if (m_hoverChild) {
        CVWndBase* child = m_hoverChild;
        // Hover is cleared before the child is told, so a re-entrant call already sees no hover.
        m_hoverChild = nullptr;
        child->OnMouseLeave();
    }
}

// While a child is pressed only that child hears about the mouse (OnMouseDrag);
// nobody else gets hover until the button is released.
void CVContainer::OnMouseMove()
{
    if (!m_mgr) return;
    CVContainer* drag = m_mgr->DragContainer();
    // While another container is dragging, moves go to it instead of this container's children.
    if (drag && drag != this && drag->m_dragActive) {
        drag->OnMouseMove();
        return;
    }
    if (m_pressedChild) return;
    CVWndBase* child = ChildUnderMouse();
    if (child == m_hoverChild) {
        if (child) child->OnMouseMove();
        return;
    }
    // The old child hears OnMouseLeave before the new one hears OnMouseEnter, and the new one then
    // gets the move as well.
    CVWndBase* old = m_hoverChild;
    m_hoverChild = child;
    if (old) old->OnMouseLeave();
    if (child) {
        child->OnMouseEnter();
        child->OnMouseMove();
    }
}

bool CVContainer::OnMouseDrag()
{
    if (!m_mgr) return false;
    if (m_pressedChild) {
        const bool inside = PtInRect(m_pressedChild->Rect(), m_mgr->MousePos());
        const bool wasInside = m_hoverChild == m_pressedChild;
        // The pressed child gets enter and leave as the mouse crosses its rect. For example,
        // dragging out sets hover to null and calls its OnMouseLeave.
        if (inside != wasInside) {
            if (inside) {
                m_hoverChild = m_pressedChild;
                m_pressedChild->OnMouseEnter();
            } else {
                m_hoverChild = nullptr;
                m_pressedChild->OnMouseLeave();
            }
        }
        return m_pressedChild->OnMouseDrag();
    }
    // With no pressed child, the first drag marks this container as dragging, records the start
    // point and registers it with the manager. Later drags only return true.
    if (!m_dragActive) {
        m_dragActive = true;
        m_dragStart = m_mgr->MousePos();
        m_mgr->SetDragContainer(this);
    }
    return true;
}

bool CVContainer::OnLButtonDown()
{
    CVWndBase* child = ChildUnderMouse();
    // A click on empty space clears child focus and reports the press as unhandled.
    if (!child) {
        SetFocus(nullptr);
        return false;
    }
    SetFocus(child);
    m_pressedChild = child;
    if (m_hoverChild != child) {
        CVWndBase* old = m_hoverChild;
        m_hoverChild = child;
        if (old) old->OnMouseLeave();
        child->OnMouseEnter();
    }
    return child->OnLButtonDown();
}

void CVContainer::OnLButtonUp()
{
    // The release goes to the pressed child even when the mouse is elsewhere.
    if (m_pressedChild) {
        CVWndBase* child = m_pressedChild;
        m_pressedChild = nullptr;
        child->OnLButtonUp();
    }
    if (m_mgr) {
        CVContainer* drag = m_mgr->DragContainer();
        // Any active container drag ends here, even one started by another container, and that
        // container is repainted.
        if (drag && drag->m_dragActive) {
            drag->m_dragActive = false;
            m_mgr->SetDragContainer(nullptr);
            drag->Invalidate();
        }
    }
}

void CVContainer::OnLButtonDblClk()
{
    if (CVWndBase* child = ChildUnderMouse()) {
        SetFocus(child);
        child->OnLButtonDblClk();
    }
}

void CVContainer::OnNcLButtonDblClk(POINT point)
{
    if (CVWndBase* child = ChildFromPoint(point, 0)) {
        SetFocus(child);
        child->OnNcLButtonDblClk(point);
    }
}

bool CVContainer::OnMouseWheel(bool down, POINT point)
{
    // The first enabled, visible child under the point that handles the wheel wins. Otherwise the
    // focus child gets it.
    for (CVWndBase* child : m_children)
        if (child->IsEnabled() && child->IsVisible() && PtInRect(child->Rect(), point) && child->OnMouseWheel(down, point))
            return true;
    return m_focusChild ? m_focusChild->OnMouseWheel(down, point) : false;
}

// Every child under the mouse hears it, and the focused child too unless it
// was one of them.
void CVContainer::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    if (!m_mgr) return;
    const POINT mouse = m_mgr->MousePos();
    bool focusHeard = false;
    for (CVWndBase* child : m_children) {
        if (!child->IsEnabled() || !child->IsVisible() || !PtInRect(child->Rect(), mouse)) continue;
        child->OnHScroll(wParam, lParam);
        // This records whether the focus child was among the children that got the scroll, so it
        // is not sent twice.
        focusHeard = focusHeard || child == m_focusChild;
    }
    if (m_focusChild && !focusHeard) m_focusChild->OnHScroll(wParam, lParam);
}

void CVContainer::OnRButtonDown()
{
    if (CVWndBase* child = ChildUnderMouse()) {
        SetFocus(child);
        child->OnRButtonDown();
    }
}

bool CVContainer::OnRButtonUp()
{
    CVWndBase* child = ChildUnderMouse();
    return child ? child->OnRButtonUp() : false;
}

void CVContainer::OnKeyDown(UINT virtualKey)
{
    if (m_focusChild) m_focusChild->OnKeyDown(virtualKey);
}

void CVContainer::OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_focusChild) m_focusChild->OnKeyMessage(msg, wParam, lParam);
}

void CVContainer::OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (CVWndBase* child = ChildUnderMouse()) child->OnMouseMessage(msg, wParam, lParam);
}

// This only hit-tests. The drag-over child is set on the first OnDragOver.
void CVContainer::OnDragEnter(void*, POINT point) { ChildFromPoint(point, 0); }

// This follows the same switching as hover: leave the old child, enter the new one, and give
// repeat calls to the same child as OnDragOver.
void CVContainer::OnDragOver(void* data, POINT point)
{
    CVWndBase* child = ChildFromPoint(point, 0);
    if (child == m_dragOverChild) {
        if (child) child->OnDragOver(data, point);
        return;
    }
    if (m_dragOverChild) m_dragOverChild->OnDragLeave();
    m_dragOverChild = child;
    if (child) child->OnDragEnter(data, point);
}

void CVContainer::OnDragLeave()
{
    if (m_dragOverChild) m_dragOverChild->OnDragLeave();
    m_dragOverChild = nullptr;
}

bool CVContainer::OnDrop(void* data, POINT point)
{
    CVWndBase* child = ChildFromPoint(point, 0);
    return child ? child->OnDrop(data, point) : false;
}

void CVContainer::DrawChildren(HDC dc, const RECT& clip)
{
    RECT part;
    // The first pass paints normal children and the second paints on-top ones, each in list order,
    // so later and on-top children paint over others. Each child gets its rect intersected with
    // the clip.
    for (bool onTop : {false, true})
        for (CVWndBase* child : m_children)
            if (child && child->IsVisible() && child->OnTop() == onTop && IntersectRect(part, child->Rect(), clip))
                child->Draw(dc, &part);
}

void CVContainer::Draw(HDC dc, const RECT* clip)
{
    if (!IsVisible()) return;
    // With no clip, the whole container rect is painted.
    DrawChildren(dc, clip ? *clip : m_rect);
}

void CVContainer::OnMove()
{
    for (CVWndBase* child : m_children) child->OnMove();
}

void CVContainer::OnShow(bool show)
{
    for (CVWndBase* child : m_children) child->Show(show, true);
}

void CVContainer::OnFocus(bool focused)
{
    // Losing focus clears the child focus; gaining it restores none.
    if (!focused) SetFocus(nullptr);
}

HCURSOR CVContainer::GetCursor()
{
    // 0 means the container has no cursor of its own to offer.
    return m_hoverChild ? m_hoverChild->GetCursor() : 0;
}

template <typename Visit>
CVWndBase* CVContainer::FirstFromTop(Visit visit) const
{
    // Returns the first non-null result of visit, checking on-top children first and each group
    // from last-added back.
    for (bool onTop : {true, false})
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
            if ((*it)->OnTop() == onTop)
                if (CVWndBase* found = visit(*it)) return found;
    return nullptr;
}

CVWndBase* CVContainer::HitTest(POINT point, bool includeDisabled)
{
    // Outside its own area the container returns null; inside, a hit child wins, or else the
    // container itself.
    if (!Hits(point, includeDisabled)) return nullptr;
    CVWndBase* hit = FirstFromTop([&](CVWndBase* child) { return child->HitTest(point, includeDisabled); });
    return hit ? hit : this;
}

CVWndBase* CVContainer::ChildFromPoint(POINT point, int)
{
    return FirstFromTop([&](CVWndBase* child) -> CVWndBase* {
        if (!child->IsVisible() || !child->IsEnabled() || !PtInRect(child->Rect(), point)) return nullptr;
        // A leaf is found only if it is visible, enabled, contains the point and does not answer
        // HTTRANSPARENT. Containers are accepted on visibility, enabled state and rect alone.
        return child->IsContainer() || child->NcHitTest(point) != HTTRANSPARENT ? child : nullptr;
    });
}

int CVContainer::NcHitTest(POINT point)
{
    int answer = HTTRANSPARENT;
    FirstFromTop([&](CVWndBase* child) -> CVWndBase* {
        // Visibility and enabled state are not checked here. The first child containing the point
        // with a non-transparent answer decides the result.
        if (!PtInRect(child->Rect(), point)) return nullptr;
        answer = child->NcHitTest(point);
        return answer != HTTRANSPARENT ? child : nullptr;
    });
    return answer;
}

bool CVContainer::SetFocus(CVWndBase* child)
{
    // Only direct children can take focus, and null clears it. Setting the current focus again
    // returns true without any notifications.
    if (child && std::find(m_children.begin(), m_children.end(), child) == m_children.end()) return false;
    if (child == m_focusChild) return true;
    CVWndBase* old = m_focusChild;
    m_focusChild = child;
    // The old child is unfocused before the new one is focused, and the manager is told last.
    if (old) {
        old->SetFlag(VF_FOCUSED, false);
        old->OnFocus(false);
        if (old->IsVisible()) old->Invalidate();
    }
    if (child) {
        child->SetFlag(VF_FOCUSED, true);
        child->OnFocus(true);
        if (child->IsVisible()) child->Invalidate();
    }
    if (m_mgr) m_mgr->OnFocusChanged();
    return true;
}

CVStatic* CVContainer::CreateStatic(const wchar_t* styleName, const std::wstring& text, int x, int y, int width,
                                    int height, int id)
{
    auto* label = new CVStatic(text, id);
    label->ApplyStyle(CSkinMgr::GetInstance()->GetStaticStyle(styleName));
    label->Create(this, x, y, width, height);
    return label;
}

CVWndBase* CVContainer::FindChild(int id)
{
    // The search is depth-first. A container matches its own id before its children are searched,
    // so nested containers are found through their recursive call.
    if (m_id == id) return this;
    for (CVWndBase* child : m_children) {
        if (child->IsContainer()) {
            if (CVWndBase* found = static_cast<CVContainer*>(child)->FindChild(id)) return found;
        } else if (child->Id() == id) {
            return child;
        }
    }
    return nullptr;
}

} // namespace miniskin
