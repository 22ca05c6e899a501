// Windows programs carry their version strings in a VERSIONINFO resource:
// the strings of its first string table (the language the Translation entry
// names first, else US English) are read.

#include "../FileVersionInfo.h"

#include "support/SysUtils.h"

#include "../../platform/win32/Win32Include.h"

#include <cstdio>
#include <vector>

namespace util {

namespace {

// The standard names of a version string table.
constexpr const wchar_t* kStringNames[] = {
    L"FileVersion",  L"ProductVersion",   L"ProductName",     L"FileDescription", L"CompanyName",
    L"LegalCopyright", L"InternalName", L"OriginalFilename", L"Comments",
};

// "\StringFileInfo\<language><code page>\" of the first translation.
std::wstring StringTablePath(const std::vector<::BYTE>& block)
{
    struct Translation {
        ::WORD language;
        ::WORD codePage;
    };
    void* data = nullptr;
    ::UINT size = 0;
    Translation first{0x0409, 1200};
    if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &data, &size) && size >= sizeof(Translation))
        first = *static_cast<const Translation*>(data);
    wchar_t path[64];
    std::swprintf(path, sizeof path / sizeof path[0], L"\\StringFileInfo\\%04x%04x\\", first.language, first.codePage);
    return path;
}

} // namespace

bool FileVersionInfo::Load(const std::string& path)
{
    m_strings.clear();
    std::wstring widePath;
    if (!MultiByteToWide(path, widePath, CP_UTF8) || widePath.empty())
        return false;
    ::DWORD ignored = 0;
    ::DWORD size = ::GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
    if (size == 0)
        return false;
    std::vector<::BYTE> block(size);
    if (!::GetFileVersionInfoW(widePath.c_str(), 0, size, block.data()))
        return false;
    const std::wstring table = StringTablePath(block);
    for (const wchar_t* name : kStringNames) {
        void* data = nullptr;
        ::UINT length = 0;
        if (!::VerQueryValueW(block.data(), (table + name).c_str(), &data, &length) || !data)
            continue;
        // The length counts characters, the terminating NUL included when present.
        std::wstring value(static_cast<const wchar_t*>(data), length);
        value = value.substr(0, value.find(L'\0'));
        m_strings[WideToMultiByte(name, CP_UTF8)] = WideToMultiByte(value, CP_UTF8);
    }
    return !m_strings.empty();
}

} // namespace util
