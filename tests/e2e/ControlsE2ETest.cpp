// The gallery's standard controls end to end: a message box opened from the
// gallery (its own window and inspection socket) answers 1 for "退出", 0 for
// "取消" and 2 when closed, read back from the gallery's result label; a
// button's tooltip opens beside the pointer and a press elsewhere hides it.

#include "GalleryProcess.h"
#include "InspectClient.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

constexpr int kWindowX = 100;
constexpr int kWindowY = 100;
constexpr int kMessageBoxKind0 = 4031;
constexpr int kMessageResult = 4039;
constexpr int kTipButton = 4003;
constexpr int kExit = 3025;
constexpr int kCancel = 3026;
constexpr int kClose = 0xF060;

class ControlsE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on";
        ASSERT_TRUE(m_gallery.Start({"--dpi", "96", "--pos", std::to_string(kWindowX) + "," + std::to_string(kWindowY)}));
        m_socket = m_gallery.WaitForSocket();
        ASSERT_FALSE(m_socket.empty()) << "the gallery did not open its inspection socket";
        m_client = std::make_unique<InspectClient>(m_socket);
        ASSERT_TRUE(svtest::WaitFor([&] { return FindMainWindow(); }, 30s));
        Xdo("windowfocus --sync " + m_windowId);
    }

    bool FindMainWindow()
    {
        XWindow window;
        if (!FindVisibleWindow(m_gallery.Pid(), 500, window)) return false;
        m_windowId = window.id;
        m_origin = window;
        return true;
    }
    std::optional<Control> Find(InspectClient& client, int id)
    {
        auto snapshot = client.Query(1);
        const Control* c = snapshot && snapshot->root ? snapshot->root->Find(id) : nullptr;
        return c ? std::optional<Control>(*c) : std::nullopt;
    }
    std::string TextOf(int id)
    {
        auto c = Find(*m_client, id);
        return c ? c->Utf8Text() : "<missing>";
    }
    void ClickCentre(const XWindow& origin, const Control& c)
    {
        ClickAt(origin.x + (c.left + c.right) / 2, origin.y + (c.top + c.bottom) / 2);
    }

    // The inspection socket of the open message box: the other window whose tree holds button 3025.
    std::optional<std::string> MessageBoxSocket()
    {
        for (const std::string& path : InspectionSockets(m_gallery.RuntimeDir(), m_gallery.Pid())) {
            if (path == m_socket) continue;
            InspectClient client(path);
            if (Find(client, kExit)) return path;
        }
        return std::nullopt;
    }
    // The message box's window on screen (400 x 200 at 96 DPI).
    std::optional<XWindow> MessageBoxWindow()
    {
        for (const XWindow& window : VisibleWindows("--pid " + std::to_string(m_gallery.Pid())))
            if (window.width == 400 && window.height == 200) return window;
        return std::nullopt;
    }

    // Opens a kind-0 box from the gallery, clicks the control with buttonId in
    // it and returns the result label's text once the box has gone.
    std::string AnswerKind0With(int buttonId)
    {
        const std::string before = TextOf(kMessageResult);
        auto opener = Find(*m_client, kMessageBoxKind0);
        if (!opener) return "<no opener>";
        ClickCentre(m_origin, *opener);
        std::optional<std::string> socket;
        std::optional<XWindow> box;
        if (!svtest::WaitFor([&] { return (socket = MessageBoxSocket()) && (box = MessageBoxWindow()); }, 30s))
            return "<no message box>";
        InspectClient client(*socket);
        auto button = Find(client, buttonId);
        if (!button) return "<no button " + std::to_string(buttonId) + ">";
        ClickCentre(*box, *button);
        std::string text;
        svtest::WaitFor([&] { return !MessageBoxWindow() && (text = TextOf(kMessageResult)) != before; }, 30s);
        return text;
    }

    GalleryProcess m_gallery;
    std::string m_socket;
    std::unique_ptr<InspectClient> m_client;
    std::string m_windowId;
    XWindow m_origin;
};

TEST_F(ControlsE2ETest, MessageBoxKind0AnswersOneForExitZeroForCancelTwoWhenClosed)
{
    EXPECT_EQ("消息框结果: -", TextOf(kMessageResult));
    EXPECT_EQ("消息框 0: 1", AnswerKind0With(kExit));
    EXPECT_EQ("消息框 0: 0", AnswerKind0With(kCancel));
    EXPECT_EQ("消息框 0: 2", AnswerKind0With(kClose));
}

TEST_F(ControlsE2ETest, TooltipOpensBesideThePointerAndAPressElsewhereHidesIt)
{
    auto button = Find(*m_client, kTipButton);
    ASSERT_TRUE(button.has_value());
    const int x = m_origin.x + (button->left + button->right) / 2;
    const int y = m_origin.y + (button->top + button->bottom) / 2;
    MoveTo(x, y);
    std::vector<XWindow> tips;
    ASSERT_TRUE(svtest::WaitFor([&] { return !(tips = VisibleWindows("--name PopupTips_miniskin")).empty(); }, 30s));
    const XWindow tip = tips.front();
    EXPECT_EQ(x + 10, tip.x);
    EXPECT_EQ(y + 20, tip.y);
    EXPECT_GT(tip.height, 30);   // two lines of text

    // A press on an empty part of the gallery hides it.
    MoveTo(m_origin.x + 700, m_origin.y + 850);
    Xdo("click 1");
    EXPECT_TRUE(svtest::WaitFor([&] { return VisibleWindows("--name PopupTips_miniskin").empty(); }, 30s));
}

} // namespace
