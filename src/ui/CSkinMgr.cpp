/*
 * Holds one shared set of skin resources: images cached by case-folded name, named font
 * definitions, and named style tables. GetImage loads an image from the skin directory or an
 * absolute path on first request and keeps it, colourising it with the adjustment set by Init.
 * Fonts are registered with AddFont and their CSkinFont is built only when GetFont first asks for
 * it. Style lookups fall back to a fixed default name per kind. Init and SetSkinPath affect only
 * images loaded after they are called, because cached images are returned unchanged.
 */
#include "ui/CSkinMgr.h"

#include "ui/TextUtf.h"
#include "diag/Log.h"
#include "support/SysUtils.h"

#include <algorithm>

namespace miniskin {
namespace {

// A null or empty name looks up the fallback key instead. A key that is missing gives nullptr. The
// map keeps ownership of the returned object.
template <typename T>
const T* Find(const std::map<std::wstring, std::unique_ptr<T>>& map, const wchar_t* name, const wchar_t* fallback)
{
    const std::wstring key = (name && *name) ? std::wstring(name) : std::wstring(fallback);
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

// Only a leading '/' marks a path as absolute, so "bg.png" is joined to the skin directory and
// "/opt/x.png" is used as it is.
bool IsAbsolute(const std::wstring& path)
{
    return !path.empty() && path[0] == L'/';
}

} // namespace

// The function-local static is built on the first call and lives until the program exits.
CSkinMgr* CSkinMgr::GetInstance()
{
    static CSkinMgr instance;
    return &instance;
}

CSkinMgr::CSkinMgr() = default;
CSkinMgr::~CSkinMgr() = default;

// Values are clamped, so a hue of 200 becomes 180 and a lightness of -35 becomes -20.
// m_colourAdjust is false only when all three are zero, which lets GetImage skip Colourise. The
// result is always true.
bool CSkinMgr::Init(int hue, int saturation, int lightness)
{
    m_hue = std::clamp(hue, -180, 180);
    m_saturation = std::clamp(saturation, -100, 100);
    m_lightness = std::clamp(lightness, -20, 20);
    m_colourAdjust = m_hue != 0 || m_saturation != 0 || m_lightness != 0;
    return true;
}

// Mode 0 makes GetImage read files. A relative path is joined to the application directory, and a
// '/' is appended so that m_skinDir + name forms a path: "skin" becomes the app dir plus "skin/".
// Paths shorter than two characters get no slash.
void CSkinMgr::SetSkinPath(const std::wstring& path)
{
    m_sourceMode = 0;
    m_skinDir = IsAbsolute(path) ? path : util::GetAppDir() + path;
    if (m_skinDir.size() >= 2 && m_skinDir.back() != L'/') m_skinDir += L'/';
}

// Only ASCII A–Z are folded, so "Bg.PNG" and "bg.png" share one cache entry while other letters
// stay distinct.
std::wstring CSkinMgr::LowerKey(const std::wstring& name)
{
    std::wstring key = name;
    for (wchar_t& c : key)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return key;
}

// On a cache hit, the cols, rows and colourisable arguments of this call are ignored. If decoding
// fails, the failure is logged and the empty image is cached anyway, so later calls do not retry.
CSkinImage* CSkinMgr::GetImage(const std::wstring& name, int cols, int rows, bool colourisable)
{
    const std::wstring key = LowerKey(name);
    auto it = m_images.find(key);
    if (it != m_images.end()) return it->second.get();

    auto image = std::make_unique<CSkinImage>();
    if (IsAbsolute(name) || m_sourceMode == 0) {
        const std::wstring path = IsAbsolute(name) ? name : m_skinDir + name;
        if (!image->LoadFromFile(path, rows, cols))
            core_log::write_log(__FILE__, 0, "CSkinMgr GetImage cannot decode %s", TextUtf::ToUtf8(path).c_str());
    }
    // Resource and pack sources are not used by this program: their images stay empty.
    CSkinImage* result = image.get();
    // The raw pointer is taken before the move, and the map now owns the image. The pointer stays
    // valid until Clear.
    m_images.emplace(key, std::move(image));
    // Colourising happens only here, once, when the image is created.
    if (colourisable) {
        result->SetColourisable(true);
        if (m_colourAdjust) result->Colourise(m_hue, m_saturation, m_lightness);
    }
    return result;
}

// A name that is already registered is rejected with false, and the first definition is kept. Font
// names are case-sensitive, unlike image names. No font object is built here.
bool CSkinMgr::AddFont(const std::wstring& name, bool altFace, int size, bool bold, bool underline, bool italic)
{
    if (m_fonts.count(name)) return false;
    FontDef def;
    def.altFace = altFace;
    def.size = size;
    def.bold = bold;
    def.underline = underline;
    def.italic = italic;
    m_fonts.emplace(name, std::move(def));
    return true;
}

std::wstring CSkinMgr::FaceFor(bool /*altFace*/) const
{
    // Systems older than the sixth major version would use "Tahoma" / "宋体";
    // there is no such system here, so both kinds share one face.
    return L"微软雅黑";
}

// An unknown name gives nullptr. The CSkinFont is created on the first request and stored in the
// definition, so later calls return the same handle.
HFONT CSkinMgr::GetFont(const std::wstring& name)
{
    auto it = m_fonts.find(name);
    if (it == m_fonts.end()) return nullptr;
    FontDef& def = it->second;
    if (!def.fontHandle)
        def.fontHandle = std::make_unique<CSkinFont>(FaceFor(def.altFace), def.size, def.bold, def.underline, def.italic);
    return def.fontHandle.get();
}

// Adding under an existing name replaces and destroys the old style, so pointers returned for that
// name earlier are no longer valid.
void CSkinMgr::AddStaticStyle(const std::wstring& name, std::unique_ptr<StaticStyle> style) { m_staticStyles[name] = std::move(style); }
void CSkinMgr::AddCheckStyle(const std::wstring& name, std::unique_ptr<CheckStyle> style) { m_checkStyles[name] = std::move(style); }
void CSkinMgr::AddEditStyle(const std::wstring& name, std::unique_ptr<EditStyle> style) { m_editStyles[name] = std::move(style); }
void CSkinMgr::AddMenuStyle(const std::wstring& name, std::unique_ptr<MenuStyle> style) { m_menuStyles[name] = std::move(style); }
void CSkinMgr::AddWindowStyle(const std::wstring& name, std::unique_ptr<WindowStyle> style) { m_windowStyles[name] = std::move(style); }

// A null or empty name falls back to the default name of each kind, such as "static" or "window".
const StaticStyle* CSkinMgr::GetStaticStyle(const wchar_t* name) const { return Find(m_staticStyles, name, L"static"); }
const CheckStyle* CSkinMgr::GetCheckStyle(const wchar_t* name) const { return Find(m_checkStyles, name, L"checkbox"); }
const EditStyle* CSkinMgr::GetEditStyle(const wchar_t* name) const { return Find(m_editStyles, name, L"edit"); }
const MenuStyle* CSkinMgr::GetMenuStyle(const wchar_t* name) const { return Find(m_menuStyles, name, L"menu"); }
const WindowStyle* CSkinMgr::GetWindowStyle(const wchar_t* name) const { return Find(m_windowStyles, name, L"window"); }

// Fonts are kept, so HFONTs from GetFont survive. All image and style pointers handed out before
// this call become invalid.
void CSkinMgr::Clear()
{
    m_staticStyles.clear();
    m_checkStyles.clear();
    m_editStyles.clear();
    m_buttonStyles.clear();
    m_menuStyles.clear();
    m_windowStyles.clear();
    m_images.clear();
}

} // namespace miniskin
