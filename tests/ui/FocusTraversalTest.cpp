// The keyboard in a control tree: Tab and Shift+Tab walk the focusable
// controls in reading order, Up and Down move between list rows, the control
// that takes the focus is scrolled into view, Enter and Space press the
// focused button, and the focus ring shows after keyboard moves only, drawn
// at the DPI's size and cut to the list it shows in.

#include "RecordingHost.h"

#include "ui/CFocusNavigator.h"
#include "ui/CFocusRing.h"
#include "ui/CScreenDpi.h"
#include "ui/CVButton.h"
#include "ui/CVContainer.h"
#include "ui/CVListItem.h"
#include "ui/CVListView.h"
#include "ui/CVStatic.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace miniskin;
using uitest::RecordingHost;

namespace {

// One control of a test tree; place is relative to the parent (id 0: the root).
enum Kind { kButton, kContainer, kStopContainer, kStatic };
// kHidden and kDisabled are applied by Build only after the control has been created.
enum State { kShown, kHidden, kDisabled };

// place reuses RECT with right and bottom holding width and height; parent is 0 for the root or
// the id of a container listed earlier, since Build looks it up with at(), which throws for an
// unknown id.
struct Node {
    int id;
    int parent;
    Kind kind;
    RECT place;   // left, top, width, height
    State state = kShown;
};

// Looping tests call SetUp and TearDown themselves for each case; SetUp clears the host's records
// and Shift state, and the DPI is forced to 96 so that sizes are exact pixels.
class FocusTraversalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScreenDpi::Force(96);
        m_host.notifications.clear();
        m_host.damage.clear();
        m_host.shift = false;
        // Assigning a new manager destroys the one from any earlier SetUp, so every case starts
        // with an empty tree.
        m_mgr = std::make_unique<CVWndMgr>(&m_host);
        auto* root = new CVContainer(0);
        root->SetSize(600, 400, false);
        m_mgr->Attach(false, root);
    }
    void TearDown() override { CScreenDpi::Force(0); }

    CVContainer* Root() { return m_mgr->Root(); }

    void Build(const std::vector<Node>& nodes)
    {
        std::map<int, CVContainer*> containers{{0, Root()}};
        for (const Node& n : nodes) {
            CVWndBase* control = nullptr;
            switch (n.kind) {
            case kButton: control = new CVButton(L"", n.id); break;
            case kStatic: control = new CVStatic(L"text", n.id); break;
            case kContainer:
            case kStopContainer: {
                // Containers are created with id 0 and given their real id by SetId below;
                // registering them in the map lets later nodes use them as a parent.
                auto* container = new CVContainer(0);
                containers[n.id] = container;
                control = container;
                break;
            }
            }
            control->SetId(n.id);
            // right and bottom of place are passed as the width and height.
            control->Create(containers.at(n.parent), n.place.left, n.place.top, n.place.right, n.place.bottom);
            // A container marked as a tab stop counts as a single stop instead of exposing its
            // children.
            if (n.kind == kStopContainer) control->SetFlag(VF_TABSTOP, true);
            if (n.state == kHidden) control->Show(false, false);
            if (n.state == kDisabled) control->Enable(false, false);
        }
    }
    // Returns 0 when nothing has the focus.
    int FocusedId() const
    {
        const CVWndBase* focused = CFocusNavigator::FocusedControl(m_mgr->Root());
        return focused ? focused->Id() : 0;
    }
    // The ids that take the focus from presses of Tab (Shift+Tab with backwards).
    std::vector<int> Walk(int presses, bool backwards)
    {
        // m_host.shift stands for the Shift key; it is reset afterwards so later key presses are
        // not read as backwards.
        m_host.shift = backwards;
        std::vector<int> ids;
        for (int i = 0; i < presses; ++i) {
            m_mgr->OnKeyDown(VK_TAB);
            ids.push_back(FocusedId());
        }
        m_host.shift = false;
        return ids;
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
};

