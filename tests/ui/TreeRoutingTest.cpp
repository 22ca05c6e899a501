// The control tree: creation and visibility, hit testing, mouse routing with
// capture, focus and Tab, notifications, control timers, asynchronous events
// and the inspection stream.

#include "RecordingHost.h"

#include "common/PumpUntil.h"
#include "ui/CControlTimers.h"
#include "ui/CEventLogic.h"
#include "ui/CNotifyEvent.h"
#include "ui/CVButtonBase.h"
#include "ui/CVContainer.h"
#include "ui/CVStatic.h"
#include "ui/CVWndInspector.h"
#include "ui/CVWndMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using namespace miniskin;
using svtest::PumpUntil;
using uitest::RecordingHost;

namespace {

// A button that reports its clicks as WM_COMMAND and logs what it heard.
class LogButton : public CVButtonBase {
public:
    // Sets the control id and the tab-stop flag so Tab navigation stops here; the log string
    // belongs to the fixture, so all buttons write into one string in call order.
    LogButton(int id, std::string* log) : CVButtonBase(VT_BUTTON), m_log(log)
    {
        m_id = id;
        m_flags |= VF_TABSTOP;
    }
    void OnMouseEnter() override { Note("enter"); CVButtonBase::OnMouseEnter(); }
    void OnMouseLeave() override { Note("leave"); CVButtonBase::OnMouseLeave(); }
    // A click leaves through SendNotify with the id as wParam and the user data as lParam; the
    // host records it and Commands() reads it back.
    void OnClick() override
    {
        Note("click");
        SendNotify(WM_COMMAND, WPARAM(m_id), LPARAM(m_userData));
    }
    void OnTimer(UINT_PTR, DWORD) override { ++timerCalls; }
    // Drawing only logs and keeps the clip it was given, so tests can check paint order and clip
    // intersection without a device context.
    void Draw(HDC, const RECT* clip) override
    {
        Note("draw");
        if (clip) lastClip = *clip;
    }
    // OnTimer adds to this count, and the timer test polls it.
    int timerCalls = 0;
    RECT lastClip{};

private:
    // Entries look like "2:draw " with a trailing space, which the expected strings repeat.
    void Note(const char* what) { *m_log += std::to_string(m_id) + ":" + what + " "; }
    std::string* m_log;
};

class TreeRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager reports to the recording host instead of a real window, so capture, damage
        // and notifications can be read back.
        m_mgr = std::make_unique<CVWndMgr>(&m_host);
        auto* root = new CVContainer(0);
        // A 400x300 root leaves empty background at points like (300,250), which some tests press
        // on.
        root->SetSize(400, 300, false);
        m_mgr->Attach(false, root);
    }
    CVContainer* Root() { return m_mgr->Root(); }
    LogButton* AddButton(CVContainer* parent, int id, int x, int y, int w = 40, int h = 20)
    {
        auto* b = new LogButton(id, &m_log);
        b->Create(parent, x, y, w, h);
        return b;
    }
    // The move comes first so the target is already hovered when the press and release arrive, in
    // the order a real pointer produces them.
    void Click(POINT p)
    {
        m_mgr->OnMouseMove(p);
        m_mgr->OnLButtonDown(p);
        m_mgr->OnLButtonUp(p);
    }
    std::vector<int> Commands() const
    {
        std::vector<int> ids;
        for (const auto& n : m_host.notifications)
            if (n.msg == WM_COMMAND) ids.push_back(int(n.wParam));
        return ids;
    }

    RecordingHost m_host;
    std::unique_ptr<CVWndMgr> m_mgr;
    std::string m_log;
};

