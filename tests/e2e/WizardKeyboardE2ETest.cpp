// svassistant end to end as a person without a steady mouse drives it: a
// button that appears under a pointer that has not moved takes the next
// click, and the whole install runs from the keyboard alone.

#include "ScreenPixels.h"
#include "WizardFixture.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

using e2e::ScreenPoint;
using e2e::ScreenRect;
using e2e::WizardPackages;
using e2e::WizardRun;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr uint32_t kFocused = 0x04;
constexpr uint32_t kHovered = 0x10;
constexpr int kRichEditType = 12;
constexpr int kFolderId = 4003;
constexpr int kModelListId = 3903;
constexpr int kFirstRowId = 2065;
// The focus ring's dark line (0xRRGGBB), 1 to 3 pixels outside the control at 96 DPI.
constexpr uint32_t kRingDark = 0x1A1A1A;

// The end of the focus chain in a window's tree (null: nothing focused).
const e2e::Control* FocusedLeaf(const e2e::Control& control)
{
    for (const e2e::Control& child : control.children)
        if (child.flags & kFocused)
            return FocusedLeaf(child);
    return (control.flags & kFocused) ? &control : nullptr;
}

bool Shown(const e2e::Control& control) { return e2e::IsShown(control); }

class WizardKeyboardE2ETest : public e2e::WizardTest {
protected:
    // The button with text shows up under the pointer, which has not moved
    // since it was at pointer, and takes hover from it as if it had.
    // The control that has the focus in the main window, if any.
    static std::optional<e2e::Control> Focused(const WizardRun& run)
    {
        const std::optional<e2e::Control> tree = run.MainTree();
        const e2e::Control* leaf = tree ? FocusedLeaf(*tree) : nullptr;
        return leaf ? std::optional<e2e::Control>(*leaf) : std::nullopt;
    }

    // Gives the main window the keyboard, as a person does by switching to it.
    static bool FocusMainWindow(const WizardRun& run, e2e::XWindow& window)
    {
        if (!e2e::FindVisibleWindow(run.Pid(), 400, window))
            return false;
        e2e::Xdo("windowfocus --sync " + window.id);
        return true;
    }

    // Presses key until a shown control that matches has the focus (at most
    // limit presses, each awaited until the focus has moved).
    static std::optional<e2e::Control> PressUntil(const WizardRun& run, const std::string& key,
                                                  const std::function<bool(const e2e::Control&)>& match, int limit = 30)
    {
        for (int i = 0; i < limit; ++i) {
            const std::optional<e2e::Control> before = Focused(run);
            e2e::Keys(key);
            std::optional<e2e::Control> now;
            const bool moved = svtest::WaitFor([&] {
                now = Focused(run);
                return now && Shown(*now) && (!before || now->identity != before->identity || !Shown(*before));
            });
            if (!moved)
                return std::nullopt;
            if (match(*now))
                return now;
        }
        return std::nullopt;
    }
    static std::function<bool(const e2e::Control&)> WithText(const std::string& text)
    {
        return [text](const e2e::Control& c) { return c.Utf8Text() == text; };
    }

    // The ring's dark line shows on the screen left of the focused control.
    static bool RingShowsLeftOf(const e2e::XWindow& window, const e2e::Control& control, int dpi)
    {
        const int reach = int(std::ceil(3.0 * dpi / 96));
        const int x = window.x + control.left - (reach - 1);
        const int y = window.y + (control.top + control.bottom) / 2;
        e2e::ScreenPixels screen;
        return svtest::WaitFor([&] {
            const std::vector<uint32_t> pixel = screen.Grab(x, y, 1, 1);
            return pixel.size() == 1 && pixel[0] == kRingDark;
        });
    }

    // With SV_E2E_SHOTS set to a folder, the screen is kept there as name.png.
    static void KeepShot(const std::string& name)
    {
        const char* folder = std::getenv("SV_E2E_SHOTS");
        if (folder && *folder)
            e2e::Run("import -window root '" + std::string(folder) + "/" + name + ".png' 2>/dev/null");
    }

