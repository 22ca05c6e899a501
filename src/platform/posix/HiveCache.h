#pragma once
// Keeps the last parsed form of each hive file, keyed by the file's exact
// contents. Reads still read the file every time (another process may have
// replaced it), but skip parsing when the bytes are the ones seen before.
// Comparing contents rather than size and time stamps cannot be fooled by
// two writes within one clock tick.

#include "HiveFile.h"

#include <memory>
#include <string>

namespace platform {

class HiveCache {
public:
    // Null (with error set) when the contents do not parse.
    static std::shared_ptr<const RegistryHive> Parse(const std::string& path, const std::string& contents,
                                                     HiveFile::ParseError& error);
    // Records contents just written for hive, so that the next read needs no parse.
    static void Remember(const std::string& path, std::string contents, RegistryHive hive);
};

} // namespace platform
