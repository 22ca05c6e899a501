#pragma once
// SV_PRINTF(fmt, first): printf-style checking of a function's
// format. The project prints through C99 formats everywhere (%zu, %lld); for
// mingw's compiler "printf" means msvcrt's older formats, so it is told
// gnu_printf, which other compilers do not know.

#if defined(__MINGW32__)
#define SV_PRINTF(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define SV_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#endif
