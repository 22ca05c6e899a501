/*
 * Carries out the public settings calls on one hive per root. Each call normalises the subkey
 * first, and an invalid path returns false or empty before any file access. Lookups go through
 * SettingsStore::Read, which takes no lock. Changes go through ModifyKey into
 * SettingsStore::Modify, which runs under the lock. Each edit lambda returns Unchanged (success
 * with nothing written), Changed (written) or Failed (false with nothing written).
 */
#include "platform/Settings.h"

#include "RegistryHive.h"
#include "SettingsStore.h"

namespace platform {

namespace Settings {

namespace {

using Change = SettingsStore::Change;

// Runs a change on the hive of root at the normalised subKey; an invalid key
// path fails before the file is touched.
template <typename Fn>
bool ModifyKey(HKEY root, const std::wstring& subKey, Fn&& change)
{
    const auto path = RegistryHive::NormalisePath(subKey);
    if (!path)
        return false;
    return SettingsStore(root).Modify([&](RegistryHive& hive) { return change(hive, *path); });
}

} // namespace

bool KeyExists(HKEY root, const std::wstring& subKey)
{
    const auto path = RegistryHive::NormalisePath(subKey);
    // An invalid path skips the read. An unreadable hive gives null, which reports the key as
    // absent.
    const auto hive = path ? SettingsStore(root).Read() : nullptr;
    return hive && hive->FindKey(*path) != nullptr;
}

bool CreateKey(HKEY root, const std::wstring& subKey)
{
    return ModifyKey(root, subKey, [](RegistryHive& hive, const std::wstring& path) {
        // An existing key returns Unchanged, so the call succeeds without rewriting the file.
        if (hive.FindKey(path))
            return Change::Unchanged;
        hive.CreateKey(path);
        return Change::Changed;
    });
}

std::optional<RegValue> GetValue(HKEY root, const std::wstring& subKey, const std::wstring& name)
{
    const auto path = RegistryHive::NormalisePath(subKey);
    const auto hive = path ? SettingsStore(root).Read() : nullptr;
    if (!hive)
        return std::nullopt;
    // Case folding of the name happens inside FindValue, not here.
    const RegValue* value = hive->FindValue(*path, name);
    if (!value)
        return std::nullopt;
    return *value;
}

bool SetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, const RegValue& value)
{
    // The type is checked before any folder is created or any lock is taken.
    if (!RegistryHive::IsStorable(value))
        return false;
    return ModifyKey(root, subKey, [&](RegistryHive& hive, const std::wstring& path) {
        // The key's existence is read first because hive.SetValue creates the key.
        const bool keyExisted = hive.FindKey(path) != nullptr;
        const bool valueChanged = hive.SetValue(path, name, value);
        return (valueChanged || !keyExisted) ? Change::Changed : Change::Unchanged;
    });
}

bool DeleteValue(HKEY root, const std::wstring& subKey, const std::wstring& name)
{
    return ModifyKey(root, subKey, [&](RegistryHive& hive, const std::wstring& path) {
        // A missing key or value maps to Failed, so the call returns false and nothing is written.
        return hive.DeleteValue(path, name) ? Change::Changed : Change::Failed;
    });
}

bool DeleteKey(HKEY root, const std::wstring& subKey)
{
    return ModifyKey(root, subKey, [](RegistryHive& hive, const std::wstring& path) {
        // A root path returns Failed: a subKey of "\\" normalises to "", and the hive refuses to
        // delete that path.
        return hive.DeleteKey(path) ? Change::Changed : Change::Failed;
    });
}

std::string HivePath(HKEY root)
{
    return SettingsStore::HivePath(root);
}

} // namespace Settings
} // namespace platform
