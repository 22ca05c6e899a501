/*
 * Lays out and paints UTF-16 text with Pango on a cairo context. Measure and Draw both convert the
 * text to UTF-8, build a new layout from one process-wide Pango context through MakeLayout, read
 * its logical extents and release the layout before returning. Draw turns DT_* flags into layout
 * width, wrapping and ellipsizing, then either reports the size (DT_CALCRECT) or places the layout
 * in the rectangle and paints it clipped there.
 */
#include "ui/CTextPainter.h"

#include "ui/TextUtf.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace miniskin {
namespace {

// Built once on first call and kept for the process. Grayscale antialiasing is used, and metric
// hinting is off so glyph advances are not rounded to whole pixels.
PangoContext* SharedContext()
{
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* ctx = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        return ctx;
    }();
    return context;
}

// The caller owns the returned layout and must g_object_unref it. A null font falls back to
// DefaultFont, and underlining is one attribute covering the whole text.
PangoLayout* MakeLayout(HDC dc, HFONT font, const std::string& text)
{
    PangoContext* context = SharedContext();
    // This changes the shared context, so a later Measure (which passes no dc) measures with
    // whatever the last Draw set here.
    if (dc) pango_cairo_update_context(dc, context);
    PangoLayout* layout = pango_layout_new(context);
    if (!font) font = CTextPainter::DefaultFont();
    pango_layout_set_font_description(layout, font->Description());
    if (font->Underline()) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout, text.data(), int(text.size()));
    return layout;
}

} // namespace

// A single static font object shared by every caller; the pointer stays valid for the whole
// process.
HFONT CTextPainter::DefaultFont()
{
    static CSkinFont font(L"微软雅黑", 12, false, false, false);
    return &font;
}

SIZE CTextPainter::Measure(const wchar_t* text, int length, HFONT font)
{
    // Null text measures as 0 by 0.
    if (!text) return SIZE{};
    PangoLayout* layout = MakeLayout(nullptr, font, TextUtf::ToUtf8(text, length));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoRectangle logical;
    // Extents are in Pango units of 1/PANGO_SCALE pixel. For example, a width of 10250 becomes
    // (10250+1023)/1024 = 11 pixels.
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // Round up any fraction so that a measured width always holds the text.
    return SIZE{(logical.width + PANGO_SCALE - 1) / PANGO_SCALE, (logical.height + PANGO_SCALE - 1) / PANGO_SCALE};
}

void CTextPainter::Draw(HDC dc, COLORREF colour, BYTE alpha, HFONT font, RECT* rect, const wchar_t* text, int length,
                        UINT format)
{
    if (!rect || !text) return;
    const std::string utf8 = TextUtf::ToUtf8(text, length);
    PangoLayout* layout = MakeLayout(dc, font, utf8);
    const int width = rect->Width();
    const int height = rect->Height();
    const bool single = (format & DT_SINGLELINE) != 0;
    if (single) pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Wrapping needs a multi-line format and a positive width. It breaks at words and falls back
    // to characters for a word that is too long.
    if ((format & DT_WORDBREAK) && !single && width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // Ellipsizing is skipped for DT_CALCRECT, so the computed size covers the full text.
    if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && width > 0 && !(format & DT_CALCRECT)) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // Left and top are kept; only right and bottom grow to fit the text. Nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + logical.width;
        rect->bottom = rect->top + logical.height;
        g_object_unref(layout);
        return;
    }
    if (!dc || alpha == 0) {
        g_object_unref(layout);
        return;
    }
    // Subtracting logical.x lines up the logical left edge, not the layout origin. For centring, a
    // 100-wide rect with a 40-wide text starts at left+30.
    double x = rect->left - logical.x;
    if (format & DT_CENTER)
        x = rect->left + (width - logical.width) / 2.0 - logical.x;
    else if (format & DT_RIGHT)
        x = rect->right - logical.width - logical.x;
    // Vertical alignment applies only with DT_SINGLELINE; multi-line text always starts at the
    // top.
    double y = rect->top;
    if (single && (format & DT_VCENTER))
        y = rect->top + (height - logical.height) / 2.0;
    else if (single && (format & DT_BOTTOM))
        y = rect->bottom - logical.height;

    cairo_save(dc);
    cairo_rectangle(dc, rect->left, rect->top, width, height);
    cairo_clip(dc);
    cairo_set_source_rgba(dc, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, alpha / 255.0);
    // int() truncates, so a centred x of 30.5 is drawn at 30.
    cairo_move_to(dc, int(x), int(y));
    pango_cairo_show_layout(dc, layout);
    cairo_restore(dc);
    g_object_unref(layout);
}

} // namespace miniskin
