#pragma once
// Environment variables by wide name and value (UTF-8 on Linux, the wide
// environment itself on Windows, so values outside the ANSI code page keep
// working).

#include <optional>
#include <string>

namespace util {

// Nothing when the variable is not set or its name is empty.
std::optional<std::wstring> GetEnv(const std::wstring& name);

} // namespace util
