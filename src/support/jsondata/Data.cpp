/*
 * Implements the Data handle over a tree of Value, List and Map nodes held in a PrivateData that
 * every copy of the handle shares. Each setter builds a node and passes it to SetNode, which
 * splits the path, refuses a node that would contain a map on its own path, creates maps over
 * missing or null nodes, and sets the modified marker. Getters walk the path through maps only
 * with Resolve, then check the node's tag before reading its text. The list calls work on the root
 * alone. Deserialize and Serialize convert the whole root through JsonCppBridge, using JsonCpp's
 * Reader and StyledWriter.
 */
#include "support/jsondata/Data.h"

#include "JsonCppBridge.h"
#include "NumberText.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <exception>
#include <json/reader.h>
#include <json/writer.h>
#include <unordered_set>

namespace jsondata {

namespace {

// SetAt pads a list with nulls up to the index; an index this far past the
// end is a caller's mistake, not a list anybody wants to allocate.
constexpr size_t kMaxListPadding = size_t(1) << 20;

// Empty components are dropped, and the <= bound lets the text after the last slash be read. For
// example, "a//b/" gives {"a","b"}, while "" and "/" give no components.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

// A missing node counts as null, so both absent keys and JSON nulls may be replaced by maps in
// SetNode or by a list in RootAsList.
bool IsNullValue(const ItemPtr& item)
{
    return !item || (item->GetType() == TYPE_NULL && dynamic_cast<const Value*>(item.get()));
}

// A handle without a root is stored as a null value, so Set, Append and SetAt never put an empty
// pointer into a container.
ItemPtr NodeOrNull(const Data& value)
{
    return value.GetRoot() ? value.GetRoot() : Value::MakeNull();
}

// True when any of the containers is reachable from node (node included).
// Trees never hold cycles, so the walk ends.
bool Reaches(const Item* node, const std::unordered_set<const Item*>& containers)
{
    // Only containers are ever in the set, and a scalar holds nothing, so both can stop the walk
    // here.
    if (!node || !node->IsContainer())
        return false;
    if (containers.count(node))
        return true;
    if (auto list = dynamic_cast<const List*>(node)) {
        for (const ItemPtr& child : list->Items())
            if (Reaches(child.get(), containers))
                return true;
    } else if (auto map = dynamic_cast<const Map*>(node)) {
        for (const auto& entry : map->Items())
            if (Reaches(entry.second.get(), containers))
                return true;
    }
    return false;
}

// The maps that a set along components would pass through and that already
// exist; the value stored there must not contain any of them.
std::unordered_set<const Item*> ExistingMapsOnPath(const ItemPtr& root, const std::vector<std::string>& components)
{
    // For {"a","b","c"} this collects the root, root["a"] and root["a"]["b"]. The last component
    // is never followed, because its current node is the one being replaced. The walk ends at the
    // first node that is not a map. For example, d.Set("a/x", d.Get("a")) is refused because the
    // node contains root["a"].
    std::unordered_set<const Item*> maps;
    auto map = std::dynamic_pointer_cast<Map>(root);
    for (size_t i = 0; map; ++i) {
        maps.insert(map.get());
        if (i + 1 >= components.size())
            break;
        map = std::dynamic_pointer_cast<Map>(map->Find(components[i]));
    }
    return maps;
}

} // namespace

Data::Data() : m_data(std::make_shared<PrivateData>()) {}

Data::Data(ItemPtr root) : m_data(std::make_shared<PrivateData>(std::move(root))) {}

Data::Data(bool value) : Data(ItemPtr(Value::MakeBool(value))) {}

Data::Data(int value) : Data(ItemPtr(Value::MakeInt(value))) {}

Data::Data(unsigned int value) : Data(ItemPtr(Value::MakeUInt(value))) {}

Data::Data(std::int64_t value) : Data(ItemPtr(Value::MakeInt(value))) {}

Data::Data(std::uint64_t value) : Data(ItemPtr(Value::MakeUInt(value))) {}

Data::Data(double value) : Data(ItemPtr(Value::MakeReal(value))) {}

Data::Data(const std::string& value) : Data(ItemPtr(Value::MakeString(value))) {}

Data::Data(const char* value) : Data(ItemPtr(Value::MakeString(value ? value : ""))) {}

Data::Data(const std::wstring& value) : Data(ItemPtr(Value::MakeString(util::WideToMultiByte(value, util::CP_UTF8)))) {}

Data::Data(const wchar_t* value) : Data(value ? std::wstring(value) : std::wstring()) {}

Data::Data(std::nullptr_t) : Data(ItemPtr(Value::MakeNull())) {}

Data Data::Null()
{
    return Data(nullptr);
}

Data::~Data() = default;

bool Data::Set(const std::string& path, const Data& value)
{
    return SetNode(path, NodeOrNull(value));
}

bool Data::Set(const std::string& path, bool value)
{
    return SetNode(path, Value::MakeBool(value));
}

bool Data::Set(const std::string& path, int value)
{
    return SetNode(path, Value::MakeInt(value));
}

bool Data::Set(const std::string& path, unsigned int value)
{
    return SetNode(path, Value::MakeUInt(value));
}

bool Data::Set(const std::string& path, std::int64_t value)
{
    return SetNode(path, Value::MakeInt(value));
}

bool Data::Set(const std::string& path, std::uint64_t value)
{
    return SetNode(path, Value::MakeUInt(value));
}

bool Data::Set(const std::string& path, double value)
{
    return SetNode(path, Value::MakeReal(value));
}

bool Data::Set(const std::string& path, const std::string& value)
{
    return SetNode(path, Value::MakeString(value));
}

bool Data::Set(const std::string& path, const char* value)
{
    return SetNode(path, Value::MakeString(value ? value : ""));
}

bool Data::Set(const std::string& path, const std::wstring& value)
{
    return SetNode(path, Data(value).GetRoot());
}

bool Data::Set(const std::string& path, const wchar_t* value)
{
    return SetNode(path, Data(value).GetRoot());
}

bool Data::Set(const std::string& path, std::nullptr_t)
{
    return SetNull(path);
}

bool Data::SetNull(const std::string& path)
{
    return SetNode(path, Value::MakeNull());
}

bool Data::SetNode(const std::string& path, ItemPtr node)
{
    std::vector<std::string> components = SplitPath(path);
    // An empty path replaces the root itself, and the new root is inside nothing, so no cycle
    // check is needed.
    if (components.empty()) {
        m_data->SetRoot(std::move(node));
        m_data->SetModified(true);
        return true;
    }
    // The check runs before anything is created, so a refused value leaves the tree untouched.
    if (Reaches(node.get(), ExistingMapsOnPath(m_data->GetRoot(), components)))
        return false;
    if (IsNullValue(m_data->GetRoot()))
        m_data->SetRoot(std::make_shared<Map>());
    auto map = std::dynamic_pointer_cast<Map>(m_data->GetRoot());
    // A root that is a list or a non-null scalar cannot be walked by key.
    if (!map)
        return false;
    // Each intermediate component must be a map or become one. Maps created at earlier components
    // stay in the tree if a later component meets a scalar or a list and the call returns false.
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        ItemPtr child = map->Find(components[i]);
        if (IsNullValue(child)) {
            child = std::make_shared<Map>();
            map->Set(components[i], child);
        }
        map = std::dynamic_pointer_cast<Map>(child);
        if (!map)
            return false;
    }
    map->Set(components.back(), std::move(node));
    m_data->SetModified(true);
    return true;
}

