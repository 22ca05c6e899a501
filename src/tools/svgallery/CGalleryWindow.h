#pragma once
// The gallery's main window: a frameless, sizable main window whose root shows
// the skin images and the framework's controls, and reports button clicks in
// its status line.

#include "ui/CVirSkinMainWnd.h"

#include <functional>

namespace miniskin {
class CVStatic;
}

namespace svgallery {

class CGalleryContainer : public miniskin::CVirSkinMainContainer {
public:
    CGalleryContainer();
    void OnCreate() override;
    void OnSize() override;
    miniskin::LRESULT SendNotify(miniskin::UINT msg, miniskin::WPARAM wParam, miniskin::LPARAM lParam) override;
    void Draw(miniskin::HDC dc, const miniskin::RECT* clip) override;

private:
    void AddTexts(int y);
    void AddIcons(int y);
    void AddButtons(int y);
    void AddListSection(int x, int y);
    void AddEdits();
    void AddControlsBand(int y);
    miniskin::CVStatic* m_status = nullptr;
};

class CGalleryWindow : public miniskin::CVirSkinMainWnd {
    DECLARE_MSG_MAP()
public:
    // Called once, after the first frame was put on screen.
    using FirstFrameHook = std::function<void()>;
    explicit CGalleryWindow(FirstFrameHook onFirstFrame = nullptr);
    miniskin::CVContainer* CreateRoot() override;

    // The window's size at 96 DPI.
    static constexpr int kWidth = 780;
    static constexpr int kHeight = 880;
    static constexpr miniskin::DWORD kStyle = miniskin::WS_POPUP | miniskin::WS_SYSMENU | miniskin::WS_THICKFRAME |
                                              miniskin::WS_MINIMIZEBOX | miniskin::WS_MAXIMIZEBOX;
    // Registers the window style "gallery" with the skin manager.
    static void AddSkinStyle();

private:
    miniskin::LRESULT OnGalleryDestroy(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    miniskin::LRESULT OnGalleryPaint(miniskin::WPARAM wParam, miniskin::LPARAM lParam);
    FirstFrameHook m_onFirstFrame;
};

} // namespace svgallery
