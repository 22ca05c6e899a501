// Draws every skin image of the program from code, so that the look is ours
// and can be regenerated: `svskinpaint <output folder> [<hicolor folder>]`; with
// the second folder it also draws the program's desktop icon in the hicolor
// theme's sizes (<size>x<size>/apps/svassistant.png). One accent colour
// (#506AFB), white panels with soft shadows, thin grey lines, round corners.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Channels run from 0 to 1, as cairo expects; the constants below are hex bytes divided by 255,
// e.g. 0x50 / 255 ≈ 0.314.
struct Rgb {
    double r, g, b;
};

constexpr Rgb kAccent{0x50 / 255.0, 0x6A / 255.0, 0xFB / 255.0};
// kAccentLight and kAccentDark are the two ends of the diagonal gradients on the logo, the screen
// picture and the desktop icon.
constexpr Rgb kAccentLight{0x7C / 255.0, 0x8F / 255.0, 0xFC / 255.0};
constexpr Rgb kAccentDark{0x3A / 255.0, 0x50 / 255.0, 0xD8 / 255.0};
constexpr Rgb kInk{0x38 / 255.0, 0x38 / 255.0, 0x38 / 255.0};
constexpr Rgb kGrey{0x8A / 255.0, 0x90 / 255.0, 0x99 / 255.0};
constexpr Rgb kLine{0xD5 / 255.0, 0xDA / 255.0, 0xE3 / 255.0};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kGreen{0x2B / 255.0, 0xB6 / 255.0, 0x73 / 255.0};
constexpr Rgb kOrange{0xF5 / 255.0, 0x9E / 255.0, 0x0B / 255.0};
constexpr Rgb kRed{0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0};
constexpr Rgb kDisabled{0xC8 / 255.0, 0xCC / 255.0, 0xD2 / 255.0};

// Set by main from argv[1] before any painting; Save prefixes it to every file name.
std::string g_outDir;

// mkdir -p.
int MakeFolders(const std::string& path)
{
    // Errors go into ec rather than throwing; success is judged by is_directory afterwards, so an
    // already existing folder returns 0 and anything else returns -1.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path) ? 0 : -1;
}
// Counts failed PNG writes and folder creations; drawing carries on after a failure, and main
// turns a non-zero count into exit status 1.
int g_failures = 0;

void Set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Adds a closed path of four quarter arcs, clockwise from the top-right corner, and leaves filling
// or stroking to the caller. new_sub_path stops the first arc from being joined to a previous
// current point. For example, (4, 4, 40, 40, 8) puts arc centres at (36,12), (36,36), (12,36) and
// (12,12). r must not exceed half of w or h.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void SaveTo(const std::string& path, int w, int h, const std::function<void(cairo_t*)>& paint)
{
    // A new ARGB32 image surface starts fully transparent, so anything paint leaves untouched
    // stays see-through in the PNG.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    paint(cr);
    // The context is destroyed before writing; the surface is freed whether or not the write
    // succeeds.
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++g_failures;
    }
    cairo_surface_destroy(s);
}

void Save(const char* name, int w, int h, const std::function<void(cairo_t*)>& paint)
{
    SaveTo(g_outDir + "/" + name, w, h, paint);
}

// Centres the text on (cx, cy): the layout is measured first, then moved up and left by half its
// pixel width and height. size is an absolute pixel size, multiplied by PANGO_SCALE into Pango
// units.
void Text(cairo_t* cr, const char* text, double size, bool bold, Rgb colour, double cx, double cy)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC, sans-serif");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    Set(cr, colour);
    cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// Soft shadow: a few widening translucent outlines below a panel. Pure black,
// so that where a desktop cannot blend it the window shape drops it cleanly.
void Shadow(cairo_t* cr, double x, double y, double w, double h, double r, int spread)
{
    // Draws from the widest outline to the narrowest, each grown by i on every side with radius r
    // + i and shifted one pixel down. The fills overlap, so the shadow darkens toward the panel.
    // With spread 4 the alphas for i = 4..1 are 0.015, 0.03, 0.045 and 0.06.
    for (int i = spread; i >= 1; --i) {
        RoundRect(cr, x - i, y - i + 1, w + 2 * i, h + 2 * i, r + i);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.06 * (spread - i + 1) / spread);
        cairo_fill(cr);
    }
}