TEST_F(FocusTraversalTest, TabWalksTheFocusableControlsInReadingOrderAndWraps)
{
    // order lists each focusable control once; the walk makes one extra press to prove it wraps,
    // so {2, 3, 1} is checked as 2, 3, 1, 2.
    struct Case {
        const char* what;
        std::vector<Node> tree;
        std::vector<int> order;
    } cases[] = {
        {"created out of place: lines top to bottom, each left to right",
         {{3, 0, kButton, {200, 0, 40, 20}}, {1, 0, kButton, {0, 50, 40, 20}}, {2, 0, kButton, {100, 0, 40, 20}}},
         {2, 3, 1}},
        {"a short link beside a taller field and button shares their line",
         {{1, 0, kButton, {300, 100, 70, 30}}, {2, 0, kButton, {0, 107, 60, 16}}, {3, 0, kStopContainer, {70, 100, 200, 30}},
          {4, 0, kButton, {0, 140, 60, 30}}},
         {2, 3, 1, 4}},
        {"hidden, disabled and plain text are skipped",
         {{1, 0, kButton, {0, 0, 40, 20}}, {2, 0, kButton, {50, 0, 40, 20}, kHidden},
          {3, 0, kButton, {100, 0, 40, 20}, kDisabled}, {4, 0, kStatic, {150, 0, 40, 20}}, {5, 0, kButton, {200, 0, 40, 20}}},
         {1, 5}},
        {"a container's controls come together at its place",
         {{10, 0, kContainer, {0, 0, 100, 300}}, {1, 10, kButton, {10, 10, 40, 20}}, {2, 10, kButton, {10, 250, 40, 20}},
          {3, 0, kButton, {150, 100, 40, 20}}, {4, 0, kButton, {0, 350, 40, 20}}},
         {1, 2, 3, 4}},
        {"nested containers, each in its own reading order",
         {{10, 0, kContainer, {0, 0, 600, 100}}, {11, 10, kContainer, {300, 0, 300, 100}},
          {1, 11, kButton, {0, 0, 40, 20}}, {2, 10, kButton, {0, 0, 40, 20}}, {12, 10, kContainer, {0, 50, 200, 50}},
          {3, 12, kButton, {100, 0, 40, 20}}, {4, 12, kButton, {0, 0, 40, 20}}},
         {2, 1, 4, 3}},
        {"a hidden or disabled container takes its controls out",
         {{10, 0, kContainer, {0, 0, 100, 50}, kHidden}, {1, 10, kButton, {0, 0, 40, 20}},
          {11, 0, kContainer, {100, 0, 100, 50}, kDisabled}, {2, 11, kButton, {0, 0, 40, 20}},
          {3, 0, kButton, {0, 100, 40, 20}}},
         {3}},
        {"a container that is a tab stop is one stop",
         {{10, 0, kStopContainer, {0, 0, 200, 50}}, {1, 10, kButton, {0, 0, 40, 20}}, {2, 0, kButton, {0, 100, 40, 20}}},
         {10, 2}},
    };
    // Each case builds a fresh tree through SetUp; TearDown at the end restores the DPI.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Build(c.tree);
        std::vector<int> forward = c.order;
        forward.push_back(c.order.front());
        EXPECT_EQ(forward, Walk(int(forward.size()), false));

        // Clearing the focus makes Shift+Tab start again from the last control.
        Root()->SetFocus(nullptr);
        std::vector<int> backward(c.order.rbegin(), c.order.rend());
        backward.push_back(backward.front());
        EXPECT_EQ(backward, Walk(int(backward.size()), true));
        TearDown();
    }
}

TEST_F(FocusTraversalTest, TabFromAControlThatWentAwayStartsAtTheEnds)
{
    // Two presses focus 1 and then 2; after 2 is hidden, Tab restarts at the first control and
    // gives 1 instead of 3; after 3 is disabled, Shift+Tab from 3 starts at the last control,
    // which is now 1.
    Build({{1, 0, kButton, {0, 0, 40, 20}}, {2, 0, kButton, {50, 0, 40, 20}}, {3, 0, kButton, {100, 0, 40, 20}}});
    Walk(2, false);
    ASSERT_EQ(2, FocusedId());
    Root()->FindChild(2)->Show(false, false);   // its page went away after its click
    EXPECT_EQ(std::vector<int>{1}, Walk(1, false));
    Walk(1, false);
    Root()->FindChild(3)->Enable(false, false);
    EXPECT_EQ(std::vector<int>{1}, Walk(1, true));
    EXPECT_EQ(std::vector<int>{1}, Walk(1, false)) << "a lone control keeps the focus";
}

