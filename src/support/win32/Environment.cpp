#include "../Environment.h"

#include "../../platform/win32/Win32Include.h"

namespace util {

std::optional<std::wstring> GetEnv(const std::wstring& name)
{
    if (name.empty() || name.find(L'\0') != std::wstring::npos)
        return std::nullopt;
    // The size with the terminating NUL; 0 when the variable is not set. The
    // value may change between the two calls, so ask again while it grows.
    std::wstring value;
    DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    while (size > 0) {
        value.resize(size);
        DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), size);
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length;
    }
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return std::wstring();
}

} // namespace util
