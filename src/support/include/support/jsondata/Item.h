#pragma once
// The abstract node of a JSON tree. Every node carries a type tag that says
// what it is; scalars are Value, containers List and Map.

#include <cstdint>
#include <memory>

namespace jsondata {

// Type tags. The numbers are stable: they are what callers compare against.
enum ItemType : uint32_t {
    TYPE_NULL = 0,
    TYPE_BOOL = 1,
    TYPE_NUMBER = 2,
    TYPE_STRING = 3,
    TYPE_LIST = 4,
    TYPE_MAP = 5,
};

class Item;
using ItemPtr = std::shared_ptr<Item>;

class Item {
public:
    explicit Item(uint32_t type) : m_type(type) {}
    virtual ~Item();

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    uint32_t GetType() const { return m_type; }
    bool IsContainer() const { return m_type == TYPE_LIST || m_type == TYPE_MAP; }

private:
    uint32_t m_type;
};

} // namespace jsondata