TEST_F(TreeRoutingTest, CreateStoresWindowCoordinatesAndInheritsVisibility)
{
    auto* panel = new CVContainer(0);
    // Create takes parent-relative coordinates but Rect() is in window coordinates: the panel at
    // (100,50) plus (10,20) puts the button at 110,70 to 150,90, while Left and Top stay
    // parent-relative.
    panel->Create(Root(), 100, 50, 200, 100);
    LogButton* inner = AddButton(panel, 7, 10, 20);
    EXPECT_EQ((RECT{110, 70, 150, 90}), inner->Rect());
    EXPECT_EQ(10, inner->Left());
    EXPECT_EQ(20, inner->Top());
    EXPECT_EQ(0x8Bu, inner->Flags());   // visible, enabled, tab stop, effectively visible
    // FindChild also searches nested containers, so it finds id 7 inside the panel.
    EXPECT_EQ(inner, Root()->FindChild(7));
    EXPECT_EQ(nullptr, Root()->FindChild(8));

    // MoveTo is parent-relative as well, so (0,0) lands on the panel's corner.
    inner->MoveTo(0, 0, false);
    EXPECT_EQ((RECT{100, 50, 140, 70}), inner->Rect());
    // Offsetting the panel carries its children, so the button moves by the same 5,5.
    panel->Offset(5, 5, false);
    EXPECT_EQ((RECT{105, 55, 145, 75}), inner->Rect());
}

TEST_F(TreeRoutingTest, HidingAndShowingAContainerShowsEveryChildAgain)
{
    auto* panel = new CVContainer(0);
    panel->Create(Root(), 0, 0, 200, 100);
    LogButton* a = AddButton(panel, 1, 0, 0);
    LogButton* b = AddButton(panel, 2, 50, 0);
    b->Show(false, false);
    EXPECT_FALSE(b->IsEffectivelyVisible());
    // With the second argument true, hiding the panel also clears each child's own visible flag.
    panel->Show(false, true);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(a->IsEffectivelyVisible());
    // Showing the panel the same way makes b visible again, even though b had been hidden on its
    // own before.
    panel->Show(true, true);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    EXPECT_TRUE(b->IsEffectivelyVisible());
    EXPECT_FALSE(m_host.damage.empty());
}

TEST_F(TreeRoutingTest, OverlappingButtonsTheLaterOneWinsAndPaintsLast)
{
    LogButton* under = AddButton(Root(), 1, 10, 10, 100, 50);
    LogButton* over = AddButton(Root(), 2, 50, 30, 100, 50);
    // Later children are tested first, so the overlapping area belongs to the button added second.
    EXPECT_EQ(over, Root()->HitTest(POINT{60, 40}, false));
    EXPECT_EQ(under, Root()->HitTest(POINT{20, 20}, false));
    EXPECT_EQ(Root(), Root()->HitTest(POINT{300, 200}, false));
    // Right and bottom edges are outside.
    EXPECT_EQ(Root(), Root()->HitTest(POINT{150, 60}, false));

    Click(POINT{60, 40});
    EXPECT_EQ(std::vector<int>{2}, Commands());

    m_log.clear();
    Root()->Draw(nullptr, nullptr);
    EXPECT_EQ("1:draw 2:draw ", m_log);
    // SetOnTop moves the first button to the end of the paint order, so the same pass now draws 2
    // and then 1.
    under->SetOnTop(true);
    m_log.clear();
    Root()->Draw(nullptr, nullptr);
    EXPECT_EQ("2:draw 1:draw ", m_log);
    // Children outside the clip are not drawn; those inside get the intersection.
    m_log.clear();
    // This clip misses the first button, which ends at x=110, and meets the second button's
    // {50,30,150,80} in {120,60,150,80}.
    RECT clip{120, 60, 200, 100};
    Root()->Draw(nullptr, &clip);
    EXPECT_EQ("2:draw ", m_log);
    EXPECT_EQ((RECT{120, 60, 150, 80}), over->lastClip);
}

