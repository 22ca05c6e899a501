// xdg-open, the desktop's opener, starts the user's default browser itself.

#include "../UrlOpener.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/PlatformLog.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

namespace {

// The opener's full path, looked up on PATH only: unlike a program we ship,
// it is never taken from beside our own program or from the current folder.
std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        // An empty entry would mean the current folder: not a place to run programs from.
        std::string dir = dirs.substr(start, colon - start);
        std::string candidate = dir + "/" + program;
        struct stat info;
        if (!dir.empty() && ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = colon + 1;
    }
    return std::string();
}

// The opener runs detached (a session of its own, never our zombie, outliving
// us) with no descriptor of ours; the address reaches it as one argument.
bool StartDetached(const std::string& program, const std::string& argument)
{
    platform::ChildOptions options;
    options.commandLine = platform::CommandLine::Quote(program) + " " + platform::CommandLine::Quote(argument);
    options.detached = true;
    platform::ChildProcess opener;
    return opener.Start(options);
}

} // namespace

bool OpenWebAddressInBrowser(const std::string& address)
{
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) {
        platform::PlatformLog(__FILE__, "OpenUrl: xdg-open not found");
        return false;
    }
    bool started = StartDetached(opener, address);
    if (!started)
        platform::PlatformLog(__FILE__, "OpenUrl: could not start %s", opener.c_str());
    return started;
}

} // namespace util
