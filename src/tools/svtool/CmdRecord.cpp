// svtool record VALUE: asks the service for the install record of a catalogue
// entry and prints it; exit 1 with the reason on any failure.

#include "CommandRegistry.h"
#include "platform/EventLoop.h"
#include "service/ServiceRequest.h"

#include <cstdio>

namespace {

int RunRecord(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return svtool::Fail("usage: svtool record VALUE");
    service::CServiceRequest request("QueryInstallRecord");
    service::ServiceResult outcome;
    const bool started =
        service::QueryInstallRecord(request, args[0], [&outcome](const service::ServiceResult& result) {
            outcome = result;
            platform::PostQuitMessage(0);
        });
    if (!started)
        return svtool::Fail("the install record request could not be sent");
    platform::RunMessageLoop();
    if (!outcome.ok)
        return svtool::Fail("install record query failed: " + outcome.reason);
    const std::string text = outcome.data.ToString();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

SVTOOL_COMMAND("record", "record VALUE   print the install record of catalogue entry VALUE", RunRecord);
