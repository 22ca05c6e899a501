#pragma once
// System and text helpers shared by the whole program: text conversion, paths
// and folders, whole files, version information, the settings store ("registry"),
// ending processes and opening addresses.
//
// Paths are wide strings. A folder path always ends with the folder separator,
// which is '/' here; helpers that speak of a "backslash" mean that separator.
// Registry helpers work on the settings store (platform/Settings.h); subkeys are
// written with backslashes as in the registry.

#include "platform/Settings.h"
#include "platform/WinTypes.h"

#include <string>

namespace util {

using platform::DWORD;
using platform::HKEY;
using platform::UINT;

constexpr UINT CP_ACP = 0;      // the local code page: UTF-8 on this system
constexpr UINT CP_UTF8 = 65001;

// Text conversion.
bool MultiByteToWide(const std::string& text, std::wstring& out, UINT codePage);
std::wstring MultiByteToWide(const std::string& text, UINT codePage);
bool WideToMultiByte(const std::wstring& text, std::string& out, UINT codePage);
std::string WideToMultiByte(const std::wstring& text, UINT codePage);
int ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// Paths and folders.
std::wstring GetAppDir();
std::wstring GetAppDataDir(const std::wstring& sub);
std::wstring GetTempDir();
std::wstring AddBackslash(const std::wstring& path);
std::wstring GetFileName(const std::wstring& path);
std::wstring GetFileTitle(const std::wstring& path);
std::wstring GetParentDir(const std::wstring& path);
bool CreateDirs(const wchar_t* path);
bool IsFileExist(const wchar_t* path);
bool IsDirExist(const wchar_t* path);

// Files.
bool ReadWholeFile(const std::wstring& path, std::string& out);
bool WriteWholeFile(const wchar_t* path, const void* data, DWORD size);
bool WriteWholeFile(const wchar_t* path, const std::string& data);
bool GetFileVersions(const wchar_t* path, std::wstring& fileVersion, std::wstring& productVersion);

// Registry (settings store).
std::wstring ReadRegString(HKEY root, const wchar_t* subKey, const wchar_t* value, const wchar_t* defaultValue);
DWORD ReadRegBinary(HKEY root, const wchar_t* subKey, const wchar_t* value, const void* defaultData,
                    DWORD defaultSize, void* out, DWORD outSize);
bool WriteRegString(HKEY root, const wchar_t* subKey, const wchar_t* value, const wchar_t* data);
bool IsRegKeyExist(HKEY root, const wchar_t* subKey);
std::wstring GetVersionFromReg(const wchar_t* subKey);

// Processes and shell.
bool KillProcessByName(const wchar_t* name);
bool OpenUrl(const wchar_t* url);

} // namespace util
