// The gallery's standard controls end to end: a message box opened from the
// gallery (its own window and inspection socket) answers 1 for "退出", 0 for
// "取消" and 2 when closed, read back from the gallery's result label; a
// button's tooltip opens beside the pointer and a press elsewhere hides it.

#include "GalleryProcess.h"
#include "InspectClient.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sstream>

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

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

bool HaveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

void Xdo(const std::string& args) { e2e::Run("xdotool " + args + " 2>/dev/null"); }

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// "mousemove --sync" waits for the pointer to move, so it must not already be there.
void MoveTo(int x, int y)
{
    Xdo("mousemove 0 0");
    Xdo("mousemove --sync " + Point(x, y));
}

ScreenRect Geometry(const std::string& windowId)
{
    std::istringstream shell(e2e::Run("xdotool getwindowgeometry --shell " + windowId + " 2>/dev/null"));
    std::string line;
    ScreenRect r;
    while (std::getline(shell, line)) {
        if (line.rfind("X=", 0) == 0) r.x = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0) r.y = std::atoi(line.c_str() + 2);
        if (line.rfind("WIDTH=", 0) == 0) r.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) r.height = std::atoi(line.c_str() + 7);
    }
    return r;
}

// The visible windows of a search (xdotool search arguments), with their geometry.
std::vector<std::pair<std::string, ScreenRect>> VisibleWindows(const std::string& search)
{
    std::vector<std::pair<std::string, ScreenRect>> found;
    std::istringstream ids(e2e::Run("xdotool search --onlyvisible " + search + " 2>/dev/null"));
    std::string id;
    while (ids >> id) found.emplace_back(id, Geometry(id));
    return found;
}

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
        for (const auto& [id, rect] : VisibleWindows("--pid " + std::to_string(m_gallery.Pid())))
            if (rect.width > 500) {
                m_windowId = id;
                m_origin = rect;
                return true;
            }
        return false;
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
    void ClickCentre(const ScreenRect& origin, const Control& c)
    {
        MoveTo(origin.x + (c.left + c.right) / 2, origin.y + (c.top + c.bottom) / 2);
        Xdo("click 1");
    }

    // The inspection socket of the open message box: the other window whose tree holds button 3025.
    std::optional<std::string> MessageBoxSocket()
    {
        const std::string prefix = "svassistant-ui-" + std::to_string(m_gallery.Pid()) + "-";
        std::optional<std::string> found;
        if (DIR* dir = ::opendir(m_gallery.RuntimeDir().c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                const std::string path = m_gallery.RuntimeDir() + "/" + name;
                if (name.rfind(prefix, 0) != 0 || path == m_socket) continue;
                InspectClient client(path);
                if (Find(client, kExit)) found = path;
            }
            ::closedir(dir);
        }
        return found;
    }
    // The message box's window on screen (400 x 200 at 96 DPI).
    std::optional<ScreenRect> MessageBoxWindow()
    {
        for (const auto& [id, rect] : VisibleWindows("--pid " + std::to_string(m_gallery.Pid())))
            if (rect.width == 400 && rect.height == 200) return rect;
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
        std::optional<ScreenRect> box;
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
    ScreenRect m_origin;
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
    std::vector<std::pair<std::string, ScreenRect>> tips;
    ASSERT_TRUE(svtest::WaitFor([&] { return !(tips = VisibleWindows("--name PopupTips_miniskin")).empty(); }, 30s));
    const ScreenRect tip = tips.front().second;
    EXPECT_EQ(x + 10, tip.x);
    EXPECT_EQ(y + 20, tip.y);
    EXPECT_GT(tip.height, 30);   // two lines of text

    // A press on an empty part of the gallery hides it.
    MoveTo(m_origin.x + 700, m_origin.y + 850);
    Xdo("click 1");
    EXPECT_TRUE(svtest::WaitFor([&] { return VisibleWindows("--name PopupTips_miniskin").empty(); }, 30s));
}

} // namespace
