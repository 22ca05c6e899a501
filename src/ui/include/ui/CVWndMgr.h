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
    // Tab moves the focus (wrapping round); other keys go to the focus chain.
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

    IVWndHost* Owner() const { return m_owner; }
    CVContainer* Root() const { return m_root.get(); }
    HWND Hwnd() const { return m_hwnd; }
    POINT MousePos() const { return m_mousePos; }
    bool Captured() const { return m_captured; }
    CVContainer* DragContainer() const { return m_dragContainer; }
    void SetDragContainer(CVContainer* container) { m_dragContainer = container; }

private:
    IVWndHost* m_owner;
    std::unique_ptr<CVContainer> m_root;
    CVContainer* m_dragContainer = nullptr;
    HWND m_hwnd = nullptr;
    POINT m_mousePos{};
    bool m_captured = false;
    CDrawRender* m_renderer = nullptr;
};

} // namespace miniskin