TEST_F(TreeRoutingTest, EveryOnTopChildPaintsLastAndWinsTheMouse)
{
    LogButton* topFirst = AddButton(Root(), 1, 10, 10, 100, 50);
    LogButton* plain = AddButton(Root(), 2, 50, 30, 100, 50);
    LogButton* topSecond = AddButton(Root(), 3, 120, 40, 100, 50);
    topFirst->SetOnTop(true);
    topSecond->SetOnTop(true);
    Root()->Draw(nullptr, nullptr);
    // Plain children paint first, then the on-top children in the order they were added.
    EXPECT_EQ("2:draw 1:draw 3:draw ", m_log);

    // Where an on-top child covers a later plain one, the on-top child is hit and clicked.
    const POINT overlap{60, 40};
    EXPECT_EQ(topFirst, Root()->HitTest(overlap, false));
    EXPECT_EQ(topFirst, Root()->ChildFromPoint(overlap, 0));
    EXPECT_EQ(topSecond, Root()->ChildFromPoint(POINT{130, 50}, 0));
    // (115,35) lies in the gap between topFirst's right edge at 110 and topSecond's left edge at
    // 120, so the plain button gets it.
    EXPECT_EQ(plain, Root()->HitTest(POINT{115, 35}, false));
    Click(overlap);
    Click(POINT{130, 50});
    EXPECT_EQ((std::vector<int>{1, 3}), Commands());
    // Among on-top children the later one is above.
    topFirst->SetPos(120, 40, 100, 50, false);
    // After SetPos both on-top buttons share one rect, and (130,50) goes to topSecond, which was
    // added later.
    EXPECT_EQ(topSecond, Root()->HitTest(POINT{130, 50}, false));
}

// Counts the horizontal scrolls it hears.
class ScrollTarget : public CVWndBase {
public:
    void OnHScroll(WPARAM, LPARAM) override { ++scrolls; }
    int scrolls = 0;
};

TEST_F(TreeRoutingTest, HorizontalScrollReachesEachChildOnce)
{
    auto* focused = new ScrollTarget();
    focused->Create(Root(), 0, 0, 100, 100);
    auto* elsewhere = new ScrollTarget();
    elsewhere->Create(Root(), 200, 0, 100, 100);
    Root()->SetFocus(focused);
    m_mgr->OnMouseMove(POINT{50, 50});
    // The focused child is also under the mouse, yet it receives the scroll only once.
    m_mgr->OnHScroll(0, 0);
    EXPECT_EQ(1, focused->scrolls);   // under the mouse and focused: once
    EXPECT_EQ(0, elsewhere->scrolls);
    m_mgr->OnMouseMove(POINT{250, 50});
    m_mgr->OnHScroll(0, 0);
    EXPECT_EQ(1, elsewhere->scrolls);   // under the mouse
    EXPECT_EQ(2, focused->scrolls);     // and the focused child
}

TEST_F(TreeRoutingTest, DisabledAndHiddenControlsAreSkippedUnlessAsked)
{
    LogButton* b = AddButton(Root(), 1, 0, 0);
    // A disabled button is skipped by HitTest unless the second argument is true, and a click on
    // it sends no command.
    b->Enable(false, false);
    EXPECT_EQ(Root(), Root()->HitTest(POINT{5, 5}, false));
    EXPECT_EQ(b, Root()->HitTest(POINT{5, 5}, true));
    Click(POINT{5, 5});
    EXPECT_TRUE(Commands().empty());
    // Once hidden, the button is skipped even when disabled controls are included.
    b->Show(false, false);
    EXPECT_EQ(Root(), Root()->HitTest(POINT{5, 5}, true));
}

