// Every kind of host window with a skin background, painted at 96 to 192 DPI:
// inside the rounded outline of its background the painted surface is opaque
// and, for the shaped main windows and dialogs, inside the window's shape.
// (The skin's 96-DPI images keep their own margins; only the corners drawn on
// screen grow with the DPI.)

#include "ui/CAppSkin.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CPopupTips.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVMenu.h"
#include "ui/CVirSkinMainContainer.h"
#include "ui/CVirSkinMainDlg.h"
#include "ui/CVirSkinMainWnd.h"
#include "ui/CWindowSystem.h"
#include "common/PumpUntil.h"
#include "common/SkinOutline.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace miniskin;
using miniwnd::CWindowSystem;

namespace {

using svtest::kTipBackground;
using svtest::kViewBackground;
using svtest::Outline;

// Checks that each skinned host window renders opaque pixels inside its background outline at
// every tested DPI. Before each test the fixture forces the DPI from the test parameter, resets
// the skin manager and loads the skin, and it clears both again afterwards. Each test creates a
// window, renders it to a cairo image surface and passes the surface to ExpectOpaque. ExpectOpaque
// lets svtest::FindOutlineHoles visit the pixels inside the outline and counts those that are not
// fully opaque or that fall outside the window's region. MainWindow and StartupDialog only supply
// the skin's main container as their root.
class MainWindow : public CVirSkinMainWnd {
public:
    CVContainer* CreateRoot() override { return new CVirSkinMainContainer(L"install_window"); }
};

class StartupDialog : public CVirSkinMainDlg {
public:
    CVContainer* CreateRoot() override { return new CVirSkinMainContainer(L"install_window"); }
};

class WindowOpacityTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The DPI is forced first so it is in place before the skin loads and before any
        // ScaleX/ScaleY call in the test body.
        CScreenDpi::Force(GetParam());
        CSkinMgr::GetInstance()->Clear();
        CSkinMgr::GetInstance()->Init(0, 0, 0);
        CAppSkin::Setup(L"" SV_SOURCE_DIR "/skin");
    }
    void TearDown() override
    {
        CSkinMgr::GetInstance()->Clear();
        CScreenDpi::Force(0);
    }
    void ExpectOpaque(const char* kind, cairo_surface_t* surface, const Outline& outline, const CRegion* shape)
    {
        ASSERT_NE(nullptr, surface) << kind;
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The shape as a mask (a region's own look-up walks all its rows).
        std::vector<bool> inShape(size_t(width) * size_t(height), shape == nullptr);
        if (shape)
            for (const RECT& r : shape->Rects())
                for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
                    for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x) inShape[size_t(y) * width + x] = true;
        int transparent = 0, unshaped = 0;
        const svtest::OutlineHoles holes = svtest::FindOutlineHoles(width, height, outline, GetParam(), [&](int x, int y) {
            // This reads the pixel as one 32-bit word whose top 8 bits hold alpha, so 0xFF102030
            // passes while 0xFE102030 counts as clear.
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            const bool clear = (pixel >> 24) != 0xFF;
            const bool cut = !inShape[size_t(y) * width + x];
            transparent += clear;
            unshaped += cut;
            // A pixel can be both clear and cut; each counter counts it, and returning true
            // reports it as a hole.
            return clear || cut;
        });
        // This keeps a test from passing when the outline covers almost no pixels.
        EXPECT_GT(holes.checked, 1000) << kind;
        EXPECT_EQ(0, transparent) << kind << " at " << GetParam() << " DPI: first hole at " << holes.firstX << ","
                                  << holes.firstY;
        EXPECT_EQ(0, unshaped) << kind << " at " << GetParam() << " DPI: first cut at " << holes.firstX << "," << holes.firstY;
    }
};

TEST_P(WindowOpacityTest, MainWindowAndDialogsAreOpaqueInsideTheirShape)
{
    MainWindow main;
    ASSERT_TRUE(main.Create(0, L"GPUISkin", L"main", WS_POPUP, 0, 0, ScaleX(780), ScaleY(680), nullptr));
    // Passing the window region also fails any outline pixel that falls outside the shaped window.
    ExpectOpaque("main window", main.RenderAll(), kViewBackground, &main.WindowRegion());

    StartupDialog startup;
    ASSERT_TRUE(startup.Create(0, L"GPUISkin", L"", CVirSkinMainDlg::kDialogStyle, 0, 0, ScaleX(570), ScaleY(175), nullptr));
    ExpectOpaque("start-up dialog", startup.RenderAll(), kViewBackground, &startup.WindowRegion());

    for (int kind : {0, 1, 3}) {
        CMessageBoxDlg box(kind, L"获取模型列表失败，请检查网络。");
        ASSERT_TRUE(box.Create(0, L"GPUISkin", L"提示", CVirSkinMainDlg::kDialogStyle, 0, 0, ScaleX(400), ScaleY(185), nullptr));
        const std::string name = "message box of kind " + std::to_string(kind);
        ExpectOpaque(name.c_str(), box.RenderAll(), kViewBackground, &box.WindowRegion());
    }
}

TEST_P(WindowOpacityTest, PopupMenuAndTooltipAreOpaqueInsideTheirOutline)
{
    CVMenu menu;
    ASSERT_TRUE(menu.Create());
    menu.AddItem(0, 0x304, L"撤销(&U)");
    menu.AddItem(MF_SEPARATOR, 0, L"");
    menu.AddItem(MF_GRAYED, 0x300, L"剪切(&T)");
    menu.AddItem(0, 0xB1, L"全部选择(&A)");
    menu.Track(nullptr, 10, 10, true);
    // The menu grows towards its full height, so rendering waits until both heights match.
    ASSERT_TRUE(svtest::PumpUntil([&] { return menu.CurrentHeight() == menu.FullHeight(); }));
    // The menu and the tooltip have no region, so only their alpha is checked.
    ExpectOpaque("popup menu", menu.RenderAll(), kViewBackground, nullptr);

    CPopupTips tips;
    const POINT at{10, 10};
    tips.ShowTip(L"查看SV大模型部署教程", &at);
    // The tip must be visible before it is rendered.
    ASSERT_TRUE(CWindowSystem::IsWindowVisible(tips.GetHwnd()));
    ExpectOpaque("tooltip", tips.RenderAll(), kTipBackground, nullptr);
}

// The name generator makes each DPI its own test name, such as a suffix of 144.
INSTANTIATE_TEST_SUITE_P(Dpi, WindowOpacityTest, ::testing::Values(96, 120, 144, 168, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
