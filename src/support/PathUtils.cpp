// Paths and folders. The folder separator is the system's own ('/' on Linux,
// '\\' on Windows, where '/' is taken as one too); a folder path always ends
// with it. On Linux GetFileName and GetParentDir also split at '\\' when a
// path has no '/' at all, because some paths reach us in Windows form
// (archive listings, addresses).

#include "NativePath.h"
#include "support/SysUtils.h"

#include "platform/KnownFolders.h"

#include <filesystem>
#include <system_error>

namespace util {

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSeparator = fs::path::preferred_separator;
constexpr bool kSlashIsTheSeparator = kSeparator == L'/';

bool IsSeparator(wchar_t c)
{
    return c == kSeparator || c == L'/';
}

// Linux: the last '/' when there is one, else the last '\\'. Windows: the
// last of either.
size_t LastSeparator(const std::wstring& path)
{
    if (!kSlashIsTheSeparator)
        return path.find_last_of(L"/\\");
    size_t slash = path.rfind(L'/');
    return slash != std::wstring::npos ? slash : path.rfind(L'\\');
}

bool StatusOf(const wchar_t* path, fs::file_status& status)
{
    fs::path native;
    std::error_code error;
    if (!NativePath::ToFsPath(path, native) || native.empty())
        return false;
    status = fs::status(native, error);
    return !error && fs::exists(status);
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
    std::wstring dir = AddBackslash(base) + L"SvAssistant" + kSeparator;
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
    if (path.empty() || IsSeparator(path.back()))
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
// the root down. Another process may create the same level at the same
// moment; a level that exists as a file fails.
bool CreateDirs(const wchar_t* path)
{
    fs::path native;
    if (!path || !NativePath::ToFsPath(path, native) || !native.is_absolute())
        return false;
    std::error_code error;
    fs::create_directories(native, error);
    return !error && fs::is_directory(native, error);
}

bool IsFileExist(const wchar_t* path)
{
    fs::file_status status;
    return StatusOf(path, status) && !fs::is_directory(status);
}

bool IsDirExist(const wchar_t* path)
{
    fs::file_status status;
    return StatusOf(path, status) && fs::is_directory(status);
}

} // namespace util
