// The scroll and list views in a control tree with a recording host: row
// layout, wheel, the bars' notifications, thumb drag and track clicks, drag
// scrolling with its 6-pixel threshold and the row click rule, fling and
// spring-back driven tick by tick, row notifications and painting only the
// rows in view.

#include "RecordingHost.h"

#include "ui/CVListItem.h"
#include "ui/CVListView.h"
#include "ui/CVListViewBody.h"
#include "ui/CVScrollBarBase.h"
#include "ui/CVScrollButtonBase.h"
#include "ui/CVScrollViewBody.h"
#include "ui/CVImgButton.h"
#include "ui/CVStatic.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace miniskin;
using uitest::RecordingHost;

namespace {

// Row that counts its clicks and draws. On each draw it also keeps the clip extents cairo reports,
// cut to whole pixels, so a test can tell which rows a paint reached and where the clip ended.
class CountingRow : public CVListItem {
public:
    CountingRow(int id, int height, int width = 100) : CVListItem(id, width, height) {}
    void OnClick() override { ++clicks; }
    void Draw(HDC dc, const RECT* clip) override
    {
        ++draws;
        double x1, y1, x2, y2;
        // The extents are read before the base drawing runs, so they are the clip the view set up
        // for this row, not one the row set itself.
        cairo_clip_extents(dc, &x1, &y1, &x2, &y2);
        deviceClip = RECT{int(x1), int(y1), int(x2), int(y2)};
        CVListItem::Draw(dc, clip);
    }
    int clicks = 0;
    int draws = 0;
    RECT deviceClip{};
};

// A list with its own clock (the fling speed depends on the press duration).
class TestList : public CVListView {
public:
    explicit TestList(int layoutMode = kLayoutFill) : CVListView(layoutMode) {}
    // changes gets the offset as it was before each reported change; stops gets the edge code of
    // each stop, so a test can count the calls and check what they carried.
    void OnScrollChanged(int oldX, int oldY) override { changes.push_back({oldX, oldY}); }
    void OnScrollStop(int edgeHit) override { stops.push_back(edgeHit); }
    DWORD TickNow() const override { return now; }
    // The clock starts at 1000 and moves only when a test adds to it, so the time from press to
    // release is exactly what the test chose.
    DWORD now = 1000;
    std::vector<POINT> changes;
    std::vector<int> stops;
};

// The root keeps a copy of right-click records (they live on the sender's stack).
class CatchingRoot : public CVContainer {
public:
    // Every WM_NOTIFY that reaches the root is read as a right-click record and copied at once;
    // the message is then passed on unchanged.
    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_NOTIFY) rclicks.push_back(*reinterpret_cast<const NMLISTITEMRCLICK*>(lParam));
        return CVContainer::SendNotify(msg, wParam, lParam);
    }
    std::vector<NMLISTITEMRCLICK> rclicks;
};

// The list sits at (10, 10) and is 200 by 100 inside the 400 by 300 root; expected positions below
// are these offsets plus body coordinates.
constexpr int kListX = 10, kListY = 10, kListW = 200, kListH = 100;

class ListViewTest : public ::testing::Test {
protected:
    // Replacing m_mgr destroys the previous manager, so table tests call SetUp again to give each
    // case a new manager and root.
    void SetUp() override
    {
        m_mgr = std::make_unique<CVWndMgr>(&m_host);
        m_root = new CatchingRoot();
        m_root->SetSize(400, 300, false);
        m_mgr->Attach(false, m_root);
    }
    // Rows get ids 100 + i, are 100 wide before layout, and carry the given gap. Layout runs once
    // at the end, so rows added later would need another UpdateLayout.
    TestList* MakeList(int rows, int rowHeight = 20, int gap = 0, int layoutMode = CVListView::kLayoutFill)
    {
        m_list = new TestList(layoutMode);
        m_list->Create(m_mgr->Root(), kListX, kListY, kListW, kListH);
        for (int i = 0; i < rows; ++i) {
            auto* row = new CountingRow(100 + i, rowHeight);
            row->SetItemText(L"row " + std::to_wstring(i));
            row->SetGap(gap);
            m_list->AddItem(row);
        }
        m_list->UpdateLayout();
        return m_list;
    }
    // Only valid when every item in the list is a CountingRow, which holds for every list these
    // tests build.
    CountingRow* Row(int i) { return static_cast<CountingRow*>(m_list->Items()[size_t(i)]); }
    void Press(POINT p)
    {
        // The mouse moves to p before the button goes down, so the manager's hover target is the
        // control under the press.
        m_mgr->OnMouseMove(p);
        m_mgr->OnLButtonDown(p);
    }
    void DragTo(POINT p) { m_mgr->OnMouseMove(p); }
    void Release(POINT p) { m_mgr->OnLButtonUp(p); }
    // Drives the animation timer by hand until it stops; the number of ticks.
    int RunAnimation(int limit = 2000)
    {
        int ticks = 0;
        while (m_list->AnimationTimer() != 0 && ticks < limit) {
            m_list->OnTimer(m_list->AnimationTimer(), 0);
            ++ticks;
        }
        return ticks;
    }
    std::vector<uitest::Notification> Sent(UINT msg) const
    {
        // Host records for one message, kept in the order they were sent.
        std::vector<uitest::Notification> found;
        for (const auto& n : m_host.notifications)
            if (n.msg == msg) found.push_back(n);
        return found;
    }

