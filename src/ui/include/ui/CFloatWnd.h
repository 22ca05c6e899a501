#pragma once
// A floating window (tooltips, popup menus): shown without taking the focus,
// always on top, one current floating window per process. While it shows, a
// message filter watches the input of the other windows: keys go to OnHookKey
// (and to this window when it returns true); a press anywhere else, or a wheel
// over another window (or over this one unless noWheelHide), hides it.

#include "ui/CVirSkinWnd.h"

namespace miniskin {

class CFloatWnd : public CVirSkinWnd {
    DECLARE_MSG_MAP()
public:
    explicit CFloatWnd(bool layered = true);
    ~CFloatWnd() override;

    void ShowAt(int x, int y, int width, int height);
    // post: ask by message (safe from inside handlers); otherwise hide now.
    void Hide(bool post);
    static CFloatWnd* Current();
    void SetNoWheelHide(bool on) { m_noWheelHide = on; }

    virtual void OnBeforeShow();
    virtual void OnAfterHide();
    // Return true to receive a key meant for another window.
    virtual bool OnHookKey(UINT msg, WPARAM wParam, LPARAM lParam);
    // A press elsewhere, a wheel or the program losing the focus: hides (by message).
    virtual void OnDismiss();

protected:
    LRESULT OnActivateApp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnHideWindow(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseFloat(WPARAM wParam, LPARAM lParam);
    bool Filter(platform::MSG& msg);
    void Unhook();

    bool m_hooked = false;
    bool m_noWheelHide = false;
};

} // namespace miniskin
