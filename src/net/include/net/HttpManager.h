#pragma once
// The process-wide registry of net managers.
//
// GetHttpManager(true) hands out the one shared manager and counts a user;
// GetHttpManager(false) creates a private manager. ReleaseHttpManager gives a
// user back (the shared manager dies with its last user, a private one at once);
// libcurl's global state lives from the first manager to the last.
// CreateHttpClient / DestroyHttpClient take a client from the shared manager; a
// live client keeps one user of the shared manager.

#include "net/CNetManager.h"
#include "net/IHttpClient.h"
#include "net/INetClient.h"

namespace basic_net {

CNetManager* GetHttpManager(bool shared);
int ReleaseHttpManager(CNetManager* manager);
IHttpClient* CreateHttpClient();
int DestroyHttpClient(INetClient* client);
// The same for the interface CreateHttpClient handed out.
int DestroyHttpClient(IHttpClient* client);

// Number of live managers (shared and private), for diagnostics and tests.
int LiveHttpManagerCount();

} // namespace basic_net