TEST_F(TreeRoutingTest, PressDragOffAndReleaseGivesLeaveAndNoClick)
{
    LogButton* pressed = AddButton(Root(), 1, 0, 0);
    AddButton(Root(), 2, 100, 0);
    m_mgr->OnMouseMove(POINT{5, 5});
    m_mgr->OnLButtonDown(POINT{5, 5});
    // Pressing captures the mouse on the host and marks the button pressed.
    EXPECT_TRUE(m_host.capture);
    EXPECT_TRUE(pressed->HasFlag(VF_PRESSED));
    m_log.clear();
    m_mgr->OnMouseMove(POINT{60, 5});    // off the button, over nothing
    m_mgr->OnMouseMove(POINT{105, 5});   // over the other button: it gets no hover
    m_mgr->OnLButtonUp(POINT{105, 5});
    // While captured, the other button gets no enter, so the log holds only the pressed button's
    // leave.
    EXPECT_EQ("1:leave ", m_log);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(m_host.capture);
    EXPECT_FALSE(pressed->HasFlag(VF_PRESSED));

    // Coming back before the release still clicks, exactly once.
    m_mgr->OnMouseMove(POINT{5, 5});
    m_mgr->OnLButtonDown(POINT{5, 5});
    m_mgr->OnMouseMove(POINT{60, 5});
    // Moving back into the button before release restores the press, so the release clicks it
    // once.
    m_mgr->OnMouseMove(POINT{6, 6});
    m_mgr->OnLButtonUp(POINT{6, 6});
    EXPECT_EQ(std::vector<int>{1}, Commands());
}

TEST_F(TreeRoutingTest, ButtonThatMovedWhilePressedDoesNotClick)
{
    LogButton* b = AddButton(Root(), 1, 0, 0);
    m_mgr->OnMouseMove(POINT{5, 5});
    m_mgr->OnLButtonDown(POINT{5, 5});
    // One pixel right keeps (5,5) inside the new rect 1..41, so the click is lost because the
    // button moved, not because the pointer left it.
    b->MoveTo(1, 0, false);
    m_mgr->OnLButtonUp(POINT{5, 5});
    EXPECT_TRUE(Commands().empty());
}

TEST_F(TreeRoutingTest, LostCaptureEndsThePressOnTheNextMove)
{
    LogButton* b = AddButton(Root(), 1, 0, 0);
    m_mgr->OnMouseMove(POINT{5, 5});
    m_mgr->OnLButtonDown(POINT{5, 5});
    m_host.capture = false;   // another window took the mouse
    // The next move finds the capture gone and ends the press, and since the pointer is over the
    // button, that release counts as a click.
    m_mgr->OnMouseMove(POINT{6, 6});
    EXPECT_FALSE(m_mgr->Captured());
    EXPECT_FALSE(b->HasFlag(VF_PRESSED));
    EXPECT_EQ(std::vector<int>{1}, Commands());   // still over the button: released there

    m_mgr->OnLButtonDown(POINT{6, 6});
    m_host.capture = false;
    // A mouse leave with the capture lost also ends the press.
    m_mgr->OnMouseLeave();
    EXPECT_FALSE(m_mgr->Captured());
    EXPECT_FALSE(b->HasFlag(VF_PRESSED));
}

TEST_F(TreeRoutingTest, HoverFollowsTheMouseAndLeaveClearsIt)
{
    LogButton* a = AddButton(Root(), 1, 0, 0);
    AddButton(Root(), 2, 100, 0);
    m_mgr->OnMouseMove(POINT{5, 5});
    m_mgr->OnMouseMove(POINT{105, 5});
    m_mgr->OnMouseLeave();
    // Each button gets its leave before the next one gets its enter, and the final leave clears
    // the hover.
    EXPECT_EQ("1:enter 1:leave 2:enter 2:leave ", m_log);
    EXPECT_FALSE(a->HasFlag(VF_HOVER));
    EXPECT_EQ(nullptr, Root()->HoverChild());
}

TEST_F(TreeRoutingTest, StaticTextLetsTheMouseThrough)
{
    LogButton* b = AddButton(Root(), 1, 0, 0, 100, 40);
    auto* label = new CVStatic(L"label");
    label->Create(Root(), 0, 0, 100, 40);
    // The label lies over the button but is passed over: the button is found beneath it and the
    // point counts as client area.
    EXPECT_EQ(b, Root()->ChildFromPoint(POINT{10, 10}, 0));
    EXPECT_EQ(HTCLIENT, Root()->NcHitTest(POINT{10, 10}));
    b->Show(false, false);
    // With the button hidden only the label remains, and the point reports HTTRANSPARENT so the
    // mouse goes through to what lies behind.
    EXPECT_EQ(HTTRANSPARENT, Root()->NcHitTest(POINT{10, 10}));
}

