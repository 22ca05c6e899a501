// CVRollScrollView on its own: margins and bar placement, the painted part of
// the body with and without overlaid bars, clamping when the view is resized,
// horizontal bar codes, and a view without inertia springing back into range.

#include "RecordingHost.h"

#include "ui/CAppSkin.h"
#include "ui/CSkinMgr.h"
#include "ui/CVRollScrollView.h"
#include "ui/CVScrollBarBase.h"
#include "ui/CVScrollButtonBase.h"
#include "ui/CVScrollViewBody.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

using namespace miniskin;
using uitest::RecordingHost;

namespace {

// Records the clip it was painted with.
class Probe : public CVWndBase {
public:
    // Counts paints and keeps two clips: the one the parent passed (or the probe's own rect when
    // none is given) and cairo's current clip extents. The extents are doubles in device space and
    // are truncated to ints, so the tests can check that the logical and the device clip agree.
    void Draw(HDC dc, const RECT* clip) override
    {
        ++draws;
        lastClip = clip ? *clip : m_rect;
        double x1, y1, x2, y2;
        cairo_clip_extents(dc, &x1, &y1, &x2, &y2);
        deviceClip = RECT{int(x1), int(y1), int(x2), int(y2)};
    }
    int draws = 0;
    RECT lastClip{};
    RECT deviceClip{};
};

// Each test gets a manager on a recording host, with a 600 x 400 root container attached. Views
// and probes are created with raw new and handed to the tree through Create.
class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mgr = std::make_unique<CVWndMgr>(&m_host);
        auto* root = new CVContainer(0);
        root->SetSize(600, 400, false);
        m_mgr->Attach(false, root);
    }
    // A 200 x 100 view at (10, 20) with a body of the given size holding one probe over all of it.
    CVRollScrollView* MakeView(int bodyW, int bodyH, RECT margins = {}, bool overlay = false)
    {
        // Margins and overlay mode are set before Create. The body is sized only after the probe
        // is added, and bar visibility follows that body size.
        m_view = new CVRollScrollView();
        m_view->SetMargins(margins);
        m_view->SetOverlayBars(overlay);
        m_view->Create(m_mgr->Root(), 10, 20, 200, 100);
        m_probe = new Probe();
        m_probe->Create(m_view->Body(), 0, 0, bodyW, bodyH);
        m_view->Body()->SetSize(bodyW, bodyH, false);
        return m_view;
    }
    void Paint()
    {
        // Renders the whole tree into a throwaway surface with a null clip, so each view works out
        // its own clip. Only the probe's records are checked, not the pixels.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
        cairo_t* cr = cairo_create(surface);
        m_mgr->Root()->Draw(cr, nullptr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    RecordingHost m_host;
    std::unique_ptr<CVWndMgr> m_mgr;
    CVRollScrollView* m_view = nullptr;
    Probe* m_probe = nullptr;
};

TEST_F(ScrollViewTest, BodyAndBarsFollowTheMarginsAndTheBodyIsClippedToTheViewport)
{
    struct Case {
        const char* what;
        RECT margins;
        bool overlay;
        int bodyW, bodyH;
        RECT vBar;       // window coordinates; empty = hidden
        RECT hBar;
        RECT bodyClip;   // where the body may paint
    } cases[] = {
        {"body fits: no bars", {}, false, 200, 80, {}, {}, {10, 20, 210, 100}},
        {"tall body: vertical bar, clip narrowed by bar + 5", {}, false, 200, 300,
         {197, 20, 207, 120}, {}, {10, 20, 195, 120}},
        {"overlaid bar: full clip", {}, true, 200, 300, {197, 20, 207, 120}, {}, {10, 20, 210, 120}},
        {"margins", {4, 6, 8, 2}, false, 188, 300, {189, 26, 199, 120}, {}, {10, 26, 187, 120}},
        {"wide and tall: both bars", {}, false, 400, 300, {197, 20, 207, 120}, {10, 110, 210, 120},
         {10, 20, 195, 110}},
    };
    // SetUp runs again for every case, so each case gets a new manager and root. Reassigning m_mgr
    // releases the previous manager.
    for (const Case& c : cases) {
        SetUp();
        MakeView(c.bodyW, c.bodyH, c.margins, c.overlay);
        // Worked case "margins": the clip's right edge is view right minus right margin minus (bar
        // width 10 + 5), so 210 - 8 - 15 = 187.
        EXPECT_EQ(10 + c.margins.left, m_view->Body()->Rect().left) << c.what;
        EXPECT_EQ(20 + c.margins.top, m_view->Body()->Rect().top) << c.what;
        EXPECT_EQ(!IsRectEmpty(c.vBar), m_view->VBar()->IsVisible()) << c.what;
        if (!IsRectEmpty(c.vBar)) {
            EXPECT_EQ(c.vBar, m_view->VBar()->Rect()) << c.what;
        }
        EXPECT_EQ(!IsRectEmpty(c.hBar), m_view->HBar()->IsVisible()) << c.what;
        if (!IsRectEmpty(c.hBar)) {
            EXPECT_EQ(c.hBar, m_view->HBar()->Rect()) << c.what;
        }
        Paint();
        ASSERT_EQ(1, m_probe->draws) << c.what;
        RECT expected;
        // The probe spans the whole body, which may reach past the viewport. The expected clip is
        // therefore the case clip cut down to the probe. For example, 10,20,210,320 cut to
        // 10,20,195,120 gives 10,20,195,120.
        IntersectRect(expected, c.bodyClip, m_probe->Rect());
        EXPECT_EQ(expected, m_probe->lastClip) << c.what;
        EXPECT_EQ(expected, m_probe->deviceClip) << c.what << ": the device clip too";
    }
}

TEST_F(ScrollViewTest, ResizeClampsTheOffsetOnePixelFurtherThanDragsReach)
{
    MakeView(200, 300);
    // 199 is body 300 - view 100 - 1, one pixel short of the 200 that the wheel and a resize use.
    EXPECT_EQ(199, m_view->GetMaxScrollY());
    // Ten notches are enough to reach the end of this body.
    for (int i = 0; i < 10; ++i) m_view->OnMouseWheel(true, POINT{50, 50});
    EXPECT_EQ(200, m_view->ScrollY()) << "the wheel goes to body height - view height";
    // At a height of 250 the largest offset is 300 - 250 = 50, so the 200 is clamped to 50 and the
    // body moves up by that much.
    m_view->SetSize(200, 250, false);
    EXPECT_EQ(50, m_view->ScrollY());
    EXPECT_EQ(20 - 50, m_view->Body()->Rect().top);
    // A 120-pixel body fits in 250, so the offset returns to 0 and the bar hides.
    m_view->Body()->SetSize(200, 120, false);
    EXPECT_EQ(0, m_view->ScrollY()) << "a body that fits goes back to the top";
    EXPECT_FALSE(m_view->VBar()->IsVisible());
}

TEST_F(ScrollViewTest, HorizontalBarCodesAndThumbTrack)
{
    MakeView(400, 80);
    // Two line steps give 30, so each step is 15 pixels here.
    m_view->SendNotify(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    m_view->SendNotify(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(30, m_view->ScrollX());
    m_view->SendNotify(WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(30, m_view->ScrollX()) << "other codes keep the offset";
    SCROLLINFO info;
    // Only the position is requested. The bar's own value has to match the view's offset.
    info.fMask = SIF_POS;
    m_view->HBar()->GetScrollInfo(info);
    EXPECT_EQ(30, info.nPos);

    CVScrollBarBase* bar = m_view->HBar();
    const RECT thumb = bar->Thumb()->Rect();
    // The grab point is inside the thumb. The pointer moves there before pressing, as a real
    // pointer would.
    const POINT grab{thumb.left + 3, thumb.top + 2};
    m_mgr->OnMouseMove(grab);
    m_mgr->OnLButtonDown(grab);
    // The drag ends far past the bar, so the thumb clamps at the end of the track. With max 399,
    // page 200 and min 0, the offset becomes 399 - 200 - 0 + 1 = 200.
    m_mgr->OnMouseMove(POINT{bar->Rect().right + 50, grab.y});
    m_mgr->OnLButtonUp(POINT{bar->Rect().right + 50, grab.y});
    EXPECT_EQ(200, m_view->ScrollX()) << "max - page - min + 1 at the end of the track";
    EXPECT_EQ(10 - 200, m_view->Body()->Rect().left);
}

TEST_F(ScrollViewTest, AViewWithoutInertiaStillSpringsBackAfterAPull)
{
    MakeView(200, 300);
    const POINT press{60, 60};
    m_mgr->OnMouseMove(press);
    m_mgr->OnLButtonDown(press);
    // Pulling down 40 pixels past the start moves the offset only 20 past it.
    m_mgr->OnMouseMove(POINT{press.x, press.y + 40});
    EXPECT_EQ(-20, m_view->ScrollY());
    m_mgr->OnLButtonUp(POINT{press.x, press.y + 40});
    // A release outside the range arms the animation timer, even on a view without inertia.
    ASSERT_NE(0u, m_view->AnimationTimer());
    // The test drives the timer by hand, at most 100 ticks, until the view clears the timer id.
    for (int i = 0; i < 100 && m_view->AnimationTimer(); ++i) m_view->OnTimer(m_view->AnimationTimer(), 0);
    EXPECT_EQ(0u, m_view->AnimationTimer());
    EXPECT_EQ(0, m_view->ScrollY());

    // Released inside the range: nothing moves on.
    m_mgr->OnLButtonDown(press);
    // An upward drag inside the range moves the full 40 pixels, with no spring-back and no timer.
    m_mgr->OnMouseMove(POINT{press.x, press.y - 40});
    m_mgr->OnLButtonUp(POINT{press.x, press.y - 40});
    EXPECT_EQ(40, m_view->ScrollY());
    EXPECT_EQ(0u, m_view->AnimationTimer());
}

TEST_F(ScrollViewTest, SkinnedThumbShowsItsStateColumn)
{
    // The skin manager is a singleton. It is cleared before and after this test so its images
    // cannot reach other tests.
    CSkinMgr::GetInstance()->Clear();
    CAppSkin::Setup(SV_SOURCE_DIR L"/skin");
    m_view = new CVRollScrollView();
    m_view->SetBarImages(L"scroll_track.png", L"scroll_thumb.png", L"", L"");
    m_view->SetBarSizes(8, 8);
    m_view->Create(m_mgr->Root(), 10, 20, 200, 100);
    m_view->Body()->SetSize(200, 300, false);
    CVScrollBarBase* bar = m_view->VBar();
    ASSERT_TRUE(bar->IsVisible());
    const RECT thumb = bar->Thumb()->Rect();
    const POINT centre{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    // Repaints the whole tree and reads the 32-bit ARGB pixel at p, with alpha in the top byte.
    // The surface is flushed before its data is read; the row starts at y times the stride.
    auto paintedAt = [&](POINT p) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
        cairo_t* cr = cairo_create(surface);
        m_mgr->Root()->Draw(cr, nullptr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                  p.y * cairo_image_surface_get_stride(surface))[p.x];
        cairo_surface_destroy(surface);
        return pixel;
    };
    // The track is sampled 15 pixels above the bar's bottom, below the thumb, which sits at the
    // start while the offset is 0.
    const uint32_t track = paintedAt(POINT{centre.x, bar->Rect().bottom - 15});
    const uint32_t normal = paintedAt(centre);
    // Hover comes from moving over the centre. The press then follows at the same point.
    m_mgr->OnMouseMove(centre);
    const uint32_t hover = paintedAt(centre);
    m_mgr->OnLButtonDown(centre);
    const uint32_t pressed = paintedAt(centre);
    m_mgr->OnLButtonUp(centre);
    EXPECT_NE(0u, track >> 24) << "the track is painted";
    EXPECT_GT(hover >> 24, normal >> 24) << "the hover column is more opaque";
    EXPECT_EQ(0xFF506AFBu, pressed) << "the pressed column is the accent colour";
    EXPECT_NE(normal, track);
    CSkinMgr::GetInstance()->Clear();
}

} // namespace
