// The gallery's long list end to end: the wheel and a drag scroll it (read
// back through the inspection socket), and a press that moves 5 pixels before
// the release still clicks the row.

#include "GalleryProcess.h"
#include "InspectClient.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace e2e;

namespace {

constexpr int kListId = 9100;
constexpr int kFirstRowId = 10000;
constexpr int kStatusId = 9000;
constexpr int kWheelStep = 45;   // three lines of 15 pixels

class ListE2ETest : public ::testing::Test {
protected:
    void Launch()
    {
        ASSERT_TRUE(m_gallery.Start({"--dpi", "96", "--pos", "100,100"}));
        const std::string socket = m_gallery.WaitForSocket();
        ASSERT_FALSE(socket.empty()) << "the gallery did not open its inspection socket";
        m_client = std::make_unique<InspectClient>(socket);
        ASSERT_TRUE(svtest::WaitFor([&] { return FindWindow(); }, std::chrono::seconds(20)));
        Xdo("windowfocus --sync " + m_windowId);
    }
    bool FindWindow()
    {
        e2e::XWindow window;
        if (!e2e::FindVisibleWindow(m_gallery.Pid(), 100, window))
            return false;
        m_x = window.x;
        m_y = window.y;
        m_windowId = window.id;
        return true;
    }
    Control Tree()
    {
        auto snapshot = m_client->Query(1);
        return snapshot && snapshot->root ? *snapshot->root : Control{};
    }
    // Top of the first row in window coordinates (it moves up as the list scrolls down).
    int FirstRowTop()
    {
        Control tree = Tree();
        const Control* row = tree.Find(kFirstRowId);
        return row ? row->top : -100000;
    }
    std::string StatusText()
    {
        Control tree = Tree();
        const Control* status = tree.Find(kStatusId);
        return status ? status->Utf8Text() : "";
    }
    std::string Screen(int x, int y) { return std::to_string(m_x + x) + " " + std::to_string(m_y + y); }

    GalleryProcess m_gallery;
    std::unique_ptr<InspectClient> m_client;
    std::string m_windowId;
    int m_x = 0, m_y = 0;
};

TEST_F(ListE2ETest, WheelAndDragScrollTheLongListAndAFivePixelMoveStillClicks)
{
    if (!HaveDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on";
    Launch();
    Control tree = Tree();
    const Control* list = tree.Find(kListId);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(104, list->type);
    const int top0 = FirstRowTop();
    const int cx = (list->left + list->right) / 2 - 20, cy = (list->top + list->bottom) / 2;

    // Wheel: three lines down per notch, and back up.
    Xdo("mousemove --sync " + Screen(cx, cy));
    Xdo("click 5");
    EXPECT_TRUE(svtest::WaitFor([&] { return FirstRowTop() == top0 - kWheelStep; }, std::chrono::seconds(20)))
        << FirstRowTop() << " vs " << top0;
    Xdo("click 5");
    EXPECT_TRUE(svtest::WaitFor([&] { return FirstRowTop() == top0 - 2 * kWheelStep; }, std::chrono::seconds(20)));
    Xdo("click 4");
    EXPECT_TRUE(svtest::WaitFor([&] { return FirstRowTop() == top0 - kWheelStep; }, std::chrono::seconds(20)));

    // The list is at rest (the wheel does not animate). A press that moves 5
    // pixels before the release still clicks the row under it, and scrolls nothing.
    tree = Tree();
    list = tree.Find(kListId);
    ASSERT_NE(nullptr, list);
    const Control* target = nullptr;
    for (int id = kFirstRowId; id < kFirstRowId + 1000 && !target; ++id) {
        const Control* row = tree.Find(id);
        if (row && row->top >= list->top + 20 && row->bottom <= list->bottom - 20) target = row;
    }
    ASSERT_NE(nullptr, target) << "no row wholly inside the list";
    const int rowId = target->id;
    const int px = target->left + 40, py = (target->top + target->bottom) / 2 - 2;
    const int atRest = FirstRowTop();
    Xdo("mousemove --sync " + Screen(px, py));
    Xdo("mousedown 1");
    Xdo("mousemove --sync " + Screen(px, py + 5));
    Xdo("mouseup 1");
    EXPECT_TRUE(svtest::WaitFor([&] { return StatusText() == "点击: " + std::to_string(rowId); }, std::chrono::seconds(20)))
        << StatusText();
    EXPECT_EQ(atRest, FirstRowTop()) << "five pixels do not scroll";

    // Drag up by 80 pixels: the body follows the mouse (a fling may carry it further down).
    Xdo("mousemove --sync " + Screen(cx, cy));
    Xdo("mousedown 1");
    for (int step = 1; step <= 8; ++step) Xdo("mousemove --sync " + Screen(cx, cy - step * 10));
    Xdo("mouseup 1");
    EXPECT_TRUE(svtest::WaitFor([&] { return FirstRowTop() <= atRest - 80; }, std::chrono::seconds(20)))
        << FirstRowTop() << " vs " << atRest;
}

} // namespace
