#pragma once
// The process-wide owner of the skin: the skin folder, decoded images (cached
// under their lower-cased names), named fonts and named style records. Every
// lookup returns an object the manager owns; callers never free them.
// UI thread only, apart from the creation of the singleton.

#include "ui/CSkinFont.h"
#include "ui/CSkinImage.h"
#include "ui/SkinStyles.h"

#include <map>
#include <memory>
#include <string>

namespace miniskin {

struct FontDef {
    std::unique_ptr<CSkinFont> fontHandle;   // created on first GetFont
    bool altFace = false;
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

class CSkinMgr {
public:
    static CSkinMgr* GetInstance();

    // Stores hue (-180..180), saturation (-100..100) and lightness (-20..20), clamped.
    bool Init(int hue, int saturation, int lightness);
    int Hue() const { return m_hue; }
    int Saturation() const { return m_saturation; }
    int Lightness() const { return m_lightness; }
    bool ColourAdjust() const { return m_colourAdjust; }

    // Folder mode. A relative path is taken relative to the program's folder.
    void SetSkinPath(const std::wstring& path);
    const std::wstring& SkinDir() const { return m_skinDir; }
    int SourceMode() const { return m_sourceMode; }

    // Note the order: the column (state) count comes first. Never null: an image
    // that fails to decode is cached too and draws nothing.
    CSkinImage* GetImage(const std::wstring& name, int cols = 1, int rows = 1, bool colourisable = false);

    bool AddFont(const std::wstring& name, bool altFace, int size, bool bold, bool underline, bool italic);
    HFONT GetFont(const std::wstring& name);
    // The face the manager gives fonts (altFace or not).
    std::wstring FaceFor(bool altFace) const;

    void AddStaticStyle(const std::wstring& name, std::unique_ptr<StaticStyle> style);
    void AddCheckStyle(const std::wstring& name, std::unique_ptr<CheckStyle> style);
    void AddEditStyle(const std::wstring& name, std::unique_ptr<EditStyle> style);
    void AddMenuStyle(const std::wstring& name, std::unique_ptr<MenuStyle> style);
    void AddWindowStyle(const std::wstring& name, std::unique_ptr<WindowStyle> style);
    // An empty or null name means "static", "menu" and "window" respectively.
    const StaticStyle* GetStaticStyle(const wchar_t* name) const;
    const CheckStyle* GetCheckStyle(const wchar_t* name) const;
    const EditStyle* GetEditStyle(const wchar_t* name) const;
    const MenuStyle* GetMenuStyle(const wchar_t* name) const;
    const WindowStyle* GetWindowStyle(const wchar_t* name) const;

    // Deletes every style record and cached image. Fonts live as long as the manager.
    void Clear();

    // Lower-cases A-Z only, as the image cache does.
    static std::wstring LowerKey(const std::wstring& name);

    CSkinMgr();
    ~CSkinMgr();

private:
    int m_hue = 0;
    int m_saturation = 0;
    int m_lightness = 0;
    bool m_colourAdjust = false;
    int m_sourceMode = 0;
    std::wstring m_skinDir;
    std::map<std::wstring, std::unique_ptr<CSkinImage>> m_images;
    std::map<std::wstring, std::unique_ptr<StaticStyle>> m_staticStyles;
    std::map<std::wstring, std::unique_ptr<CheckStyle>> m_checkStyles;
    std::map<std::wstring, std::unique_ptr<EditStyle>> m_editStyles;
    std::map<std::wstring, std::unique_ptr<ButtonStyle>> m_buttonStyles;
    std::map<std::wstring, std::unique_ptr<MenuStyle>> m_menuStyles;
    std::map<std::wstring, std::unique_ptr<WindowStyle>> m_windowStyles;
    std::map<std::wstring, FontDef> m_fonts;
};

} // namespace miniskin
