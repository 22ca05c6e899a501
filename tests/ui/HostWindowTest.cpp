// Host windows without a display: painting into the off-screen surface (colour
// channels read back), dirty-rectangle merging, the double-click rule, caption
// and resize hit testing, caption buttons, maximising, modal dialogs, floating
// windows, the wheel router and the inspection message.

#include "common/PumpUntil.h"
#include "ui/CAppSkin.h"
#include "ui/CDrawRender.h"
#include "ui/CFloatWnd.h"
#include "ui/CRegisteredMessages.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVButtonBase.h"
#include "ui/CVSysButton.h"
#include "ui/CVirSkinMainDlg.h"
#include "ui/CWheelRouter.h"
#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

using namespace miniskin;
using svtest::PumpUntil;
using miniwnd::CWindowSystem;

namespace {

// Reads one raw pixel of an ARGB32 image surface as a native 32-bit word: alpha is in the top
// byte, then red, green and blue, so the renderer's 0xAABBGGRR red 0xFF0000FF should read back as
// 0xFFFF0000.
uint32_t PixelAt(cairo_surface_t* s, int x, int y)
{
    // Drawing may still be pending on the surface; flushing first makes the memory read see it.
    cairo_surface_flush(s);
    // Rows can be padded, so the row start comes from the stride, not from width times four.
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

void PumpIdle()
{
    // The predicate counts its own calls, so the pump stops once it has been asked six times;
    // tests use this to let queued work run before they take a baseline or check that nothing
    // happened.
    int turns = 0;
    PumpUntil([&] { return ++turns > 5; }, 1000);
}

// A filled rectangle in a renderer colour (0xAABBGGRR).
class Swatch : public CVWndBase {
public:
    explicit Swatch(COLORREF colour) : m_colour(colour) {}
    // Fills only the control's own rectangle in its colour, through the manager's renderer, so
    // each swatch paints a known block.
    void Draw(HDC dc, const RECT*) override { Mgr()->GetRenderer()->FillRect(dc, m_rect, m_colour); }
    // Returns HTTRANSPARENT to every hit test, so the swatches take no hits.
    int NcHitTest(POINT) override { return HTTRANSPARENT; }

private:
    COLORREF m_colour;
};

class ClickButton : public CVButtonBase {
public:
    // The id goes into m_id.
    explicit ClickButton(int id) : CVButtonBase(VT_BUTTON) { m_id = id; }
    void OnClick() override { ++clicks; }
    void OnMouseMove() override { ++moves; }
    // Hover is read from the VF_HOVER flag, which the host sets and clears.
    bool Hovered() const { return HasFlag(VF_HOVER); }
    int clicks = 0;
    int moves = 0;
};

class TestWindow : public CVirSkinWnd {
public:
    explicit TestWindow(bool layered = false) : CVirSkinWnd(layered) {}
    // The window sits at screen (10, 20); the still-pointer fixture relies on that origin to turn
    // its cursor position into client coordinates.
    bool Open(int w = 200, int h = 100)
    {
        if (!Create(0, L"Test", L"test", WS_POPUP, 10, 20, w, h, nullptr)) return false;
        CWindowSystem::ShowWindow(m_hwnd, miniwnd::SW_SHOW);
        return true;
    }
};

TEST(HostWindowTest, PaintKeepsColourChannelsInPlace)
{
    TestWindow window;
    ASSERT_TRUE(window.Open());
    (new Swatch(0xFF0000FF))->Create(window.Root(), 0, 0, 10, 10);      // red as 0xAABBGGRR
    (new Swatch(0xFFFF0000))->Create(window.Root(), 10, 0, 10, 10);     // blue
    (new Swatch(0x8000FF00))->Create(window.Root(), 20, 0, 10, 10);     // half green
    // Renders the whole tree into the off-screen surface and returns it for readback.
    cairo_surface_t* s = window.RenderAll();
    ASSERT_NE(nullptr, s);
    // Red 0xFF0000FF in renderer order reads back as A=FF, R=FF.
    EXPECT_EQ(0xFFFF0000u, PixelAt(s, 5, 5));
    // Blue 0xFFFF0000 reads back as A=FF, B=FF.
    EXPECT_EQ(0xFF0000FFu, PixelAt(s, 15, 5));
    // Green 0xFF at alpha 0x80 is stored premultiplied, so the green byte is 0x80, not 0xFF.
    EXPECT_EQ(0x80008000u, PixelAt(s, 25, 5));
    EXPECT_EQ(0u, PixelAt(s, 50, 50));   // nothing drawn: transparent

    // Text colour goes the same way: blue text has blue, not red, pixels.
    cairo_surface_t* text = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 40);
    cairo_t* cr = cairo_create(text);
    RECT rect{0, 0, 120, 40};
    // The text colour 0xFFFF0000 is blue in renderer order; any channel swap in the text path
    // would put ink into the red byte instead.
    CDrawRender::GdiLayered2()->DrawText(cr, 0xFFFF0000, nullptr, &rect, L"WWWW", -1, DT_SINGLELINE | DT_VCENTER);
    cairo_destroy(cr);
    uint32_t blue = 0, red = 0;
    cairo_surface_flush(text);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            // Bits 0–7 of an ARGB32 pixel hold blue and bits 16–23 hold red; both are summed over
            // the whole surface.
            blue += PixelAt(text, x, y) & 0xFF;
            red += (PixelAt(text, x, y) >> 16) & 0xFF;
        }
    // The threshold only proves that some blue ink landed; the exact glyph coverage depends on the
    // font.
    EXPECT_GT(blue, 1000u);
    EXPECT_EQ(0u, red);
    cairo_surface_destroy(text);
}

