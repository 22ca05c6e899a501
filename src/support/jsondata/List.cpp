/*
 * Holds a list's items in order as shared pointers; reading past the end yields no item, while
 * writing past the end grows the list.
 */
#include "support/jsondata/List.h"

#include "support/jsondata/Value.h"

namespace jsondata {

List::List() : Item(TYPE_LIST) {}

List::~List() = default;

ItemPtr List::At(size_t index) const
{
    // Out of range gives nullptr rather than failing.
    return index < m_items.size() ? m_items[index] : nullptr;
}

void List::Append(ItemPtr item)
{
    m_items.push_back(std::move(item));
}

void List::SetAt(size_t index, ItemPtr item)
{
    // Pads the gap with null values: with two items, SetAt(4, x) appends nulls at 2, 3 and 4, then
    // replaces index 4 with x.
    while (m_items.size() <= index)
        m_items.push_back(Value::MakeNull());
    m_items[index] = std::move(item);
}

} // namespace jsondata