    RecordingHost m_host;
    std::unique_ptr<CVWndMgr> m_mgr;
    TestList* m_list = nullptr;
    CatchingRoot* m_root = nullptr;
};

TEST_F(ListViewTest, UpdateLayoutStacksVisibleRowsWithTheirGaps)
{
    // Tops are relative to the body's top, with -1 for a hidden row that is not checked. For
    // example, three rows with gap 5 sit at 0, 25 and 50, and the body is 80 high.
    struct Case {
        const char* what;
        int layoutMode;
        int rows;
        int gap;
        int hidden;   // index of a hidden row, -1 none
        std::vector<int> tops;
        int bodyHeight;
        int rowWidth;
    } cases[] = {
        {"fits: no bar, rows as wide as the view", CVListView::kLayoutFill, 3, 0, -1, {0, 20, 40}, 70, kListW},
        {"gap before every row but the first", CVListView::kLayoutFill, 3, 5, -1, {0, 25, 50}, 80, kListW},
        {"hidden rows take no room", CVListView::kLayoutFill, 4, 5, 1, {0, -1, 25, 50}, 80, kListW},
        {"hidden first row: the next one keeps its gap", CVListView::kLayoutFill, 3, 5, 0, {-1, 5, 30}, 60, kListW},
        {"taller than the view: room for the bar and its gap", CVListView::kLayoutFill, 10, 0, -1,
         {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}, 210, kListW - 15},
        {"fixed width keeps the row's own width", CVListView::kLayoutFixed, 10, 0, -1,
         {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}, 210, 100},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh tree, because the previous case's list is still attached to the
        // old root.
        SetUp();
        m_list = new TestList(c.layoutMode);
        m_list->Create(m_mgr->Root(), kListX, kListY, kListW, kListH);
        for (int i = 0; i < c.rows; ++i) {
            auto* row = new CountingRow(100 + i, 20);
            row->SetGap(c.gap);
            // The row is hidden before layout, so it must take no room at all; a later hidden row
            // leaves no gap behind it.
            if (i == c.hidden) row->SetFlag(VF_VISIBLE, false);
            m_list->AddItem(row);
        }
        m_list->UpdateLayout();
        const RECT body = m_list->Body()->Rect();
        EXPECT_EQ(c.bodyHeight, body.Height()) << c.what;   // rows + gaps + the horizontal bar's height
        EXPECT_EQ(kListW, body.Width()) << c.what;
        for (int i = 0; i < c.rows; ++i) {
            if (c.tops[size_t(i)] < 0) continue;
            EXPECT_EQ(body.top + c.tops[size_t(i)], Row(i)->Rect().top) << c.what << " row " << i;
            EXPECT_EQ(body.left, Row(i)->Rect().left) << c.what << " row " << i;
            EXPECT_EQ(c.rowWidth, Row(i)->Rect().Width()) << c.what << " row " << i;
            // Every checked row reports the list's own rectangle as its bounds, not the body's.
            EXPECT_EQ(m_list->Rect(), Row(i)->Bounds()) << c.what;
        }
        // Ten rows make a 210-high body in a 100-high view, so only those cases show the vertical
        // bar, and filling rows narrow to 185.
        EXPECT_EQ(c.bodyHeight > kListH, m_list->VBar()->IsVisible()) << c.what;
    }
}

