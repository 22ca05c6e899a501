#pragma once
// Reads another process's start-up environment, to tell this test's servers
// from other runs' when several run side by side.

#include <fstream>
#include <string>
#include <sys/types.h>

namespace svtest {

// Whether process pid was started with the environment entry "NAME=value".
inline bool StartedWithEnvironmentEntry(pid_t pid, const std::string& entry)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string line;
    while (std::getline(in, line, '\0'))
        if (line == entry)
            return true;
    return false;
}

} // namespace svtest