ItemPtr Data::Resolve(const std::string& path) const
{
    // An empty path returns the root, which may itself be absent. A missing key yields null, and
    // the next component then fails the Map cast.
    ItemPtr node = m_data->GetRoot();
    for (const std::string& component : SplitPath(path)) {
        auto map = dynamic_cast<const Map*>(node.get());
        if (!map)
            return nullptr;
        node = map->Find(component);
    }
    return node;
}

std::shared_ptr<Value> Data::ResolveValue(const std::string& path, uint32_t type) const
{
    auto value = std::dynamic_pointer_cast<Value>(Resolve(path));
    // The tag must match exactly, so a string "12" fails GetInt and a number fails GetString.
    return value && value->GetType() == type ? value : nullptr;
}

Data Data::Get(const std::string& path) const
{
    // The new handle gets its own PrivateData, so it shares the node but not the modified marker.
    // Set with an empty path on it replaces only that handle's root, not the node inside this
    // tree.
    return Data(Resolve(path));
}

bool Data::IsNull(const std::string& path) const
{
    // A path that does not resolve also counts as null.
    return IsNullValue(Resolve(path));
}

bool Data::GetBool(const std::string& path, bool* out) const
{
    auto value = ResolveValue(path, TYPE_BOOL);
    if (!value || !out)
        return false;
    std::string lower = value->GetText();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The comparison ignores case, so a stored "TRUE" reads as true. Any other text fails even
    // though the tag is TYPE_BOOL.
    if (lower != "true" && lower != "false")
        return false;
    *out = lower == "true";
    return true;
}

bool Data::GetInt(const std::string& path, int* out) const
{
    std::int64_t wide = 0;
    // The value is read at 64 bits and then narrowed. For example, 3000000000 succeeds through
    // GetInt64 but fails here.
    if (!GetInt64(path, &wide) || wide < INT_MIN || wide > INT_MAX || !out)
        return false;
    *out = static_cast<int>(wide);
    return true;
}

bool Data::GetUInt(const std::string& path, unsigned int* out) const
{
    std::uint64_t wide = 0;
    if (!GetUInt64(path, &wide) || wide > UINT_MAX || !out)
        return false;
    *out = static_cast<unsigned int>(wide);
    return true;
}