TEST_F(FocusTraversalTest, EnterAndSpacePressTheFocusedButtonOnlyWhileItShows)
{
    enum Change { kNone, kHideIt, kDisableIt, kHideItsPanel };
    struct Case {
        const char* what;
        Change change;
        bool space;
        std::vector<int> commands;
    } cases[] = {
        {"Enter", kNone, false, {1}},
        {"Space", kNone, true, {1}},
        {"Enter on a hidden button", kHideIt, false, {}},
        {"Space on a disabled button", kDisableIt, true, {}},
        {"Enter in a hidden panel", kHideItsPanel, false, {}},
    };
    // Enter comes as a VK_RETURN key-down and Space as a WM_CHAR; a command is expected only while
    // the button and its panel are shown and enabled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Build({{10, 0, kContainer, {0, 0, 200, 100}}, {1, 10, kButton, {0, 0, 40, 20}}});
        Walk(1, false);
        ASSERT_EQ(1, FocusedId());
        CVWndBase* button = Root()->FindChild(1);
        if (c.change == kHideIt) button->Show(false, false);
        if (c.change == kDisableIt) button->Enable(false, false);
        if (c.change == kHideItsPanel) Root()->FindChild(10)->Show(false, false);
        if (c.space)
            m_mgr->OnKeyMessage(WM_CHAR, L' ', 0);
        else
            m_mgr->OnKeyDown(VK_RETURN);
        EXPECT_EQ(c.commands, Commands());
        TearDown();
    }
}

// A row with two buttons, or none.
class ButtonRow : public CVListItem {
public:
    // Each row is 200 wide and uses its own id, which is how the buttons inside it get their ids.
    ButtonRow(int id, int height, bool withButtons) : CVListItem(id, 200, height), m_withButtons(withButtons) {}
    void OnCreate() override
    {
        CVListItem::OnCreate();
        if (!m_withButtons) return;
        for (int column = 0; column < 2; ++column) {
            // Row r gets ids r * 10 and r * 10 + 1, at x 20 and x 120 inside the row; row 4 gives
            // 40 and 41.
            auto* button = new CVButton(L"", Id() * 10 + column);
            button->Create(this, 20 + column * 100, 10, 60, 20);
        }
    }

private:
    bool m_withButtons;
};

class FocusListTest : public FocusTraversalTest {
protected:
    // 10 rows of 40 pixels in a list 100 high at y 50; row 5 has no buttons, row 6 is hidden.
    // Buttons: row r column c has id r * 10 + c (row ids 1..10); above the list 1000, below 2000.
    void SetUp() override
    {
        FocusTraversalTest::SetUp();
        // 1000 sits at y 0, above the list that spans y 50 to 150, and 2000 at y 200, below it.
        Build({{1000, 0, kButton, {0, 0, 40, 20}}, {2000, 0, kButton, {0, 200, 40, 20}}});
        m_list = new CVListView();
        m_list->Create(Root(), 10, 50, 220, 100);
        for (int r = 1; r <= 10; ++r) {
            auto* row = new ButtonRow(r, 40, r != 5);
            m_list->AddItem(row);
            // Row 6 is hidden before UpdateLayout, so the layout already leaves it out.
            if (r == 6) row->Show(false, false);
        }
        m_list->UpdateLayout();
    }
    // Returns nullptr for an id with no row; callers dereference the result, so they pass only ids
    // 1 to 10.
    const CVListItem* Row(int id) const
    {
        for (const CVListItem* row : m_list->Items())
            if (row->Id() == id) return row;
        return nullptr;
    }
    // Whether the row shows whole in the part of the list its rows are painted in.
    bool ShowsWhole(int rowId) const
    {
        // BodyClip is the area where rows are painted, so a row partly scrolled out fails this
        // check.
        const RECT row = Row(rowId)->Rect();
        const RECT view = m_list->BodyClip();
        return row.top >= view.top && row.bottom <= view.bottom;
    }
    std::vector<int> Keys(const std::vector<UINT>& keys)
    {
        std::vector<int> ids;
        for (UINT key : keys) {
            m_mgr->OnKeyDown(key);
            ids.push_back(FocusedId());
        }
        return ids;
    }

