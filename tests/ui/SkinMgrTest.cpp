// The skin manager: image cache, sprite cells and draw operations read back
// pixel by pixel, the colour adjustment, fonts, styles, regions and scaling.

#include "ui/CAppSkin.h"
#include "ui/CColourAdjust.h"
#include "ui/CRegion.h"
#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace miniskin;

namespace {

// A premultiplied pixel read back as straight 0xAARRGGBB.
uint32_t PixelAt(cairo_surface_t* s, int x, int y)
{
    // Flushes pending drawing so the raw bytes reflect every cairo operation; rows are stride
    // bytes apart, and the stride can exceed 4 times the width, so the row address comes from the
    // stride.
    cairo_surface_flush(s);
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x];
}

cairo_surface_t* Canvas(int w, int h)
{
    // New ARGB32 image surfaces start fully transparent, so any pixel nothing was drawn on reads
    // back as 0, which the tests use to mean nothing was drawn.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    return s;
}

// Writes a strip of `cols` 4x4 cells, cell c filled with colours[c] (0xAARRGGBB, opaque).
std::wstring WriteStrip(const std::filesystem::path& dir, const char* name, const std::vector<uint32_t>& colours,
                        int cell = 4)
{
    // The strip is one cell high and colours.size() cells wide; three colours with the default
    // cell give a 12x4 image.
    cairo_surface_t* s = Canvas(cell * int(colours.size()), cell);
    cairo_t* cr = cairo_create(s);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        // Unpacks 0xAARRGGBB into cairo's 0..1 channel doubles, so 0xFF00FF00 becomes red 0, green
        // 1, blue 0, alpha 1.
        cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
        cairo_rectangle(cr, double(i) * cell, 0, cell, cell);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const auto path = dir / name;
    // The strip goes to disk so the tests load it through the skin manager's file path, and the
    // returned wide path can be passed back as an absolute image name.
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path.wstring();
}

class SkinMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own directory, named by process id and test name, so separate runs
        // and tests do not share files; the skin path then points there, so relative image names
        // resolve to it.
        m_dir = std::filesystem::temp_directory_path() / ("skinmgr-" + std::to_string(::getpid()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_skin.SetSkinPath(m_dir.wstring());
    }
    // Removing the directory afterwards leaves no per-test folder behind in the temp directory.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    CSkinMgr m_skin;
};

TEST_F(SkinMgrTest, ImageCacheIsKeyedByLowerCaseNameAndKeepsFailures)
{
    WriteStrip(m_dir, "close.png", {0xFFFF0000, 0xFF00FF00});
    // Two columns of the 8x4 strip give 4-pixel-wide cells.
    CSkinImage* first = m_skin.GetImage(L"close.png", 2, 1);
    ASSERT_TRUE(first->IsLoaded());
    // Both the case and the grid arguments differ, yet the same object comes back and it keeps its
    // first grid of 2 columns, so a cached entry is not reloaded with the new grid.
    EXPECT_EQ(first, m_skin.GetImage(L"Close.PNG", 5, 3));
    EXPECT_EQ(2, first->Cols());
    EXPECT_EQ(4, first->CellWidth());

    // A missing file still yields a non-null entry that reports itself unloaded, so callers get
    // something they can draw.
    CSkinImage* missing = m_skin.GetImage(L"missing.png");
    ASSERT_NE(nullptr, missing);
    EXPECT_FALSE(missing->IsLoaded());
    // Once failed, the name is not decoded again even when the file appears.
    WriteStrip(m_dir, "missing.png", {0xFFFFFFFF});
    EXPECT_EQ(missing, m_skin.GetImage(L"MISSING.png"));
    EXPECT_FALSE(missing->IsLoaded());

    cairo_surface_t* canvas = Canvas(8, 8);
    cairo_t* cr = cairo_create(canvas);
    // Drawing an unloaded image leaves the canvas untouched, so the centre still reads 0.
    missing->Draw(cr, RECT{0, 0, 8, 8});
    cairo_destroy(cr);
    EXPECT_EQ(0u, PixelAt(canvas, 4, 4));
    cairo_surface_destroy(canvas);
}

