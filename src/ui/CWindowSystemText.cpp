// The clipboard and input-method parts of CWindowSystem.

#include "ui/CWindowSystem.h"

#include "CWindowState.h"
#include "ui/TextUtf.h"

#include <SDL.h>

namespace miniwnd {

using namespace miniskin;

namespace {

// Function-local static, so it is created on first use and shared by every call in the process;
// used only while there is no display.
std::wstring& LocalClipboard()
{
    static std::wstring text;
    return text;
}

struct Composition {
    std::wstring text;
    int cursor = 0;
};

// Holds the text and cursor last given to SetComposition; nothing here clears it, so
// GetComposition returns the last values until they are replaced.
Composition& CurrentComposition()
{
    static Composition composition;
    return composition;
}

} // namespace

void CWindowSystem::SetClipboardText(const std::wstring& text)
{
    // Without a display the text stays inside this process, and other programs never see it.
    if (!HasDisplay()) {
        LocalClipboard() = text;
        return;
    }
    SDL_SetClipboardText(TextUtf::ToUtf8(text).c_str());
}

std::wstring CWindowSystem::GetClipboardText()
{
    if (!HasDisplay()) return LocalClipboard();
    // SDL hands back a heap buffer that has to be released with SDL_free, so it is converted first
    // and then freed; a null result is read as empty.
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return std::wstring();
    std::wstring text = TextUtf::FromUtf8(utf8);
    SDL_free(utf8);
    return text;
}

bool CWindowSystem::HasClipboardText()
{
    if (!HasDisplay()) return !LocalClipboard().empty();
    return SDL_HasClipboardText() == SDL_TRUE;
}

void CWindowSystem::SetTextInputRect(HWND hwnd, const RECT& rect)
{
    WindowState* state = CWindowState::Find(hwnd);
    // Returns early unless this window's SDL window holds keyboard focus, so a window without
    // focus cannot move the text-input rectangle.
    if (!state || !state->sdl || SDL_GetKeyboardFocus() != state->sdl) return;
    SDL_Rect r{rect.left, rect.top, rect.Width(), rect.Height()};
    SDL_SetTextInputRect(&r);
}

void CWindowSystem::SetComposition(const std::wstring& text, int cursor)
{
    CurrentComposition() = Composition{text, cursor};
}

std::wstring CWindowSystem::GetComposition(int* cursor)
{
    // cursor may be null when the caller only wants the text.
    if (cursor) *cursor = CurrentComposition().cursor;
    return CurrentComposition().text;
}

} // namespace miniwnd
