// The tooltip window: segments cut after line feeds and parsed from their
// descriptors, line layout and window size, placement at the cursor and at the
// right edge of the work area, hiding by a press elsewhere, and the tooltips of
// buttons and of truncated statics on hover.

#include "common/PumpUntil.h"
#include "ui/CAppSkin.h"
#include "ui/CDrawRender.h"
#include "ui/CPopupTips.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButton.h"
#include "ui/CVStatic.h"
#include "ui/CVirSkinWnd.h"
#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>


using namespace miniskin;
using svtest::PumpUntil;
using miniwnd::CWindowSystem;

namespace {

// Measures the segment's first DrawLength() characters in its own font through the layered
// renderer, giving the size the layout checks below expect for a line.
SIZE Measure(const TipSegment& s)
{
    SIZE size;
    CDrawRender::GdiLayered()->MeasureText(s.text.c_str(), s.DrawLength(), s.font, nullptr, &size);
    return size;
}

class PopupTipsTest : public ::testing::Test {
protected:
    // The suite runs at 96 DPI; the layout test switches to 144 and sets 96 back itself.
    static void SetUpTestSuite()
    {
        CScreenDpi::Force(96);
        CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
    }
    void SetUp() override
    {
        // A shown owner window at (100,100), 300 by 200, so that presses and mouse moves sent to
        // it are handled.
        ASSERT_TRUE(m_window.Create(0, L"Test", L"owner", WS_POPUP, 100, 100, 300, 200, nullptr));
        CWindowSystem::ShowWindow(m_window.GetHwnd(), miniwnd::SW_SHOW);
    }
    // Returns the current float window only when it is a CPopupTips and visible, so a test can
    // assert either that a tip shows or that none does.
    static CPopupTips* VisibleTips()
    {
        auto* tips = dynamic_cast<CPopupTips*>(CFloatWnd::Current());
        return tips && CWindowSystem::IsWindowVisible(tips->GetHwnd()) ? tips : nullptr;
    }
    CVirSkinWnd m_window;
};

TEST_F(PopupTipsTest, TextIsCutAfterLineFeedsIntoGreySegments)
{
    CPopupTips tips;
    tips.SetTipText(L"第一行\n第二行");
    ASSERT_EQ(2u, tips.Segments().size());
    // The line feed stays at the end of the segment it closes.
    EXPECT_EQ(L"第一行\n", tips.Segments()[0].text);
    EXPECT_TRUE(tips.Segments()[0].EndsLine());
    EXPECT_EQ(L"第二行", tips.Segments()[1].text);
    for (const TipSegment& s : tips.Segments()) {
        // Text without a descriptor gets grey 0x6D6D6D, normal_font and format 0x824 in each
        // segment.
        EXPECT_EQ(0x6D6D6Du, s.colour);
        EXPECT_EQ(CSkinMgr::GetInstance()->GetFont(L"normal_font"), s.font);
        EXPECT_EQ(0x824u, s.format);
    }
    tips.SetTipText(L"一\n\n三\n");
    // An empty line keeps a lone "\n" segment, and the trailing line feed opens no empty fourth
    // segment.
    ASSERT_EQ(3u, tips.Segments().size());
    EXPECT_EQ(L"\n", tips.Segments()[1].text);
    EXPECT_EQ(L"三\n", tips.Segments()[2].text);

    // A very long text is cut with its descriptor (1023 characters in all).
    tips.SetTipText(std::wstring(2000, L'x'));
    ASSERT_EQ(1u, tips.Segments().size());
    // 2000 characters are cut so that descriptor and text come to 1023; the text keeps 1023 − 5 =
    // 1018 of them.
    EXPECT_EQ(1023u - 5u, tips.Segments()[0].text.size());
}

TEST_F(PopupTipsTest, DescriptorsGiveTextColourAndFont)
{
    HFONT normal = CSkinMgr::GetInstance()->GetFont(L"normal_font");
    HFONT bold = CSkinMgr::GetInstance()->GetFont(L"bold_font");
    struct Case {
        const wchar_t* descriptor;
        const wchar_t* text;
        COLORREF colour;
        HFONT font;
    } cases[] = {
        {L"text=a,color=#112233,font=bold_font", L"a", 0x332211, bold},   // red and blue swap places
        {L"text=a,color=#000000", L"a", 0xFFFFFF, normal},                 // zero is white
        {L"text=a,color=", L"a", 0xFFFFFF, normal},
        {L"text=a", L"a", 0xFFFFFF, normal},
        {L"font=bold_font,text=b", L"b", 0xFFFFFF, bold},
        {L"text=x=1, y=2,color=#6d6d6d", L"x=1, y=2", 0x6D6D6D, normal},   // ',' and '=' stay in the text
        {L"", L"", 0xFFFFFF, normal},
    };
    for (const Case& c : cases) {
        const TipSegment s = CPopupTips::ParseSegment(c.descriptor);
        EXPECT_EQ(c.text, s.text) << c.descriptor;
        EXPECT_EQ(c.colour, s.colour) << c.descriptor;
        EXPECT_EQ(c.font, s.font) << c.descriptor;
    }
}

TEST_F(PopupTipsTest, LinesStackAndTheWindowWrapsTheWidestLine)
{
    CPopupTips tips;
    tips.SetTipText(L"短\n长一些的第二行");
    const SIZE size = tips.Layout();
    const TipSegment& first = tips.Segments()[0];
    const TipSegment& second = tips.Segments()[1];
    const SIZE a = Measure(first), b = Measure(second);
    // The first line starts at the padding of 5 on both axes, and the second is stacked right
    // under it.
    EXPECT_EQ((RECT{5, 5, 5 + a.cx, 5 + a.cy}), first.rect);
    EXPECT_EQ((RECT{5, 5 + a.cy, 5 + b.cx, 5 + a.cy + b.cy}), second.rect);
    // With 5 on each side, a widest line of 100 gives a window 110 wide; the height adds 13 to the
    // two lines.
    EXPECT_EQ(std::max(a.cx, b.cx) + 10, size.cx);
    EXPECT_EQ(a.cy + b.cy + 13, size.cy);

    // The padding grows with the DPI as the text does: 5 becomes 8 at 144 DPI.
    CScreenDpi::Force(144);
    const SIZE scaled = tips.Layout();
    // The DPI goes back to 96 right after the layout so that later tests run unscaled; the segment
    // rects keep the 144 DPI layout checked below.
    CScreenDpi::Force(96);
    EXPECT_EQ((RECT{8, 8, 8 + a.cx, 8 + a.cy}), first.rect);
    EXPECT_EQ(std::max(a.cx, b.cx) + 16, scaled.cx);
    EXPECT_EQ(a.cy + b.cy + 16 + 5, scaled.cy);
}

TEST_F(PopupTipsTest, OpensBelowRightOfTheCursorOrLeftOfItAtTheWorkAreaEdge)
{
    CPopupTips tips(m_window.GetHwnd());
    const RECT work = CWindowSystem::GetWorkArea(POINT{500, 500});
    struct Case {
        POINT cursor;
        bool flips;
    } cases[] = {{{500, 500}, false}, {{work.right - 20, 500}, true}};
    for (const Case& c : cases) {
        CWindowSystem::SetCursorPosOffscreen(c.cursor);
        tips.ShowTip(L"提示文字");
        ASSERT_TRUE(CWindowSystem::IsWindowVisible(tips.GetHwnd()));
        const SIZE size = tips.TipSize();
        // With the cursor at (500,500) the tip's top-left is (510,520); 20 from the right edge of
        // the work area, the tip moves left by its own width so it ends at cursor.x + 10.
        const int x = c.cursor.x + 10 - (c.flips ? size.cx : 0);
        EXPECT_EQ((RECT{x, c.cursor.y + 20, x + size.cx, c.cursor.y + 20 + size.cy}), CWindowSystem::GetWindowRect(tips.GetHwnd()));
        // The root is sized to the whole tip.
        EXPECT_EQ(size.cx, tips.Root()->Rect().Width());
        tips.HideTip();
    }
    POINT at{40, 50};
    // A given point places the top-left exactly there, with none of the cursor offsets.
    tips.ShowTip(L"提示", &at);
    EXPECT_EQ(40, CWindowSystem::GetWindowRect(tips.GetHwnd()).left);
    EXPECT_EQ(50, CWindowSystem::GetWindowRect(tips.GetHwnd()).top);

    // The background covers the window.
    cairo_surface_t* surface = tips.RenderAll();
    ASSERT_NE(nullptr, surface);
    cairo_surface_flush(surface);
    const auto* centre = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                           (tips.TipSize().cy / 2) * cairo_image_surface_get_stride(surface));
    // The pixel in the middle of the row half-way down is read as ARGB32; a non-zero alpha byte
    // means the background was painted there.
    EXPECT_NE(0u, centre[tips.TipSize().cx / 2] >> 24);

