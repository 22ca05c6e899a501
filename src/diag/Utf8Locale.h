#pragma once
// Switches the calling thread to the "C.UTF-8" locale for as long as it lives.
// Log messages are formatted the same whatever locale the program chose:
// '.' as decimal point, and wide <-> narrow conversions in UTF-8 (the local
// code page of this system). Only the calling thread is affected.

#include <locale.h>

namespace core_log {

class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale();

    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_previous = nullptr;
};

} // namespace core_log
