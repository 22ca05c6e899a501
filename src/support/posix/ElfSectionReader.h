#pragma once
// Reads one named section out of an ELF file (32 or 64 bit, either byte
// order) through its section header table. Every offset and size taken from
// the file is checked against the file, so a truncated or hostile file only
// makes the read fail.

#include <cstddef>
#include <string>

namespace util {

class ElfSectionReader {
public:
    // Sections larger than maxSize are refused.
    static bool ReadSection(const std::string& path, const std::string& name, size_t maxSize, std::string& out);
};

} // namespace util
