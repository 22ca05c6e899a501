// The gallery's text fields end to end: keys and clicks from xdotool on the
// test display, the fields' text read back through the inspection socket, the
// context menu (its own window, its own socket) and the X clipboard (xclip).

#include "GalleryProcess.h"
#include "InspectClient.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// Control ids in the gallery's tree, as the inspection socket reports them.
constexpr int kNameField = 7001;
constexpr int kDigitsField = 7003;
constexpr int kMultiLineField = 7004;
// Ids of the context menu rows, looked up in the menu window's own tree.
constexpr int kSelectAll = 0xB1;
constexpr int kCopy = 0x301;
// Bits of Control::flags: the control has the keyboard focus, or the pointer is over it.
constexpr uint32_t kFocused = 0x04;
constexpr uint32_t kHot = 0x10;
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

class EditE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on";
        // Pins the DPI and position so control coordinates from the tree map to fixed screen
        // pixels.
        ASSERT_TRUE(m_gallery.Start({"--dpi", "96", "--pos", std::to_string(kWindowX) + "," + std::to_string(kWindowY)}));
        m_socket = m_gallery.WaitForSocket();
        ASSERT_FALSE(m_socket.empty()) << "the gallery did not open its inspection socket";
        m_client = std::make_unique<InspectClient>(m_socket);
        ASSERT_TRUE(svtest::WaitFor([&] { return FindWindow(); }, 30s));
        // Nothing else gives focus on the bare display, so typed keys would otherwise go nowhere.
        Xdo("windowfocus --sync " + m_windowId);
    }

    bool FindWindow()
    {
        XWindow window;
        // Requiring a width over 500 picks the main window and skips smaller windows of the same
        // process.
        if (!FindVisibleWindow(m_gallery.Pid(), 500, window))
            return false;
        m_windowId = window.id;
        // Control rectangles are relative to this top-left corner; CentreOf adds it back.
        m_origin = {window.x, window.y};
        return true;
    }

    std::optional<Control> Field(int id)
    {
        auto snapshot = m_client->Query(1);
        if (!snapshot || !snapshot->root) return std::nullopt;
        const Control* c = snapshot->root->Find(id);
        return c ? std::optional<Control>(*c) : std::nullopt;
    }
    std::string TextOf(int id)
    {
        auto c = Field(id);
        return c ? c->Utf8Text() : "<missing>";
    }
    bool Focused(int id)
    {
        auto c = Field(id);
        return c && (c->flags & kFocused);
    }
    ScreenPoint CentreOf(const Control& c, ScreenPoint origin) const
    {
        // Centre of a control's rectangle, translated from window coordinates to screen
        // coordinates.
        return ScreenPoint{origin.x + (c.left + c.right) / 2, origin.y + (c.top + c.bottom) / 2};
    }
    // Clicks into a field and waits until it has the focus (its cue is gone then).
    void ClickInto(int id)
    {
        auto field = Field(id);
        // An ASSERT in a void helper only leaves this helper; the calling test carries on.
        ASSERT_TRUE(field.has_value());
        const ScreenPoint centre = CentreOf(*field, m_origin);
        ClickAt(centre.x, centre.y);
        ASSERT_TRUE(svtest::WaitFor([&] { return Focused(id); }, 30s)) << "field " << id << " never took the focus";
    }

    // The inspection sockets of the gallery's other windows (the menu's).
    std::vector<std::string> OtherSockets() const
    {
        std::vector<std::string> found;
        for (const std::string& path : InspectionSockets(m_gallery.RuntimeDir(), m_gallery.Pid()))
            if (path != m_socket) found.push_back(path);
        return found;
    }

    struct MenuRow {
        std::string socket;
        ScreenPoint screen;   // the row's centre on screen
    };
    // Right-clicks at point and finds the row with id in the menu that opens.
    std::optional<MenuRow> OpenMenuAndFind(ScreenPoint point, int rowId)
    {
        MoveTo(point.x, point.y);
        // Button 3 is the right button, which opens the context menu as a separate window with its
        // own socket.
        Xdo("click 3");
        std::optional<MenuRow> row;
        svtest::WaitFor(
            [&] {
                for (const std::string& socket : OtherSockets()) {
                    auto tree = InspectClient(socket).Query(1);
                    if (!tree || !tree->root) continue;
                    const Control* item = tree->root->Find(rowId);
                    if (!item) continue;
                    // The menu opens at the pointer.
                    const ScreenPoint at = PointerPosition();
                    // The menu is assumed to open at the pointer, so the row's window-relative
                    // centre is offset by the current pointer position.
                    row = MenuRow{socket, {at.x + (item->left + item->right) / 2, at.y + (item->top + item->bottom) / 2}};
                    return true;
                }
                return false;
            },
            30s);
        // Empty when no menu holding rowId appeared within 30 s, because the WaitFor result is not
        // checked.
        return row;
    }
    // Moves onto the row until it is hot (the menu has unrolled under the
    // pointer), then clicks it.
    bool ChooseRow(const MenuRow& row, int rowId)
    {
        InspectClient menu(row.socket);
        const bool hot = svtest::WaitFor(
            [&] {
                // Nudging one pixel down and back sends fresh motion on every poll, so the row
                // becomes hot once the menu accepts input.
                Xdo("mousemove " + Point(row.screen.x, row.screen.y + 1));
                Xdo("mousemove " + Point(row.screen.x, row.screen.y));
                auto tree = menu.Query(1);
                const Control* item = tree && tree->root ? tree->root->Find(rowId) : nullptr;
                return item && (item->flags & kHot);
            },
            30s);
        // Clicks only after the row is seen hot; otherwise returns false without clicking.
        if (hot) Xdo("click 1");
        return hot;
    }

    GalleryProcess m_gallery;
    std::string m_socket;
    std::unique_ptr<InspectClient> m_client;
    std::string m_windowId;
    ScreenPoint m_origin;
};

