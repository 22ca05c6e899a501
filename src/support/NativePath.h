#pragma once
// Wide paths to the byte paths the system calls take, and back. File names
// are UTF-8 here; a wide path that is no valid Unicode has no byte form.

#include <string>

namespace util {

class NativePath {
public:
    // False for a null or unconvertible path.
    static bool FromWide(const wchar_t* path, std::string& out);
    static bool FromWide(const std::wstring& path, std::string& out);
    // Empty when the bytes are not valid UTF-8.
    static std::wstring ToWide(const std::string& path);
};

} // namespace util
