/*
 * Keeps an object's members by key as shared item pointers; each key holds one item.
 */
#include "support/jsondata/Map.h"

namespace jsondata {

Map::Map() : Item(TYPE_MAP) {}

Map::~Map() = default;

ItemPtr Map::Find(const std::string& key) const
{
    auto it = m_items.find(key);
    // A missing key gives nullptr.
    return it == m_items.end() ? nullptr : it->second;
}

void Map::Set(const std::string& key, ItemPtr item)
{
    // An existing key's item is replaced.
    m_items[key] = std::move(item);
}

bool Map::Remove(const std::string& key)
{
    // True only when the key was present.
    return m_items.erase(key) > 0;
}

} // namespace jsondata
