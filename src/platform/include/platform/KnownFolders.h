#pragma once
// Known folders, mapped to the XDG locations. Every result is an absolute
// folder path that ends with '/'; nothing is created here.
//   LocalAppData    -> $XDG_DATA_HOME   (~/.local/share)
//   AppData         -> $XDG_CONFIG_HOME (~/.config)
//   CommonAppData   -> $XDG_STATE_HOME  (~/.local/state)
//   Temp            -> $TMPDIR or /tmp
//   Runtime         -> $XDG_RUNTIME_DIR, else the temp folder
// Each returns an empty string when the folder cannot be determined.

#include <string>

namespace platform {

std::string LocalAppDataDir();
std::string AppDataDir();
std::string CommonAppDataDir();
std::string TempDir();
std::string RuntimeDir();
// Full path of the running program (/proc/self/exe).
std::string ModulePath();

} // namespace platform