TEST_F(ListViewTest, WheelScrollsThreeLinesAndStopsAtTheEnd)
{
    MakeList(10);   // body 210 high in a 100 high view
    const POINT inside{50, 50};
    // The wheel goes to the root at (50, 50), which falls inside the list (x 10 to 210, y 10 to
    // 110). One notch down scrolls 45, and the body and its rows both move up by that much.
    EXPECT_TRUE(m_mgr->Root()->OnMouseWheel(true, inside));
    EXPECT_EQ(45, m_list->ScrollY());
    EXPECT_EQ(Row(0)->Rect().top, kListY - 45);
    EXPECT_EQ(m_list->Body()->Rect().top, kListY - 45);
    m_list->OnMouseWheel(true, inside);
    // Two more notches would reach 135, but the offset stops at 210 - 100 = 110.
    m_list->OnMouseWheel(true, inside);
    EXPECT_EQ(110, m_list->ScrollY()) << "clamped to body height - view height";
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    // The bar reports nMax as body height - 1 and nPage as the view height.
    m_list->VBar()->GetScrollInfo(info);
    EXPECT_EQ(110, info.nPos);
    EXPECT_EQ(209, info.nMax);
    EXPECT_EQ(100, info.nPage);
    // One notch up gives 110 - 45 = 65. Five more would go below zero, and the offset stops at 0.
    m_list->OnMouseWheel(false, inside);
    EXPECT_EQ(65, m_list->ScrollY());
    for (int i = 0; i < 5; ++i) m_list->OnMouseWheel(false, inside);
    EXPECT_EQ(0, m_list->ScrollY());
    EXPECT_TRUE(m_list->changes.empty()) << "the wheel scrolls without OnScrollChanged";
}

TEST_F(ListViewTest, AfterTheWheelTheRowUnderTheStillMouseIsHovered)
{
    MakeList(10);
    // y 40 is body y 30, inside row 1 (20 to 40). After the wheel, the same point is body y 75,
    // inside row 3 (60 to 80).
    const POINT mouse{60, kListY + 30};
    m_mgr->OnMouseMove(mouse);
    EXPECT_TRUE(Row(1)->Hovered());
    m_mgr->OnMouseWheel(true, mouse);   // 45 pixels: row 3 is under the mouse now
    EXPECT_FALSE(Row(1)->Hovered());
    EXPECT_TRUE(Row(3)->Hovered());
    EXPECT_TRUE(PtInRect(Row(3)->Rect(), mouse));
}

TEST_F(ListViewTest, WheelOverAListThatFitsDoesNothingButIsHandled)
{
    MakeList(3);
    // The wheel still counts as handled when the body (70 high) fits the view, so it is not passed
    // on to the parent.
    EXPECT_TRUE(m_list->OnMouseWheel(true, POINT{50, 50}));
    EXPECT_EQ(0, m_list->ScrollY());
    EXPECT_FALSE(m_list->VBar()->IsVisible());
}

