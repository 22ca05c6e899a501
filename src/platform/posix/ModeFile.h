#pragma once
// The Linux side of platform/AtomicFile.h, with an exact file mode for the
// settings store's hives.

#include <string>
#include <sys/types.h>

namespace platform::modefile {

// AtomicFile::Replace with the new file's mode given whole.
bool Replace(const std::string& path, const std::string& data, mode_t mode, std::string& error);

} // namespace platform::modefile
