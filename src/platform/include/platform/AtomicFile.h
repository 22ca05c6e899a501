#pragma once
// Replaces a file so that readers see either the old or the new contents in
// full, and a crash at any point leaves one of the two on disk: the data goes
// to a fresh temporary file in the same folder, is flushed to disk and then
// takes the target's place in one step (rename on Linux, MoveFileExW on
// Windows, retried there for a moment while a reader holds the old file open). On Linux a link is followed: the file it names is
// replaced.
//
// The folder must exist. On failure error says why, the target is as it was
// and no temporary file is left behind.

#include <string>

namespace platform {

// Who may read the new file. KeepExisting keeps an existing file's permissions
// (a new file gets Shared). On Windows files take their folder's permissions
// in every case: the per-user folders the program writes to are private.
enum class FileAccess {
    OwnerOnly,      // 0600
    Shared,         // 0666 less the umask
    KeepExisting,
};

class AtomicFile {
public:
    static bool Replace(const std::string& path, const std::string& data, FileAccess access, std::string& error);
};

} // namespace platform