TEST_F(ListViewTest, BarNotificationsOnlyThumbTrackMovesVerticallyAndLineStepsMoveHorizontally)
{
    MakeList(10);
    // The message goes straight to the list, as if its own bar had sent it.
    m_list->SendNotify(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(0, m_list->ScrollY()) << "line codes of the vertical bar are ignored";
    m_list->SendNotify(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // A horizontal line step is 15 pixels, and the body's left edge moves with it.
    EXPECT_EQ(15, m_list->ScrollX());
    EXPECT_EQ(kListX - 15, m_list->Body()->Rect().left);
    m_list->SendNotify(WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_EQ(0, m_list->ScrollX());
    EXPECT_TRUE(Sent(WM_VSCROLL).empty()) << "the view consumes its bars' messages";
}

TEST_F(ListViewTest, ThumbDragAndTrackClickScrollTheList)
{
    MakeList(10);   // range 210 - 100 = 110 over a 100 - 20 = 80 pixel travel
    CVScrollBarBase* bar = m_list->VBar();
    CVWndBase* thumb = bar->Thumb();
    // The thumb keeps 20 of the bar's 100 pixels, leaving 80 pixels of travel for a 110-pixel
    // range.
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->Rect().top, thumb->Rect().top);
    EXPECT_EQ(20, thumb->Rect().Height());
    EXPECT_EQ(bar->Rect().Width(), thumb->Rect().Width());

    const POINT grab{thumb->Rect().left + 2, thumb->Rect().top + 5};
    Press(grab);
    // The thumb at 40 of 80 pixels maps to 40 * 110 / 80 = 55.
    DragTo(POINT{grab.x, grab.y + 40});   // thumb start at 40 of 80
    EXPECT_EQ(bar->Rect().top + 40, thumb->Rect().top) << "the grabbed point stays under the mouse";
    EXPECT_EQ(55, m_list->ScrollY());
    EXPECT_EQ(m_list->Body()->Rect().top, kListY - 55);
    // Dragging the thumb must not start the list's own drag scrolling.
    EXPECT_EQ(CVRollScrollView::kDragIdle, m_list->DragStateNow()) << "a thumb drag is not a drag scroll";
    // The thumb stops at the end of its 80-pixel travel, which gives the largest offset, 110.
    DragTo(POINT{grab.x, grab.y + 500});
    EXPECT_EQ(110, m_list->ScrollY());
    Release(POINT{grab.x, grab.y + 500});
    SCROLLINFO info;
    info.fMask = SIF_POS | SIF_TRACKPOS;
    bar->GetScrollInfo(info);
    EXPECT_EQ(110, info.nPos);
    EXPECT_EQ(-1, info.nTrackPos) << "SB_ENDSCROLL clears the track position";
    EXPECT_EQ(bar->Rect().top + 80, thumb->Rect().top);

    // A click on the track above the thumb centres the thumb there.
    const POINT track{bar->Rect().left + 2, bar->Rect().top + 10};
    Press(track);
    Release(track);
    EXPECT_EQ(0, m_list->ScrollY());
    EXPECT_EQ(bar->Rect().top, thumb->Rect().top);
}

TEST_F(ListViewTest, EmptyRangeLeavesTheThumbAtTheStartAndSendsNothing)
{
    MakeList(3);   // body 70 in a 100 high view: max - page - min + 1 < 0
    CVScrollBarBase* bar = m_list->VBar();
    // The bar is shown by hand even though nothing can scroll, to exercise a range below zero.
    bar->Show(true, false);
    const POINT track{bar->Rect().left + 2, bar->Rect().top + 70};
    // A track click with an empty range does nothing and sends nothing.
    Press(track);
    Release(track);
    const POINT grab{bar->Thumb()->Rect().left + 1, bar->Thumb()->Rect().top + 1};
    Press(grab);
    DragTo(POINT{grab.x, grab.y + 50});
    EXPECT_EQ(0, m_list->ScrollY());
    EXPECT_EQ(bar->Rect().top + 50, bar->Thumb()->Rect().top) << "the thumb follows the mouse while dragged";
    Release(POINT{grab.x, grab.y + 50});
    EXPECT_EQ(bar->Rect().top, bar->Thumb()->Rect().top) << "and returns to the start when let go";
    EXPECT_EQ(0, m_list->ScrollY());
}

TEST_F(ListViewTest, AMoveBelowSixPixelsIsStillAClickAndSixStartScrolling)
{
    struct Case {
        // dx and dy are the move from the press. click says whether the row must see a click.
        // scrollY is the offset after release. thenBack drags back to the press point before
        // release.
        int dx, dy;
        bool click;
        int scrollY;
        bool thenBack = false;
    } cases[] = {
        {0, 0, true, 0},
        {0, -5, true, 0},
        {0, 5, true, 0},
        {5, -5, true, 0},
        {10, 0, true, 0},   // horizontal moves do not drag a vertical list
        {0, -6, false, 6},
        {0, -20, false, 20},
        {0, 6, false, -3},   // pulled past the top: half the distance
        {0, -20, false, 0, true},   // scrolled, then back where it began: still no click
    };
    // A moved press never clicks. Once 6 pixels are reached, the whole distance from the press
    // scrolls, not just the part past the threshold. A pull past the top moves half as far, and it
    // is checked before any spring-back because no timer is driven here.
    for (const Case& c : cases) {
        SetUp();
        MakeList(20);
        // y 60 is body y 50, inside row 2 (40 to 60).
        const POINT press{60, kListY + 50};   // row 2
        CountingRow* row = Row(2);
        ASSERT_TRUE(PtInRect(row->Rect(), press));
        Press(press);
        DragTo(POINT{press.x + c.dx, press.y + c.dy});
        // Returning to the press point does not turn the gesture back into a click once dragging
        // has started.
        if (c.thenBack) DragTo(press);
        const POINT end = c.thenBack ? press : POINT{press.x + c.dx, press.y + c.dy};
        Release(end);
        EXPECT_EQ(c.click ? 1 : 0, row->clicks) << c.dx << "," << c.dy;
        EXPECT_EQ(c.click ? 0 : c.scrollY, m_list->ScrollY()) << c.dx << "," << c.dy;
        // Whether it ended as a click or a drag, the release leaves the list idle.
        EXPECT_EQ(CVRollScrollView::kDragIdle, m_list->DragStateNow());
    }
}

TEST_F(ListViewTest, PressNotifiesWithTheRowAndRightClickSendsNmRclick)
{
    MakeList(5);
    m_list->SetId(77);
    // y 40 is body y 30, inside row 1, whose id is 101.
    const POINT p{60, kListY + 30};   // row 1
    Press(p);
    const auto pressed = Sent(WM_LISTITEM_PRESSED);
    ASSERT_EQ(1u, pressed.size());
    // The pressed notification carries the row object itself in lParam.
    EXPECT_EQ(reinterpret_cast<LPARAM>(Row(1)), pressed[0].lParam);
    Release(p);

    m_host.notifications.clear();
    // The right click sends one WM_NOTIFY with the list's id as wParam. Its record names the host
    // window, the list id, NM_RCLICK and the row's id.
    m_mgr->OnRButtonDown(p);
    m_mgr->OnRButtonUp(p);
    const auto notices = Sent(WM_NOTIFY);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(77u, notices[0].wParam);
    ASSERT_EQ(1u, m_root->rclicks.size());
    const NMLISTITEMRCLICK& notice = m_root->rclicks[0];
    EXPECT_EQ(m_host.GetHwnd(), notice.hdr.hwndFrom);
    EXPECT_EQ(77u, notice.hdr.idFrom);
    EXPECT_EQ(NM_RCLICK, notice.hdr.code);
    EXPECT_EQ(101, notice.itemId);
}

TEST_F(ListViewTest, LabelLayoutFollowsAlignmentOverridesAndRowSize)
{
    struct Case {
        const char* what;
        int rowHeight;
        int align;
        int textX, textY;
        bool longText;
    } cases[] = {
        {"left", 30, CVListItem::kAlignLeft, -1, -1, false},
        {"centred", 30, CVListItem::kAlignCentre, -1, -1, false},
        {"right", 30, CVListItem::kAlignRight, -1, -1, false},
        {"overrides", 30, CVListItem::kAlignRight, 7, 3, false},
        {"row lower than the text", 8, CVListItem::kAlignLeft, -1, -1, false},
        {"long text is cut at the row width - 20", 30, CVListItem::kAlignLeft, -1, -1, true},
    };
    for (const Case& c : cases) {
        SetUp();
        // Fixed layout keeps the row's own 150-pixel width, so the expected label positions do not
        // depend on the view.
        m_list = new TestList(CVListView::kLayoutFixed);
        m_list->Create(m_mgr->Root(), kListX, kListY, kListW, kListH);
        auto* row = new CountingRow(100, c.rowHeight, 150);
        // 200 wide characters are far wider than the row, so this label must be cut.
        row->SetItemText(c.longText ? std::wstring(200, L'W') : L"模型");
        row->SetTextAlign(c.align);
        // -1 leaves the alignment in charge; a value of 0 or more replaces the computed
        // coordinate.
        row->SetTextPos(c.textX, c.textY);
        m_list->AddItem(row);
        m_list->UpdateLayout();
        const RECT label = row->Label()->Rect();
        const int w = label.Width(), h = label.Height();
        ASSERT_GT(w, 0) << c.what;
        // Every label is taller than 8, so the 8-high row case always takes the branch that puts
        // the label at y 5.
        ASSERT_GT(h, 8) << c.what;
        // A 40-wide label would sit at 2 for left, (150 - 40) / 2 = 55 for centred, and 150 - 40 -
        // 5 = 105 for right.
        int x = c.align == CVListItem::kAlignCentre ? (150 - w) / 2 : c.align == CVListItem::kAlignRight ? 150 - w - 5 : 2;
        if (c.textX >= 0) x = c.textX;
        int y = c.rowHeight < h ? 5 : (c.rowHeight - h) / 2;
        if (c.textY >= 0) y = c.textY;
        EXPECT_EQ(row->Rect().left + x, label.left) << c.what;
        EXPECT_EQ(row->Rect().top + y, label.top) << c.what;
        // Only the long text reaches the cut width, 150 - 20 = 130.
        EXPECT_EQ(c.longText, w == 130) << c.what;
    }
}

TEST_F(ListViewTest, HoverColoursTheRowAndShowsItsMark)
{
    MakeList(5);
    CountingRow* row = Row(1);
    m_mgr->OnMouseMove(POINT{60, kListY + 30});
    EXPECT_TRUE(row->Hovered());
    EXPECT_EQ(CVListItem::kHoverTextColour, row->Label()->TextColour());
    // Selection takes priority over hover for the text colour, and the label keeps the selected
    // colour after the mouse leaves.
    row->SetSelected(true);
    EXPECT_EQ(CVListItem::kSelectedTextColour, row->Label()->TextColour());
    m_mgr->OnMouseMove(POINT{60, kListY + 50});
    EXPECT_FALSE(row->Hovered());
    EXPECT_TRUE(Row(2)->Hovered());
    EXPECT_EQ(CVListItem::kSelectedTextColour, row->Label()->TextColour());
    // The row is no longer hovered when it is deselected, so it goes back to the plain colour.
    row->SetSelected(false);
    EXPECT_EQ(CVListItem::kTextColour, row->Label()->TextColour());
}

TEST_F(ListViewTest, MarkButtonShowsWhileHoveredAndItsPressIsNotARowClick)
{
    MakeList(3);
    CountingRow* row = Row(1);
    // A mark with an image file that does not exist still creates the button; its id is 555.
    row->SetMark(L"no-such-image.png", 1, 555);
    ASSERT_NE(nullptr, row->Mark());
    const RECT mark = row->Mark()->Rect();
    // The mark is 16 by 16, 2 pixels in from the row's top right corner.
    EXPECT_EQ((RECT{row->Rect().right - 18, row->Rect().top + 2, row->Rect().right - 2, row->Rect().top + 18}), mark);
    // The mark is hidden until the row is hovered.
    EXPECT_FALSE(row->Mark()->IsVisible());
    const POINT onMark{mark.left + 4, mark.top + 4};
    m_mgr->OnMouseMove(onMark);
    EXPECT_TRUE(row->Mark()->IsVisible());
    // The press lands on the mark, so the mark sends WM_COMMAND with its id and the row sees no
    // click.
    m_mgr->OnLButtonDown(onMark);
    m_mgr->OnLButtonUp(onMark);
    EXPECT_EQ(0, row->clicks);
    ASSERT_EQ(1u, Sent(WM_COMMAND).size());
    EXPECT_EQ(555u, Sent(WM_COMMAND)[0].wParam);
    // (300, 250) is outside the list, so the row loses its hover and the mark hides again.
    m_mgr->OnMouseMove(POINT{300, 250});
    EXPECT_FALSE(row->Mark()->IsVisible());
}

TEST_F(ListViewTest, HotFrameModePaintsABandAcrossTheListInsteadOfTheRowFill)
{
    MakeList(5);
    m_list->SetShowHotFrame(true);
    CountingRow* row = Row(2);
    m_mgr->OnMouseMove(POINT{60, kListY + 50});
    EXPECT_EQ(row, m_list->ListBody()->HotItem());
    // The band spans the list's full width at the hovered row's height, not only the row's own
    // rectangle.
    EXPECT_EQ((RECT{kListX, row->Rect().top, kListX + kListW, row->Rect().bottom}), m_list->ListBody()->HotRect());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(surface);
    m_mgr->Root()->Draw(cr, nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        // Reads one ARGB32 pixel straight from the surface data, one stride per row. It is valid
        // only after the flush above.
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
    };
    EXPECT_EQ(0xFF3385FFu, pixel(kListX + 150, row->Rect().top + 1)) << "blue #3385FF across the row";
    EXPECT_EQ(0u, pixel(kListX + 150, Row(1)->Rect().top + 1)) << "other rows stay clear";
    cairo_surface_destroy(surface);
    m_mgr->OnMouseMove(POINT{300, 250});
    EXPECT_EQ(nullptr, m_list->ListBody()->HotItem());
}

TEST_F(ListViewTest, ScrolledRowsArePaintedHitAndReportedWhereTheyAre)
{
    // 1000 rows of 20 make a 20000-pixel list, so most rows are far from the view.
    MakeList(1000);
    const std::vector<CVListItem*> rows = m_list->Items();   // pointers only: no further syncing through Items()
    auto row = [&](int i) { return static_cast<CountingRow*>(rows[size_t(i)]); };
    // The label's offset inside its row is taken before any scrolling, so it can be compared after
    // a large jump.
    const int labelOffset = row(900)->Label()->Rect().top - row(900)->Rect().top;
    row(500)->SetSelected(true, false);
    // Offset 9970 puts row 500 (body 10000 to 10020) at view y 30 to 50, which is surface y 40 to
    // 60.
    m_list->ScrollTo(0, 10000 - 30, true);   // row 500 starts 30 pixels into the view
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(surface);
    m_mgr->Root()->Draw(cr, nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
    };
    const uint32_t selected = 0xFF0063B1;   // the selected back colour 0xB16300 as the surface holds it
    // Points 1 and 2 pixels inside the row's edges are selected; the two points just outside are
    // not.
    EXPECT_EQ(selected, pixel(kListX + 150, kListY + 31));
    EXPECT_EQ(selected, pixel(kListX + 150, kListY + 48));
    EXPECT_NE(selected, pixel(kListX + 150, kListY + 28));
    EXPECT_NE(selected, pixel(kListX + 150, kListY + 51));
    cairo_surface_destroy(surface);

    // The mouse finds the row that is there now, and a click clicks it.
    const POINT p{60, kListY + 40};
    m_mgr->OnMouseMove(p);
    EXPECT_TRUE(row(500)->Hovered());
    m_mgr->OnLButtonDown(p);
    m_mgr->OnLButtonUp(p);
    EXPECT_EQ(1, row(500)->clicks);

    // A row far from the view is right once something hands it out (hit testing, inspection, Items()).
    m_list->ScrollTo(0, 300, true);
    // Offset 300 makes view y 5 body y 305, inside row 15 (300 to 320). The hit may be the row or
    // one of its children, such as its label.
    CVWndBase* hit = m_list->HitTest(POINT{60, kListY + 5}, false);   // body y 305: row 15
    ASSERT_NE(nullptr, hit);
    EXPECT_TRUE(hit == row(15) || hit->Parent() == row(15));
    // The expected top is 10 - 300 + 18000. Far rows and their children are placed correctly when
    // asked for.
    EXPECT_EQ(kListY - 300 + 900 * 20, row(900)->Rect().top);
    EXPECT_EQ(labelOffset, row(900)->Label()->Rect().top - row(900)->Rect().top) << "children move with their row";
    EXPECT_EQ(kListY - 300 + 10 * 20, row(10)->Rect().top);
}

TEST_F(ListViewTest, FlingRunsOnTheTimerAndStopsWithinTheRange)
{
    // 200 rows of 20 plus the extra 10 make a 4010-high body, so the fling never reaches an edge.
    MakeList(200);   // 4010 high
    const POINT press{60, kListY + 90};
    Press(press);
    // Two equal steps, so changes must hold the offsets 0 and 40 that each step left.
    DragTo(POINT{press.x, press.y - 40});
    DragTo(POINT{press.x, press.y - 80});
    m_list->now += 100;   // 80 pixels in a tenth of a second: speed 80, fling 16 a step
    Release(POINT{press.x, press.y - 80});
    EXPECT_EQ(80, m_list->ScrollY());
    ASSERT_EQ(2u, m_list->changes.size()) << "each drag step reports the offset it left";
    EXPECT_EQ((POINT{0, 0}), m_list->changes[0]);
    EXPECT_EQ((POINT{0, 40}), m_list->changes[1]);
    ASSERT_NE(0u, m_list->AnimationTimer());
    const int ticks = RunAnimation();
    // Each tick takes 2 off the step, starting at 14. The last step of 0 ends the fling and clears
    // the timer.
    EXPECT_EQ(0u, m_list->AnimationTimer());
    EXPECT_EQ(8, ticks);   // 14, 12, ..., 2, 0
    EXPECT_EQ(80 + 14 + 12 + 10 + 8 + 6 + 4 + 2, m_list->ScrollY());
    // One stop is reported, with edge code 0, because the fling ended inside the range.
    EXPECT_EQ(std::vector<int>{0}, m_list->stops);
    EXPECT_EQ(m_list->Body()->Rect().top, kListY - m_list->ScrollY());

    // A press stops a running fling at once.
    m_list->AnimateFling(0, 50);
    m_list->OnTimer(m_list->AnimationTimer(), 0);
    const int stoppedAt = m_list->ScrollY();
    Press(press);
    EXPECT_EQ(0u, m_list->AnimationTimer());
    Release(press);
    // The release is at the press point, so it is a click and does not scroll again.
    EXPECT_EQ(stoppedAt, m_list->ScrollY());
}

TEST_F(ListViewTest, DragPastTheTopShowsHalfAndSpringsBack)
{
    MakeList(20);
    const POINT press{60, kListY + 20};
    Press(press);
    // A 60-pixel pull past the top shows as -30, and the body top moves down by 30.
    DragTo(POINT{press.x, press.y + 60});
    EXPECT_EQ(-30, m_list->ScrollY());
    EXPECT_EQ(kListY + 30, m_list->Body()->Rect().top);
    // A whole second between press and release keeps the fling speed small.
    m_list->now += 1000;
    Release(POINT{press.x, press.y + 60});
    ASSERT_NE(0u, m_list->AnimationTimer());
    // Speed 6 a tenth: fling -1, then friction 30 outside; then back in steps.
    RunAnimation();
    // The spring-back ends exactly at 0, with one stop reported.
    EXPECT_EQ(0, m_list->ScrollY());
    EXPECT_EQ(kListY, m_list->Body()->Rect().top);
    ASSERT_EQ(1u, m_list->stops.size());
}

TEST_F(ListViewTest, CancelDragReturnsToThePressOffset)
{
    MakeList(20);
    const POINT press{60, kListY + 80};
    Press(press);
    DragTo(POINT{press.x, press.y - 30});
    EXPECT_EQ(30, m_list->ScrollY());
    // The cancel is sent from a row and still reaches the list. It restores the offset from the
    // press, 0, and ends the drag.
    Row(3)->SendNotify(WM_SCROLL_CANCELDRAG, 0, 0);
    EXPECT_EQ(0, m_list->ScrollY());
    EXPECT_EQ(CVRollScrollView::kDragIdle, m_list->DragStateNow());
    Release(POINT{press.x, press.y - 30});
    // After a cancel, the release starts no fling or spring-back.
    EXPECT_EQ(0u, m_list->AnimationTimer());
}

TEST_F(ListViewTest, PaintingDrawsOnlyTheRowsInTheViewport)
{
    MakeList(1000);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(surface);
    auto draws = [&] {
        int total = 0;
        // std::exchange adds each row's draw count and resets it, so each call counts only the
        // latest paint.
        for (int i = 0; i < 1000; ++i) total += std::exchange(Row(i)->draws, 0);
        return total;
    };
    m_mgr->Root()->Draw(cr, nullptr);
    // The 100-pixel view at offset 0 covers rows 0 to 4 exactly.
    EXPECT_EQ(5, draws()) << "rows 0..4 fill the 100 pixel view";
    // Offset 10010 starts 10 pixels into row 500, and the view ends at 10110, inside row 505
    // (10100 to 10120).
    m_list->ScrollTo(0, 10010, false);
    m_mgr->Root()->Draw(cr, nullptr);
    // These rows are checked before draws() resets their counters.
    EXPECT_EQ(1, Row(500)->draws);
    EXPECT_EQ(1, Row(505)->draws);
    EXPECT_EQ(0, Row(499)->draws + Row(506)->draws);
    EXPECT_EQ(6, draws()) << "rows 500..505 meet the view when it starts mid-row";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// A filling list's rows are exactly as wide as the part of the body that is
// painted: none loses its right end (its border) under the clip, and none
// reaches under a bar that stands beside the body.
TEST_F(ListViewTest, FillingRowsEndWhereTheBodyClipEnds)
{
    struct Case {
        const char* what;
        int rows;
        // Margins are left, top, right, bottom; 3 rows fit the view and 10 rows need the bar.
        RECT margins;
        bool overlay;
    } cases[] = {
        {"no bar", 3, {}, false},
        {"bar beside the rows", 10, {}, false},
        {"bar and margins", 10, {4, 6, 8, 2}, false},
        {"bar laid over the rows", 10, {}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        m_list = new TestList();
        m_list->SetMargins(c.margins);
        // A bar laid over the rows takes no width from them, so the rows fill out to the right
        // margin.
        m_list->SetOverlayBars(c.overlay);
        m_list->Create(m_mgr->Root(), kListX, kListY, kListW, kListH);
        for (int i = 0; i < c.rows; ++i) m_list->AddItem(new CountingRow(100 + i, 20));
        m_list->UpdateLayout();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
        cairo_t* cr = cairo_create(surface);
        m_mgr->Root()->Draw(cr, nullptr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        const RECT row = Row(0)->Rect();
        ASSERT_EQ(1, Row(0)->draws) << c.what;
        // The right edge of the clip the row drew under must be the row's own right edge.
        EXPECT_EQ(row.right, Row(0)->deviceClip.right) << c.what << ": the clip and the row end together";
        EXPECT_EQ(m_list->Rect().left + c.margins.left, row.left) << c.what;
        const bool barBeside = m_list->VBar()->IsVisible() && !c.overlay;
        // A bar beside the rows must start to the right of where the rows end.
        if (barBeside) {
            EXPECT_LT(row.right, m_list->VBar()->Rect().left) << c.what << ": the row reaches under the bar";
        } else {
            EXPECT_EQ(m_list->Rect().right - c.margins.right, row.right) << c.what;
        }
    }
}

} // namespace
