/*
 * Fills the process-wide skin manager with the application's named fonts and control styles. Setup
 * sets the skin directory, registers every font from kFonts and every text style from kStatics,
 * then builds check, radio, edit, window and menu styles. The order matters: text styles refer to
 * fonts by name, and the check, edit and menu styles look up text styles with GetStaticStyle, so
 * those lookups must come after the kStatics loop.
 */
#include "ui/CAppSkin.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"

namespace miniskin {
namespace {

// One font per row: altFace is passed to AddFont as its second argument, and scaled rows go
// through ScaleY before registration while the rest keep the size as written.
struct FontRow {
    const wchar_t* name;
    bool altFace;
    int size;
    bool scaled;
    bool bold;
    bool italic;
};

// These names are what StaticRow::font and the window styles' titleFont refer to.
const FontRow kFonts[] = {
    {L"normal_font", false, 12, true, false, false},
    {L"bold_font", false, 12, true, true, false},
    {L"dl_font", true, 12, false, false, false},
    {L"title_font", true, 14, true, true, false},
    {L"big_font", false, 20, true, true, false},
    {L"big_bold_font", false, 18, true, true, false},
    {L"title_font_2", false, 14, true, false, false},
    {L"bold_font_2", false, 16, true, true, false},
    {L"big_font_2", false, 30, true, true, false},
    {L"big_percent", false, 50, true, true, false},
    {L"des_font", false, 18, true, false, false},
    {L"text_font", false, 16, true, false, false},
    {L"normal_font_2", false, 15, false, false, false},
    {L"bold_font_3", false, 15, false, true, false},
    {L"small_font", false, 10, false, false, false},
    {L"bigest_font", false, 50, false, false, false},
    {L"percent_font", false, 40, false, false, false},
    {L"italic_font", false, 12, false, false, true},
};

// Text colours for the normal, hover and disabled states, plus the name of a font registered from
// kFonts.
struct StaticRow {
    const wchar_t* name;
    COLORREF text;
    COLORREF hover;
    COLORREF disabled;
    const wchar_t* font;
};

const StaticRow kStatics[] = {
    {L"static", 0x383838, 0x383838, 0xB9B9B9, L"normal_font"},
    {L"static_bold", 0x640000, 0xFF0000, 0xB9B9B9, L"big_font"},
    {L"static_title", 0x640000, 0xFF0000, 0xB9B9B9, L"title_font_2"},
    {L"static_gray", 0x636363, 0x636363, 0x636363, L"normal_font"},
    {L"link_text", 0xFF0000, 0xFF0000, 0xB9B9B9, L"normal_font"},
    {L"text_white", 0xFFFFFF, 0xFFFFFF, 0xB9B9B9, L"big_font"},
    {L"text_black", 0x000000, 0x000000, 0xB9B9B9, L"normal_font"},
    {L"text_menu", 0x383838, 0x383838, 0xB9B9B9, L"normal_font"},
};

// Registers three window styles. The install window draws view_bg.png with 20-unit margins, has a
// scaled resize border and no caption; messageboxdlg keeps its caption, uses the same title colour
// whether active or inactive, and places its icon and buttons at fixed offsets.
void AddWindowStyles(CSkinMgr& skin)
{
    auto window = std::make_unique<WindowStyle>();
    window->titleFont = L"title_font";
    skin.AddWindowStyle(L"window", std::move(window));

    auto install = std::make_unique<WindowStyle>();
    install->titleFont = L"title_font";
    install->background = L"view_bg.png";
    install->backgroundMargins = RECT{20, 20, 20, 20};
    // Only the resize border is DPI-scaled here; the margins and button offsets stay as written.
    install->resizeBorder = RECT{ScaleX(4), ScaleY(4), ScaleX(4), ScaleY(4)};
    install->buttonsRight = -5;
    install->buttonsTop = 5;
    install->noCaption = true;
    skin.AddWindowStyle(L"install_window", std::move(install));

    auto box = std::make_unique<WindowStyle>();
    box->titleFont = L"title_font";
    box->activeTitleColour = 0xFFFFFF;
    box->inactiveTitleColour = 0xFFFFFF;
    box->iconX = 7;
    box->iconY = 7;
    box->buttonsRight = -6;
    box->buttonsTop = 6;
    box->titleGap = 5;
    box->noCaption = false;
    skin.AddWindowStyle(L"messageboxdlg", std::move(box));
}

void AddMenuStyle(CSkinMgr& skin)
{
    auto menu = std::make_unique<MenuStyle>();
    // Needs text_menu, which Setup's kStatics loop registers before this runs.
    menu->textStyle = skin.GetStaticStyle(L"text_menu");
    menu->backgroundImage = L"view_bg.png";
    menu->backgroundMargins = RECT{20, 20, 20, 20};
    menu->contentInsets = RECT{ScaleX(25), ScaleX(20), ScaleX(25), ScaleX(20)};
    menu->backgroundFill = 0xE5E6E6E6;
    menu->hotFill = 0xFFF1F3F7;
    // The item height, gaps and width limit are DPI-scaled, so the menu grows with the screen
    // scale.
    menu->itemHeight = ScaleY(35);
    menu->textGap = ScaleX(10);
    menu->extraWidth = ScaleX(30);
    menu->widthLimit = ScaleX(400);
    skin.AddMenuStyle(L"menu", std::move(menu));
}

} // namespace

void CAppSkin::Setup(const std::wstring& dir)
{
    CSkinMgr& skin = *CSkinMgr::GetInstance();
    skin.SetSkinPath(dir);
    // Unscaled rows keep their listed size: small_font stays 10 while normal_font becomes
    // ScaleY(12).
    for (const FontRow& f : kFonts)
        skin.AddFont(f.name, f.altFace, f.scaled ? ScaleY(f.size) : f.size, f.bold, false, f.italic);
    // Each StaticStyle is built from the row's colours and font name in field order.
    for (const StaticRow& s : kStatics)
        skin.AddStaticStyle(s.name, std::make_unique<StaticStyle>(StaticStyle{s.text, s.hover, s.disabled, s.font}));

    auto checkbox = std::make_unique<CheckStyle>();
    checkbox->textStyle = skin.GetStaticStyle(L"static");
    checkbox->imageName = L"checkbox.png";
    skin.AddCheckStyle(L"checkbox", std::move(checkbox));
    auto radiobox = std::make_unique<CheckStyle>();
    radiobox->textStyle = skin.GetStaticStyle(L"static");
    radiobox->imageName = L"radiobox.png";
    skin.AddCheckStyle(L"radiobox", std::move(radiobox));

    auto edit = std::make_unique<EditStyle>();
    edit->textStyle = skin.GetStaticStyle(L"static");
    skin.AddEditStyle(L"edit", std::move(edit));

    AddWindowStyles(skin);
    AddMenuStyle(skin);
}

} // namespace miniskin
