/*
 * Tests whether a folder accepts new files by creating a uniquely named empty file in it with
 * mkstemp, then closing and deleting it.
 */
#include "platform/FolderProbe.h"

#include <cstdlib>
#include <unistd.h>

namespace platform {

bool FolderProbe::CanWriteIn(const std::string& folder)
{
    std::string probe = folder;
    if (!probe.empty() && probe.back() != '/')
        probe += '/';
    probe += ".svassistant-write-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace platform
