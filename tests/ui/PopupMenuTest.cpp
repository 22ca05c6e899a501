// The popup menu without a display: layout with the "menu" style, the
// unrolling and rolling-up animations, the keys (wrapping over enabled rows),
// the chosen id sent to the owner, and closing on a press elsewhere or when
// the program loses the focus.

#include "common/PumpUntil.h"
#include "ui/CAppSkin.h"
#include "ui/CMLMainContainer.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVMenu.h"
#include "ui/CVMenuItem.h"
#include "ui/CWindowSystem.h"
#include "platform/EventLoop.h"

#include <gtest/gtest.h>


using namespace miniskin;
using svtest::PumpUntil;
using miniwnd::CWindowSystem;

namespace {

// Receives the menu's notifications as its owner and keeps the wParam of each WM_COMMAND, which
// the tests read as the chosen item id; any other message is ignored and answered with 0.
class Owner : public CVWndBase {
public:
    LRESULT SendNotify(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg == WM_COMMAND) chosen.push_back(UINT(wParam));
        return 0;
    }
    std::vector<UINT> chosen;
};

// Another program window, to press in and type into.
class KeyRecorder : public CVContainer {
public:
    void OnKeyDown(UINT virtualKey) override { keys.push_back(virtualKey); }
    std::vector<UINT> keys;
};

// A second shown window whose root is a KeyRecorder, which is why Keys() may cast Root() back to
// that type: CreateRoot is what made it.
class OtherWindow : public CVirSkinWnd {
public:
    CVContainer* CreateRoot() override { return new KeyRecorder(); }
    const std::vector<UINT>& Keys() { return static_cast<KeyRecorder*>(Root())->keys; }
};

class PopupMenuTest : public ::testing::Test {
protected:
    // Forcing 96 DPI keeps the pixel numbers expected below (insets of 20, rows of 35) unscaled;
    // this runs once, before the first SetUp of the suite.
    static void SetUpTestSuite()
    {
        CScreenDpi::Force(96);
        CSkinMgr::GetInstance()->Init(0, 0, 0);
        CAppSkin::Setup(L"" SV_SOURCE_DIR "/skin");
    }
    // The five rows are, in order, enabled 0x304, a separator, grey 0x300, enabled 0x301 and grey
    // 0xB1, so only indices 0 and 3 can take the keys; the other window is shown so that input
    // delivered to it is handled.
    void SetUp() override
    {
        ASSERT_TRUE(m_menu.Create());
        ASSERT_TRUE(m_other.Create(0, L"Test", L"other", WS_POPUP, 0, 0, 300, 200, nullptr));
        CWindowSystem::ShowWindow(m_other.GetHwnd(), miniwnd::SW_SHOW);
        m_menu.AddItem(0, 0x304, L"撤销(&U)");
        m_menu.AddItem(MF_SEPARATOR, 0, L"");
        m_menu.AddItem(MF_GRAYED, 0x300, L"剪切(&T)");
        m_menu.AddItem(0, 0x301, L"复制(&C)");
        m_menu.AddItem(MF_GRAYED, 0xB1, L"全部选择(&A)");
    }
    // Track opens the menu at (100,100) with the test's owner, and the menu unrolls over several
    // loop turns, so the helper pumps until the current height has reached the full one.
    void Open()
    {
        m_menu.Track(&m_owner, 100, 100, true);
        ASSERT_TRUE(PumpUntil([&] { return m_menu.CurrentHeight() == m_menu.FullHeight(); }));
    }
    CVMenuItem* Hot() const { return m_menu.MenuRoot()->HotItem(); }
    // The key goes straight to the menu's manager, not through window message delivery.
    void Key(UINT vk) { m_menu.Mgr().OnKeyDown(vk); }
    bool WaitClosed() { return PumpUntil([&] { return !m_menu.IsOpen(); }); }

    CVMenu m_menu;
    OtherWindow m_other;
    Owner m_owner;
};

TEST_F(PopupMenuTest, RowsAreLaidOutWithTheStyleAndTheMenuUnrollsToItsFullHeight)
{
    Open();
    // Insets 20 above and below, three rows of 35 and one separator of 4 (one
    // grey row counts too: rows are laid out whether enabled or not).
    EXPECT_EQ(20 + 4 * 35 + 4 + 20, m_menu.FullHeight());
    // Once unrolled, the client area is exactly the laid-out height: 20 + 140 + 4 + 20 = 184.
    EXPECT_EQ(m_menu.FullHeight(), CWindowSystem::GetClientRect(m_menu.GetHwnd()).Height());
    const RECT window = CWindowSystem::GetWindowRect(m_menu.GetHwnd());
    EXPECT_EQ(100, window.left);
    EXPECT_EQ(100, window.top);
    const CMLMainContainer* root = m_menu.MenuRoot();
    int widest = 0;
    // The window is as wide as the widest measured row, so every row shares one width.
    for (CVWndBase* child : root->Children()) widest = std::max(widest, root->MeasureItem(*static_cast<CVMenuItem*>(child)));
    EXPECT_EQ(widest, window.Width());
    const CVWndBase* first = root->Children().front();
    // The first row sits 25 in from either side and 20 down, one row of 35 tall: top 20, bottom
    // 55.
    EXPECT_EQ((RECT{25, 20, widest - 25, 55}), first->Rect());
    // Index 2 follows the first row and the separator: 20 + 35 + 4 = 59.
    EXPECT_EQ(59, root->Children()[2]->Rect().top);
    // The '&' that marks the access key is dropped from the displayed text.
    EXPECT_EQ(L"撤销(U)", static_cast<const CVMenuItem*>(first)->DisplayText());
}