TEST_F(TreeRoutingTest, TabVisitsTabStopsThroughNestedContainersAndWraps)
{
    AddButton(Root(), 1, 0, 0);
    auto* panel = new CVContainer(0);
    panel->Create(Root(), 0, 100, 200, 100);
    LogButton* nestedA = AddButton(panel, 2, 0, 0);
    LogButton* hidden = AddButton(panel, 3, 50, 0);
    hidden->Show(false, false);
    LogButton* nestedB = AddButton(panel, 4, 100, 0);
    LogButton* last = AddButton(Root(), 5, 300, 250);
    auto* plain = new CVWndBase();   // not a tab stop
    plain->Create(Root(), 350, 0, 10, 10);

    // Follows FocusChild down through the containers to the innermost focused control, giving 0
    // when the root has no focus child.
    auto focusedLeaf = [&]() -> int {
        CVWndBase* c = Root();
        while (c->IsContainer() && static_cast<CVContainer*>(c)->FocusChild()) c = static_cast<CVContainer*>(c)->FocusChild();
        return c == Root() ? 0 : c->Id();
    };
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        m_mgr->OnKeyDown(VK_TAB);
        order.push_back(focusedLeaf());
    }
    // Tab skips the hidden button 3 and the plain control, which is not a tab stop, and wraps from
    // 5 back to 1.
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5, 1, 2}), order);
    EXPECT_TRUE(nestedA->HasFlag(VF_FOCUSED));
    EXPECT_FALSE(nestedB->HasFlag(VF_FOCUSED));
    EXPECT_FALSE(last->HasFlag(VF_FOCUSED));

    // Shift+Tab walks the same stops backwards and wraps at the first one.
    m_host.shift = true;
    order.clear();
    for (int i = 0; i < 5; ++i) {
        m_mgr->OnKeyDown(VK_TAB);
        order.push_back(focusedLeaf());
    }
    // Starting from 2, Shift+Tab goes to 1, wraps to 5, then visits 4, 2 and 1.
    EXPECT_EQ((std::vector<int>{1, 5, 4, 2, 1}), order);
}

TEST_F(TreeRoutingTest, FocusAcceptsOnlyDirectChildrenAndKeysGoToTheFocusChain)
{
    auto* panel = new CVContainer(0);
    panel->Create(Root(), 0, 0, 200, 100);
    LogButton* inner = AddButton(panel, 1, 0, 0);
    // The root cannot focus a grandchild directly: SetFocus returns false and nothing changes.
    EXPECT_FALSE(Root()->SetFocus(inner));
    EXPECT_EQ(nullptr, Root()->FocusChild());
    // FocusSelf builds the chain upward, so the root focuses the panel and the panel focuses the
    // button.
    inner->FocusSelf();
    EXPECT_EQ(panel, Root()->FocusChild());
    EXPECT_EQ(inner, panel->FocusChild());
    // Space on the focused button clicks it.
    m_mgr->OnKeyMessage(WM_CHAR, L' ', 0);
    EXPECT_EQ(std::vector<int>{1}, Commands());
    // Losing the focus at the root clears the whole chain.
    Root()->SetFocus(nullptr);
    EXPECT_FALSE(inner->HasFlag(VF_FOCUSED));
    EXPECT_EQ(nullptr, panel->FocusChild());
    // A press on the background clears the focus too.
    inner->FocusSelf();
    // A press on empty root background at (300,250) clears the focus too.
    m_mgr->OnLButtonDown(POINT{300, 250});
    m_mgr->OnLButtonUp(POINT{300, 250});
    EXPECT_EQ(nullptr, Root()->FocusChild());
}

class NotifiedOwner {
public:
    // Packs both arguments into one number, so (1,2) is recorded as 12.
    void OnPicked(WPARAM a, LPARAM b) { picks.push_back(int(a) * 10 + int(b)); }
    std::vector<int> picks;
};

