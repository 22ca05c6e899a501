#pragma once
// Known folders, as UTF-8 paths. Every result is an absolute folder path that
// ends with the platform's separator (a slash on Linux, a backslash on
// Windows); nothing is created here.
//                  Linux                            Windows (variable first, then the shell)
//   LocalAppData   $XDG_DATA_HOME (~/.local/share)   %LOCALAPPDATA%, FOLDERID_LocalAppData
//   AppData        $XDG_CONFIG_HOME (~/.config)      %APPDATA%, FOLDERID_RoamingAppData
//   CommonAppData  $XDG_STATE_HOME (~/.local/state)  %ProgramData%, FOLDERID_ProgramData
//   Temp           $TMPDIR or /tmp                   GetTempPath (%TMP%, %TEMP%)
//   Runtime        $XDG_RUNTIME_DIR, else Temp       the folder "SvAssistant/run" in LocalAppData
// Each returns an empty string when the folder cannot be determined.

#include <string>

namespace platform {

std::string LocalAppDataDir();
std::string AppDataDir();
std::string CommonAppDataDir();
std::string TempDir();
std::string RuntimeDir();
// Full path of the running program (/proc/self/exe, GetModuleFileName).
std::string ModulePath();

} // namespace platform
