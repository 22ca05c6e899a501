#pragma once
// A growing in-memory byte stream; integers are written little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace miniskin {

class CMemStream {
public:
    void WriteBytes(const void* data, size_t size);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    // A 4-byte count of UTF-16 units, then the units (no terminator).
    void WriteWideText(const std::wstring& text);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace miniskin
