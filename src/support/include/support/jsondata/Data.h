#pragma once
// jsondata::Data: the handle through which every service payload, the report
// queue and the install record are built, read, parsed and written.
//
//   jsondata::Data body;
//   body.Set("header/version", L"1.0.0.1");
//   body.Set("content/cmdid", 12);
//   std::string text = body.ToString();   // JsonCpp's styled layout
//
// Copying a Data shares its state: both handles see later changes. A Data got
// from Get or GetAt shares the node inside the tree it came from. Nothing is
// ever copied deeply.
//
// Paths are split at '/', every component a map key; empty components are
// skipped, so "" and "/" both name the root. Lists are reached with GetAt.
//
// Numbers are kept as text. Integers from JSON keep their full 64-bit width;
// when written, an integer within 32 bits becomes a JSON integer, a wider one
// a JSON real as long as a double holds it exactly, otherwise a 64-bit JSON
// integer so that no digit is lost.

#include "support/jsondata/Item.h"
#include "support/jsondata/List.h"
#include "support/jsondata/Map.h"
#include "support/jsondata/PrivateData.h"
#include "support/jsondata/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jsondata {

class Data {
public:
    // A handle without a root node.
    Data();
    Data(bool value);
    Data(int value);
    Data(unsigned int value);
    Data(std::int64_t value);
    Data(std::uint64_t value);
    Data(double value);
    Data(const std::string& value);
    Data(const char* value);
    // Converted to UTF-8; an empty or unconvertible text gives an empty string.
    Data(const std::wstring& value);
    Data(const wchar_t* value);
    // A null value node (tag 0), as opposed to no node at all.
    Data(std::nullptr_t);
    // Any other pointer would silently become a boolean.
    template <class T>
    Data(const T*) = delete;

    static Data Null();
    // A handle on an existing node (shared, not copied).
    explicit Data(ItemPtr root);

    virtual ~Data();
    Data(const Data&) = default;
    Data& operator=(const Data&) = default;

    // Setting by path. On a missing or null root (or intermediate node) maps
    // are created; meeting any other node on the way fails and leaves the
    // tree as it was from there on. An empty path replaces the root. A value
    // that would end up containing itself is refused.
    bool Set(const std::string& path, const Data& value);
    bool Set(const std::string& path, bool value);
    bool Set(const std::string& path, int value);
    bool Set(const std::string& path, unsigned int value);
    bool Set(const std::string& path, std::int64_t value);
    bool Set(const std::string& path, std::uint64_t value);
    bool Set(const std::string& path, double value);
    bool Set(const std::string& path, const std::string& value);
    bool Set(const std::string& path, const char* value);
    bool Set(const std::string& path, const std::wstring& value);
    bool Set(const std::string& path, const wchar_t* value);
    bool Set(const std::string& path, std::nullptr_t);
    template <class T>
    bool Set(const std::string& path, const T*) = delete;
    bool SetNull(const std::string& path);

    // Reading by path. The typed getters write *out only on success and need
    // the node's tag to match: numbers are not strings and strings not numbers.
    Data Get(const std::string& path) const;
    bool IsNull(const std::string& path = std::string()) const;
    bool GetBool(const std::string& path, bool* out) const;
    // Integers: base 16 after a leading "0x", else base 10; the whole text
    // must be a number within the range of the target type.
    bool GetInt(const std::string& path, int* out) const;
    bool GetUInt(const std::string& path, unsigned int* out) const;
    bool GetInt64(const std::string& path, std::int64_t* out) const;
    bool GetUInt64(const std::string& path, std::uint64_t* out) const;
    bool GetDouble(const std::string& path, double* out) const;
    bool GetString(const std::string& path, std::string* out) const;
    bool GetWString(const std::string& path, std::wstring* out) const;
    // Keys of the map at path, in order; empty when it is not a map.
    std::vector<std::string> GetKeys(const std::string& path = std::string()) const;

    // Lists. A missing or null root becomes an empty list first.
    bool Append(const Data& value);
    bool SetAt(size_t index, const Data& value);
    size_t Size() const;
    Data GetAt(size_t index) const;

    // Text. Deserialize keeps the tree when the text does not parse.
    bool Deserialize(const std::string& text);
    bool Serialize(std::string* out) const;
    std::string ToString() const;

    // The root's tag; TYPE_NULL when there is no root.
    uint32_t GetType() const;
    const ItemPtr& GetRoot() const;
    bool IsModified() const;
    void SetModified(bool modified);

private:
    // The node at path, or null when the path does not resolve.
    ItemPtr Resolve(const std::string& path) const;
    std::shared_ptr<Value> ResolveValue(const std::string& path, uint32_t type) const;
    bool SetNode(const std::string& path, ItemPtr node);
    List* RootAsList();

    std::shared_ptr<PrivateData> m_data;
};

} // namespace jsondata