TEST_F(SkinMgrTest, BrokenFilesAndBytesGiveEmptyImages)
{
    // These bytes start like a PNG but carry no image data, and the next line creates a
    // zero-length file; both names must still return an entry that failed to load.
    std::ofstream(m_dir / "broken.png") << "\x89PNG\r\n\x1a\n not really";
    std::ofstream(m_dir / "empty.png");
    for (const wchar_t* name : {L"broken.png", L"empty.png"}) {
        CSkinImage* image = m_skin.GetImage(name, 3, 1);
        ASSERT_NE(nullptr, image) << name;
        EXPECT_FALSE(image->IsLoaded()) << name;
        // An unloaded image reports zero cell width whatever grid was asked for, here three
        // columns.
        EXPECT_EQ(0, image->CellWidth()) << name;
    }
    const std::wstring good = WriteStrip(m_dir, "good.png", {0xFF112233, 0xFF445566});
    std::ifstream in(std::filesystem::path(good), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CSkinImage fromMemory;
    // From memory, the same 8x4 strip decodes to 4-pixel-wide cells with these grid arguments.
    ASSERT_TRUE(fromMemory.LoadFromMemory(bytes.data(), bytes.size(), 1, 2));
    EXPECT_EQ(4, fromMemory.CellWidth());
    // Half the bytes cut the PNG stream short, so decoding fails.
    EXPECT_FALSE(fromMemory.LoadFromMemory(bytes.data(), bytes.size() / 2, 1, 2));   // cut short
    // A null buffer of size zero is rejected.
    EXPECT_FALSE(fromMemory.LoadFromMemory(nullptr, 0, 1, 1));
}

TEST_F(SkinMgrTest, AbsoluteNamesAndRelativeSkinPaths)
{
    const std::wstring absolute = WriteStrip(m_dir, "abs.png", {0xFF0000FF});
    CSkinMgr other;
    // The relative path "skin" becomes an absolute directory with a trailing slash, so SkinDir
    // starts at the root and ends in "skin/".
    other.SetSkinPath(L"skin");
    EXPECT_EQ(L'/', other.SkinDir().front());
    EXPECT_EQ(L"skin/", other.SkinDir().substr(other.SkinDir().size() - 5));
    // The absolute name is used as it is rather than joined to this manager's skin directory, so
    // the file in the test directory still loads.
    EXPECT_TRUE(other.GetImage(absolute)->IsLoaded());
}

TEST_F(SkinMgrTest, CellsAndStatesLandOnTheirPixels)
{
    WriteStrip(m_dir, "strip.png", {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    // Three columns and one row: 4x4 cells coloured red, green and blue from left to right.
    CSkinImage* strip = m_skin.GetImage(L"strip.png", 3, 1);
    cairo_surface_t* canvas = Canvas(20, 10);
    cairo_t* cr = cairo_create(canvas);
    // After x and y come the row and the column, so row 0, column 1 is green; the out-of-range
    // calls below confirm this order.
    strip->DrawCellAt(cr, 0, 0, 0, 1);                     // green at its natural size
    strip->DrawCell(cr, RECT{10, 0, 18, 8}, 0, 2);         // blue stretched to 8x8
    // Column 3 is past the last of three columns, and on the next line row 1 is past the only row,
    // so both draws do nothing and (1,6) stays 0.
    strip->DrawCell(cr, RECT{0, 5, 4, 9}, 0, 3);           // out of range: nothing
    strip->DrawCell(cr, RECT{0, 5, 4, 9}, 1, 0);           // out of range: nothing
    strip->DrawCellAt(cr, 5, 5, 0, 0, 128);                // red at half alpha
    cairo_destroy(cr);
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 3, 3));
    // At its natural size the green cell covers only x 0..3, so x=4 stays clear.
    EXPECT_EQ(0u, PixelAt(canvas, 4, 0));
    EXPECT_EQ(0xFF0000FFu, PixelAt(canvas, 17, 7));
    EXPECT_EQ(0u, PixelAt(canvas, 1, 6));
    // Alpha 128 over a clear canvas gives alpha 0x80 and red 255*128/255 = 128, so the pixel reads
    // 0x80800000.
    EXPECT_EQ(0x80800000u, PixelAt(canvas, 6, 6));         // premultiplied half red
    cairo_surface_destroy(canvas);
}

TEST_F(SkinMgrTest, NineGridKeepsCornersAndStretchesTheCentre)
{
    // 6x6 cell: a 2-pixel red frame around a green centre.
    cairo_surface_t* source = Canvas(6, 6);
    cairo_t* cr = cairo_create(source);
    // Painting fills the whole 6x6 surface red, then the 2x2 square at (2,2) is overwritten with
    // green, which leaves a 2-pixel frame.
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 2, 2, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    CSkinImage image;
    ASSERT_TRUE(image.LoadFromSurface(source, 1, 1));
    cairo_surface_destroy(source);

    cairo_surface_t* canvas = Canvas(30, 20);
    cr = cairo_create(canvas);
    // With margins of 2 on a 30x20 target, the corners stay 2x2, the edges stretch along one axis
    // and the centre covers x 2..27 and y 2..17.
    image.DrawNineGrid(cr, RECT{0, 0, 30, 20}, RECT{2, 2, 2, 2}, 0, 0);
    cairo_destroy(cr);
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 1, 1));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 28, 18));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 15, 1));   // top edge stretched
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 2, 2));    // centre starts right after the margins
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 27, 17));

    // Scaled corners: the cell is cut at its own margins (2), the corners are
    // drawn 3 wide, and the centre still fills what lies between them.
    cr = cairo_create(canvas);
    // CLEAR wipes the first drawing back to transparent, then OVER is restored so the second draw
    // blends normally.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Source margins of 2, then target margins of 3: each 2-pixel corner is drawn 3x3, so red
    // reaches (2,2) and (27,17) and the centre runs from 3 up to 26 and 16.
    image.DrawNineGrid(cr, RECT{0, 0, 30, 20}, RECT{2, 2, 2, 2}, RECT{3, 3, 3, 3}, 0, 0);
    cairo_destroy(cr);
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 2, 2));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 27, 17));
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 3, 3));
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 26, 16));
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 15, 10));
    cairo_surface_destroy(canvas);
}

