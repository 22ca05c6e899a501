/*
 * Formats a printf-style log call into a MessageBuffer and hands the narrow text to the device
 * manager, for narrow and wide formats alike.
 */
#include "diag/Log.h"

#include "MessageBuffer.h"
#include "diag/log_device_manager.h"

#include <cstdarg>

namespace core_log {

void write_log(const char* sourceFile, int level, const char* format, ...)
{
    log_device_manager& manager = log_device_manager::instance();
    // The check comes before formatting, so a disabled log costs no formatting work.
    if (!manager.view_enabled())
        return;
    MessageBuffer message;
    va_list args;
    va_start(args, format);
    message.format(format, args);
    va_end(args);
    manager.format_and_write(level, sourceFile, message.c_str());
}

void write_log_w(const char* sourceFile, int level, const wchar_t* format, ...)
{
    log_device_manager& manager = log_device_manager::instance();
    if (!manager.view_enabled())
        return;
    MessageBuffer message;
    va_list args;
    va_start(args, format);
    // The wide text reaches the manager as UTF-8.
    message.format_wide(format, args);
    va_end(args);
    manager.format_and_write(level, sourceFile, message.c_str());
}

} // namespace core_log
