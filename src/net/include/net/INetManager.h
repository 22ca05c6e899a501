#pragma once

#include "net/IHttpClient.h"
#include "net/INetClient.h"

namespace basic_net {

class INetManager {
public:
    virtual IHttpClient* CreateClient() = 0;
    // 0; R_PARAM for null; R_FAIL for a client of another manager.
    virtual int DestroyClient(INetClient* client) = 0;

protected:
    ~INetManager() = default;
};

} // namespace basic_net