TEST_F(SkinMgrTest, ThreePartAndTiledDrawsRepeatTheMiddle)
{
    // One 6x2 cell: cap red (1 px), middle green/blue alternating, cap red.
    cairo_surface_t* source = Canvas(6, 2);
    cairo_t* cr = cairo_create(source);
    // Column colours of the 6x2 cell: red cap, green, blue, green, blue, red cap.
    const double colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int x = 0; x < 6; ++x) {
        cairo_set_source_rgb(cr, colours[x][0], colours[x][1], colours[x][2]);
        cairo_rectangle(cr, x, 0, 1, 2);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    CSkinImage image;
    ASSERT_TRUE(image.LoadFromSurface(source, 1, 1));
    cairo_surface_destroy(source);

    cairo_surface_t* canvas = Canvas(20, 4);
    cr = cairo_create(canvas);
    // With 1-pixel caps at x 0 and x 10, the 11-wide target leaves 9 pixels for the 4-pixel
    // middle: two whole tiles plus one pixel.
    image.DrawThreeH(cr, RECT{0, 0, 11, 2}, 0, 0, 1);
    // Tiling repeats the whole 6-pixel cell, caps included, starting 2 pixels in: x0 blue, x1
    // green, x2 blue, x3 red, x4 red as it wraps to the cell start, x5 green.
    image.DrawTiled(cr, RECT{0, 2, 13, 4}, 0, 0, 2);
    cairo_destroy(cr);
    // Three-part: cap, then the 4-pixel middle tiled (G B G B G B G B G), last tile cut, cap.
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 0, 0));
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 1, 0));
    EXPECT_EQ(0xFF0000FFu, PixelAt(canvas, 2, 0));
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 5, 0));
    // x9 is middle pixel 8, and 8 mod 4 is 0, so it is green.
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 9, 0));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 10, 0));
    // Tiled with offset 2: the row starts two pixels into the cell, the last column cut.
    EXPECT_EQ(0xFF0000FFu, PixelAt(canvas, 0, 2));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 3, 2));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 4, 2));
    EXPECT_EQ(0xFF00FF00u, PixelAt(canvas, 5, 3));
    // x13 is the target's exclusive right edge, so nothing is drawn there.
    EXPECT_EQ(0u, PixelAt(canvas, 13, 2));
    cairo_surface_destroy(canvas);
}

