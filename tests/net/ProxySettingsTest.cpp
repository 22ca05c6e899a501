// Stored proxy settings in the settings store, the desktop proxy for
// "proxy_as_browser", and requests that really go through the chosen proxy.

#include "LoopbackServer.h"
#include "NetTestSupport.h"

#include "net/CFailedHostList.h"
#include "net/CNetConfig.h"
#include "net/CProxySettings.h"
#include "net/HttpManager.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace basic_net;
using nettest::LoopbackServer;
using nettest::Recorder;

namespace {

// The same key is read back below as L"Software\\svassistant\\net" under HKEY_CURRENT_USER, so the
// two spellings must stay in step.
const char kRegPath[] = "Software\\svassistant\\net";

class ProxySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array; it is copied
        // into m_folder only once the call has succeeded.
        char folder[] = "/tmp/svnet-reg-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        // Each test gets its own fresh SVASSISTANT_REGISTRY folder, and TearDown deletes it, so
        // stored proxy settings from one test are not seen by the next.
        setenv("SVASSISTANT_REGISTRY", folder, 1);
        // Both spellings of each variable are cleared, so any desktop proxy comes only from what a
        // test sets itself.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
        // The failed-host list is shared, so it is emptied here and again after every request in
        // RunRequest, keeping one refused proxy from affecting the next request.
        CFailedHostList::Shared().Clear();
        m_manager = GetHttpManager(false);
        CNetConfig config;
        config.regPath = kRegPath;
        // The config is made current before CreateHttpClient, so the client is created with
        // kRegPath already in force.
        CNetConfig::SetCurrent(config);
        m_client = CreateHttpClient();
    }
    void TearDown() override
    {
        // Teardown goes in reverse order: client, then manager, then the folder.
        DestroyHttpClient(m_client);
        ReleaseHttpManager(m_manager);
        std::string command = "rm -rf '" + m_folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    int RunRequest(const std::string& url)
    {
        // The recorder lives on this stack frame, so WaitFinish must see the finish before the
        // function returns and the dispatch object goes away.
        Recorder recorder;
        EXPECT_EQ(m_client->Request(url.c_str(), &recorder.dispatch, nullptr, 10000), R_OK);
        EXPECT_TRUE(recorder.WaitFinish());
        CFailedHostList::Shared().Clear();
        return recorder.out.finish.ret_code;
    }

    // A port from RefusedPort, so a request routed through this address ends in R_CONNECT, while a
    // direct request ends in R_OK.
    std::string DeadProxy() const { return "127.0.0.1:" + std::to_string(m_deadPort); }

    std::string m_folder;
    CNetManager* m_manager = nullptr;
    IHttpClient* m_client = nullptr;
    LoopbackServer m_server;
    int m_deadPort = nettest::RefusedPort();
};

} // namespace

TEST_F(ProxySettingsTest, SavedSettingsReadBackWithTheProtectedPassword)
{
    // The password holds a separator and non-ASCII text, so the round trip covers more than plain
    // ASCII.
    ASSERT_TRUE(SaveProxySettings("proxy.local:3128", "用户", "s3cret;密码"));
    auto loaded = CProxySettings::Load(kRegPath);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->server, "proxy.local:3128");
    EXPECT_EQ(loaded->user, "用户");
    EXPECT_EQ(loaded->password, "s3cret;密码");

    auto stored = platform::Settings::GetValue(platform::HKEY_CURRENT_USER, L"Software\\svassistant\\net",
                                               L"XProxyPassword");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, platform::REG_BINARY);
    std::string text(stored->binary.begin(), stored->binary.end());
    // rfind with position 0 matches only at the start, so this checks for the prefix; the find
    // below checks that the plain text is absent.
    EXPECT_EQ(text.rfind("NEW_", 0), 0u);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);

    // Saving empty values deletes them; without a server nothing is loaded.
    ASSERT_TRUE(SaveProxySettings("proxy.local:3128", "", ""));
    loaded = CProxySettings::Load(kRegPath);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->user.empty());
    EXPECT_TRUE(loaded->password.empty());
    ASSERT_TRUE(SaveProxySettings("", "", ""));
    EXPECT_FALSE(CProxySettings::Load(kRegPath).has_value());
    EXPECT_FALSE(CProxySettings::Load("").has_value());
}

TEST_F(ProxySettingsTest, DesktopProxyFollowsTheScheme)
{
    setenv("http_proxy", "http://plain:1", 1);
    setenv("HTTPS_PROXY", "http://secure:2", 1);
    // The lower-case http_proxy serves http, and the upper-case HTTPS_PROXY serves an https URL
    // whose scheme is written in capitals.
    EXPECT_EQ(CProxySettings::SystemProxyFor("http://x/"), "http://plain:1");
    EXPECT_EQ(CProxySettings::SystemProxyFor("HTTPS://x/"), "http://secure:2");
    setenv("https_proxy", "http://lower:3", 1);
    // Once both spellings are set, the lower-case https_proxy wins.
    EXPECT_EQ(CProxySettings::SystemProxyFor("https://x/"), "http://lower:3");
    unsetenv("http_proxy");
    // With http_proxy gone and HTTP_PROXY never set, the http lookup comes back empty.
    EXPECT_EQ(CProxySettings::SystemProxyFor("http://x/"), "");
}

TEST_F(ProxySettingsTest, RequestsGoThroughTheProxyInForce)
{
    std::string url = m_server.Url("/data/10");
    EXPECT_EQ(RunRequest(url), R_OK);  // nothing configured: direct

    setenv("http_proxy", DeadProxy().c_str(), 1);
    EXPECT_EQ(RunRequest(url), R_OK) << "the desktop proxy applies only through proxy_as_browser";

    ASSERT_TRUE(SaveProxySettings(DeadProxy().c_str(), "u", "p"));
    EXPECT_EQ(RunRequest(url), R_CONNECT) << "the stored proxy is used";

    ASSERT_EQ(m_client->SetProxy("proxy_as_browser", nullptr, nullptr), R_OK);
    EXPECT_EQ(RunRequest(url), R_CONNECT) << "http_proxy is the desktop's proxy";

    unsetenv("http_proxy");
    // proxy_as_browser is set again after the variable is removed, so the request runs against the
    // environment with no http_proxy.
    ASSERT_EQ(m_client->SetProxy("proxy_as_browser", nullptr, nullptr), R_OK);
    EXPECT_EQ(RunRequest(url), R_OK) << "no desktop proxy: direct";

    ASSERT_TRUE(SaveProxySettings("", "", ""));
    // With the stored server cleared and no desktop proxy set, the request goes direct again.
    EXPECT_EQ(RunRequest(url), R_OK);
}
