// svgallery end to end: a real window on the test display, its control tree
// read through the inspection socket, input from xdotool, pixels from the
// screen and from off-screen screenshots.

#include "GalleryProcess.h"
#include "InspectClient.h"
#include "common/WaitFor.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace e2e;

namespace {

constexpr int kCloseId = 0xF060;
constexpr int kStatusId = 9000;
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;
// Compared with screen pixels read as native 32-bit words after their alpha byte is forced to
// 0xFF.
constexpr uint32_t kAccent = 0xFF506AFB;   // the control colour 0xFB6A50 on screen

// A macro rather than a helper, because GTEST_SKIP returns only from the function it is written
// in. do/while(0) makes it a single statement.
#define REQUIRE_DISPLAY()                                                   \
    do {                                                                    \
        if (!HaveDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on"; \
    } while (0)

class GalleryE2ETest : public ::testing::Test {
protected:
    void Launch()
    {
        ASSERT_TRUE(m_gallery.Start({"--dpi", "96", "--pos", std::to_string(kWindowX) + "," + std::to_string(kWindowY)}));
        m_socket = m_gallery.WaitForSocket();
        ASSERT_FALSE(m_socket.empty()) << "the gallery did not open its inspection socket";
        m_client = std::make_unique<InspectClient>(m_socket);
        // Stores the window's screen geometry, which every later CentreOf uses.
        ASSERT_TRUE(svtest::WaitFor([&] { return FindVisibleWindow(m_gallery.Pid(), 100, m_geometry); }));
        m_windowId = m_geometry.id;
        // Nothing else manages focus on the bare test display.
        Xdo("windowfocus --sync " + m_windowId);
    }
    Control Tree()
    {
        auto snapshot = m_client->Query(1);
        EXPECT_TRUE(snapshot && snapshot->root);
        // An empty Control when the query fails, so a failed expectation is still recorded and
        // lookups in the tree return null.
        return snapshot && snapshot->root ? *snapshot->root : Control{};
    }
    // Screen point at the centre of a control.
    std::string CentreOf(const Control& c)
    {
        // Returned as "x y" text, ready to append to an xdotool mousemove.
        return std::to_string(m_geometry.x + (c.left + c.right) / 2) + " " + std::to_string(m_geometry.y + (c.top + c.bottom) / 2);
    }
    std::string StatusText()
    {
        Control tree = Tree();
        const Control* status = tree.Find(kStatusId);
        return status ? status->Utf8Text() : "";
    }

    GalleryProcess m_gallery;
    std::string m_socket;
    std::unique_ptr<InspectClient> m_client;
    XWindow m_geometry;
    std::string m_windowId;
};

TEST_F(GalleryE2ETest, InspectionReturnsTheTreeAndTheControlUnderTheCursor)
{
    REQUIRE_DISPLAY();
    Launch();
    Control tree = Tree();
    // At 96 DPI the root spans 780 by 880. The close button sits 8 pixels in from the right edge.
    EXPECT_EQ(100, tree.type);
    EXPECT_EQ(0, tree.left);
    EXPECT_EQ(780, tree.right);
    EXPECT_EQ(880, tree.bottom);
    const Control* close = tree.Find(kCloseId);
    ASSERT_NE(nullptr, close);
    EXPECT_EQ(3, close->type);
    EXPECT_EQ(780 - 8, close->right);
    ASSERT_NE(nullptr, tree.Find(kStatusId));
    EXPECT_EQ("点击一个按钮", tree.Find(kStatusId)->Utf8Text());
    EXPECT_GE(tree.children.size(), 30u);

    const Control* button = tree.Find(3001);
    ASSERT_NE(nullptr, button);
    Xdo("mousemove --sync " + CentreOf(*button));
    EXPECT_TRUE(svtest::WaitFor([&] {
        // Mode 2 asks for the control under the cursor rather than the whole tree.
        auto under = m_client->Query(2);
        return under && under->mode == 2 && under->root && under->root->id == 3001;
    }));
    // 50 pixels right of the window at y 5, so nothing of the gallery is under the pointer and the
    // reply has no root.
    Xdo("mousemove --sync " + std::to_string(m_geometry.x + m_geometry.width + 50) + " 5");
    EXPECT_TRUE(svtest::WaitFor([&] {
        auto under = m_client->Query(2);
        return under && !under->root;
    }));
    // The test expects no reply at all to mode 3.
    EXPECT_FALSE(m_client->Raw(3).has_value());
}

TEST_F(GalleryE2ETest, ClickAndKeyboardReachTheButtons)
{
    REQUIRE_DISPLAY();
    Launch();
    Control tree = Tree();
    const Control* button = tree.Find(3002);
    ASSERT_NE(nullptr, button);
    Xdo("mousemove --sync " + CentreOf(*button));
    Xdo("click 1");
    EXPECT_TRUE(svtest::WaitFor([&] { return StatusText() == "点击: 3002"; })) << StatusText();

    // The clicked button took the focus; Tab moves it to the next tab stop and space clicks that one.
    Xdo("key Tab");
    EXPECT_TRUE(svtest::WaitFor([&] {
        Control t = Tree();
        const Control* next = t.Find(3003);
        const Control* clicked = t.Find(3002);
        // Bit 0x04 is the focus flag. The focus must have left 3002 and reached 3003.
        return next && clicked && (next->flags & 0x04) && !(clicked->flags & 0x04);
    }));
    Xdo("key space");
    EXPECT_TRUE(svtest::WaitFor([&] { return StatusText() == "点击: 3003"; })) << StatusText();
}

TEST_F(GalleryE2ETest, CaptionDragMovesTheWindow)
{
    REQUIRE_DISPLAY();
    Launch();
    const XWindow before = m_geometry;
    const int x = before.x + 400, y = before.y + 20;
    Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    Xdo("mousedown 1");
    // Six steps of 10 by 5 pixels move the caption by 60 by 30, which the checks below expect.
    for (int step = 1; step <= 6; ++step)
        Xdo("mousemove --sync " + std::to_string(x + step * 10) + " " + std::to_string(y + step * 5));
    Xdo("mouseup 1");
    XWindow after;
    EXPECT_TRUE(svtest::WaitFor([&] { return FindVisibleWindow(m_gallery.Pid(), 100, after) && after.x == before.x + 60; }))
        << after.x << "," << after.y;
    EXPECT_EQ(before.y + 30, after.y);
    EXPECT_EQ(before.width, after.width);
}

TEST_F(GalleryE2ETest, WindowOnScreenShowsTheSkinColoursAndCloseEndsIt)
{
    REQUIRE_DISPLAY();
    Launch();
    // The accent swatch, as the X server shows it.
    const std::string shot = m_gallery.RuntimeDir() + "/screen.png";
    EXPECT_TRUE(svtest::WaitFor([&] {
        // Captures the whole root window to a PNG with ImageMagick and retries until the swatch
        // shows.
        e2e::Run("import -window root '" + shot + "' 2>/dev/null");
        cairo_surface_t* s = cairo_image_surface_create_from_png(shot.c_str());
        bool ok = false;
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(s);
            // Window offset 200,590 lies inside the swatch (24,550)-(244,594), so the sampled
            // pixel must be the accent.
            const int px = m_geometry.x + 200, py = m_geometry.y + 590;
            // Indexes row py by the stride, then pixel px as one 32-bit word.
            const uint32_t pixel = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s))[px];
            ok = (pixel | 0xFF000000) == kAccent;
        }
        cairo_surface_destroy(s);
        return ok;
    }));

