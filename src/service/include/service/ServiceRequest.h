#pragma once
// One enveloped service call at a time (the configuration query, the install
// record): build the body, seal it, POST it with the three marker headers and
// a 10,000 ms time-out, and open the answer on the thread that started it
// (which must run a message loop). A new Start drops the call in flight.

#include "net/CNetCallbackDispatch.h"
#include "net/IHttpClient.h"
#include "support/jsondata/Data.h"

#include <functional>
#include <string>

namespace service {

struct ServiceResult {
    bool ok = false;
    std::string reason;   // one line for people when !ok
    jsondata::Data data;  // the answer's "data" when ok
};

class CServiceRequest {
public:
    using Done = std::function<void(const ServiceResult&)>;

    // logPrefix names the call in the log ("QuerySeravonConfig").
    explicit CServiceRequest(std::string logPrefix);
    ~CServiceRequest();
    CServiceRequest(const CServiceRequest&) = delete;
    CServiceRequest& operator=(const CServiceRequest&) = delete;

    // Sends body to url. False (and no callback) when the body cannot be sealed
    // or no client is available; otherwise done runs exactly once: later, or
    // before Start returns when the client refuses the request at once.
    bool Start(const std::string& url, const jsondata::Data& body, Done done, int timeoutMs = 10000);
    // Drops the call in flight; its callback does not run.
    void Cancel();

private:
    void NetCallback(basic_net::NetCallbackType type, void* info);

    std::string m_prefix;
    basic_net::IHttpClient* m_client = nullptr;
    basic_net::CNetCallbackDispatch m_dispatch;
    Done m_done;
};

// The configuration query: {"header": GetHeader("", "", "")} to
// /v2/seravon/config; success carries "data" -> "model" (the catalogue list).
bool QuerySeravonConfig(CServiceRequest& request, std::function<void(const ServiceResult&)> done);

// The install record of a catalogue entry: {"header": ..., "value": value} to
// /v2/seravon/model; success carries the record (a map) as data.
bool QueryInstallRecord(CServiceRequest& request, const std::string& value,
                        std::function<void(const ServiceResult&)> done);

} // namespace service
