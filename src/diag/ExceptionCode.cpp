/*
 * Maps a fatal signal and its details to the Windows exception code the reporter expects.
 */
#include "ExceptionCode.h"

#include <csignal>

namespace core_crash {

bool IsStackOverflow(int signal, uint64_t faultAddress, uint64_t stackPointer)
{
    if (signal != SIGSEGV || stackPointer == 0)
        return false;
    // Example: with stack pointer 0x800000, fault 0x7ff000 lies 4,096 bytes below, within 64 KiB,
    // so it counts as a stack overflow.
    if (faultAddress < stackPointer)
        return stackPointer - faultAddress <= kOverflowBelowSp;
    return faultAddress - stackPointer < kOverflowAboveSp;
}

uint32_t ExceptionCodeFor(int signal, int code, uint64_t faultAddress, uint64_t stackPointer)
{
    switch (signal) {
    case SIGSEGV:
        return IsStackOverflow(signal, faultAddress, stackPointer) ? kStackOverflow : kAccessViolation;
    case SIGBUS:
        return kAccessViolation;
    case SIGILL:
        return kIllegalInstruction;
    case SIGFPE:
        return code == FPE_INTDIV || code == FPE_INTOVF ? kIntegerDivideByZero : kFloatDivideByZero;
    case SIGABRT:
        return kFatalAppExit;
    default:
        // Any other signal is reported as an access violation.
        return kAccessViolation;
    }
}

} // namespace core_crash
