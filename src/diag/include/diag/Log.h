#pragma once
// The process-wide debug log. Callers pass their own __FILE__ and level 0:
//   core_log::write_log(__FILE__, 0, "NetCallback  ret_code %d", code);
// With the view switch off a call costs one test and formats nothing.
//
// The switches are the DWORD values "EnableLogToView" and "EnableLogToFile" under
// HKEY_LOCAL_MACHINE\SOFTWARE\MyLog\Log in the settings store, read once at the
// first log call; only the value 1 switches on, and the view switch gates both
// devices. Lines go to the log viewer (a datagram socket "LogView_lvhmgr" in the
// runtime folder) and to the daily file <CommonAppData>/MyLog/MyLog_Y_MM_DD.log.
//
// Wide formats follow the Windows wide printf, so code written for it keeps its
// meaning: %s and %c take wide arguments (wchar_t*, wchar_t); %hs, %S, %hc and %C
// take narrow ones (UTF-8); %ls / %ws / %lc are wide as well; %I64d means %lld.
// Narrow formats are plain printf (checked by the compiler); %ls there converts
// a wide argument to UTF-8.

namespace core_log {

void write_log(const char* sourceFile, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void write_log_w(const char* sourceFile, int level, const wchar_t* format, ...);

} // namespace core_log

#define SVLOG(...) ::core_log::write_log(__FILE__, 0, __VA_ARGS__)
#define SVLOGW(...) ::core_log::write_log_w(__FILE__, 0, __VA_ARGS__)
