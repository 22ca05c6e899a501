// Standard controls drawn into an off-screen surface and read back pixel by
// pixel: the progress bar's width rule, flat button fills, the state strip
// columns of buttons and radio boxes, the radio box's click rule, and the
// content size of buttons created with a negative size.

#include "RecordingHost.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinImage.h"
#include "ui/CVButton.h"
#include "ui/CVProgressBar.h"
#include "ui/CVRadioBox.h"
#include "ui/CVWndMgr.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace miniskin;
using uitest::RecordingHost;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;     // pixels read back as 0xAARRGGBB
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

uint32_t PixelAt(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

// A strip of cells, cell i filled with colours[i] (0xAARRGGBB).
std::unique_ptr<CSkinImage> MakeStrip(const std::vector<uint32_t>& colours, int cellWidth, int cellHeight)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cellWidth * int(colours.size()), cellHeight);
    cairo_t* cr = cairo_create(s);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
        cairo_rectangle(cr, double(i) * cellWidth, 0, cellWidth, cellHeight);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    auto image = std::make_unique<CSkinImage>();
    image->LoadFromSurface(s, 1, int(colours.size()));
    cairo_surface_destroy(s);
    return image;
}

class ControlPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScreenDpi::Force(96);
        m_mgr = std::make_unique<CVWndMgr>(&m_host);
        auto* root = new CVContainer(0);
        root->SetSize(200, 100, false);
        m_mgr->Attach(false, root);
        m_canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    }
    void TearDown() override
    {
        cairo_surface_destroy(m_canvas);
        CScreenDpi::Force(0);
    }
    // Clears the canvas and draws one control on it.
    cairo_surface_t* Paint(CVWndBase* control)
    {
        cairo_t* cr = cairo_create(m_canvas);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        control->Draw(cr, nullptr);
        cairo_destroy(cr);
        return m_canvas;
    }
    CVContainer* Root() { return m_mgr->Root(); }

    RecordingHost m_host;
    std::unique_ptr<CVWndMgr> m_mgr;
    cairo_surface_t* m_canvas = nullptr;
};

TEST_F(ControlPaintTest, ProgressBarReachesOnePixelAtZeroAndWidthMinusOneAtHundred)
{
    auto* bar = new CVProgressBar(1);
    bar->Create(Root(), 10, 10, 100, 10);
    bar->SetBarColour(0x0000FF);      // red
    bar->SetBorderColour(0xFF0000);   // blue
    struct Case {
        int set, pos, lastBarX;
    } cases[] = {{0, 0, 10}, {50, 50, 59}, {100, 100, 108}, {150, 100, 108}, {-5, 0, 10}, {99, 99, 107}};
    for (const Case& c : cases) {
        bar->SetPos(c.set);
        EXPECT_EQ(c.pos, bar->Pos());
        cairo_surface_t* s = Paint(bar);
        EXPECT_EQ(kRed, PixelAt(s, 10, 15)) << c.set;
        EXPECT_EQ(kRed, PixelAt(s, c.lastBarX, 15)) << c.set;
        const uint32_t after = PixelAt(s, c.lastBarX + 1, 15);
        EXPECT_NE(kRed, after) << c.set;
        EXPECT_EQ(c.lastBarX + 1 == 109 ? kBlue : 0u, after) << c.set;   // the right border, or the empty inside
        EXPECT_EQ(kBlue, PixelAt(s, 109, 10)) << c.set;
    }

    // Background fill when no border is set; a white outline when neither is.
    bar->SetPos(0);
    bar->SetBorderColour(CVProgressBar::kUnset);
    bar->SetBackColour(0x00FF00);
    EXPECT_EQ(kGreen, PixelAt(Paint(bar), 50, 15));
    bar->SetBackColour(CVProgressBar::kUnset);
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(Paint(bar), 109, 15));
    EXPECT_EQ(0u, PixelAt(Paint(bar), 50, 15));
}

TEST_F(ControlPaintTest, ProgressBarImageModeDrawsTheBarOverTheBackground)
{
    auto background = MakeStrip({kBlue}, 6, 10);
    auto fill = MakeStrip({kRed}, 6, 10);
    auto* bar = new CVProgressBar(1);
    bar->Create(Root(), 10, 10, 100, 10);
    bar->SetImages(background.get(), fill.get());
    bar->SetPos(50);
    cairo_surface_t* s = Paint(bar);
    EXPECT_EQ(kRed, PixelAt(s, 10, 15));
    EXPECT_EQ(kRed, PixelAt(s, 59, 15));
    EXPECT_EQ(kBlue, PixelAt(s, 60, 15));
    EXPECT_EQ(kBlue, PixelAt(s, 109, 15));
    // Without both images nothing is drawn.
    bar->SetImages(background.get(), nullptr);
    EXPECT_EQ(0u, PixelAt(Paint(bar), 60, 15));
}

