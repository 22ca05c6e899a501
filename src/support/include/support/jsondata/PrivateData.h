#pragma once
// The state shared by every copy of one Data handle: the root node (which may
// be absent) and a marker set by every successful change.

#include "support/jsondata/Item.h"

namespace jsondata {

class PrivateData {
public:
    PrivateData() = default;
    explicit PrivateData(ItemPtr root) : m_root(std::move(root)) {}

    const ItemPtr& GetRoot() const { return m_root; }
    void SetRoot(ItemPtr root) { m_root = std::move(root); }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

private:
    ItemPtr m_root;
    bool m_modified = false;
};

} // namespace jsondata