TEST(HostWindowTest, InvalidationsMergeIntoOnePaintOfTheirUnion)
{
    TestWindow window;
    ASSERT_TRUE(window.Open());
    PumpIdle();
    // The baseline is taken after idle pumping, so the paint that follows showing the window is
    // not counted.
    const int before = window.PaintCount();
    RECT a{10, 10, 20, 20}, b{50, 30, 60, 40};
    window.Invalidate(&a, false);
    window.Invalidate(&b, false);
    EXPECT_TRUE(PumpUntil([&] { return window.PaintCount() > before; }));
    PumpIdle();
    // Two invalidations before the loop runs must produce exactly one paint.
    EXPECT_EQ(before + 1, window.PaintCount());
    // The union of (10,10)-(20,20) and (50,30)-(60,40) is (10,10)-(60,40).
    EXPECT_EQ((RECT{10, 10, 60, 40}), window.LastPaintRect());
    // Damage outside the client area is cut to it.
    RECT outside{150, 80, 400, 400};
    window.Invalidate(&outside, false);
    EXPECT_TRUE(PumpUntil([&] { return window.PaintCount() > before + 1; }));
    // The window is 200 by 100, so (150,80)-(400,400) is cut to (150,80)-(200,100).
    EXPECT_EQ((RECT{150, 80, 200, 100}), window.LastPaintRect());
}

TEST(HostWindowTest, TimerInvalidationFlushesEvery30Milliseconds)
{
    TestWindow window;
    // Set before Open, so the window uses timer invalidation from the start.
    window.SetTimerInvalidate(true);
    ASSERT_TRUE(window.Open());
    PumpIdle();
    const int before = window.PaintCount();
    RECT a{0, 0, 5, 5};
    window.Invalidate(&a, false);
    // With timer invalidation the damage waits in the dirty rectangle instead of being painted at
    // once.
    EXPECT_FALSE(IsRectEmpty(window.DirtyRect()));
    EXPECT_TRUE(PumpUntil([&] { return window.PaintCount() > before; }));
    // Once the timer flushes, the stored dirty rectangle is empty again.
    EXPECT_TRUE(IsRectEmpty(window.DirtyRect()));
}