TEST_F(EditE2ETest, TypedTextReadsBackThroughTheTree)
{
    // An unfocused empty field reports its cue text as its text.
    EXPECT_EQ("请输入名称", TextOf(kNameField));   // the cue, while unfocused
    ClickInto(kNameField);
    Xdo("type --delay 20 'hello world'");
    EXPECT_TRUE(svtest::WaitFor([&] { return TextOf(kNameField) == "hello world"; }, 30s)) << TextOf(kNameField);
    // "hello world" loses "ld" to BackSpace, giving "hello wor". ctrl+Left lands before "wor", and
    // Delete removes the "w", giving "hello or".
    Xdo("key BackSpace BackSpace ctrl+Left Delete");
    EXPECT_TRUE(svtest::WaitFor([&] { return TextOf(kNameField) == "hello or"; }, 30s)) << TextOf(kNameField);
    // Undo reverts only the last deletion, so the "w" comes back but "ld" does not.
    Xdo("key ctrl+z");
    EXPECT_TRUE(svtest::WaitFor([&] { return TextOf(kNameField) == "hello wor"; }, 30s)) << TextOf(kNameField);
}

TEST_F(EditE2ETest, DigitsOnlyFieldKeepsOnlyDigits)
{
    ClickInto(kDigitsField);
    Xdo("type --delay 20 'a1b2-c3 x'");
    Xdo("type --delay 20 '4'");
    // The last digit arriving means every key before it was handled.
    EXPECT_TRUE(svtest::WaitFor([&] { return TextOf(kDigitsField).find('4') != std::string::npos; }, 30s))
        << TextOf(kDigitsField);
    // From "a1b2-c3 x" and "4", only the digits 1, 2, 3, 4 are kept, in order.
    EXPECT_EQ("1234", TextOf(kDigitsField));
}

TEST_F(EditE2ETest, ContextMenuSelectsAllCopiesAndThePastedTextArrivesInAnotherField)
{
    ClickInto(kNameField);
    Xdo("type --delay 20 'copy me'");
    ASSERT_TRUE(svtest::WaitFor([&] { return TextOf(kNameField) == "copy me"; }, 30s)) << TextOf(kNameField);
    auto field = Field(kNameField);
    ASSERT_TRUE(field.has_value());
    const ScreenPoint inside = CentreOf(*field, m_origin);

    auto selectAll = OpenMenuAndFind(inside, kSelectAll);
    ASSERT_TRUE(selectAll.has_value()) << "no context menu opened";
    ASSERT_TRUE(ChooseRow(*selectAll, kSelectAll));

    auto copy = OpenMenuAndFind(inside, kCopy);
    ASSERT_TRUE(copy.has_value()) << "the context menu did not open again";
    ASSERT_TRUE(ChooseRow(*copy, kCopy));
    // Reads the X CLIPBOARD selection through xclip. It must hold exactly the copied text.
    EXPECT_TRUE(svtest::WaitFor([&] { return e2e::Run("xclip -o -selection clipboard 2>/dev/null") == "copy me"; }, 30s))
        << e2e::Run("xclip -o -selection clipboard 2>/dev/null");

    ClickInto(kMultiLineField);
    // ctrl+a first, so the paste replaces whatever the multi-line field held.
    Xdo("key ctrl+a ctrl+v");
    EXPECT_TRUE(svtest::WaitFor([&] { return TextOf(kMultiLineField) == "copy me"; }, 30s)) << TextOf(kMultiLineField);
    // Copying must leave the source field's text unchanged.
    EXPECT_EQ("copy me", TextOf(kNameField));
}

} // namespace
