#pragma once
// The platform layer sits below the debug log, so it reports its own problems
// (an unreadable settings hive, a failed spawn) through a sink that the debug
// log installs when it starts. Until then such lines go to stderr.

#include "platform/Printf.h"

namespace platform {

using PlatformLogSink = void (*)(const char* sourceFile, const char* message);

void SetPlatformLogSink(PlatformLogSink sink);
// printf-style; sourceFile is the caller's __FILE__.
void PlatformLog(const char* sourceFile, const char* format, ...) SV_PRINTF(2, 3);

} // namespace platform
