// Ending a process by name and opening a web address in the user's browser.

#include "NativePath.h"
#include "UrlOpener.h"
#include "support/SysUtils.h"

#include "platform/PlatformLog.h"
#include "platform/Processes.h"

#include <cctype>

namespace util {

namespace {

// Only web addresses are opened: the opener would as readily start a local
// program or desktop file handed to it, and addresses come from the service.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool IsWebAddress(const std::string& url)
{
    return StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://");
}

} // namespace

bool KillProcessByName(const wchar_t* name)
{
    std::string native;
    if (!NativePath::FromWide(name, native) || native.empty())
        return false;
    auto processes = platform::FindProcessesByName(native);
    if (processes.empty())
        return false;
    return platform::TerminateProcess(processes.front());
}

bool OpenUrl(const wchar_t* url)
{
    std::string address;
    if (!NativePath::FromWide(url, address) || !IsWebAddress(address)) {
        platform::PlatformLog(__FILE__, "OpenUrl refused: not a web address");
        return false;
    }
    return OpenWebAddressInBrowser(address);
}

} // namespace util
