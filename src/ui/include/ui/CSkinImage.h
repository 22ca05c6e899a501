#pragma once
// One decoded skin image: a sprite sheet of rows x cols equal cells, held as a
// premultiplied ARGB32 surface (decoded once, so every draw is a single
// composite). Every draw does nothing when the image failed to decode.
// The alpha argument is a constant alpha applied on top of per-pixel alpha.

#include "ui/UiTypes.h"

#include <string>
#include <vector>

struct _cairo_surface;

namespace miniskin {

class CSkinImage {
public:
    CSkinImage();
    ~CSkinImage();
    CSkinImage(const CSkinImage&) = delete;
    CSkinImage& operator=(const CSkinImage&) = delete;

    // Decodes a PNG file; succeeds only for a non-empty image.
    bool LoadFromFile(const std::wstring& path, int rows, int cols);
    // Decodes PNG bytes held in memory.
    bool LoadFromMemory(const void* data, size_t size, int rows, int cols);
    // Takes a copy of an ARGB32 surface (tests and generated images).
    bool LoadFromSurface(_cairo_surface* surface, int rows, int cols);

    bool IsLoaded() const { return m_bitmap != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    int CellWidth() const { return m_cols > 0 ? m_width / m_cols : 0; }
    int CellHeight() const { return m_rows > 0 ? m_height / m_rows : 0; }
    const std::wstring& Path() const { return m_path; }

    void Draw(HDC dc, const RECT& dst, BYTE alpha = 255);
    void DrawCell(HDC dc, const RECT& dst, int row, int col, BYTE alpha = 255);
    void DrawCellAt(HDC dc, int x, int y, int row, int col, BYTE alpha = 255);
    void DrawCellSmooth(HDC dc, int x, int y, int w, int h, int row, int col);
    // margins: left, top, right, bottom widths in source pixels; the corners
    // are drawn at their natural size.
    void DrawNineGrid(HDC dc, const RECT& dst, const RECT& margins, int row, int col, BYTE alpha = 255);
    // The same with the corners and edges drawn dstMargins wide (a 96-DPI
    // image on a scaled screen: srcMargins in image pixels, dstMargins scaled).
    void DrawNineGrid(HDC dc, const RECT& dst, const RECT& srcMargins, const RECT& dstMargins, int row, int col,
                      BYTE alpha = 255);
    void DrawThreeH(HDC dc, const RECT& dst, int row, int col, int capWidth, BYTE alpha = 255);
    void DrawThreeV(HDC dc, const RECT& dst, int row, int col, int capHeight, BYTE alpha = 255);
    void DrawTiled(HDC dc, const RECT& dst, int row, int col, int xOffset, BYTE alpha = 255);
    void DrawRotated(HDC dc, const RECT& dst, int row, int col, BYTE alpha, double angle);
    // Opaque copies: the source replaces what is below.
    void BlitCell(HDC dc, int x, int y, int w, int h, int srcX, int srcY);
    void DrawCapsStretch(HDC dc, int x, int y, int w, int h, int row, int col);

    void SetColourisable(bool colourisable) { m_colourisable = colourisable; }
    bool IsColourisable() const { return m_colourisable; }
    // Part to recolour; empty means the whole image.
    void SetAdjustRect(const RECT& rect) { m_adjustRect = rect; }
    void Colourise(int hue, int saturation, int lightness);

    // The surface draws come from: the recoloured copy when there is one.
    _cairo_surface* Surface() const;

private:
    enum class Filter { Nearest, Smooth };
    enum class Operator { Over, Source };
    bool Adopt(_cairo_surface* decoded, int rows, int cols);
    bool CellRect(int row, int col, RECT& cell) const;
    // Composites the source rectangle (sx, sy, sw, sh) into (dx, dy, dw, dh).
    void Blend(HDC dc, int sx, int sy, int sw, int sh, double dx, double dy, double dw, double dh, BYTE alpha,
               Filter filter = Filter::Nearest, Operator op = Operator::Over);
    void Release();
    // A stretched cell is kept at its drawn size, so that a window repainting
    // at the same size composites it without scaling again.
    _cairo_surface* ScaledCell(int sx, int sy, int sw, int sh, int dw, int dh, Filter filter);
    void DropScaled();

    struct ScaledEntry {
        int sx, sy, sw, sh, dw, dh;
        Filter filter;
        _cairo_surface* surface;
        uint64_t lastUse;
    };
    std::vector<ScaledEntry> m_scaled;
    uint64_t m_useCounter = 0;

    _cairo_surface* m_bitmap = nullptr;
    _cairo_surface* m_adjusted = nullptr;
    std::wstring m_path;
    int m_rows = 1;
    int m_cols = 1;
    int m_width = 0;
    int m_height = 0;
    bool m_colourisable = false;
    RECT m_adjustRect{};
};

} // namespace miniskin
