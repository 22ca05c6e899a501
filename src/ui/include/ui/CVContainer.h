#pragma once
// A control that owns an ordered list of children (creation order) and routes
// input, focus and painting to them. Children created later are on top: they
// win hit tests and are painted after the earlier ones. Children marked
// on-top are above all the others, again in creation order.

#include "ui/CVWndBase.h"

#include <memory>
#include <vector>

namespace miniskin {

class CVStatic;

class CVContainer : public CVWndBase {
public:
    explicit CVContainer(int layoutParam = 0, int type = VT_CONTAINER);
    ~CVContainer() override;

    void Offset(int dx, int dy, bool redraw) override;
    void OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnMouseLeave() override;
    bool OnLButtonDown() override;
    void OnLButtonUp() override;
    bool OnMouseDrag() override;
    void OnMouseMove() override;
    void OnLButtonDblClk() override;
    void OnNcLButtonDblClk(POINT point) override;
    bool OnMouseWheel(bool down, POINT point) override;
    void OnHScroll(WPARAM wParam, LPARAM lParam) override;
    void OnRButtonDown() override;
    bool OnRButtonUp() override;
    void OnKeyDown(UINT virtualKey) override;
    void OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDragEnter(void* data, POINT point) override;
    void OnDragOver(void* data, POINT point) override;
    void OnDragLeave() override;
    bool OnDrop(void* data, POINT point) override;
    void Draw(HDC dc, const RECT* clip) override;
    void OnMove() override;
    void OnShow(bool show) override;
    void OnFocus(bool focused) override;
    HCURSOR GetCursor() override;
    CVWndBase* HitTest(POINT point, bool includeDisabled) override;
    CVWndBase* ChildFromPoint(POINT point, int flag) override;
    int NcHitTest(POINT point) override;
    bool IsContainer() const override { return true; }

    // Only null or a direct child; false (and nothing changes) otherwise.
    bool SetFocus(CVWndBase* child);
    void RemoveAll();
    CVWndBase* FindChild(int id);
    // Makes a CVStatic with the named text style (colours and font) and attaches it.
    CVStatic* CreateStatic(const wchar_t* styleName, const std::wstring& text, int x, int y, int width, int height,
                                 int id = 0);
    // Takes ownership (used by Create).
    void AddChild(CVWndBase* child);
    // Deletes one child and clears every pointer to it.
    void RemoveChild(CVWndBase* child);

    const std::vector<CVWndBase*>& Children() const { return m_children; }
    CVWndBase* HoverChild() const { return m_hoverChild; }
    CVWndBase* PressedChild() const { return m_pressedChild; }
    CVWndBase* FocusChild() const { return m_focusChild; }
    bool DragActive() const { return m_dragActive; }

protected:
    // Paints the children that meet clip (onTop last).
    void DrawChildren(HDC dc, const RECT& clip);
    CVWndBase* ChildUnderMouse();

    int m_layoutParam;
    std::vector<CVWndBase*> m_children;
    CVWndBase* m_hoverChild = nullptr;
    CVWndBase* m_pressedChild = nullptr;
    CVWndBase* m_focusChild = nullptr;
    CVWndBase* m_dragOverChild = nullptr;

private:
    // The first non-null answer of visit for the children from the top of the
    // stack down (on-top children first, later before earlier).
    template <typename Visit>
    CVWndBase* FirstFromTop(Visit visit) const;
};

} // namespace miniskin
