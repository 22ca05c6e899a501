/*
 * Lays out multi-line text for edit controls with Pango. The text is split at '\n' into
 * paragraphs, and each paragraph has its own PangoLayout and the UTF-8 copy that the layout was
 * built from. Reposition stacks the paragraphs and gives each its starting character offset and
 * top. Queries such as caret rectangles, hit tests, line ends, vertical moves and word boundaries
 * find a paragraph by binary search and convert between character offsets and UTF-8 byte indices.
 * Changing the font, wrap width or mask rebuilds every layout, while SetText rebuilds only the
 * paragraphs that changed. Draw paints the visible paragraphs with a selection band and an
 * underline range.
 */
#include "ui/CTextLayout.h"

#include "ui/CTextPainter.h"
#include "ui/TextUtf.h"

#include <algorithm>
#include <cairo.h>
#include <cwctype>
#include <pango/pangocairo.h>

namespace miniskin {
namespace {

constexpr COLORREF kSelectionFill = 0xFFD77800;   // 0xAABBGGRR: the system highlight blue
constexpr COLORREF kSelectionText = 0xFFFFFF;

// One context for every edit layout; it is never updated from a drawing target,
// so that cached layouts stay valid.
PangoContext* EditContext()
{
    // Built once on first use and never freed. Grey antialiasing and unhinted metrics are fixed
    // here, so measurements do not depend on any drawing target.
    static PangoContext* context = [] {
        PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        return ctx;
    }();
    return context;
}

// PANGO_PIXELS rounds to the nearest pixel: 1536 units, which is 1.5 px, become 2.
int Pixels(int pangoUnits) { return PANGO_PIXELS(pangoUnits); }

// The dc is used as a cairo context. The colour is opaque, and any byte above blue is ignored.
void SetSource(HDC dc, COLORREF colour)
{
    cairo_set_source_rgb(dc, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// Adds the rectangles that cover bytes [startByte, endByte) of every line.
void RangeRects(PangoLayout* layout, int startByte, int endByte, std::vector<RECT>& out)
{
    // The continue inside the do-while still reaches pango_layout_iter_next_line, so skipped lines
    // do not stall the loop. x is relative to the layout's left edge, y is relative to its top,
    // and zero-width ranges are dropped.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        if (line->start_index + line->length < startByte || line->start_index > endByte) continue;
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, startByte, endByte, &ranges, &count);
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        for (int i = 0; i < count; ++i) {
            const int left = Pixels(ranges[2 * i]), right = Pixels(ranges[2 * i + 1]);
            if (right > left) out.push_back(RECT{left, Pixels(y0), right, Pixels(y1)});
        }
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

} // namespace

// Starting from empty text gives one empty paragraph, so paragraph queries have an entry to index.
CTextLayout::CTextLayout() { SetText(std::wstring()); }

CTextLayout::~CTextLayout() { Clear(); }

// Each layout is unreferenced before the vector is emptied, because Paragraph holds a raw pointer.
void CTextLayout::Clear()
{
    for (Paragraph& p : m_paragraphs)
        if (p.layout) g_object_unref(p.layout);
    m_paragraphs.clear();
}

// Every paragraph is relaid even when the font is unchanged. A null font makes MakeLayout use
// CTextPainter::DefaultFont.
void CTextLayout::SetFont(HFONT font)
{
    m_font = font;
    for (Paragraph& p : m_paragraphs) Relayout(p);
    Reposition();
}

// A negative width is treated as 0, which MakeLayout reads as no wrapping.
void CTextLayout::SetWrapWidth(int width)
{
    width = std::max(0, width);
    if (width == m_wrapWidth) return;
    m_wrapWidth = width;
    for (Paragraph& p : m_paragraphs) Relayout(p);
    Reposition();
}

// A mask of 0 shows the real text. Any other mask repeats that character once per character of the
// text, so character offsets still match the text.
void CTextLayout::SetMask(wchar_t mask)
{
    if (mask == m_mask) return;
    m_mask = mask;
    for (Paragraph& p : m_paragraphs) Relayout(p);
    Reposition();
}

// The UTF-8 string is returned through utf8 and kept in the paragraph, so byte and character
// conversions use exactly the bytes Pango laid out. The wrap width in pixels is scaled to Pango
// units. WORD_CHAR breaks between words and falls back to characters for a word too long to fit.
PangoLayout* CTextLayout::MakeLayout(const std::wstring& text, std::string& utf8) const
{
    utf8 = TextUtf::ToUtf8(m_mask ? std::wstring(text.size(), m_mask) : text);
    PangoLayout* layout = pango_layout_new(EditContext());
    pango_layout_set_font_description(layout, (m_font ? m_font : CTextPainter::DefaultFont())->Description());
    if (m_wrapWidth > 0) {
        pango_layout_set_width(layout, m_wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    return layout;
}

// The width is the right edge of the logical extents, so any leftward x offset is included. The
// height covers every wrapped line.
void CTextLayout::Relayout(Paragraph& p) const
{
    if (p.layout) g_object_unref(p.layout);
    p.layout = MakeLayout(p.text, p.utf8);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(p.layout, nullptr, &logical);
    p.width = logical.x + logical.width;
    p.height = logical.height;
}

// "a\nb\n" splits into "a", "b" and "", so n newlines give n+1 paragraphs and empty text gives one
// empty paragraph.
void CTextLayout::SetText(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    size_t begin = 0;
    for (;;) {
        const size_t nl = text.find(L'\n', begin);
        parts.push_back(text.substr(begin, nl == std::wstring::npos ? std::wstring::npos : nl - begin));
        if (nl == std::wstring::npos) break;
        begin = nl + 1;
    }
    // Keep the layouts of the unchanged paragraphs at both ends.
    const size_t oldCount = m_paragraphs.size();
    // Old A,B,C and new A,X,C give a prefix of 1 and a suffix of 1, so only X is laid out again.
    // The suffix is bounded by what the prefix leaves, so the two never overlap.
    size_t prefix = 0;
    while (prefix < oldCount && prefix < parts.size() && m_paragraphs[prefix].text == parts[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < parts.size() - prefix &&
           m_paragraphs[oldCount - 1 - suffix].text == parts[parts.size() - 1 - suffix])
        ++suffix;
    // These layouts are released here because the erase below only drops the pointers.
    for (size_t i = prefix; i < oldCount - suffix; ++i)
        if (m_paragraphs[i].layout) g_object_unref(m_paragraphs[i].layout);
    std::vector<Paragraph> fresh(parts.size() - prefix - suffix);
    for (size_t i = 0; i < fresh.size(); ++i) {
        fresh[i].text = std::move(parts[prefix + i]);
        Relayout(fresh[i]);
    }
    m_paragraphs.erase(m_paragraphs.begin() + long(prefix), m_paragraphs.begin() + long(oldCount - suffix));
    m_paragraphs.insert(m_paragraphs.begin() + long(prefix), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
    // The length counts every character, newlines included.
    m_length = text.size();
    Reposition();
}

// Each start skips one position for the newline: in "ab\ncd", paragraph 1 starts at 3. Tops are
// running sums of heights, and the width is that of the widest paragraph.
void CTextLayout::Reposition()
{
    size_t start = 0;
    int top = 0;
    m_width = 0;
    for (Paragraph& p : m_paragraphs) {
        p.start = start;
        p.top = top;
        start += p.text.size() + 1;
        top += p.height;
        m_width = std::max(m_width, p.width);
    }
    m_height = top;
}

// The first paragraph's height is divided by its line count, which treats all lines as equally
// tall.
int CTextLayout::LineHeight() const { return m_paragraphs.empty() ? 0 : m_paragraphs.front().height / std::max(1, pango_layout_get_line_count(m_paragraphs.front().layout)); }

// Finds the last paragraph whose start is at or before pos. The upper middle makes lo move
// forward, so the loop ends. In "ab\ncd", pos 2 (the newline) maps to paragraph 0 and pos 3 maps
// to paragraph 1.
size_t CTextLayout::ParagraphOf(size_t pos) const
{
    size_t lo = 0, hi = m_paragraphs.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (m_paragraphs[mid].start <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Same search by top. A y above the first paragraph gives 0, and a y below the last gives the last
// paragraph.
size_t CTextLayout::ParagraphAtY(int y) const
{
    size_t lo = 0, hi = m_paragraphs.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (m_paragraphs[mid].top <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The offset is clamped to the paragraph: a pos before it gives 0 and a pos past its end gives the
// end. Offset 1 after a two-byte character gives byte 2.
int CTextLayout::ByteOf(const Paragraph& p, size_t pos) const
{
    const size_t offset = std::min(pos - std::min(pos, p.start), p.text.size());
    return int(g_utf8_offset_to_pointer(p.utf8.c_str(), long(offset)) - p.utf8.c_str());
}

// The result is an offset within the paragraph, not a position in the whole text.
size_t CTextLayout::PosOf(const Paragraph& p, int byteIndex) const
{
    byteIndex = std::clamp(byteIndex, 0, int(p.utf8.size()));
    return size_t(g_utf8_pointer_to_offset(p.utf8.c_str(), p.utf8.c_str() + byteIndex));
}

// The strong cursor gives the x. The rectangle is 1 px wide and at least 1 px tall, and its top
// adds the paragraph's top.
RECT CTextLayout::CaretRect(size_t pos) const
{
    const Paragraph& p = m_paragraphs[ParagraphOf(pos)];
    PangoRectangle strong;
    pango_layout_get_cursor_pos(p.layout, ByteOf(p, pos), &strong, nullptr);
    const int x = Pixels(strong.x);
    const int top = p.top + Pixels(strong.y);
    return RECT{x, top, x + 1, top + std::max(1, Pixels(strong.height))};
}

// A y below the paragraph is clamped to its last row. trailing moves the result past the character
// when the click lands in its trailing half. The cap at the paragraph's end keeps the result off
// the newline.
size_t CTextLayout::HitTest(int x, int y) const
{
    if (y < 0) y = 0;
    const size_t index = ParagraphAtY(y);
    const Paragraph& p = m_paragraphs[index];
    int byteIndex = 0, trailing = 0;
    pango_layout_xy_to_index(p.layout, x * PANGO_SCALE, std::min(y - p.top, p.height - 1) * PANGO_SCALE, &byteIndex, &trailing);
    return std::min(Flatten(index, byteIndex) + size_t(trailing), p.start + p.text.size());
}

// Returns the start of the wrapped visual line that holds pos, not the start of the paragraph.
size_t CTextLayout::LineStart(size_t pos) const
{
    const size_t index = ParagraphOf(pos);
    const Paragraph& p = m_paragraphs[index];
    int line = 0, x = 0;
    pango_layout_index_to_line_x(p.layout, ByteOf(p, pos), FALSE, &line, &x);
    return Flatten(index, pango_layout_get_line_readonly(p.layout, line)->start_index);
}

// Returns the end of the wrapped visual line that holds pos. For "hello world" wrapped after
// "hello ", the first line would end at 6, and the step below returns 5.
size_t CTextLayout::LineEnd(size_t pos) const
{
    const size_t index = ParagraphOf(pos);
    const Paragraph& p = m_paragraphs[index];
    int line = 0, x = 0;
    pango_layout_index_to_line_x(p.layout, ByteOf(p, pos), FALSE, &line, &x);
    PangoLayoutLine* l = pango_layout_get_line_readonly(p.layout, line);
    size_t end = Flatten(index, l->start_index + l->length);
    // A wrapped line ends before the space it broke at, so the caret stays on it.
    const bool last = line + 1 >= pango_layout_get_line_count(p.layout);
    if (!last && end > p.start && iswspace(p.text[end - 1 - p.start])) --end;
    return end;
}

size_t CTextLayout::MoveLines(size_t pos, int lines, int x) const
{
    size_t index = ParagraphOf(pos);
    int line = 0, lineX = 0;
    pango_layout_index_to_line_x(m_paragraphs[index].layout, ByteOf(m_paragraphs[index], pos), FALSE, &line, &lineX);
    line += lines;
    while (line < 0) {
        if (index == 0) return pos;
        --index;
        line += pango_layout_get_line_count(m_paragraphs[index].layout);
    }
    while (line >= pango_layout_get_line_count(m_paragraphs[index].layout)) {
        if (index + 1 >= m_paragraphs.size()) return pos;
        line -= pango_layout_get_line_count(m_paragraphs[index].layout);
        ++index;
    }
    const Paragraph& p = m_paragraphs[index];
    PangoLayoutLine* l = pango_layout_get_line_readonly(p.layout, line);
    int byteIndex = 0, trailing = 0;
    pango_layout_line_x_to_index(l, x * PANGO_SCALE, &byteIndex, &trailing);
    size_t result = Flatten(index, byteIndex) + size_t(trailing);
    const size_t lineEnd = LineEnd(Flatten(index, l->start_index));
    return std::min(result, lineEnd);
}

// At a paragraph start this steps to the newline before it, and at 0 it stays at 0. Otherwise it
// scans back through Pango's per-character attributes to the nearest word start, or to the
// paragraph start.
size_t CTextLayout::PrevWordStart(size_t pos) const
{
    const size_t index = ParagraphOf(pos);
    const Paragraph& p = m_paragraphs[index];
    size_t offset = pos - p.start;
    if (offset == 0) return pos == 0 ? 0 : pos - 1;
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(p.layout, &count);
    while (offset > 0) {
        --offset;
        if (attrs[offset].is_word_start) break;
    }
    return p.start + offset;
}

// At a paragraph end this steps past the newline, capped at the total length. The attribute array
// has one entry per character plus one, so reading attrs at the text length is in range and the
// scan can stop at the paragraph end.
size_t CTextLayout::NextWordStart(size_t pos) const
{
    const size_t index = ParagraphOf(pos);
    const Paragraph& p = m_paragraphs[index];
    size_t offset = pos - p.start;
    if (offset >= p.text.size()) return std::min(pos + 1, m_length);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(p.layout, &count);
    while (offset < p.text.size()) {
        ++offset;
        if (attrs[offset].is_word_start) break;
    }
    return p.start + offset;
}

// The span around the character at pos runs between the nearest word starts or ends, so "ab cd" at
// pos 1 gives [0,2), and a space between words gives the space itself. A pos at the paragraph end
// uses its last character, and an empty paragraph gives an empty span.
std::pair<size_t, size_t> CTextLayout::WordAt(size_t pos) const
{
    const size_t index = ParagraphOf(pos);
    const Paragraph& p = m_paragraphs[index];
    const size_t length = p.text.size();
    if (length == 0) return {pos, pos};
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(p.layout, &count);
    size_t offset = std::min(pos - p.start, length - 1);
    auto boundary = [&](size_t i) { return attrs[i].is_word_start || attrs[i].is_word_end; };
    size_t start = offset;
    while (start > 0 && !boundary(start)) --start;
    size_t end = offset + 1;
    while (end < length && !boundary(end)) ++end;
    return {p.start + start, p.start + end};
}

void CTextLayout::Draw(HDC dc, int x, int y, const RECT& clip, COLORREF colour, Highlight selection, Highlight underline) const
{
    for (size_t index = ParagraphAtY(clip.top - y); index < m_paragraphs.size(); ++index) {
        const Paragraph& p = m_paragraphs[index];
        const int top = y + p.top;
        if (top >= clip.bottom) break;
        if (top + p.height <= clip.top) continue;
        const size_t end = p.start + p.text.size();
        std::vector<RECT> selected;
        // The bounds are inclusive, so a selection that ends at a paragraph's end or starts at its
        // start still reaches that paragraph.
        if (selection.start < selection.end && selection.start <= end && selection.end >= p.start)
            RangeRects(p.layout, ByteOf(p, std::max(selection.start, p.start)), ByteOf(p, std::min(selection.end, end)), selected);
        cairo_save(dc);
        for (const RECT& r : selected) {
            cairo_rectangle(dc, x + r.left, top + r.top, r.Width(), r.Height());
        }
        cairo_set_source_rgba(dc, GetRValue(kSelectionFill) / 255.0, GetGValue(kSelectionFill) / 255.0,
                              GetBValue(kSelectionFill) / 255.0, 1.0);
        // With no rectangles the fill paints nothing and just clears the path.
        cairo_fill(dc);
        SetSource(dc, colour);
        cairo_move_to(dc, x, top);
        pango_cairo_show_layout(dc, p.layout);
        if (!selected.empty()) {
            // The selected part once more, in the light colour, clipped to the band.
            for (const RECT& r : selected) cairo_rectangle(dc, x + r.left, top + r.top, r.Width(), r.Height());
            cairo_clip(dc);
            SetSource(dc, kSelectionText);
            cairo_move_to(dc, x, top);
            pango_cairo_show_layout(dc, p.layout);
        }
        // Restoring removes the selection clip before the next paragraph is drawn.
        cairo_restore(dc);
        if (underline.start < underline.end && underline.start <= end && underline.end >= p.start) {
            std::vector<RECT> marked;
            RangeRects(p.layout, ByteOf(p, std::max(underline.start, p.start)), ByteOf(p, std::min(underline.end, end)), marked);
            SetSource(dc, colour);
            for (const RECT& r : marked) cairo_rectangle(dc, x + r.left, top + r.bottom - 2, r.Width(), 1);
            cairo_fill(dc);
        }
    }
}

} // namespace miniskin
