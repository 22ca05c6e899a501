// File names on Linux are bytes: the path goes through its UTF-8 form, never
// through the C++ library's locale-dependent wide conversion.

#include "../NativePath.h"

namespace util {

bool NativePath::ToFsPath(const wchar_t* path, std::filesystem::path& out)
{
    std::string native;
    if (!FromWide(path, native))
        return false;
    out = std::filesystem::path(native);
    return true;
}

} // namespace util
