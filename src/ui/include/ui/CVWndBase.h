#pragma once
// A windowless control: a rectangle inside one host window that paints itself
// into the window's surface and receives input the window hands down to it.
// Coordinates are client coordinates of the host window, not of the parent.
// Mouse handlers take no point: the current position is the manager's
// MousePos().

#include "ui/UiTypes.h"

#include <string>

namespace minilib {
class CMemFile;
}

namespace miniskin {

class CVContainer;
class CVWndMgr;

// Class codes stored in the type field.
enum VWndType : int {
    VT_BASE = 0,
    VT_STATIC = 1,
    VT_IMAGE = 2,
    VT_BUTTON = 3,
    VT_RADIOBOX = 5,
    VT_PROGRESS = 7,
    VT_SCROLLTHUMB = 8,
    VT_RICHEDIT = 12,
    VT_CONTAINER = 100,
    VT_SCROLLBAR = 101,
    VT_ROLLSCROLLVIEW = 103,
    VT_LISTVIEW = 104,
};

// State bits of the flags field.
enum VWndFlag : uint32_t {
    VF_VISIBLE = 0x01,
    VF_ENABLED = 0x02,
    VF_FOCUSED = 0x04,
    VF_TABSTOP = 0x08,
    VF_HOVER = 0x10,
    VF_PRESSED = 0x20,
    VF_CHECKED = 0x40,
    VF_EFFECTIVE_VISIBLE = 0x80,
};

class CVWndBase {
public:
    explicit CVWndBase(int type = VT_BASE);
    virtual ~CVWndBase();
    CVWndBase(const CVWndBase&) = delete;
    CVWndBase& operator=(const CVWndBase&) = delete;

    // Does nothing when the visible bit already equals show.
    virtual void Show(bool show, bool redraw);
    // Moves the rect; with redraw the old and the new rect are invalidated.
    virtual void Offset(int dx, int dy, bool redraw);
    // Bubbles to the parent and finally to the host window.
    virtual LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnCreate();
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    // Return true when the press was taken.
    virtual bool OnLButtonDown();
    virtual void OnLButtonUp();
    virtual bool OnMouseDrag();
    virtual void OnMouseMove();
    virtual void OnLButtonDblClk();
    virtual void OnNcLButtonDblClk(POINT point);
    // Return true when the wheel was used.
    virtual bool OnMouseWheel(bool down, POINT point);
    virtual void OnHScroll(WPARAM wParam, LPARAM lParam);
    virtual void OnRButtonDown();
    virtual bool OnRButtonUp();
    virtual void OnKeyDown(UINT virtualKey);
    virtual void OnKeyMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnDragEnter(void* data, POINT point);
    virtual void OnDragOver(void* data, POINT point);
    virtual void OnDragLeave();
    virtual bool OnDrop(void* data, POINT point);
    // clip: the part to paint (null: the whole control), in client coordinates.
    virtual void Draw(HDC dc, const RECT* clip);
    virtual void OnSize();
    virtual void OnMove();
    virtual void OnShow(bool show);
    virtual void OnFocus(bool focused);
    virtual void OnTimer(UINT_PTR timerId, DWORD time);
    // 0: no cursor of its own.
    virtual HCURSOR GetCursor();
    virtual CVWndBase* HitTest(POINT point, bool includeDisabled);
    virtual CVWndBase* ChildFromPoint(POINT point, int flag);
    // 1 (client) when the control takes the mouse at point, -1 otherwise.
    virtual int NcHitTest(POINT point);
    // Extra bytes of the inspection record.
    virtual void WriteInfo(minilib::CMemFile& stream);
    // The text the inspection record carries: what the screen shows.
    virtual std::wstring InspectText() const { return m_text; }
    virtual bool IsContainer() const { return false; }

    // Attaches to parent at (x, y) relative to the parent's top-left.
    void Create(CVContainer* parent, int x, int y, int width, int height);
    void MoveTo(int x, int y, bool redraw);
    void SetSize(int width, int height, bool redraw);
    void SetPos(int x, int y, int width, int height, bool redraw);
    void Enable(bool enable, bool redraw);
    void SetChecked(bool checked, bool redraw);
    void SetText(const std::wstring& text, bool redraw = true);
    // Null: the control's own rect.
    void Invalidate(const RECT* rect = nullptr, bool erase = false);
    HWND GetHwnd() const;
    bool IsLayered() const;
    UINT_PTR StartTimer(UINT milliseconds);
    bool StopTimer(UINT_PTR timerId);
    void FocusSelf();

    const RECT& Rect() const { return m_rect; }
    int Type() const { return m_type; }
    uint32_t Flags() const { return m_flags; }
    bool HasFlag(uint32_t bit) const { return (m_flags & bit) != 0; }
    // A change of the visible or enabled bit is a change of the tree's shape.
    void SetFlag(uint32_t bit, bool on)
    {
        const uint32_t old = m_flags;
        m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
        if ((old ^ m_flags) & (VF_VISIBLE | VF_ENABLED)) NoteShapeChange();
    }
    bool IsVisible() const { return HasFlag(VF_VISIBLE); }
    bool IsEnabled() const { return HasFlag(VF_ENABLED); }
    bool IsEffectivelyVisible() const { return HasFlag(VF_EFFECTIVE_VISIBLE); }
    int Id() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const std::wstring& Text() const { return m_text; }
    DWORD UserData() const { return m_userData; }
    void SetUserData(DWORD value) { m_userData = value; }
    CVWndMgr* Mgr() const { return m_mgr; }
    CVContainer* Parent() const { return m_parent; }
    const RECT& Bounds() const { return m_bounds; }
    void SetBounds(const RECT& bounds) { m_bounds = bounds; }
    bool OnTop() const { return m_onTop; }
    void SetOnTop(bool onTop) { m_onTop = onTop; }
    int Left() const;
    int Top() const;
    int Right() const;

protected:
    // Something appeared, vanished, moved, was resized or enabled: the pointer
    // may rest on another control now (the manager brings hover up to date).
    void NoteShapeChange();
    // Recomputes the effective-visibility bit and carries it down the tree.
    void SetEffectiveVisible(bool visible);
    bool Hits(POINT point, bool includeDisabled) const;

    RECT m_rect{};
    int m_type;
    uint32_t m_flags = VF_VISIBLE | VF_ENABLED | VF_EFFECTIVE_VISIBLE;
    int m_id = 0;
    std::wstring m_text;
    DWORD m_userData = 0;
    CVWndMgr* m_mgr = nullptr;
    CVContainer* m_parent = nullptr;
    RECT m_bounds{0, 0, 9999, 9999};
    bool m_dragActive = false;
    POINT m_dragStart{};
    bool m_onTop = false;

    friend class CVContainer;
    friend class CVWndMgr;
};

} // namespace miniskin
