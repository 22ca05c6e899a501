/*
 * Converts between wide paths and UTF-8 byte paths.
 */
#include "NativePath.h"

#include "support/SysUtils.h"

namespace util {

bool NativePath::FromWide(const wchar_t* path, std::string& out)
{
    return path && FromWide(std::wstring(path), out);
}

bool NativePath::FromWide(const std::wstring& path, std::string& out)
{
    // An embedded NUL would cut the byte form short, so such a path has none.
    if (path.find(L'\0') != std::wstring::npos)
        return false;
    return WideToMultiByte(path, out, CP_UTF8);
}

std::wstring NativePath::ToWide(const std::string& path)
{
    return MultiByteToWide(path, CP_UTF8);
}

} // namespace util
