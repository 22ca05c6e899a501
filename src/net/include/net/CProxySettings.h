#pragma once
// Proxy settings a request falls back to when the caller set none.
//
// Stored settings live under HKEY_CURRENT_USER\<reg_path> (CNetConfig):
// "XProxyServer" and "XProxyUserName" (REG_SZ) and "XProxyPassword" (REG_BINARY
// holding the protected text of CProxyPasswordCipher). Saving an empty value
// deletes it.
//
// The server text "proxy_as_browser" means: use the desktop's proxy for the
// URL's scheme, which on Linux is the https_proxy / http_proxy environment
// variable (lower case first, then upper case).

#include <optional>
#include <string>

namespace basic_net {

struct ProxyInfo {
    std::string server;
    std::string user;
    std::string password;
};

class CProxySettings {
public:
    static constexpr const char* kAsBrowser = "proxy_as_browser";

    // Null when regPath is empty or no server is stored.
    static std::optional<ProxyInfo> Load(const std::string& regPath);
    static bool Save(const std::string& regPath, const std::string& server, const std::string& user,
                     const std::string& password);

    // The desktop proxy for url; empty when none is set.
    static std::string SystemProxyFor(const std::string& url);
};

// Saves the proxy settings under the configured reg_path; false without one.
bool SaveProxySettings(const char* server, const char* user, const char* password);

} // namespace basic_net
