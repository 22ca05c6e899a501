// svtool report CMDID [RESULT_JSON]: queues one event and runs the reporter
// until its queue is empty (items left by earlier runs are sent too). Exit 0
// when the service accepted this event, 1 when it was dropped after its last send.

#include "CommandRegistry.h"
#include "platform/EventLoop.h"
#include "service/Report.h"

#include <cstdio>
#include <cstdlib>

namespace {

// How often CheckDone looks at the queue; the loop ends at most one tick after the queue empties.
constexpr platform::UINT kPollMs = 200;

// Set by the outcome listener, and only for this run's report id. If neither is set when the loop
// ends, the command fails with "not accepted".
bool g_accepted = false;
bool g_dropped = false;

// Timer callback. It ends the loop only when nothing is queued and nothing is in flight, so items
// left from earlier runs are waited for as well.
void CheckDone(platform::HWND, platform::UINT, platform::UINT_PTR, platform::DWORD)
{
    const service::CReport& report = service::CReport::Instance();
    if (report.QueueSize() == 0 && report.Outstanding() == 0)
        platform::PostQuitMessage(0);
}

int RunReport(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return svtool::Fail("usage: svtool report CMDID [RESULT_JSON]");
    char* end = nullptr;
    const long cmdid = std::strtol(args[0].c_str(), &end, 10);
    // end stops at the first non-digit, so empty input or trailing text such as "12a" is rejected.
    if (args[0].empty() || *end != '\0')
        return svtool::Fail("CMDID must be an integer: " + args[0]);
    jsondata::Data result;
    if (args.size() == 2 && (!result.Deserialize(args[1]) || result.GetType() != jsondata::TYPE_MAP))
        return svtool::Fail("RESULT_JSON must be a JSON object: " + args[1]);
    // Without RESULT_JSON the event's result is {"code": 0}.
    if (args.size() == 1)
        result.Set("code", 0);

    if (!service::InitReport(""))
        return svtool::Fail("no network manager for the reporter");
    // ReportEvent fills rid through its last argument. The listener is registered first and reads
    // rid by reference, so outcomes for any other queued item are ignored.
    std::string rid;
    service::CReport::Instance().SetOutcomeListener([&rid](const std::string& done, bool accepted) {
        if (done == rid)
            (accepted ? g_accepted : g_dropped) = true;
    });
    service::ReportEvent(static_cast<int>(cmdid), result, L"", L"", L"", &rid);
    std::fprintf(stderr, "svtool: queued report %s in %s\n", rid.c_str(),
                 service::CReport::Instance().FilePath().c_str());

    const platform::UINT_PTR poll = platform::SetTimer(nullptr, 0, kPollMs, &CheckDone);
    platform::RunMessageLoop();
    platform::KillTimer(nullptr, poll);
    service::UnintReport();
    if (g_accepted)
        return 0;
    return svtool::Fail(g_dropped ? "the report was dropped after its last send" : "the report was not accepted");
}

} // namespace

SVTOOL_COMMAND("report", "report CMDID [RESULT_JSON]   queue one event and send the report queue until it is empty",
               RunReport);