    void ExpectHoveredUnderStillPointer(const WizardRun& run, const std::string& text, ScreenPoint pointer)
    {
        ASSERT_TRUE(run.WaitForText(text, kLimitMs)) << text << " never showed\n" << LogTail();
        const std::optional<ScreenRect> button = run.ScreenRectOf(text);
        ASSERT_TRUE(button) << text << " is not shown";
        const ScreenPoint now = e2e::PointerPosition();
        ASSERT_TRUE(now.x == pointer.x && now.y == pointer.y) << "the pointer moved";
        ASSERT_TRUE(button->Contains(now)) << text << " is not under the pointer";
        EXPECT_TRUE(svtest::WaitFor([&] {
            const auto found = run.FindText(text);
            return found && (found->control.flags & kHovered);
        })) << text << " did not take hover from the still pointer";
    }
};

// "立即安装" fails (the model archive is missing) and "重新安装" appears where it
// was, "立即打开" after the retry: each is clicked at once, as a person would,
// with no pointer motion since the first click. The second click comes within
// the double-click time of the first: it is still a click of its own.
TEST_F(WizardKeyboardE2ETest, ButtonsAppearingUnderAStillPointerTakeTheClick)
{
    m_packages.Withdraw(WizardPackages::kModel);
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs));
    ASSERT_TRUE(run.Click("一键安装"));
    ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs));
    ASSERT_TRUE(run.Click("立即安装"));
    const ScreenPoint pointer = e2e::PointerPosition();

    ExpectHoveredUnderStillPointer(run, "重新安装", pointer);
    m_packages.Restore(WizardPackages::kModel);
    e2e::Xdo("click 1");
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs)) << "the click on 重新安装 was lost\n" << LogTail();

    ExpectHoveredUnderStillPointer(run, "立即打开", pointer);
    e2e::Xdo("click 1");
    EXPECT_EQ(run.WaitForExit(kLimitMs), 0) << "the click on 立即打开 was lost\n" << LogTail();
    EXPECT_EQ(ChatClientsStarted().size(), 1u);
}

} // namespace

namespace {

// A person without a mouse installs a model: the window is given the keyboard,
// Tab reaches the first row's "一键安装" (Down and Up move between the rows),
// Enter presses it; Tab reaches the folder field and then "立即安装", Space
// presses it; Tab reaches "立即打开" and Enter starts the chat client.
TEST_F(WizardKeyboardE2ETest, AModelIsInstalledWithTheKeyboardAlone)
{
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs)) << LogTail();
    e2e::XWindow window;
    ASSERT_TRUE(FocusMainWindow(run, window));

    const auto firstRow = PressUntil(run, "Tab", WithText("一键安装"));
    ASSERT_TRUE(firstRow) << "Tab never reached 一键安装";
    EXPECT_TRUE(RingShowsLeftOf(window, *firstRow, 96)) << "no focus ring around the row's button";
    KeepShot("keyboard-row-96");
    const auto secondRow = PressUntil(run, "Down", WithText("一键安装"), 1);
    ASSERT_TRUE(secondRow) << "Down did not move to the next row";
    EXPECT_GT(secondRow->top, firstRow->top);
    const auto backUp = PressUntil(run, "Up", WithText("一键安装"), 1);
    ASSERT_TRUE(backUp) << "Up did not move back";
    EXPECT_EQ(backUp->identity, firstRow->identity);

    e2e::Keys("Return");
    ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs)) << "Enter did not press 一键安装\n" << LogTail();
    const auto field = PressUntil(run, "Tab", [](const e2e::Control& c) { return c.type == kRichEditType; });
    ASSERT_TRUE(field) << "Tab never reached the folder field";
    EXPECT_EQ(field->id, kFolderId);
    EXPECT_TRUE(RingShowsLeftOf(window, *field, 96)) << "no focus ring around the folder field";
    KeepShot("keyboard-field-96");
    ASSERT_TRUE(PressUntil(run, "Tab", WithText("立即安装"))) << "Tab never reached 立即安装";
    e2e::Keys("space");

    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs)) << "Space did not start the install\n" << LogTail();
    ASSERT_TRUE(PressUntil(run, "Tab", WithText("立即打开"))) << "Tab never reached 立即打开";
    e2e::Keys("Return");
    EXPECT_EQ(run.WaitForExit(kLimitMs), 0) << "Enter on 立即打开 did not start the chat client\n" << LogTail();
    EXPECT_EQ(ChatClientsStarted().size(), 1u);
}