TEST_F(ControlPaintTest, FlatButtonFillsWithTheFillAndWithTheHoverFillWhileHovered)
{
    auto* button = new CVButton(L"", 5);
    button->Create(Root(), 10, 10, 60, 30);
    button->SetFlat(true);
    button->SetFillColour(0x00FF00);        // green
    button->SetHoverFillColour(0xFF0000);   // blue
    button->SetBorderColour(0x0000FF);      // red
    EXPECT_EQ(255, button->Alpha());        // no desktop colorization colour here: opaque

    cairo_surface_t* s = Paint(button);
    EXPECT_EQ(kGreen, PixelAt(s, 40, 25));
    EXPECT_EQ(kRed, PixelAt(s, 11, 25));    // border one pixel inside the rect
    EXPECT_EQ(kRed, PixelAt(s, 68, 25));
    EXPECT_EQ(kRed, PixelAt(s, 40, 38));
    EXPECT_EQ(0u, PixelAt(s, 10, 25));      // the outermost pixels stay clear
    EXPECT_EQ(0u, PixelAt(s, 69, 25));

    button->OnMouseEnter();
    EXPECT_EQ(kBlue, PixelAt(Paint(button), 40, 25));
    button->OnLButtonDown();   // pressed keeps the hover fill
    EXPECT_EQ(kBlue, PixelAt(Paint(button), 40, 25));
    button->OnLButtonUp();
    button->OnMouseLeave();
    EXPECT_EQ(kGreen, PixelAt(Paint(button), 40, 25));

    // No fill and no border: nothing at all.
    button->SetFillColour(CVButton::kNoColour);
    button->SetBorderColour(CVButton::kNoColour);
    s = Paint(button);
    EXPECT_EQ(0u, PixelAt(s, 40, 25));
    EXPECT_EQ(0u, PixelAt(s, 11, 25));

    // Half alpha is applied to the colours (premultiplied on the surface).
    button->SetFillColour(0x00FF00);
    button->SetAlpha(128);
    EXPECT_EQ(0x80008000u, PixelAt(Paint(button), 40, 25));
}

// A flat button left with the default hover fill (0) keeps its normal look
// while hovered: a link without a fill stays clear instead of turning black.
TEST_F(ControlPaintTest, FlatButtonWithoutHoverFillKeepsItsNormalFillWhileHovered)
{
    struct Case {
        COLORREF fill;
        uint32_t shown;
        const char* what;
    } cases[] = {
        {CVButton::kNoColour, 0u, "link without a fill"},
        {0x00FF00, kGreen, "button with a fill"},
    };
    for (const Case& c : cases) {
        auto* button = new CVButton(L"", 6);
        button->Create(Root(), 10, 10, 60, 30);
        button->SetFlat(true);
        button->SetFillColour(c.fill);
        button->SetBorderColour(CVButton::kNoColour);
        button->OnMouseEnter();
        EXPECT_EQ(c.shown, PixelAt(Paint(button), 40, 25)) << c.what << " hovered";
        button->OnLButtonDown();
        EXPECT_EQ(c.shown, PixelAt(Paint(button), 40, 25)) << c.what << " pressed";
        button->OnLButtonUp();
    }
}

TEST_F(ControlPaintTest, TwoColumnStripShowsTheSecondColumnWhenHoveredPressedOrDisabled)
{
    auto strip = MakeStrip({kRed, kGreen}, 20, 10);
    auto* button = new CVButton(L"", 5);
    button->SetBackgroundImage(strip.get());
    button->Create(Root(), 10, 10, 20, 10);
    struct Case {
        uint32_t flags;
        uint32_t colour;
        const char* state;
    } cases[] = {
        {VF_ENABLED, kRed, "normal"},
        {VF_ENABLED | VF_HOVER, kGreen, "hover"},
        {VF_ENABLED | VF_HOVER | VF_PRESSED, kGreen, "pressed"},
        {VF_ENABLED | VF_FOCUSED, kRed, "focused"},
        {VF_ENABLED | VF_PRESSED, kRed, "pressed outside"},
        {0, kGreen, "disabled"},
    };
    const uint32_t stateBits = VF_ENABLED | VF_HOVER | VF_PRESSED | VF_FOCUSED;
    for (const Case& c : cases) {
        button->SetFlag(stateBits, false);
        button->SetFlag(c.flags, true);
        cairo_surface_t* s = Paint(button);
        EXPECT_EQ(c.colour, PixelAt(s, 15, 15)) << c.state;
        EXPECT_EQ(c.colour, PixelAt(s, 29, 19)) << c.state;
        EXPECT_EQ(0u, PixelAt(s, 30, 15)) << c.state;
    }

    // A button taller than the strip stretches it as a nine-grid: still the hover column.
    button->SetFlag(stateBits, false);
    button->SetFlag(VF_ENABLED | VF_HOVER, true);
    button->SetSize(40, 30, false);
    cairo_surface_t* s = Paint(button);
    EXPECT_EQ(kGreen, PixelAt(s, 30, 25));
    EXPECT_EQ(kGreen, PixelAt(s, 49, 39));
}

