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
#include "platform/EventLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace miniskin;
using miniwnd::CWindowSystem;

namespace {

// The rounded outline of a background image, in its own 96-DPI pixels: the
// first fully opaque pixel on each side and the corner radius.
struct Outline {
    double inset;
    double radius;
};
constexpr Outline kViewBackground{5, 8};   // view_bg.png: 4 px of shadow, a 1-px line, corners of 8
constexpr Outline kTipBackground{1, 5};    // tips_bkg.png: the line on the edge, corners of 5

// Counts the pixels inside the scaled outline whose alpha is not 255, and
// those that lie outside the shape when a shape is given.
struct Holes {
    int transparent = 0;
    int unshaped = 0;
    int checked = 0;
    POINT first{-1, -1};
};

Holes FindHoles(cairo_surface_t* surface, const Outline& outline, const CRegion* shape)
{
    Holes holes;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const double scale = CScreenDpi::LogPixelsX() / 96.0;
    // One pixel more than the scaled outline: the scaled line is blended over it.
    const double inset = std::ceil(outline.inset * scale) + 1;
    const double radius = outline.radius * scale;
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The shape as a mask (a region's own look-up walks all its rows).
    std::vector<bool> inShape;
    if (shape) {
        inShape.assign(size_t(width) * size_t(height), false);
        for (const RECT& r : shape->Rects())
            for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
                for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x) inShape[size_t(y) * width + x] = true;
    }
    for (int y = int(inset); y < height - int(inset); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = int(inset); x < width - int(inset); ++x) {
            // Distance into the corner's arc (the centre sits radius inside the inset).
            const double cx = std::clamp(x + 0.5, inset + radius, width - inset - radius);
            const double cy = std::clamp(y + 0.5, inset + radius, height - inset - radius);
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius - 1.5) continue;
            ++holes.checked;
            const bool transparent = (row[x] >> 24) != 0xFF;
            const bool unshaped = shape && !inShape[size_t(y) * width + x];
            if (transparent) ++holes.transparent;
            if (unshaped) ++holes.unshaped;
            if ((transparent || unshaped) && holes.first.x < 0) holes.first = POINT{x, y};
        }
    }
    return holes;
}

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
        const Holes holes = FindHoles(surface, outline, shape);
        EXPECT_GT(holes.checked, 1000) << kind;
        EXPECT_EQ(0, holes.transparent) << kind << " at " << GetParam() << " DPI: first hole at " << holes.first.x << ","
                                        << holes.first.y;
        EXPECT_EQ(0, holes.unshaped) << kind << " at " << GetParam() << " DPI: first cut at " << holes.first.x << ","
                                     << holes.first.y;
    }
};

TEST_P(WindowOpacityTest, MainWindowAndDialogsAreOpaqueInsideTheirShape)
{
    MainWindow main;
    ASSERT_TRUE(main.Create(0, L"GPUISkin", L"main", WS_POPUP, 0, 0, ScaleX(780), ScaleY(680), nullptr));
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
    ASSERT_TRUE(svtest::PumpUntil([&] { return menu.CurrentHeight() == menu.FullHeight(); }));
    ExpectOpaque("popup menu", menu.RenderAll(), kViewBackground, nullptr);

    CPopupTips tips;
    const POINT at{10, 10};
    tips.ShowTip(L"查看SV大模型部署教程", &at);
    ASSERT_TRUE(CWindowSystem::IsWindowVisible(tips.GetHwnd()));
    ExpectOpaque("tooltip", tips.RenderAll(), kTipBackground, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowOpacityTest, ::testing::Values(96, 120, 144, 168, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