TEST(NotifyEventTest, FiresRegisteredHandlersWhileEnabled)
{
    NotifiedOwner owner;
    CNotifyEvent<NotifiedOwner> events(&owner);
    events.Register(7, &NotifiedOwner::OnPicked);
    // Id 7 is registered, so (1,2) records 12; id 8 has no handler, and the call after
    // Enable(false) records nothing.
    events.Fire(7, 1, 2);
    events.Fire(8, 3, 4);   // nothing registered
    events.Enable(false);
    events.Fire(7, 5, 6);
    // The stored value is separate from firing and reads back unchanged while events are disabled.
    events.SetValue(42);
    EXPECT_EQ(std::vector<int>{12}, owner.picks);
    EXPECT_EQ(42u, events.GetValue());
}

TEST_F(TreeRoutingTest, NotificationsBubbleToTheHostWithUserData)
{
    auto* panel = new CVContainer(0);
    panel->Create(Root(), 0, 0, 200, 100);
    LogButton* b = AddButton(panel, 42, 0, 0);
    // The user data reaches the host as lParam and the id as wParam, even though the button sits
    // inside a panel.
    b->SetUserData(0xBEEF);
    Click(POINT{5, 5});
    ASSERT_EQ(1u, m_host.notifications.size());
    EXPECT_EQ(WM_COMMAND, m_host.notifications[0].msg);
    EXPECT_EQ(42u, m_host.notifications[0].wParam);
    EXPECT_EQ(0xBEEF, m_host.notifications[0].lParam);
}

TEST_F(TreeRoutingTest, InspectionStreamDescribesTheTree)
{
    Root()->SetId(9);
    LogButton* b = AddButton(Root(), 1, 10, 20, 30, 40);
    b->SetText(L"OK", false);
    const HWND host = m_host.GetHwnd();

    // These arguments describe the whole tree; the lambdas below read the bytes little-endian.
    auto full = CVWndInspector::Build(0x101, host, Root(), POINT{});
    ASSERT_TRUE(full.has_value());
    const std::vector<uint8_t> bytes(full->Data(), full->Data() + full->Size());
    auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(4u, u16(0));
    EXPECT_EQ(1u, u16(2));
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(host)), u32(4));
    // Root record: identity, id, type, flags, rect, empty text, info, one child.
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(Root())), u32(8));
    EXPECT_EQ(9u, u32(12));
    EXPECT_EQ(100u, u32(16));
    EXPECT_EQ(0x83u, u32(20));
    // The rect fills bytes 24..39; these two words are the root's right 400 and bottom 300.
    EXPECT_EQ(400u, u32(32));
    EXPECT_EQ(300u, u32(36));
    // A text length of 0 and info 0 come next, then the child count at byte 48, so the root record
    // ends at byte 52.
    EXPECT_EQ(0u, u32(40));
    EXPECT_EQ(0u, u32(44));
    EXPECT_EQ(1u, u32(48));
    // The child: rect in window coordinates, "OK" as UTF-16.
    EXPECT_EQ(1u, u32(56));
    // The child's record starts at byte 52; byte 80 holds its bottom, 20+40 = 60, and byte 84 the
    // text length 2.
    EXPECT_EQ(3u, u32(60));
    EXPECT_EQ(10u, u32(68));
    EXPECT_EQ(60u, u32(80));
    EXPECT_EQ(2u, u32(84));
    EXPECT_EQ(uint32_t('O'), u16(88));
    EXPECT_EQ(uint32_t('K'), u16(90));
    EXPECT_EQ(0u, u32(92));
    // The root takes 8 header bytes plus 32 fixed bytes, text length, info and child count, ending
    // at 52; the button adds 32 + 4 + 4 + 4 = 44 with no child count, for 96 in all.
    EXPECT_EQ(96u, bytes.size());

    // A point inside the button yields only the button's record after the header, without a child
    // count.
    auto under = CVWndInspector::Build(2, host, Root(), POINT{15, 25});
    ASSERT_TRUE(under.has_value());
    EXPECT_EQ(8u + 32u + (4u + 4u) + 4u, under->Size());   // header, fixed fields, "OK", info
    auto nothing = CVWndInspector::Build(2, host, Root(), POINT{500, 500});
    ASSERT_TRUE(nothing.has_value());
    // A point over nothing yields just the 8-byte header.
    EXPECT_EQ(8u, nothing->Size());
    // An unsupported mode or a null root gives no stream at all.
    EXPECT_FALSE(CVWndInspector::Build(3, host, Root(), POINT{}).has_value());
    EXPECT_FALSE(CVWndInspector::Build(1, host, nullptr, POINT{}).has_value());
}

