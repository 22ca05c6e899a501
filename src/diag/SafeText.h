#pragma once
// A text built in a fixed buffer with async-signal-safe code only (no
// allocation, no locale, no stdio), for the crash handler. Text that does not
// fit is cut; the buffer always holds a NUL-terminated string.

#include <cstddef>
#include <cstdint>

namespace core_crash {

class SafeText {
public:
    SafeText(char* buffer, size_t capacity);

    SafeText& Add(const char* text);
    SafeText& Add(const char* text, size_t length);
    SafeText& AddChar(char c);
    SafeText& AddDecimal(long long value);
    // Zero-padded to `width` digits (at least).
    SafeText& AddDecimalPadded(long long value, int width);
    // Lowercase hexadecimal, zero-padded to `width` digits, no prefix.
    SafeText& AddHex(uint64_t value, int width = 1);

    const char* c_str() const { return m_buffer; }
    size_t length() const { return m_length; }
    // True when something was cut for want of room.
    bool truncated() const { return m_truncated; }

    static size_t Length(const char* text);

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_truncated = false;
};

} // namespace core_crash
