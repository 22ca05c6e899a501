/*
 * Keeps one hive in a map keyed by case-folded path, and each key holds a vector of values
 * searched by folded name. NormalisePath checks and collapses caller paths, and every other method
 * expects that normalised form. CreateKey inserts every missing ancestor, so a key's parents are
 * always present. DeleteKey removes a whole subtree by scanning forward in the sorted map. The
 * constructor inserts the root entry and DeleteKey refuses the empty path, so the root always
 * stays.
 */
#include "RegistryHive.h"

#include "platform/TextCodec.h"

namespace platform {

namespace {

constexpr wchar_t kSeparator = L'\\';

bool IsValidKeyChar(wchar_t c)
{
    // Rejects C0 controls below 0x20 and DEL. Code point validity above that is left to
    // IsScalarValue. The separator never reaches this check.
    return c >= 0x20 && c != 0x7F && text::IsScalarValue(c);
}

// Both paths are folded. A separator must follow the parent prefix: "a\\b" is under "a", but "ab"
// is not, and "a" is not under itself because its size is not larger.
bool IsUnder(const std::wstring& foldedPath, const std::wstring& foldedParent)
{
    return foldedPath.size() > foldedParent.size() && foldedPath[foldedParent.size()] == kSeparator &&
           foldedPath.compare(0, foldedParent.size(), foldedParent) == 0;
}

} // namespace

RegistryHive::RegistryHive()
{
    // The root entry, with an empty path, is what CreateKey's at() depends on.
    m_keys.emplace(std::wstring(), Key{});
}

std::optional<std::wstring> RegistryHive::NormalisePath(const std::wstring& subKey)
{
    std::wstring path;
    std::wstring segment;
    // A segment is appended only when it is not empty; this is how doubled, leading and trailing
    // backslashes disappear.
    const auto flush = [&] {
        if (segment.empty())
            return;
        if (!path.empty())
            path += kSeparator;
        path += segment;
        segment.clear();
    };
    for (wchar_t c : subKey) {
        if (c == kSeparator) {
            flush();
            continue;
        }
        // One bad character rejects the whole path; spaces inside a segment are kept as they are.
        if (!IsValidKeyChar(c))
            return std::nullopt;
        segment += c;
    }
    flush();
    return path;
}

bool RegistryHive::IsStorable(const RegValue& value)
{
    // Only these four types are accepted; for any other type, Settings::SetValue returns false
    // before it touches the file.
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_DWORD:
    case REG_BINARY:
        return true;
    default:
        return false;
    }
}

const RegistryHive::Key* RegistryHive::FindKey(const std::wstring& path) const
{
    // The lookup uses the folded path, so any case matches; Key.path keeps the case it was created
    // with.
    const auto it = m_keys.find(text::FoldCase(path));
    return it == m_keys.end() ? nullptr : &it->second;
}

RegistryHive::Key& RegistryHive::CreateKey(const std::wstring& path)
{
    // Walk every prefix that ends at a separator, then the whole path.
    Key* key = &m_keys.at(std::wstring());
    // For "A\\b\\C" the prefixes visited are "A", "A\\b" and "A\\b\\C". try_emplace leaves
    // existing keys alone, so their original case stays. An empty path skips the loop and returns
    // the root.
    for (size_t end = 0; end <= path.size() && !path.empty(); ++end) {
        if (end != path.size() && path[end] != kSeparator)
            continue;
        const std::wstring prefix = path.substr(0, end);
        key = &m_keys.try_emplace(text::FoldCase(prefix), Key{prefix, {}}).first->second;
    }
    return *key;
}

bool RegistryHive::DeleteKey(const std::wstring& path)
{
    const std::wstring folded = text::FoldCase(path);
    // The root's folded path is empty, so refusing the empty path is what keeps the root.
    if (folded.empty())
        return false;
    auto it = m_keys.find(folded);
    if (it == m_keys.end())
        return false;
    // Subkeys sort after their parent but not necessarily right after it
    // ("a b" sorts between "a" and "a\\b"), so test every later key.
    while (it != m_keys.end()) {
        // Keys that share the text prefix without being under it (such as "a b") are stepped over.
        // Sorting keeps every key that starts with the prefix together, so the first key that does
        // not start with it ends the scan.
        if (it->first == folded || IsUnder(it->first, folded))
            it = m_keys.erase(it);
        else if (it->first.compare(0, folded.size(), folded) == 0)
            ++it;
        else
            break;
    }
    return true;
}

const RegValue* RegistryHive::FindValue(const std::wstring& path, const std::wstring& name) const
{
    const Key* key = FindKey(path);
    if (!key)
        return nullptr;
    const Value* value = FindIn(*key, text::FoldCase(name));
    return value ? &value->data : nullptr;
}

bool RegistryHive::SetValue(const std::wstring& path, const std::wstring& name, const RegValue& value)
{
    Key& key = CreateKey(path);
    std::wstring folded = text::FoldCase(name);
    if (Value* existing = FindIn(key, folded)) {
        // An equal value reports no change, so callers can skip rewriting the file. The stored
        // name keeps its first case.
        if (existing->data == value)
            return false;
        existing->data = value;
        return true;
    }
    // New values are appended, so a key keeps its values in creation order.
    key.values.push_back(Value{name, std::move(folded), value});
    return true;
}

bool RegistryHive::DeleteValue(const std::wstring& path, const std::wstring& name)
{
    // Unlike SetValue, this never creates the key.
    auto it = m_keys.find(text::FoldCase(path));
    if (it == m_keys.end())
        return false;
    auto& values = it->second.values;
    const std::wstring folded = text::FoldCase(name);
    for (auto v = values.begin(); v != values.end(); ++v) {
        if (v->folded == folded) {
            values.erase(v);
            return true;
        }
    }
    return false;
}

RegistryHive::Value* RegistryHive::FindIn(Key& key, const std::wstring& foldedName)
{
    // Shares the search with the const overload; the key passed in is non-const, so the pointer it
    // returns may be written through.
    return const_cast<Value*>(FindIn(static_cast<const Key&>(key), foldedName));
}

const RegistryHive::Value* RegistryHive::FindIn(const Key& key, const std::wstring& foldedName)
{
    for (const Value& value : key.values) {
        if (value.folded == foldedName)
            return &value;
    }
    return nullptr;
}

bool operator==(const RegValue& a, const RegValue& b)
{
    if (a.type != b.type)
        return false;
    // Only the member that belongs to the type is compared; for other types, matching types alone
    // count as equal.
    switch (a.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return a.text == b.text;
    case REG_DWORD:
        return a.dword == b.dword;
    case REG_BINARY:
        return a.binary == b.binary;
    default:
        return true;
    }
}

} // namespace platform
