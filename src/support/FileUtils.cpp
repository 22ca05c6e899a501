// Whole-file reading and writing, and file version information.

#include "FileVersionInfo.h"
#include "NativePath.h"
#include "support/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A link is replaced through to the file it names, not turned into a file.
std::string ResolveLink(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string TempNameBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

} // namespace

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

// The new content goes to a temporary file beside the target, which then
// replaces it in one rename: a failed or interrupted write leaves the old file
// as it was instead of a half-written one. An existing file keeps its mode.
bool WriteWholeFile(const wchar_t* path, const void* data, DWORD size)
{
    std::string native;
    if (!NativePath::FromWide(path, native) || (!data && size > 0))
        return false;
    native = ResolveLink(native);
    struct stat existing;
    const bool hadFile = ::stat(native.c_str(), &existing) == 0;
    if (hadFile && S_ISDIR(existing.st_mode))
        return false;

    const std::string temp = TempNameBeside(native);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const char*>(data), size) &&
              (!hadFile || ::fchmod(fd, existing.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), native.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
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
