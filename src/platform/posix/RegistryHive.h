#pragma once
// One settings hive in memory: keys by backslash path, each with its values.
// Key paths and value names match without regard to case and keep the case
// they were first created with. The root key (empty path) always exists.

#include "platform/Settings.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class RegistryHive {
public:
    struct Value {
        std::wstring name;     // empty for the key's default value
        std::wstring folded;   // name as it is matched
        RegValue data;
    };
    struct Key {
        std::wstring path;   // normalised, original case; empty for the root
        std::vector<Value> values;
    };

    RegistryHive();

    // "Software\\svassistant\\" -> "Software\\svassistant": empty segments
    // are dropped, so leading, trailing and doubled backslashes do no harm.
    // Null when a segment holds a control character or an invalid code point.
    static std::optional<std::wstring> NormalisePath(const std::wstring& subKey);
    // True for the types the store can keep, with text/data that fits the type.
    static bool IsStorable(const RegValue& value);

    // Paths passed below must be normalised.
    const Key* FindKey(const std::wstring& path) const;
    // Creates the key and any missing parents; returns the key.
    Key& CreateKey(const std::wstring& path);
    // Removes the key with all its subkeys; false when it does not exist or is the root.
    bool DeleteKey(const std::wstring& path);

    const RegValue* FindValue(const std::wstring& path, const std::wstring& name) const;
    // Creates the key when needed. True when the stored value changed.
    bool SetValue(const std::wstring& path, const std::wstring& name, const RegValue& value);
    // False when the key or the value does not exist.
    bool DeleteValue(const std::wstring& path, const std::wstring& name);

    // Keys by folded path; a parent sorts before its children.
    const std::map<std::wstring, Key>& Keys() const { return m_keys; }

private:
    static Value* FindIn(Key& key, const std::wstring& foldedName);
    static const Value* FindIn(const Key& key, const std::wstring& foldedName);

    std::map<std::wstring, Key> m_keys;
};

bool operator==(const RegValue& a, const RegValue& b);

} // namespace platform
