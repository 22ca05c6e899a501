#pragma once
// The settings store: the registry on Windows (win32/Settings.cpp), and on
// Linux a store of our own that stands in for it, described here.
//
// Three hives (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT), each a
// human-readable file; keys are backslash-separated paths matched without regard
// to case; values keep their type. HKCU and HKCR live in
// $XDG_CONFIG_HOME/svassistant/registry/, HKLM in /etc/svassistant/registry/;
// with SVASSISTANT_REGISTRY set all three live in that folder. Every write
// re-reads the hive under an exclusive file lock, changes it and replaces the
// file atomically, so concurrent writers in several processes keep each
// other's values.

#include "platform/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct HKEY__;
using HKEY = HKEY__*;
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

struct RegValue {
    DWORD type = REG_NONE;
    std::wstring text;          // REG_SZ, REG_EXPAND_SZ
    DWORD dword = 0;            // REG_DWORD
    std::vector<BYTE> binary;   // REG_BINARY

    static RegValue String(std::wstring s, DWORD type = REG_SZ);
    static RegValue Dword(DWORD v);
    static RegValue Binary(std::vector<BYTE> bytes);
};

// Parses "HKCU", "HKLM", "HKCR" and the long forms (HKEY_CURRENT_USER...),
// without regard to case; null when unknown.
HKEY ParseRootKey(const std::string& name);

namespace Settings {

// subKey uses backslashes ("Software\\svassistant"); leading, trailing and
// doubled backslashes are ignored, and an empty subKey is the hive root. Key
// names may not hold control characters. An empty value name is the key's
// default value. Every call reads the hive file afresh (another process may
// have changed it); none throws.
//
//   call          result
//   KeyExists     true when the key is there (the root always is)
//   CreateKey     true when the key is there afterwards; parents are made too
//   GetValue      the value, or nullopt when the key or value is missing or
//                 the hive cannot be read
//   SetValue      true when stored; makes the key and its parents. Only
//                 REG_SZ, REG_EXPAND_SZ, REG_DWORD and REG_BINARY are kept
//   DeleteValue   false when the value was not there
//   DeleteKey     deletes the key with its values and subkeys; false when it
//                 was not there, and for the root, which cannot be deleted
//
// A change that cannot be written (read-only folder, unreadable hive) returns
// false, logs through PlatformLog and leaves the files as they were.
bool KeyExists(HKEY root, const std::wstring& subKey);
bool CreateKey(HKEY root, const std::wstring& subKey);
std::optional<RegValue> GetValue(HKEY root, const std::wstring& subKey, const std::wstring& name);
bool SetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, const RegValue& value);
bool DeleteValue(HKEY root, const std::wstring& subKey, const std::wstring& name);
bool DeleteKey(HKEY root, const std::wstring& subKey);

// The file that holds a hive (for tools and tests): <folder>/HKCU.reg,
// HKLM.reg or HKCR.reg; empty for an unknown root, and on Windows, where
// SVASSISTANT_REGISTRY names a key under HKEY_CURRENT_USER that the three
// roots move under instead.
std::string HivePath(HKEY root);

} // namespace Settings
} // namespace platform
