// Scrolling a long list: one frame is the offset change (the body moves, the
// view is invalidated) and the repaint of the dirty part of the window's
// off-screen surface, at 96 DPI. The gallery's rows (label, bar, mark) in a
// 216 x 240 list; 100, 1,000 and 10,000 rows show whether a frame grows with
// the row count. Putting the surface on screen is not included.

#include "CGalleryList.h"

#include "ui/CAppSkin.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVListView.h"
#include "ui/CVirSkinWnd.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace miniskin;

namespace {

class ListWindow : public CVirSkinWnd {
public:
    ListWindow() : CVirSkinWnd(false) {}
};

struct Fixture {
    std::unique_ptr<ListWindow> window;
    CVListView* list = nullptr;
};

Fixture OpenList(int rows)
{
    CScreenDpi::Force(96);
    CSkinMgr::GetInstance()->Clear();
    CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
    Fixture f;
    f.window = std::make_unique<ListWindow>();
    f.window->Create(0, L"ListBench", L"list", WS_POPUP, 0, 0, 260, 300, nullptr);
    f.list = svgallery::AddLongList(f.window->Mgr().Root(), 20, 20, 216, 240, rows);
    f.window->RenderAll();   // images decoded, fonts created
    return f;
}

// Scrolls down by 7 pixels a frame (wrapping at the end) and paints.
void BM_ListScrollFrame(benchmark::State& state)
{
    Fixture f = OpenList(int(state.range(0)));
    const int maxY = f.list->GetMaxScrollY();
    int y = 0;
    for (auto _ : state) {
        y = (y + 7) % (maxY + 1);
        f.list->ScrollTo(0, y, true);
        benchmark::DoNotOptimize(f.window->PaintDirty());
    }
    state.counters["rows"] = double(f.list->Items().size());
    state.counters["dirty_px"] = double(f.window->LastPaintRect().Width()) * f.window->LastPaintRect().Height();
}
BENCHMARK(BM_ListScrollFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The offset change alone: only the body's rectangle moves (rows catch up when painted).
void BM_ListScrollOffsetOnly(benchmark::State& state)
{
    Fixture f = OpenList(int(state.range(0)));
    const int maxY = f.list->GetMaxScrollY();
    int y = 0;
    for (auto _ : state) {
        y = (y + 7) % (maxY + 1);
        f.list->ScrollTo(0, y, false);
    }
}
BENCHMARK(BM_ListScrollOffsetOnly)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