// Two diagonals, each running from half before the centre to half after it, with round caps.
void Cross(cairo_t* cr, double cx, double cy, double half, Rgb colour, double width)
{
    Set(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - half, cy - half);
    cairo_line_to(cr, cx + half, cy + half);
    cairo_move_to(cr, cx + half, cy - half);
    cairo_line_to(cr, cx - half, cy + half);
    cairo_stroke(cr);
}

// A tick whose three points are fractions of the box side s. With (1, 1, 18) the points are
// (4.96,10.36), (8.74,13.96) and (15.04,6.76).
void Check(cairo_t* cr, double x, double y, double s, Rgb colour, double width)
{
    Set(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x + s * 0.22, y + s * 0.52);
    cairo_line_to(cr, x + s * 0.43, y + s * 0.72);
    cairo_line_to(cr, x + s * 0.78, y + s * 0.32);
    cairo_stroke(cr);
}

void Disc(cairo_t* cr, double cx, double cy, double r, Rgb colour)
{
    Set(cr, colour);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

void PaintBackgrounds()
{
    Save("bg.png", 776, 220, [](cairo_t* cr) {
        // A diagonal gradient covers the whole image; the three translucent discs that follow lie
        // partly outside the canvas.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 776, 220);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.91, 0.93, 1.0);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.98, 0.985, 1.0);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        Set(cr, kAccent, 0.07);
        cairo_arc(cr, 700, 20, 130, 0, 2 * M_PI);
        cairo_fill(cr);
        Set(cr, kAccent, 0.05);
        cairo_arc(cr, 560, 230, 90, 0, 2 * M_PI);
        cairo_fill(cr);
        Set(cr, kAccentLight, 0.06);
        cairo_arc(cr, 40, 200, 70, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    Save("view_bg.png", 48, 48, [](cairo_t* cr) {
        // The 4-pixel margin leaves room for a shadow of spread 4. fill_preserve keeps the path,
        // so the grey border traces the same outline as the white fill.
        Shadow(cr, 4, 4, 40, 40, 8, 4);
        RoundRect(cr, 4, 4, 40, 40, 8);
        Set(cr, kWhite);
        cairo_fill_preserve(cr);
        Set(cr, kLine);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    Save("tips_bkg.png", 24, 24, [](cairo_t* cr) {
        // The half-pixel offset puts the 1-pixel stroke on pixel centres, so the border is not
        // smeared across two pixels.
        RoundRect(cr, 0.5, 0.5, 23, 23, 5);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        Set(cr, kLine);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

void PaintPictures()
{
    Save("seravon.png", 210, 40, [](cairo_t* cr) {
        // The gradient square spans 2 to 38; "SV" is centred on it at (20, 20), and the word is
        // centred at x = 100.
        RoundRect(cr, 2, 2, 36, 36, 9);
        cairo_pattern_t* g = cairo_pattern_create_linear(2, 2, 38, 38);
        cairo_pattern_add_color_stop_rgb(g, 0, kAccentLight.r, kAccentLight.g, kAccentLight.b);
        cairo_pattern_add_color_stop_rgb(g, 1, kAccentDark.r, kAccentDark.g, kAccentDark.b);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        Text(cr, "SV", 17, true, kWhite, 20, 20);
        Text(cr, "Seravon", 22, true, kAccentDark, 100, 20);
    });
    Save("computer.png", 188, 136, [](cairo_t* cr) {
        Shadow(cr, 14, 8, 160, 100, 10, 5);
        RoundRect(cr, 14, 8, 160, 100, 10);
        Set(cr, kInk);
        cairo_fill(cr);
        // The screen is inset 7 pixels inside the dark frame.
        RoundRect(cr, 21, 15, 146, 86, 5);
        cairo_pattern_t* g = cairo_pattern_create_linear(21, 15, 167, 101);
        cairo_pattern_add_color_stop_rgb(g, 0, kAccentLight.r, kAccentLight.g, kAccentLight.b);
        cairo_pattern_add_color_stop_rgb(g, 1, kAccentDark.r, kAccentDark.g, kAccentDark.b);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        for (int i = 0; i < 4; ++i) {
            // Bar widths alternate 60, 100, 60, 100, and their alphas fall 0.75, 0.63, 0.51, 0.39.
            RoundRect(cr, 36, 32 + i * 14, 60 + (i % 2) * 40, 6, 3);
            Set(cr, kWhite, 0.75 - i * 0.12);
            cairo_fill(cr);
        }
        Disc(cr, 140, 58, 16, kWhite);
        Text(cr, "AI", 14, true, kAccent, 140, 58);
        // The trapezoid stand below the frame, then the base bar.
        cairo_move_to(cr, 80, 108);
        cairo_line_to(cr, 108, 108);
        cairo_line_to(cr, 114, 124);
        cairo_line_to(cr, 74, 124);
        cairo_close_path(cr);
        Set(cr, kGrey);
        cairo_fill(cr);
        RoundRect(cr, 56, 124, 76, 6, 3);
        Set(cr, kInk);
        cairo_fill(cr);
    });
    Save("ai.png", 64, 64, [](cairo_t* cr) {
        Set(cr, kAccent);
        cairo_set_line_width(cr, 3);
        // Twelve pins, three per side at 20, 32 and 44, are all gathered into one path and stroked
        // once.
        for (int i = 0; i < 3; ++i) {
            const double p = 20 + i * 12;
            cairo_move_to(cr, p, 4); cairo_line_to(cr, p, 12);
            cairo_move_to(cr, p, 52); cairo_line_to(cr, p, 60);
            cairo_move_to(cr, 4, p); cairo_line_to(cr, 12, p);
            cairo_move_to(cr, 52, p); cairo_line_to(cr, 60, p);
        }
        cairo_stroke(cr);
        // The source is still kAccent from above, and the stroke cleared the pin path, so only the
        // body square is filled.
        RoundRect(cr, 11, 11, 42, 42, 8);
        cairo_fill(cr);
        Text(cr, "AI", 19, true, kWhite, 32, 32);
    });
}

void PaintIcons()
{
    Save("success.png", 20, 20, [](cairo_t* cr) {
        // A radius of 9.5 in a 20-pixel image leaves a half-pixel margin for antialiasing.
        Disc(cr, 10, 10, 9.5, kGreen);
        Check(cr, 1, 1, 18, kWhite, 2.2);
    });
    Save("installed.png", 24, 24, [](cairo_t* cr) {
        Disc(cr, 12, 12, 11.5, kAccent);
        Check(cr, 2, 2, 20, kWhite, 2.4);
    });
    Save("help.png", 20, 20, [](cairo_t* cr) {
        Disc(cr, 10, 10, 9.5, kAccent);
        Text(cr, "?", 14, true, kWhite, 10, 10);
    });
    Save("service.png", 20, 20, [](cairo_t* cr) {
        Set(cr, kAccent);
        cairo_set_line_width(cr, 2);
        // In cairo's y-down space, π to 2π is the upper half, the headband; the two ear pads are
        // filled together, then the microphone curve is stroked.
        cairo_arc(cr, 10, 10, 7, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        RoundRect(cr, 1.5, 9, 4.5, 7, 1.5);
        RoundRect(cr, 14, 9, 4.5, 7, 1.5);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 16, 16);
        cairo_curve_to(cr, 16, 18.5, 13, 19, 11, 19);
        cairo_stroke(cr);
    });
    Save("recommand.png", 36, 18, [](cairo_t* cr) {
        RoundRect(cr, 0, 0, 36, 18, 4);
        // A horizontal gradient from orange to red; the label is centred on the badge.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 36, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.55, 0.25);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.98, 0.35, 0.3);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        Text(cr, "推荐", 11, true, kWhite, 18, 9);
    });
    Save("warn_icon.png", 32, 32, [](cairo_t* cr) {
        cairo_move_to(cr, 16, 3);
        cairo_line_to(cr, 30, 28);
        cairo_line_to(cr, 2, 28);
        cairo_close_path(cr);
        Set(cr, kOrange);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Round joins with width 3, then a fill of the preserved path, give the triangle rounded
        // corners.
        cairo_set_line_width(cr, 3);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        RoundRect(cr, 14.5, 10, 3, 10, 1.5);
        Set(cr, kWhite);
        cairo_fill(cr);
        Disc(cr, 16, 24, 1.8, kWhite);
    });
    Save("info_icon.png", 32, 32, [](cairo_t* cr) {
        // The dot and the bar of the "i" are both white; the bar is filled after its own path is
        // built.
        Disc(cr, 16, 16, 15, kAccent);
        Disc(cr, 16, 9.5, 2, kWhite);
        RoundRect(cr, 14.5, 13, 3, 11, 1.5);
        Set(cr, kWhite);
        cairo_fill(cr);
    });
}

// Close buttons of the main window frame: normal and hover images.
void PaintCloseButtons()
{
    // Normal state: only the grey cross on a transparent background; the hover image adds the red
    // rounded square beneath it.
    Save("win_close.png", 32, 33, [](cairo_t* cr) { Cross(cr, 16, 16.5, 5, kGrey, 1.6); });
    Save("win_close_hover.png", 32, 33, [](cairo_t* cr) {
        RoundRect(cr, 2, 2.5, 28, 28, 6);
        Set(cr, kRed);
        cairo_fill(cr);
        Cross(cr, 16, 16.5, 5, kWhite, 1.8);
    });
}

// Caption button strips: normal, hover, pressed.
void PaintCaptionStrip(const char* name, const std::function<void(cairo_t*, Rgb)>& glyph, Rgb hoverFill)
{
    constexpr int kW = 32, kH = 28;
    // Three 32×28 frames side by side, 96×28 in all. Each is drawn in translated coordinates, so
    // the glyph lambdas use the local 0–32 range; save and restore undo the translation.
    Save(name, kW * 3, kH, [&](cairo_t* cr) {
        for (int state = 0; state < 3; ++state) {
            cairo_save(cr);
            cairo_translate(cr, state * kW, 0);
            if (state > 0) {
                RoundRect(cr, 2, 2, kW - 4, kH - 4, 5);
                // Hover fills at alpha 0.9. Pressed replaces the source with the colour darkened
                // to 85%, e.g. kRed's red channel goes from about 0.898 to 0.763.
                Set(cr, hoverFill, state == 1 ? 0.9 : 1.0);
                if (state == 2) Set(cr, {hoverFill.r * 0.85, hoverFill.g * 0.85, hoverFill.b * 0.85});
                cairo_fill(cr);
            }
            // The glyph is grey on the bare normal frame and white on the filled frames.
            glyph(cr, state == 0 ? kGrey : kWhite);
            cairo_restore(cr);
        }
    });
}

void PaintCaptionButtons()
{
    // Close uses a red fill; the other strips use the accent.
    PaintCaptionStrip("sys_close.png", [](cairo_t* cr, Rgb c) { Cross(cr, 16, 14, 4.5, c, 1.6); }, kRed);
    PaintCaptionStrip("sys_min.png", [](cairo_t* cr, Rgb c) {
        Set(cr, c);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 11, 14.5);
        cairo_line_to(cr, 21, 14.5);
        cairo_stroke(cr);
    }, kAccent);
    PaintCaptionStrip("sys_max.png", [](cairo_t* cr, Rgb c) {
        Set(cr, c);
        cairo_set_line_width(cr, 1.5);
        RoundRect(cr, 11.5, 9.5, 9, 9, 1.5);
        cairo_stroke(cr);
    }, kAccent);
    PaintCaptionStrip("sys_restore.png", [](cairo_t* cr, Rgb c) {
        Set(cr, c);
        cairo_set_line_width(cr, 1.4);
        RoundRect(cr, 10.5, 11.5, 8, 8, 1.5);
        cairo_stroke(cr);
        // The restore glyph is the front square plus an open L-shaped outline of the square behind
        // it.
        cairo_move_to(cr, 13.5, 11.5);
        cairo_line_to(cr, 13.5, 8.5);
        cairo_line_to(cr, 21.5, 8.5);
        cairo_line_to(cr, 21.5, 16.5);
        cairo_line_to(cr, 18.5, 16.5);
        cairo_stroke(cr);
    }, kAccent);
}

// Check and radio boxes: columns normal, hover, pressed, disabled; unchecked then checked.
void PaintBoxStrip(const char* name, bool round)
{
    constexpr int kS = 16;
    // Eight 16×16 cells, 128×16 in all. col % 4 gives the state (0 normal, 1 hover, 2 pressed, 3
    // disabled), and cols 4–7 are checked. For example, col 6 is checked and pressed, filled with
    // kAccentDark.
    Save(name, kS * 8, kS, [&](cairo_t* cr) {
        for (int col = 0; col < 8; ++col) {
            const bool checked = col >= 4;
            const int state = col % 4;
            cairo_save(cr);
            cairo_translate(cr, col * kS, 0);
            const Rgb edge = state == 3 ? kDisabled : (state == 0 ? kLine : kAccent);
            const Rgb fill = state == 3 ? kDisabled : (state == 2 ? kAccentDark : kAccent);
            if (round)
                cairo_arc(cr, 8, 8, 7, 0, 2 * M_PI);
            else
                RoundRect(cr, 1, 1, 14, 14, 3);
            // A checked checkbox is a solid box with a white tick. A checked radio takes the else
            // branch: a white interior, a ring in the fill colour and an inner dot of radius 3.5.
            if (checked && !round) {
                Set(cr, fill);
                cairo_fill(cr);
                Check(cr, 0, 0, kS, kWhite, 1.8);
            } else {
                Set(cr, state == 3 ? Rgb{0.96, 0.96, 0.97} : kWhite);
                cairo_fill_preserve(cr);
                Set(cr, checked ? fill : edge);
                // Only normal unchecked cells get the thinner 1.2 line.
                cairo_set_line_width(cr, state == 0 && !checked ? 1.2 : 1.5);
                cairo_stroke(cr);
                if (checked) Disc(cr, 8, 8, 3.5, fill);
            }
            cairo_restore(cr);
        }
    });
}

// Scroll bars (vertical): a faint track, and a thumb strip with the columns
// normal, hover and pressed; both are drawn in three parts along the bar.
void PaintScrollBars()
{
    constexpr int kW = 8, kH = 30;
    Save("scroll_track.png", kW, kH, [&](cairo_t* cr) {
        // A radius of kW / 2 = 4 makes both ends of the track semicircles.
        RoundRect(cr, 0, 0, kW, kH, kW / 2.0);
        Set(cr, kLine, 0.45);
        cairo_fill(cr);
    });
    Save("scroll_thumb.png", kW * 3, kH, [&](cairo_t* cr) {
        const Rgb colours[3] = {kGrey, kGrey, kAccent};
        const double alphas[3] = {0.55, 0.9, 1.0};
        for (int col = 0; col < 3; ++col) {
            // Each thumb sits 1 pixel inside its 8-pixel column: 6 wide at x = col * 8 + 1, with
            // radius 3.
            RoundRect(cr, col * kW + 1, 1, kW - 2, kH - 2, (kW - 2) / 2.0);
            Set(cr, colours[col], alphas[col]);
            cairo_fill(cr);
        }
    });
}

// The program's desktop icon: the logo's rounded square with "SV", drawn at
// each size rather than scaled, so that small sizes stay sharp.
void PaintAppIcons(const std::string& hicolorDir)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = hicolorDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        // A folder that cannot be made skips that size only and is counted as a failure.
        if (MakeFolders(folder) != 0) {
            std::fprintf(stderr, "cannot make %s\n", folder.c_str());
            ++g_failures;
            continue;
        }
        SaveTo(folder + "/svassistant.png", size, size, [size](cairo_t* cr) {
            // The margin is size / 16. For 256 this gives margin 16, side 224, corner radius 49.28
            // and text 103.04 px; for 16 it gives margin 1, side 14, radius 3.08 and text 6.44 px.
            const double margin = size / 16.0;
            const double side = size - 2 * margin;
            RoundRect(cr, margin, margin, side, side, side * 0.22);
            cairo_pattern_t* g = cairo_pattern_create_linear(margin, margin, margin + side, margin + side);
            cairo_pattern_add_color_stop_rgb(g, 0, kAccentLight.r, kAccentLight.g, kAccentLight.b);
            cairo_pattern_add_color_stop_rgb(g, 1, kAccentDark.r, kAccentDark.g, kAccentDark.b);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            Text(cr, "SV", side * 0.46, true, kWhite, size / 2.0, size / 2.0);
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 marks a usage error, distinct from the 1 returned for failed writes.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: svskinpaint <output folder> [<hicolor folder>]\n");
        return 2;
    }
    // Must be set before the Paint calls, since Save reads it. This folder is not created here, so
    // writes into a missing folder fail and are counted.
    g_outDir = argv[1];
    PaintBackgrounds();
    PaintPictures();
    PaintIcons();
    PaintCloseButtons();
    PaintCaptionButtons();
    PaintBoxStrip("checkbox.png", false);
    PaintBoxStrip("radiobox.png", true);
    PaintScrollBars();
    // App icons are drawn only when the hicolor folder is given.
    if (argc == 3)
        PaintAppIcons(argv[2]);
    return g_failures == 0 ? 0 : 1;
}
