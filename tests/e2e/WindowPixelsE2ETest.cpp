// Every kind of host window on the real test display at 96 to 192 DPI: what
// the X server shows inside the rounded outline of the window's background is
// the window's own opaque paint (not the desktop through a hole, not cut away
// by the window's shape), and around a floating window over a white window the
// white stays (no dark halo where its shadow is faint). Windows of this
// process, pixels read back from the screen.

#include "Desktop.h"
#include "ScreenPixels.h"
#include "common/PumpUntil.h"
#include "common/SkinOutline.h"
#include "ui/CAppSkin.h"
#include "ui/CDrawRender.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CPopupTips.h"
#include "ui/CRegion.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVMenu.h"
#include "ui/CVWndMgr.h"
#include "ui/CVirSkinMainContainer.h"
#include "ui/CVirSkinMainDlg.h"
#include "ui/CVirSkinMainWnd.h"
#include "ui/CWindowSystem.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace miniskin;
using miniwnd::CWindowSystem;

namespace {

// Windows under test are placed 20 pixels in from the screen's corner, inside the backdrop that
// starts at 0,0.
constexpr int kLeft = 20;
constexpr int kTop = 20;

class MainWindow : public CVirSkinMainWnd {
public:
    CVContainer* CreateRoot() override { return new CVirSkinMainContainer(L"install_window"); }
};

class StartupDialog : public CVirSkinMainDlg {
public:
    CVContainer* CreateRoot() override { return new CVirSkinMainContainer(L"install_window"); }
};

// A white window for floating windows to open over.
class WhiteFill : public CVContainer {
public:
    // Fills its whole rectangle with opaque white, so a screen pixel near a floating window that
    // is not 0xFFFFFF was changed by that window.
    void Draw(HDC dc, const RECT*) override { Mgr()->GetRenderer()->FillRect(dc, m_rect, 0xFFFFFFFF); }
};
class Backdrop : public CVirSkinWnd {
public:
    CVContainer* CreateRoot() override { return new WhiteFill(); }
};

class WindowPixelsE2ETest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!e2e::HaveDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on";
        // The DPI is forced before the display and the skin are set up, so each instance of the
        // suite builds its windows at its own DPI.
        CScreenDpi::Force(GetParam());
        ASSERT_TRUE(CWindowSystem::InitDisplay());
        // The skin manager is cleared here and again in TearDown, so each test starts from an
        // empty manager before Init and Setup load the skin folder.
        CSkinMgr::GetInstance()->Clear();
        CSkinMgr::GetInstance()->Init(0, 0, 0);
        CAppSkin::Setup(L"" SV_SOURCE_DIR "/skin");
        // m_screen opened its own display connection when the fixture was built; without it no
        // pixel can be read back.
        ASSERT_TRUE(m_screen.IsOpen());
    }
    void TearDown() override
    {
        CSkinMgr::GetInstance()->Clear();
        CScreenDpi::Force(0);
    }

    // Pixels inside the outline where the screen does not show the window's
    // own opaque paint, counted once the screen has settled (or the wait ended).
    svtest::OutlineHoles ScreenHoles(CVirSkinWnd& window, const svtest::Outline& outline)
    {
        svtest::OutlineHoles holes;
        // Polls until at least one pixel was compared and none was bad; if the 30-second wait ends
        // first, the last comparison is returned so the test can report it.
        svtest::PumpUntil([&] {
            holes = CompareWithScreen(window, outline);
            return holes.checked > 0 && holes.bad == 0;
        }, 30000);
        return holes;
    }

    svtest::OutlineHoles CompareWithScreen(CVirSkinWnd& window, const svtest::Outline& outline)
    {
        cairo_surface_t* surface = window.Surface();
        const RECT onScreen = CWindowSystem::GetWindowRect(window.GetHwnd());
        // Nothing is compared until the window has a surface and a non-empty rectangle on screen;
        // a default result is returned instead.
        if (!surface || onScreen.Width() <= 0 || onScreen.Height() <= 0) return {};
        // cairo requires a flush before its image data is read directly.
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        // The surface and the on-screen rectangle must match in size, because pixel (x, y) of one
        // is compared with pixel (x, y) of the other.
        if (width != onScreen.Width() || height != onScreen.Height()) return {};
        const std::vector<uint32_t> screen = m_screen.Grab(onScreen.left, onScreen.top, width, height);
        if (screen.empty()) return {};
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const svtest::OutlineHoles holes = svtest::FindOutlineHoles(width, height, outline, GetParam(), [&](int x, int y) {
            // Each painted pixel is read as a 32-bit word with alpha in the top byte, as in
            // cairo's ARGB32 layout; rows are stride bytes apart, which can be more than width
            // times four.
            const uint32_t painted = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            // The predicate marks a pixel as a hole when the window did not paint it fully opaque
            // or the screen shows another colour there.
            return (painted >> 24) != 0xFF || screen[size_t(y) * width + x] != (painted & 0xFFFFFF);
        });
        return holes;
    }

    // Pixels of a floating window over white that its paint leaves mostly
    // transparent but the screen does not show white, once settled.
    int DarkenedBackdrop(CVirSkinWnd& window)
    {
        int darkened = -1;
        svtest::PumpUntil([&] {
            // Reset on each try so that a failed grab reports -1 rather than a count from an
            // earlier pass; -1 is also returned if no grab ever matched the window.
            darkened = -1;
            cairo_surface_t* surface = window.Surface();
            const RECT onScreen = CWindowSystem::GetWindowRect(window.GetHwnd());
            if (!surface || cairo_image_surface_get_width(surface) != onScreen.Width() ||
                cairo_image_surface_get_height(surface) != onScreen.Height())
                return false;
            cairo_surface_flush(surface);
            const std::vector<uint32_t> screen = m_screen.Grab(onScreen.left, onScreen.top, onScreen.Width(), onScreen.Height());
            if (screen.empty()) return false;
            const auto* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            darkened = 0;
            for (int y = 0; y < onScreen.Height(); ++y)
                for (int x = 0; x < onScreen.Width(); ++x) {
                    const uint32_t painted = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                    // Only pixels the window leaves below CRegion::kShapeAlpha are checked, since
                    // the white backdrop should show there; any other colour counts as darkened.
                    if ((painted >> 24) < CRegion::kShapeAlpha && screen[size_t(y) * onScreen.Width() + x] != 0xFFFFFF)
                        ++darkened;
                }
            return darkened == 0;
        }, 30000);
        return darkened;
    }

    void ExpectShownWhole(const char* kind, CVirSkinWnd& window, const svtest::Outline& outline)
    {
        const svtest::OutlineHoles holes = ScreenHoles(window, outline);
        // Requiring more than 1000 checked pixels keeps a pass that compared almost nothing from
        // counting as success.
        EXPECT_GT(holes.checked, 1000) << kind;
        EXPECT_EQ(0, holes.bad) << kind << " at " << GetParam() << " DPI: " << holes.bad << " of " << holes.checked
                                << " pixels not shown, the first at " << holes.firstX << "," << holes.firstY;
    }

    template <typename Window>
    void ShowAndCheck(const char* kind, Window& window)
    {
        // SWP_NOSIZE keeps the size given at creation and SWP_NOACTIVATE leaves focus alone; only
        // the position moves to kLeft, kTop.
        CWindowSystem::SetWindowPos(window.GetHwnd(), kLeft, kTop, 0, 0, miniwnd::SWP_NOSIZE | miniwnd::SWP_NOACTIVATE);
        CWindowSystem::ShowWindow(window.GetHwnd(), miniwnd::SW_SHOW);
        ExpectShownWhole(kind, window, svtest::kViewBackground);
        // Each window is destroyed before the next one is created at the same place.
        window.DestroyWindow();
    }

    e2e::ScreenPixels m_screen;
};

