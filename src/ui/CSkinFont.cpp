#include "ui/CSkinFont.h"

#include "ui/TextUtf.h"

#include <pango/pango.h>

namespace miniskin {

// The Windows face names the skin asks for rarely exist here; a CJK sans
// family follows them so that fontconfig picks a face that has Chinese glyphs.
static const char kFallbackFamilies[] = ",Noto Sans CJK SC,Noto Sans CJK,WenQuanYi Micro Hei,sans-serif";

CSkinFont::CSkinFont(const std::wstring& face, int size, bool bold, bool underline, bool italic)
    : m_face(face.substr(0, 32)), m_size(size), m_weight(bold ? 800 : 400), m_underline(underline), m_italic(italic)
{
    m_description = pango_font_description_new();
    const std::string families = TextUtf::ToUtf8(m_face) + kFallbackFamilies;
    pango_font_description_set_family(m_description, families.c_str());
    pango_font_description_set_absolute_size(m_description, double(size > 0 ? size : 12) * PANGO_SCALE);
    pango_font_description_set_weight(m_description, static_cast<PangoWeight>(m_weight));
    pango_font_description_set_style(m_description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
}

CSkinFont::~CSkinFont()
{
    if (m_description) pango_font_description_free(m_description);
}

} // namespace miniskin
