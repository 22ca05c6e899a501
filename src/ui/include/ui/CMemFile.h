#pragma once
// A growable in-memory stream with one position for reading and writing.
// A write past the end grows the block by what is missing, but by at least
// 1024 bytes, so that many small writes (the inspection records) reallocate
// rarely. Integers are written little-endian.

#include "ui/CBaseIO.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace minilib {

class CMemFile : public CBaseIO {
public:
    static constexpr size_t kMinGrowth = 1024;

    CMemFile() = default;
    ~CMemFile() override;
    CMemFile(CMemFile&& other) noexcept;
    CMemFile& operator=(CMemFile&& other) noexcept;
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    // Copies min(count, size - position) bytes and advances the position.
    int Read(void* buffer, int count) override;
    // Writes at the position, extending the data; 0 (nothing written) when
    // the block cannot grow or count is negative.
    int Write(const void* buffer, int count) override;

    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    // A 4-byte count of UTF-16 units, then the units (no terminator).
    void WriteWideText(const std::wstring& text);

    // Moves the position, at most to the end of the data.
    void Seek(size_t position) { m_position = position < m_size ? position : m_size; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    size_t Position() const { return m_position; }
    size_t Capacity() const { return m_capacity; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
    size_t m_capacity = 0;
};

} // namespace minilib
