#pragma once
// How a log line names its origin: "<module>_<source>".

#include <string>

namespace core_log {

// The part of `sourceFile` after its last '/' or '\\' (both count: build paths
// here use '/', code written elsewhere may pass '\\'), at most 63 characters,
// cut at its first '.'. Null or an empty result gives "unknown".
std::string source_short_name(const char* sourceFile);

// The last component of `modulePath` (after the last '/', or, without one,
// after the last '\\'), cut at its last '.'. An empty result gives "unknown".
std::string module_name_from_path(const std::string& modulePath);

} // namespace core_log
