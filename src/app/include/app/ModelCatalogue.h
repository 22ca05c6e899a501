#pragma once
// The model catalogue as the list page can show it: the service's "model"
// list without the entries no row could work with. An entry is kept when it
// is an object with a non-empty string "value" (what the runtime and the
// install record are asked for) and, when it has a "label", that label is a
// string. Every entry left out is logged with its index and the reason.

#include "support/jsondata/Data.h"

#include <string>

namespace app {

class CModelCatalogue {
public:
    // The usable entries of list, in order (shared with list, not copied).
    static jsondata::Data UsableEntries(const jsondata::Data& list);
    // Why no row can be made of entry; empty when one can.
    static std::string Defect(const jsondata::Data& entry);
};

} // namespace app
