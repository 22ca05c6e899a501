#pragma once
// An ordered sequence of nodes. Elements are shared, never copied.

#include "support/jsondata/Item.h"

#include <cstddef>
#include <vector>

namespace jsondata {

class List : public Item {
public:
    List();
    ~List() override;

    size_t Size() const { return m_items.size(); }
    // Null when index is out of range.
    ItemPtr At(size_t index) const;
    void Append(ItemPtr item);
    // Pads with null values up to index, then replaces the element there.
    void SetAt(size_t index, ItemPtr item);
    const std::vector<ItemPtr>& Items() const { return m_items; }

private:
    std::vector<ItemPtr> m_items;
};

} // namespace jsondata
