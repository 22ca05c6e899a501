/*
 * Builds each crash-handler log line in a 10,240-byte stack buffer through SafeText and passes it
 * to the log's signal-safe write. Prepare must have run first, so the log already exists when a
 * handler calls Write.
 */
#include "CrashLog.h"

#include "SafeText.h"
#include "diag/log_device_manager.h"

#include <unistd.h>

namespace core_crash {

namespace {

// A reporter command line holds two paths of up to PATH_MAX.
constexpr size_t kLineSize = 10240;

} // namespace

void CrashLog::Prepare()
{
    core_log::log_device_manager::instance().prepare_signal_safe_writes();
}

void CrashLog::Write(const CrashClock& clock, const char* message)
{
    Write(clock, message, "");
}

void CrashLog::Write(const CrashClock& clock, const char* prefix, const char* text, const char* suffix)
{
    // Looks the manager up rather than creating it. A null result or a disabled view drops the
    // line.
    core_log::log_device_manager* log = core_log::log_device_manager::existing();
    if (!log || !log->view_enabled())
        return;
    const CrashTime now = clock.Now();
    char buffer[kLineSize];
    SafeText line(buffer, sizeof buffer);
    line.AddChar('(').AddDecimal(getpid()).Add(") ");
    line.AddDecimalPadded(now.hour, 2).AddChar(':').AddDecimalPadded(now.minute, 2).AddChar(':');
    line.AddDecimalPadded(now.second, 2).AddChar('.').AddDecimalPadded(now.millisecond, 3).AddChar(' ');
    line.Add(log->module_name().c_str()).AddChar('_').Add(kSourceName).Add(": ");
    line.Add(prefix).Add(text).Add(suffix);
    log->write_signal_safe(line.c_str(), static_cast<uint32_t>(line.length()));
}

} // namespace core_crash
