#pragma once
// Conversion between the tree and JsonCpp values, both ways, recursively.

#include "support/jsondata/Item.h"

namespace Json {
class Value;
}

namespace jsondata {

class JsonCppBridge {
public:
    // null -> null value; int/uint -> number (full width); real -> number
    // "%f"; string -> string; bool -> bool; array -> List; object -> Map.
    static ItemPtr ToTree(const Json::Value& json);
    // No node and unknown tags -> null; numbers as described in Data.h;
    // a number text that is no number at all -> string.
    static Json::Value ToJson(const Item* item);
};

} // namespace jsondata
