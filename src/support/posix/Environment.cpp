/*
 * Reads an environment variable by a wide name, going through UTF-8 both ways.
 */
#include "../Environment.h"

#include "support/SysUtils.h"

#include <cstdlib>

namespace util {

std::optional<std::wstring> GetEnv(const std::wstring& name)
{
    std::string native;
    // An empty name, or one that cannot be converted, is treated as not set.
    if (name.empty() || !WideToMultiByte(name, native, CP_UTF8))
        return std::nullopt;
    const char* value = std::getenv(native.c_str());
    if (!value)
        return std::nullopt;
    // The value's bytes are decoded as UTF-8.
    return MultiByteToWide(value, CP_UTF8);
}

} // namespace util
