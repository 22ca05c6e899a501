// svassistant end to end as a person without a steady mouse drives it: a
// button that appears under a pointer that has not moved takes the next
// click, and the whole install runs from the keyboard alone.

#include "WizardFixture.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

using e2e::ScreenPoint;
using e2e::ScreenRect;
using e2e::WizardPackages;
using e2e::WizardRun;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr uint32_t kHovered = 0x10;

class WizardKeyboardE2ETest : public e2e::WizardTest {
protected:
    // The button with text shows up under the pointer, which has not moved
    // since it was at pointer, and takes hover from it as if it had.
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
