// The shell's "open" verb starts the browser the user chose for http and
// https; the address is handed over as the file to open, never as a command
// line.

#include "../UrlOpener.h"

#include "support/SysUtils.h"

#include "platform/PlatformLog.h"

#include "../../platform/win32/Win32Include.h"

#include <shellapi.h>

namespace util {

bool OpenWebAddressInBrowser(const std::string& address)
{
    std::wstring wide = MultiByteToWide(address, CP_UTF8);
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success; the rest are error codes.
    auto code = reinterpret_cast<INT_PTR>(result);
    if (code <= 32) {
        platform::PlatformLog(__FILE__, "OpenUrl: the shell could not open the address (%lld)",
                              static_cast<long long>(code));
        return false;
    }
    return true;
}

} // namespace util
