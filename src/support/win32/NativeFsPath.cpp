// File names on Windows are UTF-16, which is what wchar_t holds there: the
// path is taken as it is, so names outside the ANSI code page keep working.

#include "../NativePath.h"

namespace util {

bool NativePath::ToFsPath(const wchar_t* path, std::filesystem::path& out)
{
    if (!path)
        return false;
    out = std::filesystem::path(std::wstring(path));
    return true;
}

} // namespace util
