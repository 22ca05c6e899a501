// A keystroke in a multi-line text field holding 10,000 characters: from the
// key message reaching the host window to its dirty rectangle painted into the
// off-screen surface (putting it on screen depends on the X server and is not
// included). Each iteration types a character or takes it back with
// Backspace, so the text keeps its length. The text is 100 paragraphs of 100
// characters, or one paragraph of 10,000 (the worst case: every keystroke
// lays the whole paragraph out again).

#include "ui/CAppSkin.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVRichEdit.h"
#include "ui/CVirSkinWnd.h"
#include "platform/EventLoop.h"

#include <benchmark/benchmark.h>

using namespace miniskin;

namespace {

std::wstring Text(int paragraphs)
{
    const int perParagraph = 10000 / paragraphs;
    std::wstring text;
    const std::wstring words = L"lorem ipsum dolor sit amet 模型管家 consectetur adipiscing elit ";
    for (int p = 0; p < paragraphs; ++p) {
        std::wstring paragraph;
        while (int(paragraph.size()) < perParagraph - (p + 1 < paragraphs ? 1 : 0)) paragraph += words[paragraph.size() % words.size()];
        text += paragraph;
        if (p + 1 < paragraphs) text += L'\n';
    }
    return text;
}

void BM_KeystrokeToPaintedDirtyRect(benchmark::State& state)
{
    CScreenDpi::Force(96);
    CSkinMgr::GetInstance()->Init(0, 0, 0);
    CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
    CVirSkinWnd window;
    window.Create(0, L"Bench", L"bench", WS_POPUP, 0, 0, 420, 300, nullptr);
    auto* edit = new CVRichEdit(1, ES_MULTILINE);
    edit->Create(window.Root(), 10, 10, 400, 280);
    edit->SetFont(CSkinMgr::GetInstance()->GetFont(L"normal_font"));
    edit->SetText(Text(int(state.range(0))));
    window.Root()->SetFocus(edit);
    // Caret in the middle of the text, then everything painted once.
    for (int i = 0; i < 5000; ++i) edit->HandleKey(VK_LEFT, false, false);
    window.RenderAll();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            platform::SendMessage(window.GetHwnd(), WM_KEYDOWN, VK_BACK, 0);
        else
            platform::SendMessage(window.GetHwnd(), WM_CHAR, L'x', 0);
        typed = !typed;
        benchmark::DoNotOptimize(window.PaintDirty());
    }
    state.counters["chars"] = double(edit->Model().Length());
    state.counters["dirty_px"] = double(window.LastPaintRect().Width()) * window.LastPaintRect().Height();
}
BENCHMARK(BM_KeystrokeToPaintedDirtyRect)->ArgName("paragraphs")->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