TEST(HostWindowTest, DoubleClickSwallowsTheFollowingButtonUp)
{
    TestWindow window;
    ASSERT_TRUE(window.Open());
    auto* button = new ClickButton(5);
    button->Create(window.Root(), 0, 0, 50, 50);
    const HWND hwnd = window.GetHwnd();
    const LPARAM at = MAKELPARAM(10, 10);
    // The move comes first so the button is under the pointer before the press, as it would be
    // with a real mouse.
    platform::SendMessage(hwnd, WM_MOUSEMOVE, 0, at);
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    platform::SendMessage(hwnd, WM_LBUTTONUP, 0, at);
    // The double click message stands in for the second press; the button-up after it must not
    // produce a second click.
    platform::SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    platform::SendMessage(hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(1, button->clicks);
    // The press took the capture, and the final button-up must release it.
    EXPECT_EQ(nullptr, CWindowSystem::GetCapture());
}

// The pointer rests at client (30, 30) of a window at (10, 20); nothing moves it.
class StillPointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_window.Open());
        // Screen (40, 50) minus the window origin (10, 20) is client (30, 30), which is kAt,
        // inside any button placed at (0,0) with size 50.
        CWindowSystem::SetCursorPosOffscreen(POINT{40, 50});
        PumpIdle();
    }
    // Puts the off-screen cursor back at the origin, so later tests do not start with this
    // fixture's pointer position.
    void TearDown() override { CWindowSystem::SetCursorPosOffscreen(POINT{}); }
    // A press and release where the pointer rests, with no move before them.
    void ClickInPlace(UINT pressMessage = WM_LBUTTONDOWN)
    {
        // No WM_MOUSEMOVE is sent, so any hover must come from the host's own refresh of the
        // resting pointer.
        platform::SendMessage(m_window.GetHwnd(), pressMessage, MK_LBUTTON, kAt);
        platform::SendMessage(m_window.GetHwnd(), WM_LBUTTONUP, 0, kAt);
    }
    static constexpr LPARAM kAt = MAKELPARAM(30, 30);
    TestWindow m_window;
};

TEST_F(StillPointerTest, ButtonAppearingUnderThePointerIsHoveredWithoutAClickAndTakesTheNextPress)
{
    auto* button = new ClickButton(5);
    // Created hidden so the button appears through Show, not through creation.
    button->SetFlag(VF_VISIBLE, false);
    button->Create(m_window.Root(), 0, 0, 50, 50);
    button->Show(true, true);
    // Show only schedules the hover refresh; the refresh runs on a later loop turn.
    EXPECT_FALSE(button->Hovered()) << "hover follows on a later loop turn, not inside Show";
    ASSERT_TRUE(PumpUntil([&] { return button->Hovered(); }));
    EXPECT_EQ(0, button->clicks);
    ClickInPlace();
    EXPECT_EQ(1, button->clicks);

    // Moved away from the pointer, hidden or disabled: hover goes as it came.
    struct Case {
        const char* change;
        void (*apply)(ClickButton*);
        void (*undo)(ClickButton*);
    } cases[] = {
        {"moved", [](ClickButton* b) { b->MoveTo(100, 0, true); }, [](ClickButton* b) { b->MoveTo(0, 0, true); }},
        {"hidden", [](ClickButton* b) { b->Show(false, true); }, [](ClickButton* b) { b->Show(true, true); }},
        {"disabled", [](ClickButton* b) { b->Enable(false, true); }, [](ClickButton* b) { b->Enable(true, true); }},
        {"shrunk", [](ClickButton* b) { b->SetSize(20, 20, true); }, [](ClickButton* b) { b->SetSize(50, 50, true); }},
    };
    for (const Case& c : cases) {
        c.apply(button);
        EXPECT_TRUE(PumpUntil([&] { return !button->Hovered(); })) << c.change;
        c.undo(button);
        EXPECT_TRUE(PumpUntil([&] { return button->Hovered(); })) << c.change << " and back";
    }
    // Hovers gained and lost through these refreshes must never count as clicks; the only one is
    // from ClickInPlace.
    EXPECT_EQ(1, button->clicks) << "a refresh never clicks";
}