TEST_F(PopupMenuTest, AWideMenuIsCutToTheWidthLimit)
{
    // 200 wide characters measure far past the limit, so the width is clamped to ScaleX(400),
    // which is 400 at the forced 96 DPI.
    m_menu.AddItem(0, 7, std::wstring(200, L'宽'));
    Open();
    EXPECT_EQ(ScaleX(400), CWindowSystem::GetWindowRect(m_menu.GetHwnd()).Width());
}

TEST_F(PopupMenuTest, UpAndDownWrapOverEnabledRowsAndEnterChooses)
{
    Open();
    // Opening leaves no row hot until a key or the mouse picks one.
    EXPECT_EQ(nullptr, Hot());
    Key(VK_DOWN);
    EXPECT_EQ(0x304u, Hot()->ItemId());
    Key(VK_DOWN);
    EXPECT_EQ(0x301u, Hot()->ItemId());   // past the separator and the grey row
    Key(VK_DOWN);
    EXPECT_EQ(0x304u, Hot()->ItemId());   // wrapped
    Key(VK_UP);
    EXPECT_EQ(0x301u, Hot()->ItemId());   // wrapped backwards
    Key(VK_RETURN);
    EXPECT_EQ((std::vector<UINT>{0x301}), m_owner.chosen);
    EXPECT_TRUE(WaitClosed());
    // IsClosing false after WaitClosed shows the roll-up has finished, not just started.
    EXPECT_FALSE(m_menu.IsClosing());
}

TEST_F(PopupMenuTest, KeysOfTheProgramsOtherWindowsComeToTheMenu)
{
    Open();
    platform::MSG key;
    key.hwnd = m_other.GetHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_DOWN;
    // A key aimed at another window of the program is taken by the open menu, which makes the
    // first enabled row hot.
    CWindowSystem::DeliverInput(key);
    ASSERT_TRUE(PumpUntil([&] { return Hot() != nullptr; }));
    EXPECT_EQ(0x304u, Hot()->ItemId());
    key.wParam = VK_ESCAPE;
    CWindowSystem::DeliverInput(key);
    // Escape starts the roll-up without choosing anything, as the empty chosen list at the end
    // confirms.
    ASSERT_TRUE(PumpUntil([&] { return m_menu.IsClosing(); }));
    // Rolling up, the menu leaves the keys to their window.
    key.wParam = VK_DOWN;
    CWindowSystem::DeliverInput(key);
    EXPECT_TRUE(PumpUntil([&] { return !m_other.Keys().empty(); }));
    EXPECT_EQ((std::vector<UINT>{VK_DOWN}), m_other.Keys());
    EXPECT_TRUE(WaitClosed());
    EXPECT_TRUE(m_owner.chosen.empty());
}

TEST_F(PopupMenuTest, APressElsewhereOrLosingTheFocusRollsTheMenuUp)
{
    Open();
    platform::MSG press;
    press.hwnd = m_other.GetHwnd();
    press.message = WM_LBUTTONDOWN;
    CWindowSystem::DeliverInput(press);
    // The press starts the roll-up at once, checked here without pumping; only the end of the
    // animation needs the loop.
    EXPECT_TRUE(m_menu.IsClosing());
    EXPECT_TRUE(WaitClosed());

    Open();
    // WM_ACTIVATEAPP with wParam 0 tells the menu the program lost the focus.
    platform::SendMessage(m_menu.GetHwnd(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(WaitClosed());
    EXPECT_TRUE(m_owner.chosen.empty());
}

TEST_F(PopupMenuTest, AClickOnARowSendsItsIdToTheOwner)
{
    Open();
    // Index 3 counts the separator, so this is the enabled 0x301 row.
    CVWndBase* copy = m_menu.MenuRoot()->Children()[3];
    const POINT centre{(copy->Rect().left + copy->Rect().right) / 2, (copy->Rect().top + copy->Rect().bottom) / 2};
    // Moving first makes the row hot; press and release on the same point then choose it.
    m_menu.Mgr().OnMouseMove(centre);
    EXPECT_EQ(copy, Hot());
    m_menu.Mgr().OnLButtonDown(centre);
    m_menu.Mgr().OnLButtonUp(centre);
    EXPECT_EQ((std::vector<UINT>{0x301}), m_owner.chosen);
    // A grey row takes no hover and sends nothing.
    CVWndBase* grey = m_menu.MenuRoot()->Children()[2];
    const POINT greyCentre{(grey->Rect().left + grey->Rect().right) / 2, (grey->Rect().top + grey->Rect().bottom) / 2};
    m_menu.Mgr().OnMouseMove(greyCentre);
    m_menu.Mgr().OnLButtonDown(greyCentre);
    m_menu.Mgr().OnLButtonUp(greyCentre);
    // Still a single entry: the grey row sent nothing.
    EXPECT_EQ(1u, m_owner.chosen.size());
    EXPECT_TRUE(WaitClosed());
}

} // namespace