TEST_F(SkinMgrTest, RotationAndOpaqueBlitsPlacePixels)
{
    // 4x4 cell, left half red, right half blue.
    cairo_surface_t* source = Canvas(4, 4);
    cairo_t* cr = cairo_create(source);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 2, 4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 2, 0, 2, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    CSkinImage image;
    ASSERT_TRUE(image.LoadFromSurface(source, 1, 1));
    cairo_surface_destroy(source);

    cairo_surface_t* canvas = Canvas(10, 10);
    cr = cairo_create(canvas);
    // A 180-degree turn about the target's centre swaps the red left half with the blue right
    // half; 255 is full alpha.
    image.DrawRotated(cr, RECT{0, 0, 4, 4}, 0, 0, 255, 180.0);
    // Half-transparent green under the blit target lets the test tell replacing from blending.
    cairo_set_source_rgba(cr, 0, 1, 0, 0.5);
    cairo_rectangle(cr, 5, 5, 5, 5);
    cairo_fill(cr);
    image.BlitCell(cr, 6, 6, 2, 2, 2, 0);   // replaces what is below, alpha included
    cairo_destroy(cr);
    EXPECT_EQ(0xFF0000FFu, PixelAt(canvas, 0, 1));   // half turned round: blue on the left
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 3, 2));
    // (7,7) lies inside the 2x2 block at (6,6) and reads opaque blue taken from the cell's right
    // half, with no green mixed in.
    EXPECT_EQ(0xFF0000FFu, PixelAt(canvas, 7, 7));
    // (5,5) is outside the block and keeps the premultiplied half green: alpha 0x80 and green at
    // half of 255, which rounds to 0x80.
    EXPECT_EQ(0x80008000u, PixelAt(canvas, 5, 5));
    cairo_surface_destroy(canvas);
}

