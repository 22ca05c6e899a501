/*
 * Reads registers from the ucontext_t a signal handler received, indexed by position in kNames, so
 * Count, Name and Value agree on one order. A null context makes ProgramCounter, StackPointer and
 * Value all return 0.
 */
#include "CrashRegisters.h"

namespace core_crash {

namespace {

#if defined(__x86_64__)
// In the order of the gregs array (sys/ucontext.h, REG_R8 .. REG_CR2).
const char* const kNames[] = {"r8",  "r9",  "r10", "r11", "r12", "r13",    "r14", "r15",
                              "rdi", "rsi", "rbp", "rbx", "rdx", "rax",    "rcx", "rsp",
                              "rip", "eflags", "csgsfs", "err", "trapno", "oldmask", "cr2"};
#elif defined(__aarch64__)
// AArch64 has no single register array: indices 0 to 30 are regs[], 31 is sp, 32 is pc and 33 is
// pstate, the mapping Value follows.
const char* const kNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",  "x9",  "x10",
                              "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21",
                              "x22", "x23", "x24", "x25", "x26", "x27", "x28", "x29", "x30", "sp",  "pc",
                              "pstate"};
#else
// Here Count reports 0, so this lone entry is never listed.
const char* const kNames[] = {""};
#endif

} // namespace

uint64_t CrashRegisters::ProgramCounter() const
{
#if defined(__x86_64__)
    return m_context ? static_cast<uint64_t>(m_context->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
    return m_context ? m_context->uc_mcontext.pc : 0;
#else
    return 0;
#endif
}

uint64_t CrashRegisters::StackPointer() const
{
#if defined(__x86_64__)
    return m_context ? static_cast<uint64_t>(m_context->uc_mcontext.gregs[REG_RSP]) : 0;
#elif defined(__aarch64__)
    return m_context ? m_context->uc_mcontext.sp : 0;
#else
    return 0;
#endif
}

size_t CrashRegisters::Count()
{
#if defined(__x86_64__) || defined(__aarch64__)
    return sizeof(kNames) / sizeof(kNames[0]);
#else
    return 0;
#endif
}

const char* CrashRegisters::Name(size_t index)
{
    // Bounds are checked against the array, not Count, so on other platforms index 0 still yields
    // the empty name.
    return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "";
}

uint64_t CrashRegisters::Value(size_t index) const
{
    if (!m_context || index >= Count())
        return 0;
#if defined(__x86_64__)
    // The x86-64 names follow the gregs order, so the index is used directly; index 16, rip, is
    // REG_RIP.
    return static_cast<uint64_t>(m_context->uc_mcontext.gregs[index]);
#elif defined(__aarch64__)
    if (index < 31)
        return m_context->uc_mcontext.regs[index];
    if (index == 31)
        return m_context->uc_mcontext.sp;
    if (index == 32)
        return m_context->uc_mcontext.pc;
    return m_context->uc_mcontext.pstate;
#else
    return 0;
#endif
}

} // namespace core_crash