TEST_F(TreeRoutingTest, ControlTimersReachLiveControlsOnly)
{
    LogButton* b = AddButton(Root(), 1, 0, 0);
    // A non-zero id means the timer started, and pumping lets it fire at least twice.
    const UINT_PTR id = b->StartTimer(10);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(PumpUntil([&] { return b->timerCalls >= 2; }));
    EXPECT_TRUE(b->StopTimer(id));
    // Stopping a second time returns false because the id is already gone.
    EXPECT_FALSE(b->StopTimer(id));
    // A control deleted with a running timer is never called again.
    LogButton* doomed = AddButton(Root(), 2, 50, 0);
    const UINT_PTR doomedId = doomed->StartTimer(5);
    // Removing the control unregisters its timer at once, so its id no longer maps to anything.
    Root()->RemoveChild(doomed);
    EXPECT_EQ(nullptr, CControlTimers::Find(doomedId));
    // A fresh timer on b is pumped until it fires twice more, which gives the removed control's 5
    // ms interval time to come due.
    const UINT_PTR probe = b->StartTimer(5);
    EXPECT_TRUE(PumpUntil([&] { return b->timerCalls >= 4; }));
    b->StopTimer(probe);
}

class CountingListener : public IEventListener {
public:
    explicit CountingListener(bool takes) : m_takes(takes) {}
    bool IsActive() const override { return true; }
    bool OnEvent(UINT id, WPARAM a, LPARAM b) override
    {
        // Packs the event into one number: id 3 with arguments 1 and 2 becomes 312.
        seen.push_back(int(id) * 100 + int(a) * 10 + int(b));
        return m_takes;
    }
    std::vector<int> seen;

private:
    bool m_takes;
};

TEST(EventLogicTest, PostedEventsReachListenersAndTheCallbackWhenTaken)
{
    CEventLogic logic;
    // Before Create there is no event window, so posting fails.
    EXPECT_FALSE(logic.PostEvent(1, 0, 0, nullptr));   // no event window yet
    ASSERT_TRUE(logic.Create());
    CountingListener passive(false), taker(true);
    logic.AddListener(&passive);
    std::vector<int> callbacks;
    logic.PostEvent(3, 1, 2, [&](UINT id, WPARAM, LPARAM) { callbacks.push_back(int(id)); });
    // Posting from another thread is allowed.
    std::thread([&] { logic.PostEvent(4, 0, 0, [&](UINT id, WPARAM, LPARAM) { callbacks.push_back(int(id)); }); }).join();
    // The other thread was joined before pumping, so both posts are queued and the passive
    // listener sees 312 and 400.
    EXPECT_TRUE(PumpUntil([&] { return passive.seen.size() == 2; }));
    // The passive listener returns false, so neither callback runs.
    EXPECT_TRUE(callbacks.empty());   // nobody took them
    logic.AddListener(&taker);
    logic.PostEvent(5, 0, 1, [&](UINT id, WPARAM, LPARAM) { callbacks.push_back(int(id)); });
    EXPECT_TRUE(PumpUntil([&] { return !callbacks.empty(); }));
    // The passive listener, added first, still sees event 5 as 501, and because the second
    // listener takes it, the callback runs.
    EXPECT_EQ((std::vector<int>{312, 400, 501}), passive.seen);
    EXPECT_EQ(std::vector<int>{5}, callbacks);
}

} // namespace
