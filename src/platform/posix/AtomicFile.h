#pragma once
// Replaces a file so that readers see either the old or the new contents in
// full, and a crash at any point leaves one of the two on disk: the data goes
// to a fresh temporary file in the same folder, is flushed to disk, renamed
// over the target, and the folder entry is flushed too.

#include <string>
#include <sys/types.h>

namespace platform {

class AtomicFile {
public:
    static bool Replace(const std::string& path, const std::string& data, mode_t mode, std::string& error);

private:
    static bool WriteAll(int fd, const std::string& data);
    static bool SyncFolder(const std::string& folder);
};

} // namespace platform
