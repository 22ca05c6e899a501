#pragma once
// The Windows exception code a fatal signal stands for, as the crash reporter
// expects it (docs/crash-handling.md has the table):
//
//   SIGSEGV, SIGBUS                  0xC0000005  access violation
//   SIGSEGV near the stack pointer   0xC00000FD  stack overflow
//   SIGILL                           0xC000001D  illegal instruction
//   SIGFPE integer divide/overflow   0xC0000094  integer division by zero
//   SIGFPE otherwise                 0xC000008E  floating-point division by zero
//   SIGABRT                          0x40000015  fatal application exit (abort)

#include <cstdint>

namespace core_crash {

constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kStackOverflow = 0xC00000FD;
constexpr uint32_t kIllegalInstruction = 0xC000001D;
constexpr uint32_t kIntegerDivideByZero = 0xC0000094;
constexpr uint32_t kFloatDivideByZero = 0xC000008E;
constexpr uint32_t kFatalAppExit = 0x40000015;

// A SIGSEGV whose fault address lies this close to the stack pointer is a
// stack overflow: the thread ran into the guard page (or, on the main thread,
// the stack could not grow). Frames are entered by moving the stack pointer
// first and touching the frame afterwards, hence the larger room above it.
constexpr uint64_t kOverflowBelowSp = 64 * 1024;
constexpr uint64_t kOverflowAboveSp = 1024 * 1024;

bool IsStackOverflow(int signal, uint64_t faultAddress, uint64_t stackPointer);
uint32_t ExceptionCodeFor(int signal, int code, uint64_t faultAddress, uint64_t stackPointer);
// The code as the reporter's command line shows it: a signed decimal.
inline int32_t SignedExceptionCode(uint32_t code)
{
    return static_cast<int32_t>(code);
}

} // namespace core_crash
