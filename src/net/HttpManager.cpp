/*
 * Hands out net managers from one process-wide registry guarded by a single lock: one
 * reference-counted shared manager and any number of private ones. The first manager loads the
 * configuration and initialises libcurl globally, and libcurl's global state is cleaned up once
 * the last registered manager is gone. CreateHttpClient and DestroyHttpClient build on this, and
 * each client holds one reference to the shared manager.
 */
#include "net/HttpManager.h"

#include "diag/Log.h"
#include "net/CNetConfig.h"
#include "net/NetTypes.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace basic_net {

namespace {

struct Registry {
    std::mutex lock;
    CNetManager* shared = nullptr;
    int sharedUsers = 0;
    std::vector<CNetManager*> managers;  // every live manager, the shared one included
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Registry lock held. The first manager of the process reads the configuration
// and sets up libcurl's global state.
bool PrepareFirstManager(Registry& registry)
{
    if (!registry.managers.empty())
        return true;
    CNetConfig::SetCurrent(CNetConfig::LoadFile(CNetConfig::DefaultPath()));
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        SVLOG("GetHttpManager: curl_global_init failed");
        return false;
    }
    return true;
}

// Registry lock held.
void ForgetLastManager(Registry& registry)
{
    if (registry.managers.empty())
        curl_global_cleanup();
}

CNetManager* NewManager(Registry& registry)
{
    auto* manager = new CNetManager();
    // An unusable manager is deleted at once, and libcurl's global state is cleaned up again if no
    // other manager exists.
    if (!manager->IsUsable()) {
        delete manager;
        ForgetLastManager(registry);
        return nullptr;
    }
    registry.managers.push_back(manager);
    return manager;
}

} // namespace

CNetManager* GetHttpManager(bool shared)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!PrepareFirstManager(registry))
        return nullptr;
    if (!shared)
        return NewManager(registry);
    if (!registry.shared) {
        registry.shared = NewManager(registry);
        if (!registry.shared)
            return nullptr;
    }
    ++registry.sharedUsers;
    return registry.shared;
}

int ReleaseHttpManager(CNetManager* manager)
{
    if (!manager) {
        SVLOG("ReleaseHttpManager:http_mgr can not be null");
        return R_FAIL;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = std::find(registry.managers.begin(), registry.managers.end(), manager);
    if (it == registry.managers.end()) {
        SVLOG("ReleaseHttpManager:can not find specified mgr:%p", static_cast<void*>(manager));
        return R_FAIL;
    }
    if (manager == registry.shared) {
        // Each successful shared GetHttpManager needs one release. After two gets, the first
        // release only lowers the count to 1.
        if (--registry.sharedUsers > 0)
            return R_OK;
        registry.shared = nullptr;
    }
    registry.managers.erase(it);
    delete manager;
    ForgetLastManager(registry);
    return R_OK;
}

IHttpClient* CreateHttpClient()
{
    CNetManager* manager = GetHttpManager(true);
    if (!manager)
        return nullptr;
    IHttpClient* client = manager->CreateClient();
    // The reference taken above stays with a created client and is given back only when creation
    // fails.
    if (!client)
        ReleaseHttpManager(manager);
    return client;
}

int DestroyHttpClient(INetClient* client)
{
    if (!client)
        return R_FAIL;
    CNetManager* manager = GetHttpManager(true);
    if (!manager)
        return R_FAIL;
    int result = manager->DestroyClient(client);
    // Returns the reference taken just above, whatever DestroyClient reported.
    ReleaseHttpManager(manager);
    // The client's own unit goes only when the client really was one of ours.
    if (result == R_OK)
        ReleaseHttpManager(manager);
    return result;
}

int DestroyHttpClient(IHttpClient* client)
{
    // The cross-cast gives null for a client that is not also an INetClient, which then fails with
    // R_FAIL.
    return DestroyHttpClient(dynamic_cast<INetClient*>(client));
}

int LiveHttpManagerCount()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Counts private managers and the shared one alike.
    return static_cast<int>(registry.managers.size());
}

} // namespace basic_net
