/*
 * Formats printf-style messages and hands them to the installed sink, or to stderr with a program
 * prefix when none is set. SetPlatformLogSink may run on any thread; its release store pairs with
 * the acquire load here.
 */
#include "platform/PlatformLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {
std::atomic<PlatformLogSink> g_sink{nullptr};
}

void SetPlatformLogSink(PlatformLogSink sink)
{
    g_sink.store(sink, std::memory_order_release);
}

void PlatformLog(const char* sourceFile, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures the length on a copy, since this first vsnprintf consumes its va_list; a negative
    // result (format error) leaves the message empty.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);

    // sourceFile reaches only the sink; the stderr line leaves it out.
    if (PlatformLogSink sink = g_sink.load(std::memory_order_acquire)) {
        sink(sourceFile ? sourceFile : "", message.c_str());
        return;
    }
    // One fputs per line, so lines of several threads do not interleave.
    std::fputs(("svassistant: " + message + "\n").c_str(), stderr);
}

} // namespace platform