TEST_F(StillPointerTest, ManyChangesInOneTurnHitTestThePointerOnce)
{
    auto* hovered = new ClickButton(5);
    hovered->Create(m_window.Root(), 0, 0, 50, 50);
    ASSERT_TRUE(PumpUntil([&] { return hovered->Hovered(); }));
    // Drains the refresh queued by the first button's creation, so the move count below starts
    // from a settled state.
    ASSERT_TRUE(svtest::DeliverPosted());
    const int before = hovered->moves;
    auto* other = new ClickButton(6);
    other->Create(m_window.Root(), 100, 0, 20, 20);
    // Fifty moves in one turn, each keeping the other button within x 100–126, so it never covers
    // (30, 30).
    for (int i = 0; i < 50; ++i) other->MoveTo(100 + i % 7, i % 5, true);
    ASSERT_TRUE(svtest::DeliverPosted());
    // All fifty changes must fold into a single pointer hit test, giving the hovered button
    // exactly one more move.
    EXPECT_EQ(before + 1, hovered->moves);
}

TEST_F(StillPointerTest, NoHoverReachesAWindowThatRealMovesWouldNot)
{
    auto* button = new ClickButton(5);
    button->Create(m_window.Root(), 0, 0, 50, 50);
    ASSERT_TRUE(PumpUntil([&] { return button->Hovered(); }));
    // Hover is cleared by hand, so only a new refresh can set it again.
    m_window.Root()->OnMouseLeave();
    ASSERT_FALSE(button->Hovered());
    struct Case {
        const char* state;
        void (*apply)(HWND);
        void (*undo)(HWND);
    } cases[] = {
        {"disabled (a modal dialog runs)", [](HWND h) { CWindowSystem::EnableWindow(h, false); },
         [](HWND h) { CWindowSystem::EnableWindow(h, true); }},
        {"holding the capture", [](HWND h) { CWindowSystem::SetCapture(h); }, [](HWND) { CWindowSystem::ReleaseCapture(); }},
    };
    for (const Case& c : cases) {
        c.apply(m_window.GetHwnd());
        // The button still covers (30, 30) at x 1–51, so only the window state can keep the hover
        // away.
        button->MoveTo(1, 0, true);
        ASSERT_TRUE(svtest::DeliverPosted());
        EXPECT_FALSE(button->Hovered()) << c.state;
        c.undo(m_window.GetHwnd());
        button->MoveTo(0, 0, true);
        ASSERT_TRUE(svtest::DeliverPosted());
        EXPECT_TRUE(button->Hovered()) << c.state;
        m_window.Root()->OnMouseLeave();
    }
    // The pointer outside the window.
    CWindowSystem::SetCursorPosOffscreen(POINT{400, 400});
    button->MoveTo(1, 0, true);
    ASSERT_TRUE(svtest::DeliverPosted());
    EXPECT_FALSE(button->Hovered());
}

// A double click is the second click on the control that took the first,
// unchanged since; anything else is a press of its own.
TEST_F(StillPointerTest, SecondClickOnAButtonThatAppearedMeanwhileIsAClick)
{
    auto* first = new ClickButton(5);
    first->Create(m_window.Root(), 0, 0, 50, 50);
    ClickInPlace();
    // Press, release, double-click and release on an unchanged button: one click.
    ClickInPlace(WM_LBUTTONDBLCLK);
    EXPECT_EQ(1, first->clicks) << "a true double click clicks once";

    // The clicked button hides and shows again (a retry button in its place).
    ClickInPlace();
    first->Show(false, true);
    first->Show(true, true);
    // Hiding and showing again counts as a change, so this double click is a click of its own: the
    // clicks are 2 from the earlier press and 3 from this one.
    ClickInPlace(WM_LBUTTONDBLCLK);
    EXPECT_EQ(3, first->clicks);

    // Another button takes its place.
    ClickInPlace();
    first->Show(false, true);
    auto* second = new ClickButton(6);
    second->Create(m_window.Root(), 0, 0, 50, 50);
    // The first button is hidden and a new one covers the same place, so the double click goes to
    // the second button as a first click.
    ClickInPlace(WM_LBUTTONDBLCLK);
    EXPECT_EQ(4, first->clicks);
    EXPECT_EQ(1, second->clicks);
}

