#pragma once
// Hands a web address to the user's default browser, through the desktop's
// own opener. The caller has checked that it is a web address.

#include <string>

namespace util {

// False (with a log line) when the opener could not be started.
bool OpenWebAddressInBrowser(const std::string& address);

} // namespace util
