#pragma once
// A real window hosting one tree of windowless controls. Invalidation only
// records a dirty rectangle (merged with what is pending); the window paints
// once per loop turn (or every 30 ms with timer invalidation) into its
// off-screen ARGB surface, clipped to the dirty rectangle, and puts only that
// rectangle on screen. Layered windows keep per-pixel alpha and show an
// emulated caret.

#include "ui/BaseWND.h"
#include "ui/CInspectServer.h"
#include "ui/CVWndMgr.h"
#include "ui/ITipsWindow.h"

#include <memory>

struct _cairo_surface;

namespace miniskin {

class CVirSkinWnd : public miniwnd::BaseWND, public IVWndHost {
    DECLARE_MSG_MAP()
public:
    static constexpr UINT_PTR kInvalidateTimer = 100;
    static constexpr UINT_PTR kCaretTimer = 101;
    // Posted to itself once per loop turn after the tree changed its shape.
    static constexpr UINT kHoverRefreshMessage = 0x8000 + 0x5F1;

    explicit CVirSkinWnd(bool layered = false);
    ~CVirSkinWnd() override;

    // The root of the control tree; a plain container here.
    virtual CVContainer* CreateRoot();
    // Paints the tree (and the emulated caret) clipped to clip.
    virtual void DrawContent(HDC dc, const RECT* clip);

    bool PreCreateWindow(miniwnd::WindowParams& params) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void Invalidate(const RECT* rect, bool erase);
    void ShowTip(const std::wstring& text) override;
    void HideTip() override;
    // Paints the whole window now and returns the surface (screenshots, benchmarks).
    _cairo_surface* RenderAll();
    // Paints what is dirty now; false when nothing was.
    bool PaintDirty();

    // IVWndHost
    HWND GetHwnd() const override { return m_hwnd; }
    bool IsLayered() const override { return m_layered; }
    void Invalidate(const RECT* rect) override { Invalidate(rect, false); }
    void UpdateNow() override { PaintDirty(); }
    bool ScheduleHoverRefresh() override;
    LRESULT SendToHost(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;
    POINT GetCursorPos() const override;
    void ShowCaret(bool show) override;
    void SetCaretPos(int x, int y) override;
    void CreateCaret(int width, int height) override;
    bool IsCtrlDown() const override;
    void SetTextInputRect(const RECT& rect) override { miniwnd::CWindowSystem::SetTextInputRect(m_hwnd, rect); }
    // Inside a key handler: the modifiers the key message carries.
    bool IsShiftDown() const override;

    CVWndMgr& Mgr() { return m_mgr; }
    CVContainer* Root() const { return m_mgr.Root(); }
    const RECT& ClientRect() const { return m_clientRect; }
    const RECT& DirtyRect() const { return m_dirtyRect; }
    void SetTimerInvalidate(bool on) { m_timerInvalidate = on; }
    _cairo_surface* Surface() const { return m_surface; }
    const CInspectServer& Inspector() const { return m_inspector; }
    // Counts paints (each puts one dirty rectangle on screen).
    int PaintCount() const { return m_paintCount; }
    const RECT& LastPaintRect() const { return m_lastPaint; }

protected:
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnRButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnInspectRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnHoverRefresh(WPARAM wParam, LPARAM lParam);
    // Where the pointer rests on this window (client coordinates), when a
    // move there would reach it: visible, enabled, not covered by another of
    // our windows, no button held and no drag running.
    bool PointerRestsHere(POINT& client) const;

    void OnDispatchDone() override;
    RECT CaretRect() const;
    void SchedulePaint();
    void EnsureSurface();

    CVWndMgr m_mgr;
    bool m_layered;
    bool m_timerInvalidate = false;
    RECT m_clientRect{};
    RECT m_dirtyRect{};
    BYTE m_constantAlpha = 255;
    bool m_afterDblClk = false;
    bool m_mouseTracked = false;
    bool m_caretShown = false;
    POINT m_caretPos{};
    SIZE m_caretSize{1, 16};
    bool m_caretBlinkOn = false;
    LPARAM m_keyState = 0;   // modifiers of the key or button message being handled
    std::unique_ptr<ITipsWindow> m_tips;

    _cairo_surface* m_surface = nullptr;
    bool m_paintPending = false;
    bool m_rootDoomed = false;   // destroyed: the tree goes once no handler runs
    int m_paintCount = 0;
    RECT m_lastPaint{};
    CInspectServer m_inspector;
};

} // namespace miniskin
