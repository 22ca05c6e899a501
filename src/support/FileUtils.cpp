// Whole-file reading and writing, and file version information.

#include "FileVersionInfo.h"
#include "NativePath.h"
#include "support/SysUtils.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

bool ReadWholeFile(const std::wstring& path, std::string& out)
{
    out.clear();
    std::string native;
    if (!NativePath::FromWide(path, native))
        return false;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string content;
    char buffer[64 * 1024];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (got < 0)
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
