// The settings store on the real registry. Keys and value names match without
// regard to case, as the registry does; key paths are normalised as on Linux
// (leading, trailing and doubled backslashes ignored, no control characters).
//
// With SVASSISTANT_REGISTRY set to a key path, the three roots move under
// HKEY_CURRENT_USER\<that path>\HKCU, \HKLM and \HKCR, so that tests and
// tools can work on a registry of their own.

#include "platform/Settings.h"
#include "platform/PlatformLog.h"

#include "Win32Include.h"

#include <cstring>
#include <optional>
#include <vector>

namespace platform {

namespace Settings {

namespace {

// The real predefined keys; their values are sign-extended on 64-bit Windows.
::HKEY Predefined(LONG value)
{
    return reinterpret_cast<::HKEY>(static_cast<ULONG_PTR>(value));
}

// Where a caller's root really lives: a hive plus a key path under it.
struct RealRoot {
    ::HKEY hive = nullptr;
    std::wstring prefix;   // "" or the relocated root's path, without a trailing '\'
};

// Only the three roots are accepted; anything else gives nullopt. With relocation, every root maps
// to the current-user hive: with SVASSISTANT_REGISTRY "Software\Test\" and root
// HKEY_LOCAL_MACHINE, the prefix becomes "Software\Test\HKLM".
std::optional<RealRoot> RootOf(HKEY root)
{
    const wchar_t* name = nullptr;
    RealRoot real;
    if (root == HKEY_CURRENT_USER)
        name = L"HKCU", real.hive = Predefined(LONG(0x80000001));
    else if (root == HKEY_LOCAL_MACHINE)
        name = L"HKLM", real.hive = Predefined(LONG(0x80000002));
    else if (root == HKEY_CLASSES_ROOT)
        name = L"HKCR", real.hive = Predefined(LONG(0x80000000));
    else
        return std::nullopt;
    // Read on every call, so a change to the variable applies from the next call on.
    const wchar_t* relocated = ::_wgetenv(L"SVASSISTANT_REGISTRY");
    if (relocated && *relocated) {
        real.hive = Predefined(LONG(0x80000001));
        std::wstring prefix(relocated);
        // Trailing backslashes are trimmed so that exactly one separator comes before the root's
        // name.
        while (!prefix.empty() && prefix.back() == L'\\')
            prefix.pop_back();
        real.prefix = prefix + L'\\' + name;
    }
    return real;
}

// The key path without empty parts; nullopt when a name holds a control
// character.
std::optional<std::wstring> Normalise(const std::wstring& subKey)
{
    // Empty parts are dropped, so "\\A\\B\" becomes "A\B", and an empty or all-backslash key
    // becomes "", the root itself.
    std::wstring path;
    std::wstring part;
    const auto flush = [&] {
        if (part.empty())
            return;
        if (!path.empty())
            path += L'\\';
        path += part;
        part.clear();
    };
    for (wchar_t c : subKey) {
        // One control character rejects the whole path.
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
        if (c == L'\\')
            flush();
        else
            part += c;
    }
    flush();
    return path;
}

struct Location {
    ::HKEY hive = nullptr;
    std::wstring path;   // full path under hive, "" for the hive itself
    bool isRoot = false; // the caller's root (subKey empty)
};

// isRoot comes from the normalised path, so "\" also counts as the root. A relocated root keeps
// its prefix as the path even then.
std::optional<Location> Locate(HKEY root, const std::wstring& subKey)
{
    const auto real = RootOf(root);
    const auto path = Normalise(subKey);
    if (!real || !path)
        return std::nullopt;
    Location where{real->hive, real->prefix, path->empty()};
    if (!path->empty())
        where.path += (where.path.empty() ? L"" : L"\\") + *path;
    return where;
}

// Opens a key for the scope of one call. m_status starts as ERROR_INVALID_HANDLE, takes the open
// result, and the key is closed only if it was opened.
class OpenKey {
public:
    OpenKey(const Location& where, REGSAM access)
    {
        // A null subkey opens the hive itself, when there is no prefix.
        m_status = ::RegOpenKeyExW(where.hive, where.path.empty() ? nullptr : where.path.c_str(), 0, access, &m_key);
    }
    ~OpenKey()
    {
        if (m_status == ERROR_SUCCESS)
            ::RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    bool ok() const { return m_status == ERROR_SUCCESS; }
    LSTATUS status() const { return m_status; }
    ::HKEY get() const { return m_key; }

private:
    ::HKEY m_key = nullptr;
    LSTATUS m_status = ERROR_INVALID_HANDLE;
};

// The only types SetValue knows how to lay out as bytes.
bool IsStorable(const RegValue& value)
{
    return value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_DWORD || value.type == REG_BINARY;
}

void LogFailure(const char* what, const Location& where, LSTATUS status)
{
    // Only the path's length is logged, not the path.
    PlatformLog(__FILE__, "registry: %s failed for key of %zu characters (error %ld)", what, where.path.size(),
                static_cast<long>(status));
}

} // namespace

bool KeyExists(HKEY root, const std::wstring& subKey)
{
    const auto where = Locate(root, subKey);
    if (!where)
        return false;
    // The root always exists, even when it is a relocated prefix not yet created, so it is not
    // opened.
    return where->isRoot || OpenKey(*where, KEY_READ).ok();
}

bool CreateKey(HKEY root, const std::wstring& subKey)
{
    const auto where = Locate(root, subKey);
    if (!where)
        return false;
    // Only an unrelocated root has an empty path; a relocated root's prefix is created like any
    // key.
    if (where->path.empty())
        return true;
    ::HKEY key = nullptr;
    const LSTATUS status = ::RegCreateKeyExW(where->hive, where->path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        LogFailure("create", *where, status);
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

std::optional<RegValue> GetValue(HKEY root, const std::wstring& subKey, const std::wstring& name)
{
    const auto where = Locate(root, subKey);
    if (!where)
        return std::nullopt;
    OpenKey key(*where, KEY_QUERY_VALUE);
    if (!key.ok())
        return std::nullopt;
    ::DWORD type = 0;
    ::DWORD size = 0;
    // The first query reads only the type and the size.
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(size);
    // The value may grow between the two calls: ask again until it fits.
    LSTATUS status;
    // On ERROR_MORE_DATA, size holds the bytes needed for the retry.
    while ((status = ::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size)) == ERROR_MORE_DATA)
        data.resize(size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // Trimmed to the bytes actually returned.
    data.resize(size);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // Integer division drops an odd trailing byte.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        if (!text.empty())
            std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
        // Stored with one terminating null; any other null is part of the text.
        if (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return RegValue::String(std::move(text), type);
    }
    case REG_DWORD: {
        // DWORD data of any other size is refused.
        if (data.size() != sizeof(DWORD))
            return std::nullopt;
        DWORD value = 0;   // platform::DWORD, 32 bits
        std::memcpy(&value, data.data(), sizeof(value));
        return RegValue::Dword(value);
    }
    case REG_BINARY:
        return RegValue::Binary(std::move(data));
    // Other types give nullopt, just like a missing value.
    default:
        return std::nullopt;
    }
}

bool SetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, const RegValue& value)
{
    const auto where = Locate(root, subKey);
    if (!where || !IsStorable(value))
        return false;
    ::HKEY key = nullptr;
    // Creates the key if it is missing, a relocated root's prefix included.
    LSTATUS status = ::RegCreateKeyExW(where->hive, where->path.empty() ? nullptr : where->path.c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        LogFailure("open for writing", *where, status);
        return false;
    }
    const BYTE* bytes = nullptr;
    size_t size = 0;
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        bytes = reinterpret_cast<const BYTE*>(value.text.c_str());
        // Counts the terminating null, which GetValue strips again on reading.
        size = (value.text.size() + 1) * sizeof(wchar_t);
        break;
    case REG_DWORD:
        bytes = reinterpret_cast<const BYTE*>(&value.dword);
        size = sizeof(value.dword);
        break;
    // Only REG_BINARY gets here, since IsStorable has passed.
    default:
        bytes = value.binary.data();
        size = value.binary.size();
        break;
    }
    status = ::RegSetValueExW(key, name.c_str(), 0, value.type, bytes, static_cast<::DWORD>(size));
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        LogFailure("write", *where, status);
        return false;
    }
    return true;
}

bool DeleteValue(HKEY root, const std::wstring& subKey, const std::wstring& name)
{
    const auto where = Locate(root, subKey);
    if (!where)
        return false;
    OpenKey key(*where, KEY_SET_VALUE);
    // A missing key or value gives false without a log.
    return key.ok() && ::RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool DeleteKey(HKEY root, const std::wstring& subKey)
{
    const auto where = Locate(root, subKey);
    // The root is never deleted. A key that cannot be opened gives false without a log; otherwise
    // the key goes with all its subkeys and values.
    if (!where || where->isRoot || !OpenKey(*where, KEY_READ).ok())
        return false;
    const LSTATUS status = ::RegDeleteTreeW(where->hive, where->path.c_str());
    if (status != ERROR_SUCCESS) {
        LogFailure("delete", *where, status);
        return false;
    }
    return true;
}

std::string HivePath(HKEY)
{
    // Always empty here.
    return {};
}

} // namespace Settings
} // namespace platform
