// Known folders from the shell (SHGetKnownFolderPath), as UTF-8 paths that end
// with '\'. The environment variables Windows sets to the same folders
// (LOCALAPPDATA, APPDATA, ProgramData) take precedence when they hold an
// absolute path, so that a test can move a program's folders as XDG_* does on
// Linux.

#include "platform/KnownFolders.h"
#include "platform/TextCodec.h"

#include "Win32Include.h"

#include <shlobj.h>

#include <cwchar>
#include <vector>

namespace platform {

namespace {

std::string WithBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return text::WideToUtf8(folder);
}

bool IsAbsolute(const std::wstring& path)
{
    return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

std::wstring Env(const wchar_t* name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

std::string KnownFolder(const KNOWNFOLDERID& id, const wchar_t* variable)
{
    std::wstring folder = Env(variable);
    if (IsAbsolute(folder))
        return WithBackslash(folder);
    PWSTR path = nullptr;
    if (FAILED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        return {};
    folder = path;
    ::CoTaskMemFree(path);
    return WithBackslash(folder);
}

} // namespace

std::string LocalAppDataDir()
{
    return KnownFolder(FOLDERID_LocalAppData, L"LOCALAPPDATA");
}

std::string AppDataDir()
{
    return KnownFolder(FOLDERID_RoamingAppData, L"APPDATA");
}

std::string CommonAppDataDir()
{
    return KnownFolder(FOLDERID_ProgramData, L"ProgramData");
}

std::string TempDir()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        return {};
    return WithBackslash(std::wstring(buffer, length));
}

std::string RuntimeDir()
{
    const std::string local = LocalAppDataDir();
    return local.empty() ? TempDir() : local + "SvAssistant\\run\\";
}

std::string ModulePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return text::WideToUtf8(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
