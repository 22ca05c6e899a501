/*
 * Finds one named section in an ELF file and copies out its bytes. ReadSection reads the
 * identification bytes to choose the class and byte order. A SectionTable of matching header types
 * then reads the section header table, the section name table and each header in turn through one
 * ElfFile. ElfFile bounds every read by the file's size, and FromFile turns each field into host
 * order. The caller's maxSize is checked before the section's bytes are read.
 */
#include "ElfSectionReader.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace util {

namespace {

// Section header tables beyond this are not believed.
constexpr uint64_t kMaxSections = 1 << 16;
// The section name table is read whole into memory, so its size is capped.
constexpr uint64_t kMaxNameTable = 1 << 24;

class ElfFile {
public:
    // The size stays 0 when open or fstat fails or the path is no regular file, so every read of
    // one or more bytes fails.
    explicit ElfFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info;
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            m_size = static_cast<uint64_t>(info.st_size);
    }
    ~ElfFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    bool Read(uint64_t offset, uint64_t size, void* out) const
    {
        // Checking offset first keeps m_size - offset from wrapping below zero.
        if (m_fd < 0 || offset > m_size || size > m_size - offset)
            return false;
        auto* bytes = static_cast<char*>(out);
        // pread may return fewer bytes than asked, so the loop carries on; an error or an early
        // end of file ends it with false.
        while (size > 0) {
            ssize_t got = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            bytes += got;
            offset += static_cast<uint64_t>(got);
            size -= static_cast<uint64_t>(got);
        }
        return true;
    }

    bool ReadString(uint64_t offset, uint64_t size, std::string& out) const
    {
        // Checked before resize, so a size taken from the file cannot force an allocation larger
        // than the file.
        if (size > m_size)
            return false;
        out.resize(size);
        return Read(offset, size, out.data());
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

// The fields we need from a section header, in host order.
struct Section {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
};

// A name from the section name table, never reading past its end.
std::string_view NameAt(const std::string& table, uint32_t offset)
{
    if (offset >= table.size())
        return {};
    const char* name = table.data() + offset;
    // strnlen stops at the table's end when the last name lacks its NUL.
    return std::string_view(name, strnlen(name, table.size() - offset));
}

// Reverses the bytes of a field when the file's byte order differs from the host's, for example
// 0x0102 becomes 0x0201.
template <class T>
T FromFile(T value, bool swap)
{
    if (!swap)
        return value;
    T swapped;
    auto* from = reinterpret_cast<const unsigned char*>(&value);
    auto* to = reinterpret_cast<unsigned char*>(&swapped);
    for (size_t i = 0; i < sizeof(T); ++i)
        to[i] = from[sizeof(T) - 1 - i];
    return swapped;
}

template <class Ehdr, class Shdr>
class SectionTable {
public:
    SectionTable(const ElfFile& file, bool swap) : m_file(file), m_swap(swap) {}

    bool Find(const std::string& wanted, Section& found)
    {
        Ehdr header;
        if (!m_file.Read(0, sizeof header, &header))
            return false;
        // At relies on these two fields, so they are set before its first call.
        m_tableOffset = FromFile(header.e_shoff, m_swap);
        m_entrySize = FromFile(header.e_shentsize, m_swap);
        uint64_t count = FromFile(header.e_shnum, m_swap);
        uint64_t namesIndex = FromFile(header.e_shstrndx, m_swap);
        // An entry size at least the header's size also keeps the division in At away from zero.
        if (m_tableOffset == 0 || m_entrySize < sizeof(Shdr))
            return false;
        // Large tables keep their real count and name index in section 0.
        Section first;
        if (!At(0, first))
            return false;
        // In ELF, a zero e_shnum and an index of SHN_XINDEX mean the real values are in section
        // 0's size and link.
        if (count == 0)
            count = first.size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first.link;
        if (count == 0 || count > kMaxSections || namesIndex >= count)
            return false;

        Section names;
        std::string nameTable;
        if (!At(namesIndex, names) || names.type == SHT_NOBITS || names.size > kMaxNameTable ||
            !m_file.ReadString(names.offset, names.size, nameTable))
            return false;
        // Starts at 1: section 0 is the null section. The first section with the wanted name wins.
        for (uint64_t i = 1; i < count; ++i) {
            Section section;
            if (!At(i, section))
                return false;
            if (NameAt(nameTable, section.name) == wanted) {
                found = section;
                return true;
            }
        }
        return false;
    }

private:
    bool At(uint64_t index, Section& out) const
    {
        Shdr raw;
        // Refuses an index whose offset, m_tableOffset + index * m_entrySize, would overflow 64
        // bits.
        if (index > (UINT64_MAX - m_tableOffset) / m_entrySize ||
            !m_file.Read(m_tableOffset + index * m_entrySize, sizeof raw, &raw))
            return false;
        out.name = FromFile(raw.sh_name, m_swap);
        out.type = FromFile(raw.sh_type, m_swap);
        out.offset = FromFile(raw.sh_offset, m_swap);
        out.size = FromFile(raw.sh_size, m_swap);
        out.link = FromFile(raw.sh_link, m_swap);
        return true;
    }

    const ElfFile& m_file;
    bool m_swap;
    uint64_t m_tableOffset = 0;
    uint64_t m_entrySize = 0;
};

// True when the low byte of 1 is stored first.
bool HostIsLittleEndian()
{
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

} // namespace

bool ElfSectionReader::ReadSection(const std::string& path, const std::string& name, size_t maxSize, std::string& out)
{
    ElfFile file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.Read(0, sizeof ident, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
    if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB)
        return false;
    // A big-endian file read on a little-endian host gives swap true.
    const bool swap = (ident[EI_DATA] == ELFDATA2LSB) != HostIsLittleEndian();

    Section section;
    bool found = false;
    // A class other than 32 or 64 bit leaves found false.
    if (ident[EI_CLASS] == ELFCLASS64)
        found = SectionTable<Elf64_Ehdr, Elf64_Shdr>(file, swap).Find(name, section);
    else if (ident[EI_CLASS] == ELFCLASS32)
        found = SectionTable<Elf32_Ehdr, Elf32_Shdr>(file, swap).Find(name, section);
    // SHT_NOBITS sections take no bytes in the file, so there is nothing to read.
    if (!found || section.type == SHT_NOBITS || section.size > maxSize)
        return false;
    return file.ReadString(section.offset, section.size, out);
}

} // namespace util
