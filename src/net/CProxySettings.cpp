/*
 * Keeps the proxy server, user name and password as values under a settings key in the current
 * user's hive, the key named by the config's reg_path. Load reads server and user as strings and
 * the password as a binary value holding the cipher's stored text, and yields nothing when no
 * server is set. Save writes all three values and deletes any that are empty. SystemProxyFor takes
 * a proxy from the usual environment variables instead.
 */
#include "net/CProxySettings.h"

#include "diag/Log.h"
#include "net/CNetConfig.h"
#include "net/CProxyPasswordCipher.h"
#include "platform/Settings.h"
#include "support/SysUtils.h"

#include <cstdlib>
#include <strings.h>

namespace basic_net {

using platform::HKEY_CURRENT_USER;
using platform::RegValue;
namespace Settings = platform::Settings;

static const wchar_t kServerValue[] = L"XProxyServer";
static const wchar_t kUserValue[] = L"XProxyUserName";
static const wchar_t kPasswordValue[] = L"XProxyPassword";

static std::wstring KeyOf(const std::string& regPath)
{
    return util::MultiByteToWide(regPath, util::CP_UTF8);
}

// Only string and expandable string values count; a missing value or any other type reads as
// empty.
static std::string ReadText(const std::wstring& key, const wchar_t* name)
{
    auto value = Settings::GetValue(HKEY_CURRENT_USER, key, name);
    if (!value || (value->type != platform::REG_SZ && value->type != platform::REG_EXPAND_SZ))
        return {};
    return util::WideToMultiByte(value->text, util::CP_UTF8);
}

static std::string ReadPassword(const std::wstring& key)
{
    auto value = Settings::GetValue(HKEY_CURRENT_USER, key, kPasswordValue);
    if (!value || value->type != platform::REG_BINARY || value->binary.empty())
        return {};
    std::string stored(value->binary.begin(), value->binary.end());
    // Trailing NUL bytes are stripped first, since they would break the four-digit grouping
    // FromStoredText requires and make it reject the text.
    while (!stored.empty() && stored.back() == '\0')
        stored.pop_back();
    auto password = CProxyPasswordCipher::Unprotect(stored);
    if (!password) {
        SVLOG("CProxySettings: stored proxy password is not readable");
        return {};
    }
    // The password is handed out in the ANSI code page, while server and user are converted as
    // UTF-8.
    return util::WideToMultiByte(*password, util::CP_ACP);
}

std::optional<ProxyInfo> CProxySettings::Load(const std::string& regPath)
{
    if (regPath.empty())
        return std::nullopt;
    std::wstring key = KeyOf(regPath);
    ProxyInfo info;
    info.server = ReadText(key, kServerValue);
    // Without a server there is no proxy, so user and password are not read.
    if (info.server.empty())
        return std::nullopt;
    info.user = ReadText(key, kUserValue);
    info.password = ReadPassword(key);
    return info;
}

static bool StoreOrDelete(const std::wstring& key, const wchar_t* name, const std::string& text, const RegValue& value)
{
    // Empty text removes the value, and the delete result is ignored, so a value that was already
    // absent still counts as success.
    if (text.empty()) {
        Settings::DeleteValue(HKEY_CURRENT_USER, key, name);
        return true;
    }
    return Settings::SetValue(HKEY_CURRENT_USER, key, name, value);
}

bool CProxySettings::Save(const std::string& regPath, const std::string& server, const std::string& user,
                          const std::string& password)
{
    if (regPath.empty())
        return false;
    std::wstring key = KeyOf(regPath);
    if (!Settings::CreateKey(HKEY_CURRENT_USER, key))
        return false;
    // An empty password skips encryption and maps to empty text, which makes StoreOrDelete remove
    // the stored value.
    std::string protectedText = password.empty()
        ? std::string()
        : CProxyPasswordCipher::Protect(util::MultiByteToWide(password, util::CP_ACP));
    bool ok = StoreOrDelete(key, kServerValue, server,
                            RegValue::String(util::MultiByteToWide(server, util::CP_UTF8)));
    // Each value is written even after an earlier one failed; ok ends false if any of the three
    // failed.
    ok = StoreOrDelete(key, kUserValue, user, RegValue::String(util::MultiByteToWide(user, util::CP_UTF8))) && ok;
    ok = StoreOrDelete(key, kPasswordValue, protectedText,
                       RegValue::Binary(std::vector<platform::BYTE>(protectedText.begin(), protectedText.end()))) && ok;
    return ok;
}

static std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string CProxySettings::SystemProxyFor(const std::string& url)
{
    bool secure = url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
    // Lower-case names are tried before upper-case ones; an empty result means no proxy.
    std::string proxy = secure ? Env("https_proxy") : Env("http_proxy");
    if (proxy.empty())
        proxy = secure ? Env("HTTPS_PROXY") : Env("HTTP_PROXY");
    return proxy;
}

bool SaveProxySettings(const char* server, const char* user, const char* password)
{
    // Null arguments count as empty and so delete the stored value; the key comes from a copy of
    // the current config.
    return CProxySettings::Save(CNetConfig::Current().regPath, server ? server : "", user ? user : "",
                                password ? password : "");
}

} // namespace basic_net
