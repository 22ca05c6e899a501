/*
 * Holds one decoded skin image as an ARGB32 cairo surface, divided into a grid of equal cells, and
 * draws cells onto a cairo context passed as HDC. Cells can be drawn stretched, at a point, as a
 * nine-grid, in three parts, tiled, rotated or copied. Every one of these ends in Blend, which
 * clips to the target and chooses cairo's sampling; scaled draws to whole-pixel sizes reuse a
 * small cache of pre-scaled cells. Colourise keeps an adjusted copy that Surface prefers to the
 * original. Each load releases the current image first.
 */
#include "ui/CSkinImage.h"

#include "ui/CColourAdjust.h"
#include "ui/TextUtf.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace miniskin {
namespace {

// Read cursor for decoding PNG bytes from memory; offset counts the bytes handed out so far.
struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // A request for more bytes than remain fails the read, so cairo reports an error rather than
    // reading past the buffer.
    if (reader->offset + length > reader->size) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Decoders may hand back RGB24 for opaque files; the framework works on ARGB32 only.
// A surface already in ARGB32 is taken as it is: copying it would only cost time.
cairo_surface_t* ToArgb32(cairo_surface_t* decoded)
{
    // Takes ownership of decoded: it is either returned, or destroyed when it has failed or has
    // been converted.
    if (!decoded) return nullptr;
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    if (cairo_surface_get_type(decoded) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32)
        return decoded;
    // Painting with SOURCE copies the pixels, so an RGB24 image becomes fully opaque ARGB32.
    const int w = cairo_image_surface_get_width(decoded);
    const int h = cairo_image_surface_get_height(decoded);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    cairo_surface_flush(argb);
    return argb;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

CSkinImage::CSkinImage() = default;

CSkinImage::~CSkinImage() { Release(); }

void CSkinImage::DropScaled()
{
    for (ScaledEntry& e : m_scaled) cairo_surface_destroy(e.surface);
    m_scaled.clear();
}

// Returns a surface holding the source rectangle (sx,sy,sw,sh) scaled to dw x dh with the given
// filter. The cache keeps up to 8 entries and owns the surfaces it returns. When it is full, the
// entry with the oldest lastUse is evicted.
cairo_surface_t* CSkinImage::ScaledCell(int sx, int sy, int sw, int sh, int dw, int dh, Filter filter)
{
    constexpr size_t kEntries = 8;
    constexpr int64_t kMaxPixels = 4 * 1024 * 1024;
    // Targets over 4*1024*1024 pixels are not cached; nullptr makes Blend scale on the fly.
    if (int64_t(dw) * dh > kMaxPixels) return nullptr;
    // The counter rises on every call, hit or miss, so lastUse orders the entries by how recently
    // they were used.
    ++m_useCounter;
    for (ScaledEntry& e : m_scaled) {
        if (e.sx == sx && e.sy == sy && e.sw == sw && e.sh == sh && e.dw == dw && e.dh == dh && e.filter == filter) {
            e.lastUse = m_useCounter;
            return e.surface;
        }
    }
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
    cairo_surface_t* cell = cairo_surface_create_for_rectangle(Surface(), sx, sy, sw, sh);
    cairo_t* cr = cairo_create(scaled);
    cairo_scale(cr, double(dw) / sw, double(dh) / sh);
    cairo_set_source_surface(cr, cell, 0, 0);
    // PAD extends the cell's edge pixels, so border pixels do not fade toward transparency when
    // filtered.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), filter == Filter::Smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(cell);
    // Eviction happens before the push, so the cache never holds more than kEntries entries.
    if (m_scaled.size() >= kEntries) {
        auto oldest = std::min_element(m_scaled.begin(), m_scaled.end(),
                                       [](const ScaledEntry& a, const ScaledEntry& b) { return a.lastUse < b.lastUse; });
        cairo_surface_destroy(oldest->surface);
        m_scaled.erase(oldest);
    }
    m_scaled.push_back(ScaledEntry{sx, sy, sw, sh, dw, dh, filter, scaled, m_useCounter});
    return scaled;
}

void CSkinImage::Release()
{
    // The cache goes first, because its cells were made from these surfaces.
    DropScaled();
    if (m_adjusted) cairo_surface_destroy(m_adjusted);
    if (m_bitmap) cairo_surface_destroy(m_bitmap);
    m_adjusted = nullptr;
    m_bitmap = nullptr;
    m_width = m_height = 0;
}

// Always takes ownership of decoded. Rows and cols below 1 become 1, and both are stored even when
// decoding fails; any failure leaves no image loaded.
bool CSkinImage::Adopt(cairo_surface_t* decoded, int rows, int cols)
{
    Release();
    m_rows = rows > 0 ? rows : 1;
    m_cols = cols > 0 ? cols : 1;
    cairo_surface_t* argb = ToArgb32(decoded);
    if (!argb) return false;
    const int w = cairo_image_surface_get_width(argb);
    const int h = cairo_image_surface_get_height(argb);
    // A zero-sized image is rejected, so a loaded image always has a positive width and height.
    if (w <= 0 || h <= 0) {
        cairo_surface_destroy(argb);
        return false;
    }
    m_bitmap = argb;
    m_width = w;
    m_height = h;
    return true;
}

bool CSkinImage::LoadFromFile(const std::wstring& path, int rows, int cols)
{
    // Only the stored path is cut to 259 characters; the full path is the one loaded.
    m_path = path.substr(0, 259);
    return Adopt(cairo_image_surface_create_from_png(TextUtf::ToUtf8(path).c_str()), rows, cols);
}

bool CSkinImage::LoadFromMemory(const void* data, size_t size, int rows, int cols)
{
    // Empty input releases the current image, just as a failed decode does through Adopt.
    if (!data || size == 0) {
        Release();
        return false;
    }
    PngReader reader{static_cast<const unsigned char*>(data), size, 0};
    // cairo reads the whole stream within this call, so a reader on the stack lives long enough.
    return Adopt(cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader), rows, cols);
}

bool CSkinImage::LoadFromSurface(cairo_surface_t* surface, int rows, int cols)
{
    if (!surface) return false;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // The caller keeps its surface; a private ARGB32 copy is adopted, whatever the source format.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return Adopt(copy, rows, cols);
}

// When the colourised copy exists, it replaces the original in every draw.
cairo_surface_t* CSkinImage::Surface() const { return m_adjusted ? m_adjusted : m_bitmap; }

bool CSkinImage::CellRect(int row, int col, RECT& cell) const
{
    // Fails for indexes outside the grid, when no bitmap is loaded, or when a cell has zero size.
    if (!m_bitmap || row < 0 || col < 0 || row >= m_rows || col >= m_cols) return false;
    const int cw = CellWidth();
    const int ch = CellHeight();
    if (cw <= 0 || ch <= 0) return false;
    cell = RECT{col * cw, row * ch, col * cw + cw, row * ch + ch};
    return true;
}

// Draws the source rectangle (sx,sy,sw,sh) into the destination (dx,dy,dw,dh) at alpha 0..255 with
// the chosen operator. Zero sizes or zero alpha draw nothing.
void CSkinImage::Blend(HDC dc, int sx, int sy, int sw, int sh, double dx, double dy, double dw, double dh, BYTE alpha,
                       Filter filter, Operator op)
{
    cairo_surface_t* source = Surface();
    if (!dc || !source || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || alpha == 0) return;
    // Only whole-pixel targets can use the cache, because cached surfaces have integer sizes.
    const bool scaled = std::fabs(dw - sw) > 1e-9 || std::fabs(dh - sh) > 1e-9;
    const bool whole = dw == std::floor(dw) && dh == std::floor(dh);
    if (scaled && whole) {
        // On a cache hit the draw becomes 1:1 from the cached surface, and stretch below turns
        // false.
        if (cairo_surface_t* ready = ScaledCell(sx, sy, sw, sh, int(dw), int(dh), filter)) {
            source = ready;
            sx = sy = 0;
            sw = int(dw);
            sh = int(dh);
        }
    }
    // Computed again: false after a cache hit, true when the cache was skipped or the target size
    // is fractional.
    const bool stretch = std::fabs(dw - sw) > 1e-9 || std::fabs(dh - sh) > 1e-9;
    cairo_save(dc);
    cairo_rectangle(dc, dx, dy, dw, dh);
    // The clip keeps PAD-extended edges, and sources larger than the target, inside the
    // destination rectangle.
    cairo_clip(dc);
    cairo_translate(dc, dx, dy);
    cairo_surface_t* cell = nullptr;
    if (stretch) {
        // A sub-surface with padded edges keeps scaled cells from sampling their neighbours.
        cell = cairo_surface_create_for_rectangle(source, sx, sy, sw, sh);
        cairo_scale(dc, dw / sw, dh / sh);
        cairo_set_source_surface(dc, cell, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(dc), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(dc), filter == Filter::Smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    } else {
        // Unscaled draws use NEAREST, so pixels are copied without filtering.
        cairo_set_source_surface(dc, source, -sx, -sy);
        cairo_pattern_set_filter(cairo_get_source(dc), CAIRO_FILTER_NEAREST);
    }
    // Operator::Source replaces the target pixels, alpha included; Over blends on top of them.
    cairo_set_operator(dc, op == Operator::Source ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    if (alpha == 255)
        cairo_paint(dc);
    else
        cairo_paint_with_alpha(dc, alpha / 255.0);
    cairo_restore(dc);
    if (cell) cairo_surface_destroy(cell);
}

void CSkinImage::Draw(HDC dc, const RECT& dst, BYTE alpha)
{
    if (!m_bitmap) return;
    // Draws the whole image, ignoring cells, stretched to dst.
    Blend(dc, 0, 0, m_width, m_height, dst.left, dst.top, dst.Width(), dst.Height(), alpha);
}

void CSkinImage::DrawCell(HDC dc, const RECT& dst, int row, int col, BYTE alpha)
{
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    Blend(dc, cell.left, cell.top, cell.Width(), cell.Height(), dst.left, dst.top, dst.Width(), dst.Height(), alpha);
}

void CSkinImage::DrawCellAt(HDC dc, int x, int y, int row, int col, BYTE alpha)
{
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    // Draws at the cell's own size, so no scaling or cache is involved.
    Blend(dc, cell.left, cell.top, cell.Width(), cell.Height(), x, y, cell.Width(), cell.Height(), alpha);
}

void CSkinImage::DrawCellSmooth(HDC dc, int x, int y, int w, int h, int row, int col)
{
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    // Smooth means CAIRO_FILTER_GOOD instead of bilinear.
    Blend(dc, cell.left, cell.top, cell.Width(), cell.Height(), x, y, w, h, 255, Filter::Smooth);
}

void CSkinImage::DrawNineGrid(HDC dc, const RECT& dst, const RECT& margins, int row, int col, BYTE alpha)
{
    // Uses the same margins for source and destination, so corners are drawn at their pixel size.
    DrawNineGrid(dc, dst, margins, margins, row, col, alpha);
}

// The source margins cut the cell; the destination margins say how wide the
// corners and edges are drawn. Both are clamped on their own, so a margin
// larger than the cell (or the target) never swallows the centre of the other.
void CSkinImage::DrawNineGrid(HDC dc, const RECT& dst, const RECT& srcMargins, const RECT& dstMargins, int row, int col,
                              BYTE alpha)
{
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    const int cw = cell.Width();
    const int ch = cell.Height();
    // The right margin is clamped to what the left margin leaves. Example: a cell 20 wide with
    // margins 15 and 15 gives sl 15, sr 5, and a centre of 0.
    const int sl = Clamp(srcMargins.left, 0, cw), sr = Clamp(srcMargins.right, 0, cw - sl);
    const int st = Clamp(srcMargins.top, 0, ch), sb = Clamp(srcMargins.bottom, 0, ch - st);
    const int dw = std::max(0, dst.Width());
    const int dh = std::max(0, dst.Height());
    const int dl = Clamp(dstMargins.left, 0, dw), dr = Clamp(dstMargins.right, 0, dw - dl);
    const int dt = Clamp(dstMargins.top, 0, dh), db = Clamp(dstMargins.bottom, 0, dh - dt);
    const int sxs[3] = {cell.left, cell.left + sl, cell.right - sr};
    const int sws[3] = {sl, cw - sl - sr, sr};
    const int sys[3] = {cell.top, cell.top + st, cell.bottom - sb};
    const int shs[3] = {st, ch - st - sb, sb};
    const int dxs[3] = {dst.left, dst.left + dl, dst.left + dw - dr};
    const int dws[3] = {dl, dw - dl - dr, dr};
    const int dys[3] = {dst.top, dst.top + dt, dst.top + dh - db};
    const int dhs[3] = {dt, dh - dt - db, db};
    // Nine Blends: corners are stretched only where source and destination margins differ, edges
    // are stretched one way, and the centre both ways. Zero-sized parts return early inside Blend.
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi)
            Blend(dc, sxs[xi], sys[yi], sws[xi], shs[yi], dxs[xi], dys[yi], dws[xi], dhs[yi], alpha);
}

// The caps keep their width and are stretched to the target height. The middle is tiled, not
// stretched, in pieces as wide as the cell's middle, with the last piece cut short.
void CSkinImage::DrawThreeH(HDC dc, const RECT& dst, int row, int col, int capWidth, BYTE alpha)
{
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    // The cap is at most half the cell, so the middle is never negative; a cell that is all caps
    // leaves the gap between them empty.
    const int cap = Clamp(capWidth, 0, cell.Width() / 2);
    const int middle = cell.Width() - 2 * cap;
    const int h = dst.Height();
    Blend(dc, cell.left, cell.top, cap, cell.Height(), dst.left, dst.top, cap, h, alpha);
    Blend(dc, cell.right - cap, cell.top, cap, cell.Height(), dst.right - cap, dst.top, cap, h, alpha);
    if (middle <= 0) return;
    // Example: a cell 30 wide, cap 10, target 60 wide gives a middle of 10, with pieces at
    // left+10, +20, +30 and +40.
    for (int x = dst.left + cap; x < dst.right - cap; x += middle) {
        const int w = std::min(middle, dst.right - cap - x);
        Blend(dc, cell.left + cap, cell.top, w, cell.Height(), x, dst.top, w, h, alpha);
    }
}

void CSkinImage::DrawThreeV(HDC dc, const RECT& dst, int row, int col, int capHeight, BYTE alpha)
{
    RECT cell;
    if (m_width == 0 || m_height == 0 || !CellRect(row, col, cell)) return;
    // Vertical counterpart of DrawThreeH: the top and bottom caps are stretched to the target
    // width, and the middle is tiled downward.
    const int cap = Clamp(capHeight, 0, cell.Height() / 2);
    const int middle = cell.Height() - 2 * cap;
    const int w = dst.Width();
    Blend(dc, cell.left, cell.top, cell.Width(), cap, dst.left, dst.top, w, cap, alpha);
    Blend(dc, cell.left, cell.bottom - cap, cell.Width(), cap, dst.left, dst.bottom - cap, w, cap, alpha);
    if (middle <= 0) return;
    for (int y = dst.top + cap; y < dst.bottom - cap; y += middle) {
        const int h = std::min(middle, dst.bottom - cap - y);
        Blend(dc, cell.left, cell.top + cap, cell.Width(), h, dst.left, y, w, h, alpha);
    }
}

void CSkinImage::DrawTiled(HDC dc, const RECT& dst, int row, int col, int xOffset, BYTE alpha)
{
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    const int cw = cell.Width();
    const int ch = cell.Height();
    // CellRect guarantees cw > 0. C++ % keeps the sign of xOffset, and adding cw brings start into
    // 0..cw-1. Example: cell 16 wide with xOffset -3 gives start 13, so the first piece in each
    // row is 3 pixels taken from srcX 13.
    int start = xOffset % cw;
    if (start < 0) start += cw;
    for (int y = dst.top; y < dst.bottom; y += ch) {
        const int h = std::min(ch, dst.bottom - y);
        int srcX = start;
        for (int x = dst.left; x < dst.right;) {
            const int w = std::min(cw - srcX, dst.right - x);
            Blend(dc, cell.left + srcX, cell.top, w, h, x, y, w, h, alpha);
            x += w;
            // Only the first piece of each row starts at the offset; later pieces start at the
            // cell's left edge.
            srcX = 0;
        }
    }
}

void CSkinImage::DrawRotated(HDC dc, const RECT& dst, int row, int col, BYTE alpha, double angle)
{
    RECT cell;
    if (!dc || !CellRect(row, col, cell)) return;
    const int cw = cell.Width();
    const int ch = cell.Height();
    // Rotates the cell by angle degrees about its centre into a temporary surface of the cell's
    // size, so corners that turn outside it are lost; the result is then stretched onto dst.
    cairo_surface_t* rotated = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
    cairo_t* cr = cairo_create(rotated);
    cairo_translate(cr, cw / 2.0, ch / 2.0);
    cairo_rotate(cr, angle * M_PI / 180.0);
    cairo_translate(cr, -cw / 2.0, -ch / 2.0);
    cairo_set_source_surface(cr, Surface(), -cell.left, -cell.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, cw, ch);
    cairo_fill(cr);
    cairo_destroy(cr);

    cairo_save(dc);
    cairo_rectangle(dc, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(dc);
    cairo_translate(dc, dst.left, dst.top);
    cairo_scale(dc, double(dst.Width()) / cw, double(dst.Height()) / ch);
    cairo_set_source_surface(dc, rotated, 0, 0);
    // Paints with alpha even at 255, without Blend or its cache.
    cairo_paint_with_alpha(dc, alpha / 255.0);
    cairo_restore(dc);
    cairo_surface_destroy(rotated);
}

void CSkinImage::BlitCell(HDC dc, int x, int y, int w, int h, int srcX, int srcY)
{
    if (!m_bitmap) return;
    // The block is cut to what the image holds past the source point, and it is copied unscaled,
    // replacing the target pixels.
    const int sw = std::min(w, m_width - srcX);
    const int sh = std::min(h, m_height - srcY);
    if (srcX < 0 || srcY < 0) return;
    Blend(dc, srcX, srcY, sw, sh, x, y, sw, sh, 255, Filter::Nearest, Operator::Source);
}

void CSkinImage::DrawCapsStretch(HDC dc, int x, int y, int w, int h, int row, int col)
{
    constexpr int kCap = 10;
    RECT cell;
    if (!CellRect(row, col, cell)) return;
    // The caps are 10 pixels wide, or half the cell if the cell is narrower. They keep their width
    // and are stretched to h, while the middle is stretched to fill w; all three parts replace the
    // target pixels.
    const int cap = std::min(kCap, cell.Width() / 2);
    Blend(dc, cell.left, cell.top, cap, cell.Height(), x, y, cap, h, 255, Filter::Nearest, Operator::Source);
    Blend(dc, cell.right - cap, cell.top, cap, cell.Height(), x + w - cap, y, cap, h, 255, Filter::Nearest, Operator::Source);
    Blend(dc, cell.left + cap, cell.top, cell.Width() - 2 * cap, cell.Height(), x + cap, y, w - 2 * cap, h, 255,
          Filter::Nearest, Operator::Source);
}

// The adjusted pixels are always computed again from the untouched original, so repeated calls do
// not accumulate. Only m_adjustRect, or the whole image when it is empty, is rewritten; the rest
// keeps whatever the copy already held.
void CSkinImage::Colourise(int hue, int saturation, int lightness)
{
    if (!m_bitmap) return;
    // The cached scaled cells were made from the old pixels.
    DropScaled();
    if (!m_adjusted) {
        m_adjusted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        cairo_t* cr = cairo_create(m_adjusted);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, m_bitmap, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    RECT area = IsRectEmpty(m_adjustRect) ? RECT{0, 0, m_width, m_height} : m_adjustRect;
    // The area is clipped to the image, so the loops stay inside both buffers.
    IntersectRect(area, area, RECT{0, 0, m_width, m_height});
    cairo_surface_flush(m_bitmap);
    cairo_surface_flush(m_adjusted);
    const unsigned char* src = cairo_image_surface_get_data(m_bitmap);
    unsigned char* dst = cairo_image_surface_get_data(m_adjusted);
    // Both surfaces are ARGB32 of the same size, so one stride serves both of them.
    const int stride = cairo_image_surface_get_stride(m_bitmap);
    for (int y = area.top; y < area.bottom; ++y) {
        const auto* srow = reinterpret_cast<const uint32_t*>(src + y * stride);
        auto* drow = reinterpret_cast<uint32_t*>(dst + y * stride);
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t px = srow[x];
            const uint32_t a = px >> 24;
            if (a == 0) {
                // A pixel with zero alpha is stored as all zeros, as premultiplied data requires.
                drow[x] = 0;
                continue;
            }
            // Premultiplied in, straight colour through the adjustment, premultiplied out.
            BYTE r = BYTE(std::min<uint32_t>(255, (((px >> 16) & 0xFF) * 255 + a / 2) / a));
            BYTE g = BYTE(std::min<uint32_t>(255, (((px >> 8) & 0xFF) * 255 + a / 2) / a));
            BYTE b = BYTE(std::min<uint32_t>(255, ((px & 0xFF) * 255 + a / 2) / a));
            CColourAdjust::AdjustPixel(r, g, b, hue, saturation, lightness);
            // Example: with alpha 128 and stored red 64, the straight value is (64*255+64)/128 =
            // 128; if the adjustment keeps red at 128, it is stored back as (128*128+127)/255 =
            // 64.
            drow[x] = (a << 24) | (((r * a + 127) / 255) << 16) | (((g * a + 127) / 255) << 8) | ((b * a + 127) / 255);
        }
    }
    // Tells cairo that the pixels were changed directly, so it drops anything it cached from them.
    cairo_surface_mark_dirty(m_adjusted);
}

} // namespace miniskin