    tips.HideTip();
    EXPECT_FALSE(CWindowSystem::IsWindowVisible(tips.GetHwnd()));
    // Hiding clears the segments and the shown text as well as the window.
    EXPECT_TRUE(tips.Segments().empty());
    EXPECT_TRUE(tips.ShownText().empty());
    tips.ShowTip(L"");   // an empty text shows nothing
    EXPECT_FALSE(CWindowSystem::IsWindowVisible(tips.GetHwnd()));
}

TEST_F(PopupTipsTest, PressElsewhereHidesIt)
{
    CPopupTips tips(m_window.GetHwnd());
    tips.ShowTip(L"提示");
    ASSERT_EQ(&tips, VisibleTips());
    platform::MSG press;
    press.hwnd = m_window.GetHwnd();
    press.message = WM_LBUTTONDOWN;
    CWindowSystem::DeliverInput(press);
    // The press hides the tip only once the loop has run, so the test pumps for it.
    EXPECT_TRUE(PumpUntil([&] { return !CWindowSystem::IsWindowVisible(tips.GetHwnd()); }));
}

TEST_F(PopupTipsTest, HoverShowsTheTipsOfButtonsAndOfTruncatedStaticsOnly)
{
    auto* button = new CVButton(L"按钮", 7);
    button->SetTipText(L"按钮的提示");
    button->Create(m_window.Root(), 10, 10, 80, 30);
    auto* fits = new CVStatic(L"短", 0);
    fits->SetTipWhenTruncated(true);
    fits->Create(m_window.Root(), 10, 60, 200, 20);
    fits->AutoSize(200, false);
    // A short text auto-sized within 200 fits, so it is not truncated and shows no tip.
    EXPECT_FALSE(fits->Truncated());
    auto* cut = new CVStatic(L"这是一段放不下的很长很长的文字", 0);
    cut->SetTipWhenTruncated(true);
    cut->Create(m_window.Root(), 10, 100, 40, 20);
    cut->AutoSize(40, false);
    EXPECT_TRUE(cut->Truncated());
    // The long text is cut to the 40 it was given, and the width stays 40.
    EXPECT_EQ(40, cut->Rect().Width());

    const HWND hwnd = m_window.GetHwnd();
    // Moves go through the window's message handler, so the manager's own hit testing decides
    // which control is under the mouse.
    auto moveTo = [&](int x, int y) { platform::SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); };
    moveTo(20, 20);
    ASSERT_NE(nullptr, VisibleTips());
    EXPECT_EQ(L"按钮的提示", VisibleTips()->ShownText());
    moveTo(15, 65);   // a static that fits does not take the mouse: the tip goes, nothing replaces it
    EXPECT_EQ(nullptr, VisibleTips());
    EXPECT_EQ(HTTRANSPARENT, fits->NcHitTest(POINT{15, 65}));
    EXPECT_EQ(nullptr, m_window.Root()->ChildFromPoint(POINT{15, 65}, 0));
    moveTo(15, 105);
    ASSERT_NE(nullptr, VisibleTips());
    EXPECT_EQ(cut->Text(), VisibleTips()->ShownText());
    EXPECT_EQ(HTCLIENT, cut->NcHitTest(POINT{15, 105}));
    moveTo(250, 180);
    // A point over no control hides the tip.
    EXPECT_EQ(nullptr, VisibleTips());

    // A press on the button hides its tip.
    moveTo(20, 20);
    ASSERT_NE(nullptr, VisibleTips());
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    // The press hides the tip at once, without pumping.
    EXPECT_EQ(nullptr, VisibleTips());
    // The release follows the press so the button does not keep a held-down press.
    platform::SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
}

} // namespace
