// Registry helpers over the settings store. Every store call is guarded: an
// exception inside it counts as a failure, as a fault inside a registry call
// did on Windows.

#include "Environment.h"
#include "FileVersionInfo.h"
#include "support/SysUtils.h"

#include "platform/KnownFolders.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace util {

namespace {

// A stored binary value longer than this is ignored and the caller's default is used instead.
constexpr DWORD kMaxBinaryValue = 512000;

std::wstring OrEmpty(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

// A null subKey or value name reads as empty; an exception from the store gives nothing, the same
// result as a missing value.
std::optional<platform::RegValue> GuardedGet(HKEY root, const wchar_t* subKey, const wchar_t* value)
{
    try {
        return platform::Settings::GetValue(root, OrEmpty(subKey), OrEmpty(value));
    } catch (...) {
        return std::nullopt;
    }
}

// %NAME% becomes the variable's value; unknown names stay as written.
std::wstring ExpandEnvironment(const std::wstring& text)
{
    // Traced: "%X%%Y%" with X unset and Y set keeps "%X", retries at index 2 with the empty name
    // between the middle '%' signs, keeps that "%", then expands "%Y%"; an unmatched '%' is copied
    // with the rest.
    std::wstring result;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find(L'%', pos);
        size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
        if (close == std::wstring::npos) {
            result += text.substr(pos);
            break;
        }
        result += text.substr(pos, open - pos);
        std::optional<std::wstring> value = GetEnv(text.substr(open + 1, close - open - 1));
        if (value) {
            result += *value;
            pos = close + 1;
        } else {
            // The closing '%' may open the next name.
            result += text.substr(open, close - open);
            pos = close;
        }
    }
    return result;
}

std::wstring OwnProductVersion()
{
    FileVersionInfo info;
    if (!info.Load(platform::ModulePath()))
        return L"0.0.0.0";
    std::string text = info.Has("ProductVersion") ? info.Get("ProductVersion") : info.Get("FileVersion");
    return FileVersionInfo::FormatNumbers(FileVersionInfo::ParseNumbers(text));
}

} // namespace

std::wstring ReadRegString(HKEY root, const wchar_t* subKey, const wchar_t* value, const wchar_t* defaultValue)
{
    // Only REG_SZ and REG_EXPAND_SZ are accepted, and an expandable string is returned unexpanded;
    // any other type, a missing value or a failure yields the default, or empty when it is null.
    std::optional<platform::RegValue> stored = GuardedGet(root, subKey, value);
    if (stored && (stored->type == platform::REG_SZ || stored->type == platform::REG_EXPAND_SZ))
        return stored->text;
    return OrEmpty(defaultValue);
}

// Returns the number of bytes copied, truncated to outSize; the stored value is used only when it
// is REG_BINARY and within the limit, else the default, and a null default copies nothing.
DWORD ReadRegBinary(HKEY root, const wchar_t* subKey, const wchar_t* value, const void* defaultData,
                    DWORD defaultSize, void* out, DWORD outSize)
{
    if (!out)
        return 0;
    std::optional<platform::RegValue> stored = GuardedGet(root, subKey, value);
    const void* source = defaultData;
    size_t size = defaultData ? defaultSize : 0;
    if (stored && stored->type == platform::REG_BINARY && stored->binary.size() <= kMaxBinaryValue) {
        source = stored->binary.data();
        size = stored->binary.size();
    }
    size = std::min<size_t>(size, outSize);
    if (size > 0)
        std::memcpy(out, source, size);
    return static_cast<DWORD>(size);
}

bool WriteRegString(HKEY root, const wchar_t* subKey, const wchar_t* value, const wchar_t* data)
{
    try {
        return platform::Settings::SetValue(root, OrEmpty(subKey), OrEmpty(value),
                                            platform::RegValue::String(OrEmpty(data)));
    } catch (...) {
        return false;
    }
}

bool IsRegKeyExist(HKEY root, const wchar_t* subKey)
{
    // A null or empty subKey names the root itself, which counts as existing.
    if (!subKey || !*subKey)
        return true;
    try {
        return platform::Settings::KeyExists(root, subKey);
    } catch (...) {
        return false;
    }
}

std::wstring GetVersionFromReg(const wchar_t* subKey)
{
    std::wstring version;
    // REG_EXPAND_SZ values are expanded here, unlike ReadRegString; any other type, a missing
    // value or an empty result falls back to the program's own product version.
    std::optional<platform::RegValue> stored = GuardedGet(platform::HKEY_CURRENT_USER, subKey, L"Version");
    if (stored && stored->type == platform::REG_SZ)
        version = stored->text;
    else if (stored && stored->type == platform::REG_EXPAND_SZ)
        version = ExpandEnvironment(stored->text);
    return version.empty() ? OwnProductVersion() : version;
}

} // namespace util
