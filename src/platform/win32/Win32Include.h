#pragma once
// <windows.h> for the Win32 implementation files, included after the
// project's own headers. Its A/W function macros and constants would rename
// the project's Windows-shaped names (platform::PostMessage, REG_SZ,
// HKEY_CURRENT_USER...), so the ones the project declares too are undefined
// here: the real functions are called by their W names, and the constants
// the project shares have the same values as Windows' own.

#include <windows.h>

#undef PostMessage
#undef SendMessage
#undef SendMessageTimeout
#undef GetMessage
#undef PeekMessage
#undef DispatchMessage
#undef PostThreadMessage
#undef RegisterWindowMessage
#undef CallWindowProc
#undef DrawText
#undef SetWindowText
#undef GetWindowText
#undef CreateWindow
#undef HKEY_CLASSES_ROOT
#undef HKEY_CURRENT_USER
#undef HKEY_LOCAL_MACHINE
#undef REG_NONE
#undef REG_SZ
#undef REG_EXPAND_SZ
#undef REG_BINARY
#undef REG_DWORD
