// Linux programs carry their version strings in an ELF section of their own.

#include "../FileVersionInfo.h"
#include "ElfSectionReader.h"

namespace util {

namespace {

constexpr size_t kMaxSectionSize = 64 * 1024;

} // namespace

bool FileVersionInfo::Load(const std::string& path)
{
    std::string content;
    return ElfSectionReader::ReadSection(path, kSectionName, kMaxSectionSize, content) && Parse(content);
}

} // namespace util
