/*
 * Derives short names for log lines from a source file path and a module path, falling back to
 * "unknown" when nothing remains.
 */
#include "diag/LogNames.h"

#include <cstring>

namespace core_log {

namespace {

constexpr size_t kMaxSourceNameChars = 63;
const char* const kUnknown = "unknown";

} // namespace

std::string source_short_name(const char* sourceFile)
{
    if (!sourceFile)
        return kUnknown;
    const char* start = sourceFile;
    for (const char* p = sourceFile; *p; ++p) {
        if (*p == '/' || *p == '\\')
            start = p + 1;
    }
    // At most 63 characters after the last separator are kept, then cut at the first dot:
    // "src/diag/Log.cpp" gives "Log".
    std::string name(start, strnlen(start, kMaxSourceNameChars));
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name.empty() ? kUnknown : name;
}

std::string module_name_from_path(const std::string& modulePath)
{
    // A backslash is looked for only when the path has no slash.
    size_t separator = modulePath.rfind('/');
    if (separator == std::string::npos)
        separator = modulePath.rfind('\\');
    std::string name = separator == std::string::npos ? modulePath : modulePath.substr(separator + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name.empty() ? kUnknown : name;
}

} // namespace core_log
