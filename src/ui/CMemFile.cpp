/*
 * A growable in-memory file: a malloc'd buffer with a size, a capacity and one position shared by
 * Read and Write. Writing past the end grows the buffer with realloc and extends the size. The
 * typed writers add little-endian integers and UTF-16 text prefixed with its length. Moving
 * empties the source.
 */
#include "ui/CMemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace minilib {

CMemFile::~CMemFile() { std::free(m_data); }

CMemFile::CMemFile(CMemFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_position(std::exchange(other.m_position, 0)), m_capacity(std::exchange(other.m_capacity, 0))
{
}

CMemFile& CMemFile::operator=(CMemFile&& other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_position = std::exchange(other.m_position, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

int CMemFile::Read(void* buffer, int count)
{
    if (count <= 0 || !buffer) return 0;
    // Reads at most what remains after the position; at the end it returns 0.
    const size_t n = std::min(size_t(count), m_size - m_position);
    if (n > 0) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return int(n);
}

int CMemFile::Write(const void* buffer, int count)
{
    if (count <= 0 || !buffer) return 0;
    const size_t end = m_position + size_t(count);
    if (end > m_capacity) {
        // Grows by what the write needs or by kMinGrowth, whichever is larger.
        const size_t capacity = m_capacity + std::max(end - m_capacity, kMinGrowth);
        auto* grown = static_cast<uint8_t*>(std::realloc(m_data, capacity));
        // When realloc fails, the old buffer is kept and nothing is written.
        if (!grown) return 0;
        m_data = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_position, buffer, size_t(count));
    m_position = end;
    // Writing inside the data overwrites it; the size only ever grows.
    m_size = std::max(m_size, end);
    return count;
}

void CMemFile::WriteUInt16(uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    Write(bytes, 2);
}

void CMemFile::WriteUInt32(uint32_t value)
{
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t((value >> (8 * i)) & 0xFF);
    Write(bytes, 4);
}

void CMemFile::WriteWideText(const std::wstring& text)
{
    std::vector<uint8_t> units;
    units.reserve(text.size() * 2);
    auto put = [&units](uint32_t unit) {
        units.push_back(uint8_t(unit & 0xFF));
        units.push_back(uint8_t((unit >> 8) & 0xFF));
    };
    for (wchar_t c : text) {
        const uint32_t cp = uint32_t(c);
        // Characters above the BMP become surrogate pairs: U+1F600 gives 0xF600, which splits into
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    // The prefix counts UTF-16 units, not bytes.
    WriteUInt32(uint32_t(units.size() / 2));
    Write(units.data(), int(units.size()));
}

} // namespace minilib