    CVListView* m_list = nullptr;
};

TEST_F(FocusListTest, TheRowsButtonsComeBetweenWhatIsAboveAndBelowTheList)
{
    // 21 presses: 1000, the 16 buttons of rows 1 to 4 and 7 to 10 (row 5 has none, row 6 is
    // hidden) and 2000 make 18, then the walk wraps to 1000, 10 and 11.
    const std::vector<int> ids = Walk(21, false);
    const std::vector<int> expected{1000, 10, 11, 20, 21, 30, 31, 40, 41, 70, 71, 80, 81, 90, 91, 100, 101, 2000,
                                    1000, 10, 11};
    EXPECT_EQ(expected, ids);
}

TEST_F(FocusListTest, UpAndDownKeepTheColumnSkipRowsWithoutButtonsAndStopAtTheEnds)
{
    // Three presses give 1000, 10 and 11, leaving the focus in the right column of row 1.
    Walk(3, false);
    ASSERT_EQ(11, FocusedId());
    struct Step {
        UINT key;
        int focused;
        int shownRow;
    } steps[] = {
        {VK_UP, 11, 1},   {VK_DOWN, 21, 2},  {VK_DOWN, 31, 3},  {VK_DOWN, 41, 4},  {VK_DOWN, 71, 7},
        {VK_DOWN, 81, 8}, {VK_DOWN, 91, 9},  {VK_DOWN, 101, 10}, {VK_DOWN, 101, 10}, {VK_UP, 91, 9},
        {VK_UP, 81, 8},   {VK_UP, 71, 7},    {VK_UP, 41, 4},    {VK_UP, 31, 3},    {VK_UP, 21, 2},
        {VK_UP, 11, 1},
    };
    for (const Step& s : steps) {
        m_mgr->OnKeyDown(s.key);
        EXPECT_EQ(s.focused, FocusedId()) << (s.key == VK_UP ? "Up" : "Down") << " towards " << s.focused;
        EXPECT_TRUE(ShowsWhole(s.shownRow)) << "row " << s.shownRow << " is not shown whole";
    }
}

TEST_F(FocusListTest, UpAndDownOutsideTheListChangeNothing)
{
    Walk(1, false);
    ASSERT_EQ(1000, FocusedId());
    // With the focus above the list, arrows move nothing and the list stays unscrolled.
    EXPECT_EQ((std::vector<int>{1000, 1000}), Keys({VK_DOWN, VK_UP}));
    EXPECT_EQ(0, m_list->ScrollY());
}

TEST_F(FocusListTest, TheFocusedControlIsScrolledIntoView)
{
    // Starting with no focus, Shift+Tab goes to the last control, 2000, then to the last row's
    // right button.
    Walk(2, true);   // 2000, then the last row's right button
    ASSERT_EQ(101, FocusedId());
    // Scrolling by the least distance leaves row 10's bottom flush with the bottom of the painted
    // area.
    EXPECT_EQ(m_list->BodyClip().bottom, Row(10)->Rect().bottom) << "not scrolled by the least distance";
    const int scrolled = m_list->ScrollY();
    Walk(1, false);   // 2000: outside the list, nothing scrolls
    EXPECT_EQ(scrolled, m_list->ScrollY());
    Walk(2, false);   // 1000, then the first row's left button
    ASSERT_EQ(10, FocusedId());
    EXPECT_EQ(0, m_list->ScrollY());
    // A row scrolled away with the wheel comes back with the next key.
    m_list->ScrollTo(0, m_list->GetMaxScrollY(), false);
    m_mgr->OnKeyDown(VK_DOWN);
    ASSERT_EQ(20, FocusedId());
    EXPECT_TRUE(ShowsWhole(2));
}

