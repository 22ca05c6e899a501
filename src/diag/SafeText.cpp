/*
 * Appends characters one at a time into a caller-owned buffer, keeping it NUL-terminated and
 * recording a cut once room runs out. The number methods build their digits in a small local array
 * and feed them through AddChar.
 */
#include "SafeText.h"

namespace core_crash {

SafeText::SafeText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity)
{
    if (m_capacity > 0)
        m_buffer[0] = '\0';
}

size_t SafeText::Length(const char* text)
{
    size_t length = 0;
    // A null text counts as empty.
    while (text && text[length])
        ++length;
    return length;
}

SafeText& SafeText::Add(const char* text)
{
    return Add(text, Length(text));
}

SafeText& SafeText::Add(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        AddChar(text[i]);
    return *this;
}

SafeText& SafeText::AddChar(char c)
{
    // One byte stays reserved for the NUL, so a 16-byte buffer holds 15 characters.
    if (m_length + 1 >= m_capacity) {
        m_truncated = true;
        return *this;
    }
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    return *this;
}

SafeText& SafeText::AddDecimal(long long value)
{
    return AddDecimalPadded(value, 1);
}

SafeText& SafeText::AddDecimalPadded(long long value, int width)
{
    // Works on the magnitude as unsigned, so the most negative value is fine.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        AddChar('-');
    // Width counts digits only, with the sign placed before the padding: -5 at width 3 gives
    // "-005".
    for (int pad = count; pad < width; ++pad)
        AddChar('0');
    while (count > 0)
        AddChar(digits[--count]);
    return *this;
}

SafeText& SafeText::AddHex(uint64_t value, int width)
{
    static const char kDigits[] = "0123456789abcdef";
    char digits[16];
    int count = 0;
    // The do loop writes at least one digit, so 0 becomes "0".
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad)
        AddChar('0');
    while (count > 0)
        AddChar(digits[--count]);
    return *this;
}

} // namespace core_crash
