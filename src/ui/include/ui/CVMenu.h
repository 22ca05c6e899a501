#pragma once
// The skinned popup menu: a floating, layered window that never takes the
// focus. Track lays the rows out, places the menu at the point (kept on the
// screen) and unrolls it with timer 1001; a click on a row, Enter, Escape, a
// press anywhere else in the program or the program losing the focus rolls it
// up again with timer 1002, and it hides itself ("miniskin:WM_HIDEWINDOW").
// While it shows, the keys of the program's other windows come to it. The
// chosen row's id reaches the owner as WM_COMMAND through its SendNotify.

#include "ui/CFloatWnd.h"

namespace miniskin {

class CMLMainContainer;

constexpr UINT MF_GRAYED = 0x0002;
constexpr UINT MF_SEPARATOR = 0x0800;

class CVMenu : public CFloatWnd {
    DECLARE_MSG_MAP()
public:
    static constexpr UINT_PTR kOpenTimer = 1001;
    static constexpr UINT_PTR kCloseTimer = 1002;
    static constexpr UINT kAnimationMs = 10;

    // styleName: the skin's menu style ("menu" when empty).
    explicit CVMenu(const wchar_t* styleName = L"menu");
    ~CVMenu() override;

    // Creates the (hidden) window.
    bool Create();
    void AddItem(UINT flags, UINT id, const std::wstring& text);
    void RemoveAll();
    // (x, y): screen point; downward: unroll below it (otherwise above).
    void Track(CVWndBase* owner, int x, int y, bool downward);
    // Starts rolling up (timer 1002).
    void Close();
    bool IsOpen() const;
    bool IsClosing() const { return m_closing; }
    int FullHeight() const { return m_fullHeight; }
    int CurrentHeight() const { return m_height; }
    CVWndBase* Owner() const { return m_owner; }
    CMLMainContainer* MenuRoot() const;
    void SetWidthLimit(int limit) { m_widthLimit = limit; }

    // Called by the root when a row is chosen.
    void OnItemChosen(UINT id, LPARAM lParam);

    CVContainer* CreateRoot() override;
    bool OnHookKey(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDismiss() override;
    void OnAfterHide() override;

protected:
    LRESULT OnMenuTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnHideMenu(WPARAM wParam, LPARAM lParam);
    void OpenStep();
    void CloseStep();
    void ApplyHeight();

private:
    std::wstring m_styleName;
    CVWndBase* m_owner = nullptr;
    bool m_downward = true;
    int m_fullHeight = 0;
    int m_height = 0;
    int m_width = 0;
    int m_widthLimit = 200;
    POINT m_anchor{};   // the tracked point (bottom edge when unrolling upwards)
    bool m_closing = false;
};

} // namespace miniskin