TEST_P(WindowPixelsE2ETest, MainWindowAndDialogsShowTheirWholeBackground)
{
    MainWindow main;
    ASSERT_TRUE(main.Create(0, L"GPUISkin", L"main", WS_POPUP, kLeft, kTop, ScaleX(400), ScaleY(300), nullptr));
    ShowAndCheck("main window", main);

    StartupDialog startup;
    ASSERT_TRUE(startup.Create(0, L"GPUISkin", L"", CVirSkinMainDlg::kDialogStyle, kLeft, kTop, ScaleX(570), ScaleY(175),
                               nullptr));
    ShowAndCheck("start-up dialog", startup);

    CMessageBoxDlg box(1, L"获取模型列表失败，请检查网络。");
    ASSERT_TRUE(box.Create(0, L"GPUISkin", L"提示", CVirSkinMainDlg::kDialogStyle, kLeft, kTop, ScaleX(400), ScaleY(185),
                           nullptr));
    ShowAndCheck("message box", box);
}

TEST_P(WindowPixelsE2ETest, PopupMenuAndTooltipShowTheirWholeBackground)
{
    Backdrop backdrop;
    // The white backdrop spans the screen's corner from 0,0, so the menu and the tooltip at 20,20
    // open over white.
    ASSERT_TRUE(backdrop.Create(0, L"GPUISkin", L"backdrop", WS_POPUP, 0, 0, ScaleX(500), ScaleY(400), nullptr));
    CWindowSystem::ShowWindow(backdrop.GetHwnd(), miniwnd::SW_SHOW);

    CVMenu menu;
    ASSERT_TRUE(menu.Create());
    menu.AddItem(0, 0x301, L"复制(&C)");
    menu.AddItem(MF_SEPARATOR, 0, L"");
    menu.AddItem(MF_GRAYED, 0xB1, L"全部选择(&A)");
    menu.Track(nullptr, kLeft, kTop, true);
    // The menu is checked only once it has reached its full height, so the comparison does not run
    // on a window that is still changing size.
    ASSERT_TRUE(svtest::PumpUntil([&] { return menu.CurrentHeight() == menu.FullHeight(); }));
    ExpectShownWhole("popup menu", menu, svtest::kViewBackground);
    EXPECT_EQ(0, DarkenedBackdrop(menu)) << "popup menu at " << GetParam() << " DPI";
    menu.Hide(false);

    CPopupTips tips;
    const POINT at{kLeft, kTop};
    tips.ShowTip(L"查看SV大模型部署教程", &at);
    ExpectShownWhole("tooltip", tips, svtest::kTipBackground);
    EXPECT_EQ(0, DarkenedBackdrop(tips)) << "tooltip at " << GetParam() << " DPI";
    tips.HideTip();
}

// Five DPI values from 96 to 192 in steps of 24, with each instance named by its DPI.
INSTANTIATE_TEST_SUITE_P(Dpi, WindowPixelsE2ETest, ::testing::Values(96, 120, 144, 168, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
