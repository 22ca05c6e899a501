#pragma once
// The bridge between one host window and its control tree: it owns the root
// container, remembers the mouse position and the capture state, picks the
// renderer, and turns the host's messages into calls on the root.

#include "ui/CEventLogic.h"
#include "ui/CVContainer.h"
#include "ui/IVWndHost.h"

#include <memory>

namespace miniskin {

class CDrawRender;

class CVWndMgr : public CEventLogic {
public:
    explicit CVWndMgr(IVWndHost* owner);
    ~CVWndMgr() override;

    // Takes ownership of root.
    void Attach(bool layered, CVContainer* root);
    void DeleteRoot();

    void OnMouseMove(POINT point);
    void OnMouseLeave();
    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnLButtonDblClk(POINT point);
    void OnRButtonDown(POINT point);
    void OnRButtonUp(POINT point);
    void OnMouseWheel(bool down, POINT point);
    void OnNcLButtonDblClk(POINT point);
    int OnNcHitTest(POINT point);
    void OnHScroll(WPARAM wParam, LPARAM lParam);
    // Tab and Shift+Tab move the focus through the focusable controls in
    // reading order (wrapping round); Up and Down move it to the row above or
    // below in a list; the control that takes it is scrolled into view. Other
    // keys go down the focus chain.
    void OnKeyDown(UINT virtualKey);
    void OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    HCURSOR GetCursor();
    void Resize(int width, int height);
    void ShowCaret(bool show);
    void SetCaretPos(int x, int y);
    void CreateCaret(int width, int height);
    CDrawRender* GetRenderer() const { return m_renderer; }

    // The focus ring shows once the keyboard moved the focus and until a
    // mouse button is pressed. The control it is drawn around (null: none).
    bool FocusRingShown() const { return m_focusRingShown; }
    CVWndBase* FocusRingControl() const;
    // The host paints the ring over the tree, only where it was last asked to
    // repaint it: a ring that moved by a change not yet followed (the shown
    // bit is set before the effectively-shown bit) is drawn once its new place
    // was repainted, so that it never leaves a piece behind.
    void DrawFocusRing(HDC dc, const RECT& clip) const;
    // The focus moved or the ring's control may have: its old and new place are repainted.
    void OnFocusChanged() { UpdateFocusRing(); }

    // A control appeared, vanished, moved, was resized or enabled. The pointer
    // may rest on another control now: the host is asked, once per loop turn
    // however many changes came, to hit-test the pointer again as a real move
    // would (hover and cursor follow; nothing is clicked).
    void OnShapeChanged();
    // The host ran the refresh asked for (the next change asks again). The
    // changes are complete by then: the focus ring follows them too.
    void OnHoverRefreshed();
    // Counts shape changes: a press and what follows compare it.
    uint64_t ShapeGeneration() const { return m_shapeGeneration; }
    // Whether a double click at point is the second click on the control that
    // took the last press, with nothing changed in between. Otherwise it is a
    // press of its own: a button that appeared under the pointer after the
    // first click (or was shown again, as a retry button) takes it as a click.
    bool IsSecondClickOnPressTarget(POINT point) const;

    IVWndHost* Owner() const { return m_owner; }
    CVContainer* Root() const { return m_root.get(); }
    HWND Hwnd() const { return m_hwnd; }
    POINT MousePos() const { return m_mousePos; }
    bool Captured() const { return m_captured; }
    CVContainer* DragContainer() const { return m_dragContainer; }
    void SetDragContainer(CVContainer* container) { m_dragContainer = container; }

private:
    // Focuses control from the keyboard (null: nothing changes).
    void FocusFromKeyboard(CVWndBase* control);
    void UpdateFocusRing();

    IVWndHost* m_owner;
    std::unique_ptr<CVContainer> m_root;
    CVContainer* m_dragContainer = nullptr;
    HWND m_hwnd = nullptr;
    POINT m_mousePos{};
    bool m_captured = false;
    CDrawRender* m_renderer = nullptr;
    bool m_hoverRefreshPending = false;
    bool m_rootGoing = false;   // the tree is being deleted: its changes concern nobody
    uint64_t m_shapeGeneration = 0;
    const CVWndBase* m_pressTarget = nullptr;   // compared, never followed
    uint64_t m_pressGeneration = 0;
    bool m_focusRingShown = false;
    RECT m_focusRingBounds{};   // where the ring was last asked to be painted
};

} // namespace miniskin
