#pragma once
// A map from UTF-8 key to node, ordered byte-wise by key (the order in which
// the writer emits the members).

#include "support/jsondata/Item.h"

#include <map>
#include <string>

namespace jsondata {

class Map : public Item {
public:
    Map();
    ~Map() override;

    size_t Size() const { return m_items.size(); }
    // Null when the key is absent.
    ItemPtr Find(const std::string& key) const;
    void Set(const std::string& key, ItemPtr item);
    bool Remove(const std::string& key);
    const std::map<std::string, ItemPtr>& Items() const { return m_items; }

private:
    std::map<std::string, ItemPtr> m_items;
};

} // namespace jsondata
