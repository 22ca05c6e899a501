// Whether a thread of this process is asleep (blocked in a wait), for tests
// that must wake a loop that really sleeps: Linux shows the scheduler state
// of each thread in /proc.

#include "common/ThreadSleeping.h"

#include <fstream>
#include <iterator>
#include <string>

namespace svtest {

bool IsThreadSleeping(uint32_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

} // namespace svtest
