#include "diag/base_log_device.h"

namespace core_log {

// Defined out of line so the class's vtable lives in this library.
base_log_device::~base_log_device() = default;

} // namespace core_log
