#pragma once
// Lays out an edit field's text with Pango and answers the geometry questions
// of editing: where the caret of a position is, which position a point hits,
// where visual lines and words begin and end. Positions are character indices
// into the text given to SetText; coordinates are pixels from the layout's
// top-left corner.
//
// The text is kept as one Pango layout per paragraph (split at '\n'), so that
// a change re-lays only the paragraphs it touched and drawing skips those
// outside the clip. Without a wrap width every paragraph is one line.

#include "ui/CSkinFont.h"

#include <string>
#include <utility>
#include <vector>

struct _PangoLayout;
struct _PangoContext;

namespace miniskin {

class CTextLayout {
public:
    CTextLayout();
    ~CTextLayout();
    CTextLayout(const CTextLayout&) = delete;
    CTextLayout& operator=(const CTextLayout&) = delete;

    void SetFont(HFONT font);
    // 0 or less: no wrapping.
    void SetWrapWidth(int width);
    // 0: the text shows as it is; otherwise every character shows as mask.
    void SetMask(wchar_t mask);
    void SetText(const std::wstring& text);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The height of one line of the font (also of an empty text).
    int LineHeight() const;
    size_t Length() const { return m_length; }

    // The caret of pos: one pixel wide, as high as its line.
    RECT CaretRect(size_t pos) const;
    size_t HitTest(int x, int y) const;
    // Start and end of the visual line that holds pos.
    size_t LineStart(size_t pos) const;
    size_t LineEnd(size_t pos) const;
    // The position on the visual line lines below (negative: above) nearest to
    // x; pos itself when there is no such line.
    size_t MoveLines(size_t pos, int lines, int x) const;
    // Ctrl+Left / Ctrl+Right: the start of the word before pos / after pos
    // (paragraph ends count as boundaries).
    size_t PrevWordStart(size_t pos) const;
    size_t NextWordStart(size_t pos) const;
    // The word (or run of spaces and punctuation) around pos (double click).
    std::pair<size_t, size_t> WordAt(size_t pos) const;

    struct Highlight {
        size_t start = 0, end = 0;
    };
    // Draws the paragraphs that meet clip with the layout's corner at (x, y):
    // the selection as a filled band with light text, the composition
    // underlined.
    void Draw(HDC dc, int x, int y, const RECT& clip, COLORREF colour, Highlight selection, Highlight underline) const;

private:
    struct Paragraph {
        std::wstring text;
        std::string utf8;
        _PangoLayout* layout = nullptr;
        size_t start = 0;   // character index of its first character
        int top = 0;
        int height = 0;
        int width = 0;
    };

    _PangoLayout* MakeLayout(const std::wstring& text, std::string& utf8) const;
    void Relayout(Paragraph& paragraph) const;
    void Reposition();
    void Clear();
    // The paragraph that holds pos (a position at a paragraph's end belongs to it).
    size_t ParagraphOf(size_t pos) const;
    size_t ParagraphAtY(int y) const;
    int ByteOf(const Paragraph& p, size_t pos) const;
    size_t PosOf(const Paragraph& p, int byteIndex) const;
    size_t Flatten(size_t paragraph, int byteIndex) const { return m_paragraphs[paragraph].start + PosOf(m_paragraphs[paragraph], byteIndex); }

    std::vector<Paragraph> m_paragraphs;
    HFONT m_font = nullptr;
    int m_wrapWidth = 0;
    wchar_t m_mask = 0;
    size_t m_length = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace miniskin