TEST(HostWindowTest, EmulatedCaretBlinksInThePaintedSurface)
{
    // The caret test uses the layered form of the window.
    TestWindow window(true);
    ASSERT_TRUE(window.Open());
    // A 2 by 10 caret at (20, 5) covers x 20–21 and y 5–14, so (21, 14) is its last opaque pixel
    // and (22, 5) lies just outside it.
    window.CreateCaret(2, 10);
    window.SetCaretPos(20, 5);
    window.ShowCaret(true);
    cairo_surface_t* s = window.RenderAll();
    EXPECT_EQ(0xFF000000u, PixelAt(s, 21, 14));
    EXPECT_EQ(0u, PixelAt(s, 22, 5));
    // The blink timer hides it and shows it again.
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(window.Surface(), 20, 5) == 0u; }));
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(window.Surface(), 20, 5) == 0xFF000000u; }));
    window.ShowCaret(false);
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(window.Surface(), 20, 5) == 0u; }));
    // Moving it repaints both places.
    window.ShowCaret(true);
    window.SetCaretPos(40, 5);
    // After the move the old spot at x 20 must be repainted clear and the new spot at x 40 drawn.
    s = window.RenderAll();
    EXPECT_EQ(0u, PixelAt(s, 20, 5));
    EXPECT_EQ(0xFF000000u, PixelAt(s, 40, 5));
}

TEST(HostWindowTest, InspectionMessageRepliesThroughCopyData)
{
    TestWindow window;
    ASSERT_TRUE(window.Open());
    std::vector<uint8_t> reply;
    int copies = 0;
    // A bare tool window that records each WM_COPYDATA payload it receives and counts the copies.
    HWND tool = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
        if (msg != platform::WM_COPYDATA) return 0;
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        EXPECT_EQ(1u, data->dwData);
        const auto* p = static_cast<const uint8_t*>(data->lpData);
        reply.assign(p, p + data->cbData);
        ++copies;
        return 1;
    });
    const UINT getInfo = CRegisteredMessages::GetInfo();
    // Registering the same name again returns the same message id, so other processes can find it
    // by name.
    EXPECT_EQ(getInfo, CRegisteredMessages::Register(L"UIskin:VWND_GETINFO"));
    // With wParam 1 and a target window, the host answers by sending one WM_COPYDATA to that
    // window and returns 1.
    EXPECT_EQ(1, platform::SendMessage(window.GetHwnd(), getInfo, 1, reinterpret_cast<LPARAM>(tool)));
    ASSERT_EQ(1, copies);
    EXPECT_EQ(4, reply[0]);
    EXPECT_EQ(1, reply[2]);
    // With wParam 3, or with no target window, the host returns 0, and the copy count below shows
    // nothing further was sent.
    EXPECT_EQ(0, platform::SendMessage(window.GetHwnd(), getInfo, 3, reinterpret_cast<LPARAM>(tool)));
    EXPECT_EQ(0, platform::SendMessage(window.GetHwnd(), getInfo, 1, 0));
    EXPECT_EQ(1, copies);
    platform::DestroyWindow(tool);
}

class MainWindow : public CVirSkinMainWnd {
public:
    // The root's name matches the window style registered in SetUpTestSuite, which is how the root
    // gets its background and caption buttons.
    CVContainer* CreateRoot() override { return new CVirSkinMainContainer(L"test_main"); }
};

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Forcing 96 DPI keeps every skin measurement in the expected rectangles at one pixel per
        // unit.
        CScreenDpi::Force(96);
        CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
        auto style = std::make_unique<WindowStyle>();
        style->background = L"view_bg.png";
        style->backgroundMargins = RECT{20, 20, 20, 20};
        style->resizeBorder = RECT{4, 4, 4, 4};
        // A negative right offset places the close button's right edge 5 pixels in from the window
        // edge: 400 - 5 = 395.
        style->buttonsRight = -5;
        style->buttonsTop = 5;
        style->closeImage = L"sys_close.png";
        style->closeStates = 3;
        style->maxImage = L"sys_max.png";
        style->maxStates = 3;
        style->restoreImage = L"sys_restore.png";
        style->restoreStates = 3;
        style->minImage = L"sys_min.png";
        style->minStates = 3;
        CSkinMgr::GetInstance()->AddWindowStyle(L"test_main", std::move(style));
    }
    bool Open(DWORD style)
    {
        if (!m_window.Create(0, L"Main", L"main", style, 100, 100, 400, 300, nullptr)) return false;
        CWindowSystem::ShowWindow(m_window.GetHwnd(), miniwnd::SW_SHOW);
        return true;
    }
    MainWindow m_window;
};

