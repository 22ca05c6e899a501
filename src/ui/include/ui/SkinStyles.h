#pragma once
// The named style records the skin manager owns and controls look up by name.

#include "ui/UiTypes.h"

#include <string>

namespace miniskin {

class CSkinFont;

struct StaticStyle {
    COLORREF textColour = 0;
    COLORREF hoverColour = 0;
    COLORREF disabledColour = 0;
    std::wstring fontName;
};

struct CheckStyle {
    const StaticStyle* textStyle = nullptr;
    std::wstring imageName;
    int textGap = 8;
    int reserved1 = 0;
    int reserved2 = 0;
    int reserved3 = 0;
};

struct EditStyle {
    const StaticStyle* textStyle = nullptr;
    std::wstring imageName;
};

struct ButtonStyle {
    std::wstring normal;
    std::wstring hover;
    std::wstring pressed;
};

struct MenuStyle {
    const StaticStyle* textStyle = nullptr;
    std::wstring backgroundImage;
    RECT backgroundMargins{};   // in image pixels; drawn scaled to the screen
    RECT contentInsets{};
    std::wstring hoverImage;
    std::wstring separatorImage;
    std::wstring thirdImage;
    COLORREF backgroundFill = 0;   // 0xAARRGGBB as the menu reads it
    COLORREF hotFill = 0;
    int itemHeight = 0;
    int textGap = 0;
    int separatorX = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    int extraWidth = 0;
    int widthLimit = 0;
};

struct WindowStyle {
    std::wstring titleFont;
    COLORREF activeTitleColour = 0;
    COLORREF inactiveTitleColour = 0;
    std::wstring background;
    RECT backgroundMargins{};   // in image pixels; drawn scaled to the screen
    RECT resizeBorder{};
    std::wstring icon;
    int iconX = 0;
    int iconY = 0;
    int buttonsRight = 0;
    int buttonsTop = 0;
    int titleGap = 0;
    bool noCaption = false;
    std::wstring closeImage;
    int closeStates = 0;
    std::wstring minImage;
    int minStates = 0;
    std::wstring maxImage;
    int maxStates = 0;
    std::wstring restoreImage;
    int restoreStates = 0;
};

} // namespace miniskin
