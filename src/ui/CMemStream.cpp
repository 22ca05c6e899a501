/*
 * Appends to the byte vector m_bytes, always at its end: raw bytes, little-endian integers, and
 * UTF-16 text prefixed with its unit count.
 */
#include "ui/CMemStream.h"

namespace miniskin {

void CMemStream::WriteBytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void CMemStream::WriteUInt16(uint16_t value)
{
    m_bytes.push_back(uint8_t(value & 0xFF));
    m_bytes.push_back(uint8_t(value >> 8));
}

void CMemStream::WriteUInt32(uint32_t value)
{
    for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t((value >> (8 * i)) & 0xFF));
}

void CMemStream::WriteWideText(const std::wstring& text)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        const uint32_t cp = uint32_t(c);
        // A character at or above 0x10000 becomes two units, so the count can exceed text.size().
        if (cp >= 0x10000) {
            units.push_back(uint16_t(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(uint16_t(cp));
        }
    }
    WriteUInt32(uint32_t(units.size()));
    for (uint16_t u : units) WriteUInt16(u);
}

} // namespace miniskin