TEST_F(MainWindowTest, CaptionButtonsSitRightToLeftAndHitTestZonesFollowTheBorders)
{
    ASSERT_TRUE(Open(WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    CVirSkinMainContainer* root = m_window.MainRoot();
    ASSERT_NE(nullptr, root->CloseButton());
    // Each button is 32 wide and sits left of the one before: 363–395, then 331–363, then 299–331.
    EXPECT_EQ((RECT{363, 5, 395, 33}), root->CloseButton()->Rect());
    EXPECT_EQ((RECT{331, 5, 363, 33}), root->MaxButton()->Rect());
    EXPECT_EQ((RECT{299, 5, 331, 33}), root->MinButton()->Rect());

    struct Case {
        int x, y, expected;
    } cases[] = {
        {0, 0, HTTOPLEFT},      {2, 18, HTTOPLEFT},      {18, 2, HTTOPLEFT},    {20, 2, HTTOP},
        {399, 0, HTTOPRIGHT},   {0, 299, HTBOTTOMLEFT},  {399, 299, HTBOTTOMRIGHT},
        {393, 290, HTBOTTOMRIGHT},   // the grip reaches 4 pixels inside the border
        {2, 150, HTLEFT},       {398, 150, HTRIGHT},     {200, 298, HTBOTTOM},
        {200, 150, HTCAPTION},  {370, 10, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, root->NcHitTest(POINT{c.x, c.y})) << c.x << "," << c.y;

    // Without a sizable frame only the caption and the controls answer.
    m_window.DestroyWindow();
    MainWindow fixed;
    ASSERT_TRUE(fixed.Create(0, L"Main", L"fixed", WS_POPUP, 0, 0, 400, 300, nullptr));
    // Without WS_THICKFRAME even the corner is caption, and without WS_MAXIMIZEBOX no maximise
    // button is made.
    EXPECT_EQ(HTCAPTION, fixed.MainRoot()->NcHitTest(POINT{0, 0}));
    EXPECT_EQ(nullptr, fixed.MainRoot()->MaxButton());
}

TEST_F(MainWindowTest, MaximiseFillsTheWorkAreaAndSwapsTheButton)
{
    ASSERT_TRUE(Open(WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX));
    const HWND hwnd = m_window.GetHwnd();
    platform::SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // Maximising fills the work area of the monitor that holds the window's origin.
    EXPECT_EQ(CWindowSystem::GetWorkArea(POINT{100, 100}), CWindowSystem::GetWindowRect(hwnd));
    // While maximised the button carries SC_RESTORE, so its next click restores.
    EXPECT_EQ(int(SC_RESTORE), m_window.MainRoot()->MaxButton()->Id());
    EXPECT_EQ(CWindowSystem::GetWorkArea(POINT{}).Width(), m_window.Root()->Rect().Width());
    platform::SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    // Restore returns to the original origin (100, 100) and size 400 by 300.
    EXPECT_EQ((RECT{100, 100, 500, 400}), CWindowSystem::GetWindowRect(hwnd));
    EXPECT_EQ(int(SC_MAXIMIZE), m_window.MainRoot()->MaxButton()->Id());
}

TEST_F(MainWindowTest, CloseButtonClickDestroysTheWindow)
{
    ASSERT_TRUE(Open(WS_POPUP));
    const HWND hwnd = m_window.GetHwnd();
    const RECT close = m_window.MainRoot()->CloseButton()->Rect();
    const LPARAM at = MAKELPARAM(close.left + 5, close.top + 5);
    // A move precedes the press so the close button is hovered and takes the press as a real
    // pointer would.
    platform::SendMessage(hwnd, WM_MOUSEMOVE, 0, at);
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    platform::SendMessage(hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(platform::IsWindow(hwnd));
    // The window is both destroyed and detached from the window system.
    EXPECT_FALSE(CWindowSystem::IsAttached(hwnd));
}

class SelfDeletingWindow : public MainWindow {
public:
    // With auto-delete set, the object is deleted after its window is destroyed; the destructor
    // records that it ran.
    explicit SelfDeletingWindow(bool* deleted) : m_deleted(deleted) { SetAutoDelete(true); }
    ~SelfDeletingWindow() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

TEST_F(MainWindowTest, SelfDeletingWindowGoesOnlyAfterTheClickHandlerReturned)
{
    bool deleted = false;
    auto* window = new SelfDeletingWindow(&deleted);
    ASSERT_TRUE(window->Create(0, L"Main", L"auto", WS_POPUP, 0, 0, 400, 300, nullptr));
    const HWND hwnd = window->GetHwnd();
    const RECT close = window->MainRoot()->CloseButton()->Rect();
    const LPARAM at = MAKELPARAM(close.left + 5, close.top + 5);
    platform::SendMessage(hwnd, WM_MOUSEMOVE, 0, at);
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    platform::SendMessage(hwnd, WM_LBUTTONUP, 0, at);
    // Deletion has happened by the time the button-up send returns, and the window handle is gone.
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(platform::IsWindow(hwnd));
}

TEST_F(MainWindowTest, CaptionPressMovesTheWindow)
{
    ASSERT_TRUE(Open(WS_POPUP | WS_THICKFRAME));
    const HWND hwnd = m_window.GetHwnd();
    // Cursor (300, 250) is window origin (100, 100) plus client (200, 150), the caption point
    // pressed next.
    CWindowSystem::SetCursorPosOffscreen(POINT{300, 250});
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
    EXPECT_TRUE(CWindowSystem::NcDragActive());
    // A caption press starts a frame drag and is not delivered to the control tree, so nothing
    // holds the capture.
    EXPECT_EQ(nullptr, CWindowSystem::GetCapture());   // the tree never saw the press
    CWindowSystem::FollowNcDrag(POINT{330, 240});
    // The cursor moved by (+30, -10), so the window moves from (100,100) to (130,90) and keeps its
    // size.
    EXPECT_EQ((RECT{130, 90, 530, 390}), CWindowSystem::GetWindowRect(hwnd));
    CWindowSystem::EndNcDrag();
    EXPECT_FALSE(CWindowSystem::NcDragActive());

    // A press on the bottom-right grip resizes instead.
    CWindowSystem::SetCursorPosOffscreen(POINT{529, 389});
    platform::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(399, 299));
    CWindowSystem::FollowNcDrag(POINT{549, 399});
    CWindowSystem::EndNcDrag();
    // The grip drag moved the cursor by (+20, +10), so only the right and bottom edges move,
    // giving a width of 420.
    EXPECT_EQ((RECT{130, 90, 550, 400}), CWindowSystem::GetWindowRect(hwnd));
    EXPECT_EQ(420, m_window.Root()->Rect().Width());
}

TEST_F(MainWindowTest, BackgroundShapesTheWindow)
{
    ASSERT_TRUE(Open(WS_POPUP));
    const CRegion& region = m_window.WindowRegion();
    ASSERT_FALSE(region.IsEmpty());
    // The skin's opaque middle lies inside the window region and its transparent corner lies
    // outside.
    EXPECT_TRUE(region.Contains(POINT{200, 150}));
    EXPECT_FALSE(region.Contains(POINT{0, 0}));   // transparent corner of the skin
}

class ClosingDialog : public CVirSkinMainDlg {
public:
    CVContainer* CreateRoot() override { return new CVirSkinMainContainer(L"messageboxdlg"); }
};

TEST_F(MainWindowTest, ClosingAModalDialogReturnsCancel)
{
    ASSERT_TRUE(Open(WS_POPUP));
    ClosingDialog dialog;
    // Ask to close as soon as the dialog's loop runs.
    const platform::UINT_PTR timer = platform::SetTimer(nullptr, 0, 10, [](HWND, UINT, platform::UINT_PTR id, DWORD) {
        platform::KillTimer(nullptr, id);
        platform::PostMessage(CWindowSystem::GetFocus(), platform::WM_CLOSE, 0, 0);
    });
    ASSERT_NE(0u, timer);
    // Closing the dialog ends DoModal with 2, the cancel result.
    EXPECT_EQ(2, dialog.DoModal(m_window.GetHwnd(), L"dialog", 200, 100, false));
    // The owner, disabled while the dialog ran, is enabled again afterwards.
    EXPECT_TRUE(CWindowSystem::IsWindowEnabled(m_window.GetHwnd()));
    EXPECT_EQ(m_window.GetHwnd(), dialog.Owner());
}

class Popup : public CFloatWnd {
public:
    Popup() : CFloatWnd(true) {}
    // Counts hides, so the test can tell exactly when and how often the popup hid.
    void OnAfterHide() override { ++hides; }
    int hides = 0;
};

TEST_F(MainWindowTest, FloatingWindowHidesOnPressesElsewhereOnly)
{
    ASSERT_TRUE(Open(WS_POPUP));
    Popup popup;
    ASSERT_TRUE(popup.Create(WS_EX_TOPMOST, L"Float", L"", WS_POPUP, 0, 0, 50, 50, nullptr));
    popup.ShowAt(150, 150, 60, 40);
    EXPECT_TRUE(CWindowSystem::IsWindowVisible(popup.GetHwnd()));
    EXPECT_EQ(&popup, CFloatWnd::Current());

    // Feeds a message through the window system's input path, where the floating window sees
    // presses aimed at any window.
    auto deliver = [](HWND target, UINT msg) {
        platform::MSG m;
        m.hwnd = target;
        m.message = msg;
        CWindowSystem::DeliverInput(m);
    };
    // With no-wheel-hide set, the wheel message and a press on the popup itself must both leave it
    // open.
    popup.SetNoWheelHide(true);
    deliver(popup.GetHwnd(), WM_MOUSEWHEEL);
    deliver(popup.GetHwnd(), WM_LBUTTONDOWN);
    PumpIdle();
    EXPECT_EQ(0, popup.hides);
    // A press on another window hides the popup on a later loop turn and clears Current.
    deliver(m_window.GetHwnd(), WM_LBUTTONDOWN);
    EXPECT_TRUE(PumpUntil([&] { return popup.hides == 1; }));
    EXPECT_FALSE(CWindowSystem::IsWindowVisible(popup.GetHwnd()));
    EXPECT_EQ(nullptr, CFloatWnd::Current());
}

TEST_F(MainWindowTest, WheelGoesToTheRegisteredWindowUnderThePoint)
{
    ASSERT_TRUE(Open(WS_POPUP));
    TestWindow other;
    ASSERT_TRUE(other.Create(0, L"Other", L"", WS_POPUP, 600, 100, 100, 100, nullptr));
    CWindowSystem::ShowWindow(other.GetHwnd(), miniwnd::SW_SHOW);
    auto& router = miniwnd::CWheelRouter::Instance();
    // A host window is registered with the wheel router when it is created.
    EXPECT_TRUE(router.IsRegistered(other.GetHwnd()));
    // (650, 150) lies inside the other window (600–700, 100–200), so the wheel goes there rather
    // than to the window that received it.
    EXPECT_EQ(other.GetHwnd(), router.Route(m_window.GetHwnd(), POINT{650, 150}));
    // No registered window contains (900, 900), so the router falls back to the window that
    // received the wheel.
    EXPECT_EQ(m_window.GetHwnd(), router.Route(m_window.GetHwnd(), POINT{900, 900}));
    const HWND gone = other.GetHwnd();
    other.DestroyWindow();
    // Destroying the window removes it from the router.
    EXPECT_FALSE(router.IsRegistered(gone));
}

} // namespace
