// svtool catalogue: asks the service for its configuration and prints the
// catalogue list; exit 1 with the reason on any failure.

#include "CommandRegistry.h"
#include "platform/EventLoop.h"
#include "service/ServiceRequest.h"

#include <cstdio>

namespace {

int RunCatalogue(const std::vector<std::string>& args)
{
    if (!args.empty())
        return svtool::Fail("usage: svtool catalogue");
    service::CServiceRequest request("QuerySeravonConfig");
    service::ServiceResult outcome;
    const bool started = service::QuerySeravonConfig(request, [&outcome](const service::ServiceResult& result) {
        outcome = result;
        platform::PostQuitMessage(0);
    });
    if (!started)
        return svtool::Fail("the configuration request could not be sent");
    platform::RunMessageLoop();
    if (!outcome.ok)
        return svtool::Fail("configuration query failed: " + outcome.reason);
    const std::string text = outcome.data.ToString();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

SVTOOL_COMMAND("catalogue", "catalogue   query the service configuration and print the model catalogue",
               RunCatalogue);
