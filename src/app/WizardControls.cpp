/*
 * Builds styled children of a container: labels with a skin font and colours, and flat rounded
 * accent buttons. Fonts come from the skin manager and sizes are scaled for the screen DPI.
 */
#include "app/WizardControls.h"

#include "ui/CScreenDpi.h"
#include "ui/CSkinMgr.h"
#include "ui/CVContainer.h"

namespace wizard {

namespace {

constexpr miniskin::COLORREF kDisabledText = 0x6E6E6E;
constexpr miniskin::COLORREF kAccent = 0xFB6A50;
constexpr miniskin::COLORREF kAccentHover = 0xFC7A55;
constexpr miniskin::COLORREF kLightText = 0xFAFAFA;
constexpr int kCornerRadius = 5;

} // namespace

miniskin::CVStatic* AddLabel(miniskin::CVContainer* parent, const std::wstring& text, const wchar_t* font,
                             miniskin::COLORREF colour, int id)
{
    // Created with zero size, then AutoSize fits it to its text.
    auto* label = new miniskin::CVStatic(text, id);
    label->SetFont(miniskin::CSkinMgr::GetInstance()->GetFont(font));
    label->SetTextColour(colour);
    // Every label gets the same grey for its disabled state.
    label->SetDisabledTextColour(kDisabledText);
    label->Create(parent, 0, 0, 0, 0);
    label->AutoSize(-1, false);
    return label;
}

miniskin::CVButton* AddActionButton(miniskin::CVContainer* parent, const std::wstring& text, int command,
                                    const wchar_t* font, int width, int height)
{
    // The command id is the id given to the button.
    auto* button = new miniskin::CVButton(text, command);
    button->SetFont(miniskin::CSkinMgr::GetInstance()->GetFont(font));
    button->SetFlat(true);
    button->SetTextColour(kLightText);
    button->SetHoverTextColour(kLightText);
    button->SetFillColour(kAccent);
    button->SetHoverFillColour(kAccentHover);
    button->SetBorderColour(kAccent);
    // Width, height and corner radius are given unscaled and scaled here, so callers pass the same
    // numbers on any DPI.
    button->SetCornerRadius(miniskin::ScaleX(kCornerRadius));
    button->SetCursor(miniskin::IDC_HAND);
    button->Create(parent, 0, 0, miniskin::ScaleX(width), miniskin::ScaleY(height));
    return button;
}

} // namespace wizard
