#include "support/jsondata/Item.h"

namespace jsondata {

Item::~Item() = default;

} // namespace jsondata