TEST_F(ControlPaintTest, NegativeSizeTakesTheContentSize)
{
    auto strip = MakeStrip({kRed, kGreen, kBlue}, 24, 14);
    auto* imageButton = new CVButton(L"确认", 1);
    imageButton->SetBackgroundImage(strip.get());
    imageButton->Create(Root(), 5, 5, -1, -1);
    EXPECT_EQ((RECT{5, 5, 29, 19}), imageButton->Rect());

    auto* textButton = new CVButton(L"知道了", 2);
    textButton->Create(Root(), 5, 30, -1, 30);
    const SIZE text = textButton->GetContentSize();
    EXPECT_GT(text.cx, 20);
    EXPECT_EQ((RECT{5, 30, 5 + text.cx, 60}), textButton->Rect());

    // An icon adds its cell and 5 pixels to the content; AutoSize adds the icon and a 10-pixel gap.
    auto icon = MakeStrip({kRed}, 12, 12);
    textButton->SetIconImage(icon.get());
    EXPECT_EQ(text.cx + 12 + 5, textButton->GetContentSize().cx);
    textButton->SetIconSize(16, 16);
    textButton->AutoSize(-1, false);
    EXPECT_EQ(text.cx + 16 + 10, textButton->Rect().Width());
    textButton->AutoSize(20, false);
    EXPECT_EQ(20, textButton->Rect().Width());
    EXPECT_EQ(30, textButton->Rect().Height());
}

TEST_F(ControlPaintTest, RadioBoxDrawsTheCheckedHalfAndOnlyAnUncheckedBoxClicks)
{
    // Unchecked normal, unchecked hover, checked normal, checked hover.
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    auto strip = MakeStrip({kRed, kGreen, kBlue, kWhite}, 10, 10);
    auto* box = new CVRadioBox(L"", 8);
    box->SetImage(strip.get());
    box->Create(Root(), 10, 10, 100, 20);
    struct Case {
        bool checked;
        uint32_t flags;
        uint32_t colour;
    } cases[] = {
        {false, VF_ENABLED, kRed},         {false, VF_ENABLED | VF_HOVER, kGreen}, {false, 0, kGreen},
        {true, VF_ENABLED, kBlue},         {true, VF_ENABLED | VF_HOVER, kWhite},  {true, VF_ENABLED | VF_FOCUSED, kBlue},
    };
    for (const Case& c : cases) {
        box->SetFlag(VF_ENABLED | VF_HOVER | VF_FOCUSED | VF_CHECKED, false);
        box->SetFlag(c.flags | (c.checked ? uint32_t(VF_CHECKED) : 0u), true);
        cairo_surface_t* s = Paint(box);
        EXPECT_EQ(c.colour, PixelAt(s, 15, 20)) << c.checked << " " << c.flags;   // the cell is centred vertically
        EXPECT_EQ(0u, PixelAt(s, 15, 14));
    }

    box->SetFlag(VF_CHECKED, false);
    box->SetFlag(VF_ENABLED, true);
    auto commands = [&] {
        int n = 0;
        for (const auto& note : m_host.notifications)
            if (note.msg == WM_COMMAND && note.wParam == 8 && note.lParam == 1) ++n;
        return n;
    };
    const POINT inside{20, 20};
    for (int i = 0; i < 2; ++i) {
        m_mgr->OnMouseMove(inside);
        m_mgr->OnLButtonDown(inside);
        m_mgr->OnLButtonUp(inside);
        EXPECT_TRUE(box->IsChecked());
        EXPECT_EQ(1, commands()) << "click " << i + 1;   // the second click finds it checked: nothing
    }

    // AutoSize: text + 20 + one cell; the height stays.
    box->SetText(L"选项", false);
    box->AutoSize(-1, false);
    const int full = box->Rect().Width();
    EXPECT_GT(full, 30);
    box->AutoSize(5, false);
    EXPECT_EQ(5 + 20 + 10, box->Rect().Width());
    EXPECT_EQ(20, box->Rect().Height());
}

} // namespace
