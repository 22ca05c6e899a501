// The settings value type and root-key names, the same on every platform.

#include "platform/Settings.h"

#include <algorithm>
#include <cctype>

namespace platform {

// Keeps whatever type the caller passes; only text is filled, and the other value fields keep
// their defaults.
RegValue RegValue::String(std::wstring s, DWORD type)
{
    RegValue value;
    value.type = type;
    value.text = std::move(s);
    return value;
}

RegValue RegValue::Dword(DWORD v)
{
    RegValue value;
    value.type = REG_DWORD;
    value.dword = v;
    return value;
}

RegValue RegValue::Binary(std::vector<BYTE> bytes)
{
    RegValue value;
    value.type = REG_BINARY;
    value.binary = std::move(bytes);
    return value;
}

// Accepts the short and long root-key names in any letter case, e.g. "hkcu" or
// "Hkey_Current_User"; any other name gives nullptr.
HKEY ParseRootKey(const std::string& name)
{
    std::string upper(name);
    // The unsigned char cast keeps std::toupper defined for bytes above 0x7F.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper == "HKCU" || upper == "HKEY_CURRENT_USER")
        return HKEY_CURRENT_USER;
    if (upper == "HKLM" || upper == "HKEY_LOCAL_MACHINE")
        return HKEY_LOCAL_MACHINE;
    if (upper == "HKCR" || upper == "HKEY_CLASSES_ROOT")
        return HKEY_CLASSES_ROOT;
    return nullptr;
}

} // namespace platform
