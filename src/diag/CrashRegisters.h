#pragma once
// The crashing thread's registers as the signal handler's context holds them,
// by name, for the dump. Known for x86-64 and AArch64; elsewhere the dump
// carries no registers and the program counter and stack pointer read as 0.

#include <cstddef>
#include <cstdint>
#include <ucontext.h>

namespace core_crash {

class CrashRegisters {
public:
    explicit CrashRegisters(const ucontext_t* context) : m_context(context) {}

    uint64_t ProgramCounter() const;
    uint64_t StackPointer() const;

    static size_t Count();
    static const char* Name(size_t index);
    uint64_t Value(size_t index) const;

private:
    const ucontext_t* m_context;
};

} // namespace core_crash