// At 144 DPI the ring is wider and still shows around a row's button and
// around the folder field; Shift+Tab walks back.
TEST_F(WizardKeyboardE2ETest, TheFocusRingShowsAt144Dpi)
{
    m_env["SVASSISTANT_DPI"] = "144";
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs)) << LogTail();
    e2e::XWindow window;
    ASSERT_TRUE(FocusMainWindow(run, window));

    const auto row = PressUntil(run, "shift+Tab", WithText("一键安装"));
    ASSERT_TRUE(row) << "Shift+Tab never reached 一键安装";
    EXPECT_TRUE(RingShowsLeftOf(window, *row, 144));
    KeepShot("keyboard-row-144");

    e2e::Keys("Return");
    ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs)) << LogTail();
    const auto field = PressUntil(run, "Tab", [](const e2e::Control& c) { return c.type == kRichEditType; });
    ASSERT_TRUE(field) << "Tab never reached the folder field";
    EXPECT_TRUE(RingShowsLeftOf(window, *field, 144));
    KeepShot("keyboard-field-144");
}

} // namespace

namespace {

bool Inside(const e2e::Control& inner, const e2e::Control& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// With thirty models, Down walks from the first row's button to the last
// one's: the list scrolls each row whole into view, and Up goes back a row.
TEST_F(WizardKeyboardE2ETest, DownReachesTheLastOfThirtyRowsWholeInTheList)
{
    std::filesystem::copy_file(std::string(SV_SOURCE_DIR) + "/tests/e2e/catalogues/thirty.json",
                               m_data.Path() + "/catalogue.json", std::filesystem::copy_options::overwrite_existing);
    constexpr int kRows = 30;
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForId(kFirstRowId + kRows - 1, kLimitMs)) << LogTail();
    e2e::XWindow window;
    ASSERT_TRUE(FocusMainWindow(run, window));
    ASSERT_TRUE(PressUntil(run, "Tab", WithText("一键安装"))) << "Tab never reached a row's button";

    // The row of the focused control, found in a fresh look at the window.
    auto rowOfFocus = [&](const e2e::Control& focused, e2e::Control& list) -> int {
        const std::optional<e2e::Control> tree = run.MainTree();
        const e2e::Control* shownList = tree ? tree->Find(kModelListId) : nullptr;
        if (!shownList)
            return -1;
        list = *shownList;
        for (int row = 0; row < kRows; ++row) {
            const e2e::Control* rowControl = shownList->Find(kFirstRowId + row);
            const e2e::Control* button = rowControl ? rowControl->Find(focused.id) : nullptr;
            if (button && button->identity == focused.identity)
                return row;
        }
        return -1;
    };
    e2e::Control list;
    const auto last = PressUntil(
        run, "Down", [&](const e2e::Control& c) { return rowOfFocus(c, list) == kRows - 1; }, kRows);
    ASSERT_TRUE(last) << "Down did not reach the last row";
    const e2e::Control* lastRow = list.Find(kFirstRowId + kRows - 1);
    ASSERT_NE(lastRow, nullptr);
    EXPECT_TRUE(Inside(*lastRow, list)) << "the last row is not whole in the list";
    EXPECT_TRUE(RingShowsLeftOf(window, *last, 96));

    const auto above = PressUntil(run, "Up", [](const e2e::Control&) { return true; }, 1);
    ASSERT_TRUE(above);
    EXPECT_EQ(rowOfFocus(*above, list), kRows - 2);
}

} // namespace
