#pragma once
// Whether a file can be made in a folder, found by making one: permission
// bits, a read-only mount, an ACL or a folder of another user all say no in
// the same way the real write would. The probe file gets a name of its own
// (never an existing file's) and is removed again.

#include <string>

namespace platform {

class FolderProbe {
public:
    // folder is a UTF-8 path, with or without a trailing separator.
    static bool CanWriteIn(const std::string& folder);
};

} // namespace platform
