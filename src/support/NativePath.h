#pragma once
// Wide paths to the byte paths the platform layer takes, and back, and to
// std::filesystem paths. Byte paths are UTF-8; a wide path that is no valid
// Unicode has no byte form.

#include <filesystem>
#include <string>

namespace util {

class NativePath {
public:
    // False for a null or unconvertible path.
    static bool FromWide(const wchar_t* path, std::string& out);
    static bool FromWide(const std::wstring& path, std::string& out);
    // Empty when the bytes are not valid UTF-8.
    static std::wstring ToWide(const std::string& path);
    // The file system's own form: the UTF-8 bytes on Linux, the UTF-16 text
    // itself on Windows. False for a null or unconvertible path.
    static bool ToFsPath(const wchar_t* path, std::filesystem::path& out);
};

} // namespace util
