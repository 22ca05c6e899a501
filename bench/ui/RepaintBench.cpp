// Painting cost of the gallery window (background, caption, ~45 controls) into
// its off-screen surface: a full repaint at 96 and 144 DPI, and the repaint of
// one hovered button's dirty rectangle. Putting the surface on screen is not
// included (it depends on the X server).

#include "CGalleryWindow.h"

#include "ui/CAppSkin.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVWndMgr.h"

#include <benchmark/benchmark.h>

using namespace miniskin;

namespace {

std::unique_ptr<svgallery::CGalleryWindow> OpenGallery(int dpi)
{
    CScreenDpi::Force(dpi);
    CSkinMgr::GetInstance()->Clear();
    CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
    svgallery::CGalleryWindow::AddSkinStyle();
    auto window = std::make_unique<svgallery::CGalleryWindow>();
    window->Create(0, L"SvGallery", L"SV模型管家 · 控件一览", svgallery::CGalleryWindow::kStyle, 0, 0, ScaleX(svgallery::CGalleryWindow::kWidth),
                   ScaleY(svgallery::CGalleryWindow::kHeight), nullptr);
    window->RenderAll();   // images decoded, fonts created
    return window;
}

void BM_FullRepaint(benchmark::State& state)
{
    auto window = OpenGallery(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(window->RenderAll());
    state.counters["controls"] = double(window->Root()->Children().size());
    state.counters["pixels"] = double(window->ClientRect().Width()) * window->ClientRect().Height();
}
BENCHMARK(BM_FullRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_HoveredButtonRepaint(benchmark::State& state)
{
    auto window = OpenGallery(int(state.range(0)));
    CVWndBase* button = window->Root()->FindChild(3002);
    const RECT r = button->Rect();
    const POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const POINT outside{r.left - 20, r.top - 20};
    bool in = false;
    for (auto _ : state) {
        // Hover toggles the button's state; only its rectangle is painted.
        window->Mgr().OnMouseMove(in ? outside : inside);
        in = !in;
        benchmark::DoNotOptimize(window->PaintDirty());
    }
    state.counters["dirty_px"] = double(window->LastPaintRect().Width()) * window->LastPaintRect().Height();
}
BENCHMARK(BM_HoveredButtonRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

} // namespace