bool Data::GetInt64(const std::string& path, std::int64_t* out) const
{
    auto value = ResolveValue(path, TYPE_NUMBER);
    return value && out && NumberText::ParseInt64(value->GetText(), out);
}

bool Data::GetUInt64(const std::string& path, std::uint64_t* out) const
{
    auto value = ResolveValue(path, TYPE_NUMBER);
    return value && out && NumberText::ParseUInt64(value->GetText(), out);
}

bool Data::GetDouble(const std::string& path, double* out) const
{
    auto value = ResolveValue(path, TYPE_NUMBER);
    return value && out && NumberText::ParseDouble(value->GetText(), out);
}

bool Data::GetString(const std::string& path, std::string* out) const
{
    auto value = ResolveValue(path, TYPE_STRING);
    if (!value || !out)
        return false;
    *out = value->GetText();
    return true;
}

bool Data::GetWString(const std::string& path, std::wstring* out) const
{
    auto value = ResolveValue(path, TYPE_STRING);
    if (!value || !out)
        return false;
    std::wstring wide;
    // An empty text, or one whose first byte is NUL, gives an empty wide string without
    // conversion. Otherwise, malformed UTF-8 fails the call and leaves *out alone.
    if (!value->GetText().empty() && value->GetText()[0] != '\0' &&
        !util::MultiByteToWide(value->GetText(), wide, util::CP_UTF8))
        return false;
    *out = std::move(wide);
    return true;
}

std::vector<std::string> Data::GetKeys(const std::string& path) const
{
    std::vector<std::string> keys;
    // The keys come out in Map's byte-wise key order, not in the order they were set or parsed.
    if (auto map = std::dynamic_pointer_cast<Map>(Resolve(path)))
        for (const auto& entry : map->Items())
            keys.push_back(entry.first);
    return keys;
}

List* Data::RootAsList()
{
    // The conversion happens before the caller's checks, so a refused Append or SetAt on a missing
    // root still leaves an empty list as the root.
    if (IsNullValue(m_data->GetRoot()))
        m_data->SetRoot(std::make_shared<List>());
    return dynamic_cast<List*>(m_data->GetRoot().get());
}

bool Data::Append(const Data& value)
{
    List* list = RootAsList();
    ItemPtr node = NodeOrNull(value);
    // This refuses storing the list inside itself, as in d.Append(d), or any container that holds
    // it.
    if (!list || Reaches(node.get(), {list}))
        return false;
    list->Append(std::move(node));
    m_data->SetModified(true);
    return true;
}

bool Data::SetAt(size_t index, const Data& value)
{
    List* list = RootAsList();
    ItemPtr node = NodeOrNull(value);
    // The index may pass the end by at most kMaxListPadding. On an empty list, index 1048576 is
    // accepted and padded with nulls, while 1048577 is refused.
    if (!list || index > list->Size() + kMaxListPadding || Reaches(node.get(), {list}))
        return false;
    list->SetAt(index, std::move(node));
    m_data->SetModified(true);
    return true;
}

size_t Data::Size() const
{
    // Only the root is considered; a map or scalar root has size 0, and GetAt on it returns a
    // handle without a root.
    auto list = dynamic_cast<const List*>(m_data->GetRoot().get());
    return list ? list->Size() : 0;
}

Data Data::GetAt(size_t index) const
{
    auto list = dynamic_cast<const List*>(m_data->GetRoot().get());
    return Data(list ? list->At(index) : nullptr);
}

bool Data::Deserialize(const std::string& text)
{
    try {
        Json::Reader reader;
        Json::Value json;
        // The third argument asks JsonCpp to collect comments. On a parse failure this returns
        // before SetRoot, so the old tree stays.
        if (!reader.parse(text, json, true))
            return false;
        // Replacing the root here does not set the modified marker.
        m_data->SetRoot(JsonCppBridge::ToTree(json));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Data::Serialize(std::string* out) const
{
    if (!out)
        return false;
    try {
        Json::StyledWriter writer;
        *out = writer.write(JsonCppBridge::ToJson(m_data->GetRoot().get()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string Data::ToString() const
{
    std::string text;
    // When Serialize fails, text stays empty, so an empty result means failure.
    Serialize(&text);
    return text;
}

uint32_t Data::GetType() const
{
    // A missing root and a null node both report TYPE_NULL; GetRoot tells them apart.
    return m_data->GetRoot() ? m_data->GetRoot()->GetType() : TYPE_NULL;
}

const ItemPtr& Data::GetRoot() const
{
    return m_data->GetRoot();
}

bool Data::IsModified() const
{
    return m_data->IsModified();
}

void Data::SetModified(bool modified)
{
    m_data->SetModified(modified);
}

} // namespace jsondata
