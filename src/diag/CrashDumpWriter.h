#pragma once
// Writes a crash dump in our own format (docs/crash-handling.md) to an open
// file, from inside a signal handler: only async-signal-safe calls, buffers on
// the (alternate) stack, every piece written with write(2).
//
//   SVDUMP 1
//   program <path>            title <title>        version <file version>
//   build-id <hex>            pid <n>              tid <n>
//   time <YYYY-MM-DD hh:mm:ss>  (local)
//   signal <n> <name>         code <si_code>       fault-address 0x<hex>
//   exception-code <signed decimal> 0x<hex>
//   registers <n>             then n lines "<name> 0x<hex>"
//   backtrace <n>             then n lines "0x<hex>", the crash address first
//   stack 0x<start> <length>  then <length> raw bytes and a line break
//   maps                      then /proc/self/maps as it is
//   end
//
// One item per line; the section order is the order of reliability, so a
// dump cut short by a second fault still holds the crash facts. "end" marks a
// dump that was written whole.

#include "CrashClock.h"

#include <cstddef>
#include <cstdint>
#include <ucontext.h>

namespace core_crash {

class CrashSetup;

struct CrashFacts {
    int signal = 0;
    int code = 0;
    uint64_t faultAddress = 0;
    uint32_t exceptionCode = 0;
    long pid = 0;
    long tid = 0;
    CrashTime time;
    const ucontext_t* context = nullptr;
};

class CrashDumpWriter {
public:
    static constexpr size_t kMaxFrames = 64;
    static constexpr size_t kStackCopyBytes = 32 * 1024;

    CrashDumpWriter(int fd, const CrashSetup& setup) : m_fd(fd), m_setup(setup) {}

    // Writes the whole dump; false when any write failed.
    bool Write(const CrashFacts& facts);

    static const char* SignalName(int signal);

private:
    void WriteHeader(const CrashFacts& facts);
    void WriteRegisters(const CrashFacts& facts);
    void WriteBacktrace(const CrashFacts& facts);
    void WriteStack(const CrashFacts& facts);
    void WriteMaps();
    void WriteBytes(const void* data, size_t length);
    void WriteLine(const char* text, size_t length);

    int m_fd;
    const CrashSetup& m_setup;
    bool m_ok = true;
};

} // namespace core_crash
