// The Linux desktop's folder choosers, asked in the order FolderChooser.h gives.

#include "app/FolderChooser.h"
#include "app/PortalFolderChooser.h"
#include "app/ToolFolderChooser.h"

#include "diag/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

// The window the chooser belongs to, as the portal names it: the program's
// window that has the keyboard (or else the pointer, which just clicked
// "更改目录"); empty when there is none or it is not an X11 window.
std::string ParentWindowHandle()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return {};
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        window = SDL_GetMouseFocus();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    char handle[32];
    std::snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
    return handle;
}

} // namespace

CDesktopFolderChooser::Ask CDesktopFolderChooser::Prepare(const std::wstring& title)
{
    if (const char* custom = std::getenv(kFolderChooserVariable); custom && *custom)
        return [command = std::string(custom)] { return CToolFolderChooser::Run(command); };
    CPortalFolderChooser::Request portal{CPortalFolderChooser::SessionBusAddress(), ParentWindowHandle(), title};
    std::string tool = CToolFolderChooser::CommandLineFor(title);
    return [portal = std::move(portal), tool = std::move(tool)] {
        FolderAnswer answer = CPortalFolderChooser::Ask(portal);
        if (answer.choice == FolderChoice::NoChooser && !tool.empty())
            answer = CToolFolderChooser::Run(tool);
        if (answer.choice == FolderChoice::NoChooser)
            SVLOG("ChooseFolder found no folder chooser (desktop portal, zenity or kdialog): the folder is typed");
        return answer;
    };
}

} // namespace app
