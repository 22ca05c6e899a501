// Paths and folders. The folder separator is '/'; a folder path always ends
// with it. GetFileName and GetParentDir also split at '\\' when a path has no
// '/' at all, because some paths reach us in Windows form (archive listings,
// addresses).

#include "NativePath.h"
#include "support/SysUtils.h"

#include "platform/KnownFolders.h"

#include <cerrno>
#include <sys/stat.h>

namespace util {

namespace {

constexpr wchar_t kSeparator = L'/';

// The last '/' when there is one, else the last '\\'.
size_t LastSeparator(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    return slash != std::wstring::npos ? slash : path.rfind(L'\\');
}

bool StatPath(const wchar_t* path, struct stat& info)
{
    std::string native;
    return NativePath::FromWide(path, native) && ::stat(native.c_str(), &info) == 0;
}

bool MakeFolder(const std::wstring& path)
{
    std::string native;
    if (!NativePath::FromWide(path, native))
        return false;
    // Another process may create the same level at the same moment.
    return ::mkdir(native.c_str(), 0777) == 0 || (errno == EEXIST && IsDirExist(path.c_str()));
}

} // namespace

std::wstring GetAppDir()
{
    // Filled once; C++ makes the first initialisation thread-safe.
    static const std::wstring dir = [] {
        std::wstring module = NativePath::ToWide(platform::ModulePath());
        size_t slash = module.rfind(kSeparator);
        return slash == std::wstring::npos ? std::wstring() : module.substr(0, slash + 1);
    }();
    return dir;
}

std::wstring GetAppDataDir(const std::wstring& sub)
{
    std::wstring base = NativePath::ToWide(platform::LocalAppDataDir());
    if (base.empty())
        return std::wstring();
    std::wstring dir = AddBackslash(base) + L"SvAssistant/";
    if (!sub.empty())
        dir += AddBackslash(sub);
    if (!IsDirExist(dir.c_str()))
        CreateDirs(dir.c_str());
    return dir;
}

std::wstring GetTempDir()
{
    static const std::wstring dir = AddBackslash(NativePath::ToWide(platform::TempDir()));
    return dir;
}

std::wstring AddBackslash(const std::wstring& path)
{
    if (path.empty() || path.back() == kSeparator)
        return path;
    return path + kSeparator;
}

std::wstring GetFileName(const std::wstring& path)
{
    size_t separator = LastSeparator(path);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring GetFileTitle(const std::wstring& path)
{
    std::wstring name = GetFileName(path);
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring GetParentDir(const std::wstring& path)
{
    size_t separator = LastSeparator(path);
    if (separator == std::wstring::npos)
        return AddBackslash(path);
    return path.substr(0, separator) + kSeparator;
}

// Creates each missing level of an absolute path, from the first level below
// the root down.
bool CreateDirs(const wchar_t* path)
{
    if (!path || path[0] != kSeparator)
        return false;
    std::wstring full = AddBackslash(path);
    size_t start = full.find_first_not_of(kSeparator);
    if (start == std::wstring::npos)
        return true;
    for (size_t separator = full.find(kSeparator, start); separator != std::wstring::npos;
         separator = full.find(kSeparator, separator + 1)) {
        std::wstring level = full.substr(0, separator);
        if (!IsDirExist(level.c_str()) && !MakeFolder(level))
            return false;
    }
    return true;
}

bool IsFileExist(const wchar_t* path)
{
    struct stat info;
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool IsDirExist(const wchar_t* path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

} // namespace util
