#pragma once
// The wizard's one top-level window. Its root is the CSeravonMainContainer;
// closing asks the root first; destroying it ends the message loop. A refused
// second start of the program brings it to the front (WM_COME_FORWARD).

#include "ui/CVirSkinMainWnd.h"

#include <functional>

class CSeravonMainContainer;

class CSeravonWindow : public miniskin::CVirSkinMainWnd {
    DECLARE_MSG_MAP()
public:
    // WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU
    static constexpr miniskin::DWORD kStyle = 0x96080000;

    CSeravonWindow();
    miniskin::CVContainer* CreateRoot() override;
    CSeravonMainContainer* Container() const;

    // Registers the window styles the wizard's windows use beyond the application's.
    static void AddSkinStyles();
    // Called after every frame put on screen while the window is visible (benchmarks).
    void SetPaintHook(std::function<void()> hook) { m_paintHook = std::move(hook); }

private:
    miniskin::LRESULT OnSeravonCreate(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    miniskin::LRESULT OnSeravonClose(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    miniskin::LRESULT OnSeravonDestroy(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    miniskin::LRESULT OnSeravonPaint(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    // Another start of the program was refused: the person wants this window.
    miniskin::LRESULT OnComeForward(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    void SetWindowIcon();

    std::function<void()> m_paintHook;
};