TEST(ColourAdjustTest, HslConversionMatchesTheByteAlgorithm)
{
    // Hue, saturation and lightness are all bytes on a 0..255 scale, so pure green sits at hue 85
    // and pure blue at 170.
    struct Case {
        BYTE r, g, b;
        int h, s, l;
    } cases[] = {
        {255, 0, 0, 0, 255, 128},
        {0, 255, 0, 85, 255, 128},
        {0, 0, 255, 170, 255, 128},
        {128, 128, 128, 170, 0, 128},
        {0, 0, 0, 170, 0, 0},
        {0x50, 0x6A, 0xFB, 164, 244, 166},
    };
    // Each channel is checked on its own, and the failure message names the input colour.
    for (const Case& c : cases) {
        const HslBytes hsl = CColourAdjust::RgbToHsl(c.r, c.g, c.b);
        EXPECT_EQ(c.h, hsl.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(c.s, hsl.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(c.l, hsl.l) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(ColourAdjustTest, AdjustmentsFollowTheIntegerSteps)
{
    // Hue shifts are in degrees that map onto the 0..255 hue scale, so +120 becomes 120*255/360 =
    // 85 steps, as the case comments show.
    struct Case {
        BYTE r, g, b;
        int hue, sat, light;
        BYTE er, eg, eb;
    } cases[] = {
        {255, 0, 0, 0, 0, 0, 255, 0, 0},        // identity leaves the colour alone
        {255, 0, 0, 120, 0, 0, 1, 255, 1},      // +85 hue steps; L 128 keeps a trace of red and blue
        {255, 0, 0, -120, 0, 0, 13, 1, 255},    // int(-85 + 0.5) is -84: not the mirror of +120
        {128, 128, 128, 0, 100, 0, 1, 1, 255},  // grey carries hue 170 (240 degrees): saturated, it is blue
        {100, 100, 100, 0, 0, 20, 131, 131, 131},
        {200, 50, 50, 0, -100, 0, 125, 125, 125},
    };
    for (const Case& c : cases) {
        BYTE r = c.r, g = c.g, b = c.b;
        // AdjustPixel rewrites the three bytes in place, so copies are passed and compared
        // afterwards.
        CColourAdjust::AdjustPixel(r, g, b, c.hue, c.sat, c.light);
        EXPECT_EQ(int(c.er), int(r)) << c.hue << " " << c.sat << " " << c.light;
        EXPECT_EQ(int(c.eg), int(g)) << c.hue << " " << c.sat << " " << c.light;
        EXPECT_EQ(int(c.eb), int(b)) << c.hue << " " << c.sat << " " << c.light;
    }
}

TEST_F(SkinMgrTest, InitClampsAndColourisableImagesAreRecoloured)
{
    // Out-of-range settings are clamped: hue -500 to -180, saturation 250 to 100 and lightness 30
    // to 20, and with these non-zero values the adjustment reports itself on.
    m_skin.Init(-500, 250, 30);
    EXPECT_EQ(-180, m_skin.Hue());
    EXPECT_EQ(100, m_skin.Saturation());
    EXPECT_EQ(20, m_skin.Lightness());
    EXPECT_TRUE(m_skin.ColourAdjust());

    // Init runs again before the images load, so only hue +120 applies to them.
    m_skin.Init(120, 0, 0);
    WriteStrip(m_dir, "tint.png", {0xFFFF0000});
    WriteStrip(m_dir, "plain.png", {0xFFFF0000});
    // The trailing flag asks for recolouring: pure red shifted +120 gives 1,255,1 as in the
    // AdjustPixel table, so the tinted pixel reads 0xFF01FF01 while the plain image stays red.
    CSkinImage* tinted = m_skin.GetImage(L"tint.png", 1, 1, true);
    CSkinImage* plain = m_skin.GetImage(L"plain.png", 1, 1, false);
    cairo_surface_t* canvas = Canvas(8, 4);
    cairo_t* cr = cairo_create(canvas);
    tinted->DrawCellAt(cr, 0, 0, 0, 0);
    plain->DrawCellAt(cr, 4, 0, 0, 0);
    cairo_destroy(cr);
    EXPECT_EQ(0xFF01FF01u, PixelAt(canvas, 1, 1));
    EXPECT_EQ(0xFFFF0000u, PixelAt(canvas, 5, 1));
    cairo_surface_destroy(canvas);
    // Setting everything back to zero turns the adjustment off.
    m_skin.Init(0, 0, 0);
    EXPECT_FALSE(m_skin.ColourAdjust());
}

TEST_F(SkinMgrTest, FontsAndStyles)
{
    // A new name registers; the second call under the same name returns false and keeps the first
    // font, which has size 12, weight 800 and no italic.
    EXPECT_TRUE(m_skin.AddFont(L"f", false, 12, true, false, false));
    EXPECT_FALSE(m_skin.AddFont(L"f", false, 30, false, false, true));
    HFONT font = m_skin.GetFont(L"f");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(12, font->Size());
    EXPECT_EQ(800, font->Weight());
    EXPECT_FALSE(font->Italic());
    // Repeated lookups return the same handle instead of creating a new font.
    EXPECT_EQ(font, m_skin.GetFont(L"f"));
    EXPECT_EQ(nullptr, m_skin.GetFont(L"unknown"));

    // Styles are moved in as unique_ptr, so the manager holds them and the getters return raw
    // pointers into its storage.
    m_skin.AddStaticStyle(L"static", std::make_unique<StaticStyle>(StaticStyle{1, 2, 3, L"f"}));
    m_skin.AddWindowStyle(L"window", std::make_unique<WindowStyle>());
    // An empty or a null name resolves to the same style as "static" here, while an unknown name
    // and the never-registered menu style give null.
    EXPECT_EQ(m_skin.GetStaticStyle(L"static"), m_skin.GetStaticStyle(L""));
    EXPECT_EQ(m_skin.GetStaticStyle(L"static"), m_skin.GetStaticStyle(nullptr));
    EXPECT_NE(nullptr, m_skin.GetWindowStyle(nullptr));
    EXPECT_EQ(nullptr, m_skin.GetStaticStyle(L"nope"));
    EXPECT_EQ(nullptr, m_skin.GetMenuStyle(nullptr));
    // Clear drops every registered style, but fonts survive it.
    m_skin.Clear();
    EXPECT_EQ(nullptr, m_skin.GetStaticStyle(L"static"));
    EXPECT_EQ(font, m_skin.GetFont(L"f"));   // fonts outlive Clear
}

TEST(AppSkinTest, SetupRegistersScaledFontsAndStyles)
{
    // Forcing 144 dpi scales values by 144/96 = 1.5.
    CScreenDpi::Force(144);
    // The skin directory does not exist, yet the fonts and styles below are still registered.
    CAppSkin::Setup(L"/nonexistent/skin");
    CSkinMgr& skin = *CSkinMgr::GetInstance();
    struct FontCase {
        const wchar_t* name;
        int size;
        int weight;
    } fonts[] = {{L"normal_font", 18, 400}, {L"title_font", 21, 800}, {L"dl_font", 12, 400}, {L"big_percent", 75, 800},
                 {L"italic_font", 12, 400}, {L"bigest_font", 50, 400}};
    for (const FontCase& f : fonts) {
        HFONT font = skin.GetFont(f.name);
        ASSERT_NE(nullptr, font) << f.name;
        EXPECT_EQ(f.size, font->Size()) << f.name;
        EXPECT_EQ(f.weight, font->Weight()) << f.name;
    }
    EXPECT_TRUE(skin.GetFont(L"italic_font")->Italic());
    const StaticStyle* bold = skin.GetStaticStyle(L"static_bold");
    ASSERT_NE(nullptr, bold);
    EXPECT_EQ(0x640000u, bold->textColour);
    EXPECT_EQ(L"big_font", bold->fontName);
    const WindowStyle* install = skin.GetWindowStyle(L"install_window");
    ASSERT_NE(nullptr, install);
    EXPECT_EQ(L"view_bg.png", install->background);
    // The nine-grid margins are the image's own pixels; only what is drawn scales.
    EXPECT_EQ((RECT{20, 20, 20, 20}), install->backgroundMargins);
    EXPECT_EQ((RECT{6, 6, 6, 6}), install->resizeBorder);
    EXPECT_TRUE(install->noCaption);
    const WindowStyle* box = skin.GetWindowStyle(L"messageboxdlg");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(0xFFFFFFu, box->activeTitleColour);
    EXPECT_FALSE(box->noCaption);
    ASSERT_NE(nullptr, skin.GetMenuStyle(nullptr));
    // The default menu style points at the registered "text_menu" static style object, so the two
    // pointers compare equal.
    EXPECT_EQ(skin.GetStaticStyle(L"text_menu"), skin.GetMenuStyle(nullptr)->textStyle);
    EXPECT_EQ(L"checkbox.png", skin.GetCheckStyle(L"checkbox")->imageName);
    EXPECT_EQ(8, skin.GetCheckStyle(L"radiobox")->textGap);
    // Force(0) drops the forced 144 so later tests do not inherit it.
    CScreenDpi::Force(0);
}

TEST(ScreenDpiTest, ScalingRoundsLikeMulDiv)
{
    struct Case {
        int dpi, n, expected;
    } cases[] = {{96, 13, 13}, {120, 13, 16}, {144, 13, 20}, {144, 7, 11}, {120, -5, -6}};
    for (const Case& c : cases) {
        CScreenDpi::Force(c.dpi);
        EXPECT_EQ(c.expected, ScaleX(c.n)) << c.dpi << " " << c.n;
        EXPECT_EQ(c.expected, ScaleY(c.n)) << c.dpi << " " << c.n;
    }
    CScreenDpi::Force(0);
    // With no forced value, the DPI is read from the environment variable when it is first asked
    // for.
    setenv("SVASSISTANT_DPI", "120", 1);
    EXPECT_EQ(120, CScreenDpi::LogPixelsX());
    setenv("SVASSISTANT_DPI", "bogus", 1);
    // Force(0) again drops the 120 that was already read, so the unparsable value is read next and
    // falls back to 96.
    CScreenDpi::Force(0);
    EXPECT_EQ(96, CScreenDpi::LogPixelsX());
    // Unsetting the variable and clearing once more leaves no DPI state for other tests.
    unsetenv("SVASSISTANT_DPI");
    CScreenDpi::Force(0);
}

TEST(RegionTest, OpaqueRunsBecomeRectangles)
{
    // 6x3: row 0 opaque at 1..2 and 4; row 1 fully transparent; row 2 a near-black pixel.
    cairo_surface_t* s = Canvas(6, 3);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 1, 0, 2, 1);
    cairo_rectangle(cr, 4, 0, 1, 1);
    cairo_fill(cr);
    // This 2/255 grey is nearly black but not equal to the black key.
    cairo_set_source_rgb(cr, 2 / 255.0, 2 / 255.0, 2 / 255.0);
    cairo_rectangle(cr, 0, 2, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);

    // With a black key and tolerance 0, transparent pixels read 0 and match the key, so only the
    // white runs in row 0 (x 1..2 and x 4) and the near-black pixel form rectangles, three in all,
    // bounded by {0,0,5,3}.
    CRegion exact = CRegion::FromBitmap(s, 0x000000, 0);
    ASSERT_EQ(3u, exact.Rects().size());
    EXPECT_TRUE(exact.Contains(POINT{1, 0}));
    EXPECT_TRUE(exact.Contains(POINT{2, 0}));
    EXPECT_FALSE(exact.Contains(POINT{3, 0}));
    EXPECT_TRUE(exact.Contains(POINT{4, 0}));
    EXPECT_FALSE(exact.Contains(POINT{2, 1}));
    EXPECT_TRUE(exact.Contains(POINT{0, 2}));
    EXPECT_EQ((RECT{0, 0, 5, 3}), exact.Bounds());

    // Tolerance 2 lets the 2/255 grey match the key, which drops its rectangle.
    CRegion tolerant = CRegion::FromBitmap(s, 0x000000, 2);
    EXPECT_EQ(2u, tolerant.Rects().size());
    EXPECT_FALSE(tolerant.Contains(POINT{0, 2}));
    // Every channel of a key near white is clamped at 255.
    CRegion whiteKey = CRegion::FromBitmap(s, 0xFAFAFA, 100);
    EXPECT_FALSE(whiteKey.Contains(POINT{1, 0}));
    EXPECT_TRUE(whiteKey.Contains(POINT{3, 0}));
    // A null bitmap gives an empty region.
    EXPECT_TRUE(CRegion::FromBitmap(nullptr, 0, 0).IsEmpty());

    // By alpha, an opaque black pixel belongs to the shape and a transparent one does not.
    CRegion byAlpha = CRegion::FromAlpha(s, 1);
    EXPECT_TRUE(byAlpha.Contains(POINT{0, 2}));
    EXPECT_TRUE(byAlpha.Contains(POINT{4, 0}));
    EXPECT_FALSE(byAlpha.Contains(POINT{0, 0}));
    EXPECT_FALSE(byAlpha.Contains(POINT{3, 1}));
    cairo_surface_destroy(s);
}

} // namespace