    Control tree = Tree();
    const Control* close = tree.Find(kCloseId);
    ASSERT_NE(nullptr, close);
    Xdo("mousemove --sync " + CentreOf(*close));
    Xdo("click 1");
    // Clicking close must end the gallery with exit status 0 within 10 s.
    EXPECT_EQ(0, m_gallery.WaitForExit(10000));
}

struct Shot {
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const
    {
        // Byte offset of row y by the stride, then the x-th 32-bit pixel in that row.
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
    }
};

Shot Screenshot(int dpi, const std::string& path)
{
    const std::string command = std::string(SV_BIN_DIR) + "/svgallery --screenshot '" + path + "' --dpi " + std::to_string(dpi);
    Shot shot;
    // A failing command leaves the Shot with no surface and zero size.
    if (std::system(command.c_str()) != 0) return shot;
    shot.surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(shot.surface) != CAIRO_STATUS_SUCCESS) return shot;
    cairo_surface_flush(shot.surface);
    shot.width = cairo_image_surface_get_width(shot.surface);
    shot.height = cairo_image_surface_get_height(shot.surface);
    // Width and height stay 0 when the PNG does not load.
    return shot;
}

TEST(GalleryScreenshotTest, GeometryScalesByOneAndAHalfFrom96To144Dpi)
{
    char dir[] = "/tmp/sv-shot-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(dir));
    Shot small = Screenshot(96, std::string(dir) + "/96.png");
    Shot large = Screenshot(144, std::string(dir) + "/144.png");
    ASSERT_NE(nullptr, small.surface);
    ASSERT_NE(nullptr, large.surface);
    // 780 by 880 at 96 DPI scales by 1.5 to 1170 by 1320 at 144.
    EXPECT_EQ(780, small.width);
    EXPECT_EQ(880, small.height);
    EXPECT_EQ(1170, large.width);
    EXPECT_EQ(1320, large.height);
    // The accent swatch: (24, 550)-(244, 594) at 96 DPI, every edge 1.5 times further at 144.
    struct Probe {
        int x, y;
        bool accent = true;
    } probes[] = {{25, 592}, {242, 592}, {242, 552}, {23, 592, false}, {245, 592, false}, {242, 595, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(p.accent, (small.At(p.x, p.y) | 0) == kAccent) << "96 dpi " << p.x << "," << p.y;
        // Scales by 3/2 and adds one for coordinates at or past the far edge. For example, x 245
        // maps to 367 + 1 = 368, beyond the 144-DPI edge at 366, while 242 maps to 363, inside it.
        const int lx = p.x * 3 / 2 + (p.x >= 244 ? 1 : 0), ly = p.y * 3 / 2 + (p.y >= 594 ? 1 : 0);
        EXPECT_EQ(p.accent, large.At(lx, ly) == kAccent) << "144 dpi " << lx << "," << ly;
    }
    cairo_surface_destroy(small.surface);
    cairo_surface_destroy(large.surface);
    // Removes the temporary folder and both PNGs.
    std::system((std::string("rm -rf ") + dir).c_str());
}

} // namespace
