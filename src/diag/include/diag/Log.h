#pragma once
// The process-wide debug log. Callers pass their own __FILE__ and level 0:
//   core_log::write_log(__FILE__, 0, "NetCallback  ret_code %d", code);
// With the view switch off a call costs one test and formats nothing.

namespace core_log {

void write_log(const char* sourceFile, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void write_log_w(const char* sourceFile, int level, const wchar_t* format, ...);

} // namespace core_log

#define SVLOG(...) ::core_log::write_log(__FILE__, 0, __VA_ARGS__)
#define SVLOGW(...) ::core_log::write_log_w(__FILE__, 0, __VA_ARGS__)