// The ring in pixels: a 100 x 40 button at (50, 50) on a light page, the
// ring drawn over it as the host window does after painting the tree.
class FocusRingPixelsTest : public FocusTraversalTest {
protected:
    // Plain RGB values, since the surface is RGB24 and Pixel drops the top byte.
    static constexpr uint32_t kPage = 0xF5F5F5;
    static constexpr uint32_t kButtonFill = 0x506AFB;

    // Only the page and the button's rectangle are filled before the manager draws the ring, so
    // any non-page pixel outside the button belongs to the ring.
    cairo_surface_t* Paint()
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
        cairo_t* cr = cairo_create(surface);
        Fill(cr, RECT{0, 0, 300, 200}, kPage);
        Fill(cr, Root()->FindChild(1)->Rect(), kButtonFill);
        m_mgr->DrawFocusRing(cr, RECT{0, 0, 300, 200});
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }
    static void Fill(cairo_t* cr, const RECT& r, uint32_t rgb)
    {
        cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
        cairo_fill(cr);
    }
    static uint32_t Pixel(cairo_surface_t* surface, int x, int y)
    {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The top byte of an RGB24 pixel is unused, so it is masked off before comparison.
        return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
    }
    // Pixels left of the button's middle, from its edge outwards (0: just outside).
    std::vector<uint32_t> LeftOfButton(int count)
    {
        cairo_surface_t* surface = Paint();
        std::vector<uint32_t> pixels;
        for (int i = 0; i < count; ++i) pixels.push_back(Pixel(surface, 49 - i, 70));
        cairo_surface_destroy(surface);
        return pixels;
    }
};

TEST_F(FocusRingPixelsTest, TheRingShowsAfterTheKeyboardMovedTheFocusUntilAClick)
{
    Build({{1, 0, kButton, {50, 50, 100, 40}}});
    const std::vector<uint32_t> bare(6, kPage);

    m_mgr->OnMouseMove(POINT{60, 60});
    m_mgr->OnLButtonDown(POINT{60, 60});
    m_mgr->OnLButtonUp(POINT{60, 60});
    ASSERT_EQ(1, FocusedId());
    // A mouse click gives the focus but shows no ring.
    EXPECT_EQ(bare, LeftOfButton(6)) << "a click shows no ring";

    m_host.damage.clear();
    m_mgr->OnKeyDown(VK_TAB);   // the only control: the focus stays, the ring comes
    ASSERT_EQ(1, FocusedId());
    const RECT ring = CFocusRing::Bounds(Root()->FindChild(1));
    // At 96 DPI the ring extends 3 pixels past each edge of the 100 x 40 button at (50, 50): x 49
    // is light, x 48 and x 47 dark, x 46 to 44 the page.
    EXPECT_EQ((RECT{47, 47, 153, 93}), ring);
    EXPECT_NE(std::find(m_host.damage.begin(), m_host.damage.end(), ring), m_host.damage.end()) << "not repainted";
    EXPECT_EQ((std::vector<uint32_t>{CFocusRing::kLightColour, CFocusRing::kDarkColour, CFocusRing::kDarkColour, kPage,
                                     kPage, kPage}),
              LeftOfButton(6));

    m_host.damage.clear();
    // The press lands on empty page at (250, 150), away from the button, and must also repaint the
    // ring's rectangle to clear it.
    m_mgr->OnMouseMove(POINT{250, 150});
    m_mgr->OnLButtonDown(POINT{250, 150});
    m_mgr->OnLButtonUp(POINT{250, 150});
    EXPECT_EQ(bare, LeftOfButton(6)) << "a press hides the ring";
    EXPECT_NE(std::find(m_host.damage.begin(), m_host.damage.end(), ring), m_host.damage.end()) << "not repainted";
}

