// Whole-file reading and writing, and file version information.

#include "FileVersionInfo.h"
#include "NativePath.h"
#include "support/SysUtils.h"

#include "platform/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace util {

bool ReadWholeFile(const std::wstring& path, std::string& out)
{
    out.clear();
    std::filesystem::path native;
    std::error_code error;
    if (!NativePath::ToFsPath(path.c_str(), native) || path.find(L'\0') != std::wstring::npos ||
        std::filesystem::is_directory(native, error))
        return false;
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // A text reader: the text ends at the first NUL byte.
    out = content.substr(0, content.find('\0'));
    return !out.empty();
}

// The new content replaces the file in one step (platform::AtomicFile): a
// failed or interrupted write leaves the old file as it was instead of a
// half-written one. An existing file keeps its permissions; a link is
// followed.
bool WriteWholeFile(const wchar_t* path, const void* data, DWORD size)
{
    std::string native;
    if (!NativePath::FromWide(path, native) || (!data && size > 0))
        return false;
    std::string error;
    return platform::AtomicFile::Replace(native, std::string(static_cast<const char*>(data), size),
                                         platform::FileAccess::KeepExisting, error);
}

bool WriteWholeFile(const wchar_t* path, const std::string& data)
{
    if (data.size() > UINT32_MAX)
        return false;
    return WriteWholeFile(path, data.data(), static_cast<DWORD>(data.size()));
}

bool GetFileVersions(const wchar_t* path, std::wstring& fileVersion, std::wstring& productVersion)
{
    std::string native;
    FileVersionInfo info;
    if (!IsFileExist(path) || !NativePath::FromWide(path, native) || !info.Load(native) || !info.Has("FileVersion"))
        return false;
    fileVersion = FileVersionInfo::FormatNumbers(FileVersionInfo::ParseNumbers(info.Get("FileVersion")));
    productVersion = fileVersion;
    if (info.Has("ProductVersion")) {
        std::wstring text = MultiByteToWide(info.Get("ProductVersion"), CP_UTF8);
        ReplaceAll(text, L" ", L"");
        ReplaceAll(text, L",", L".");
        productVersion = text;
    }
    return true;
}

} // namespace util
