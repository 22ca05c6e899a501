#pragma once
// A created font: the Pango description the renderers draw and measure with,
// plus what a description cannot carry (underline) and the pixel height.

#include "ui/UiTypes.h"

#include <string>

namespace miniskin {

class CSkinFont {
public:
    // size in pixels; weight 800 for bold (not 700), 400 otherwise.
    CSkinFont(const std::wstring& face, int size, bool bold, bool underline, bool italic);
    ~CSkinFont();
    CSkinFont(const CSkinFont&) = delete;
    CSkinFont& operator=(const CSkinFont&) = delete;

    _PangoFontDescription* Description() const { return m_description; }
    int Size() const { return m_size; }
    int Weight() const { return m_weight; }
    bool Underline() const { return m_underline; }
    bool Italic() const { return m_italic; }
    const std::wstring& Face() const { return m_face; }

private:
    _PangoFontDescription* m_description = nullptr;
    std::wstring m_face;
    int m_size = 0;
    int m_weight = 400;
    bool m_underline = false;
    bool m_italic = false;
};

using HFONT = const CSkinFont*;

} // namespace miniskin