// A focused button shown again is effectively shown only after the notice of
// its change: the ring must not be drawn anywhere the host was not asked to
// repaint (it would stay behind when the focus moves on), and it comes once
// the host has run the refresh the change asked for.
TEST_F(FocusRingPixelsTest, ARingIsDrawnOnlyWhereItsPlaceWasRepainted)
{
    Build({{1, 0, kButton, {50, 50, 100, 40}}, {2, 0, kButton, {200, 50, 40, 20}}});
    m_mgr->OnKeyDown(VK_TAB);
    ASSERT_EQ(1, FocusedId());
    CVWndBase* button = Root()->FindChild(1);
    // Hiding the focused button must stop its ring from being drawn.
    button->Show(false, false);
    EXPECT_EQ(std::vector<uint32_t>(3, kPage), LeftOfButton(3)) << "a hidden button keeps its ring";

    m_host.damage.clear();
    button->Show(true, false);
    const RECT ring = CFocusRing::Bounds(button);
    // Right after Show the ring may be absent, but if it is drawn its place must already have been
    // reported as damage.
    const bool repainted = std::find(m_host.damage.begin(), m_host.damage.end(), ring) != m_host.damage.end();
    const bool drawn = LeftOfButton(1)[0] != kPage;
    EXPECT_TRUE(repainted || !drawn) << "the ring is drawn where nothing was repainted";

    // Stands for the host finishing the refresh it was asked for; only then must the ring be both
    // drawn and reported.
    m_mgr->OnHoverRefreshed();
    EXPECT_NE(std::find(m_host.damage.begin(), m_host.damage.end(), ring), m_host.damage.end());
    EXPECT_EQ((std::vector<uint32_t>{CFocusRing::kLightColour, CFocusRing::kDarkColour, CFocusRing::kDarkColour}),
              LeftOfButton(3));
}

TEST_F(FocusRingPixelsTest, TheRingGrowsWithTheDpi)
{
    struct Case {
        int dpi;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {96, {CFocusRing::kLightColour, CFocusRing::kDarkColour, CFocusRing::kDarkColour, kPage, kPage, kPage}},
        {192,
         {CFocusRing::kLightColour, CFocusRing::kLightColour, CFocusRing::kDarkColour, CFocusRing::kDarkColour,
          CFocusRing::kDarkColour, CFocusRing::kDarkColour}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        SetUp();
        // Forced after SetUp, which resets the DPI to 96, and before Build so that the controls
        // pick it up.
        CScreenDpi::Force(c.dpi);
        Build({{1, 0, kButton, {50, 50, 100, 40}}});
        m_mgr->OnKeyDown(VK_TAB);
        EXPECT_EQ(c.pixels, LeftOfButton(6));
        TearDown();
    }
}

TEST_F(FocusTraversalTest, TheRingStaysInsideTheWindow)
{
    // A close button 2 pixels from the top right corner of the 600 x 400 window.
    Build({{1, 0, kButton, {566, 2, 32, 33}}, {2, 0, kButton, {0, 0, 600, 400}}});
    struct Case {
        int id;
        RECT ring;
    } cases[] = {{1, RECT{563, 0, 600, 38}}, {2, RECT{0, 0, 600, 400}}};
    for (const Case& c : cases)
        EXPECT_EQ(c.ring, CFocusRing::Bounds(Root()->FindChild(c.id))) << c.id;
}

TEST_F(FocusListTest, TheRingIsCutToTheList)
{
    Walk(3, false);
    ASSERT_EQ(11, FocusedId());
    // Row 1's button starts 10 pixels into the row, so a 25-pixel scroll pushes its top above the
    // painted area of the list.
    m_list->ScrollTo(0, 25, false);   // the row's button now reaches above the list's top
    // An empty RECT stands in when the button is not found, so the assertion below fails instead
    // of dereferencing null.
    const RECT button = Root()->FindChild(11) ? Root()->FindChild(11)->Rect() : RECT{};
    ASSERT_LT(button.top, m_list->BodyClip().top);
    const RECT ring = CFocusRing::Bounds(CFocusNavigator::FocusedControl(Root()));
    EXPECT_EQ(m_list->BodyClip().top, ring.top);
    // At 200 pixels the whole of row 1 is scrolled out of sight, so nothing of the ring remains.
    m_list->ScrollTo(0, 200, false);   // and now it is out of sight
    EXPECT_TRUE(IsRectEmpty(CFocusRing::Bounds(CFocusNavigator::FocusedControl(Root()))));
}

} // namespace
