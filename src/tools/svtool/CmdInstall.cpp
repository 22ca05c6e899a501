// svtool install VALUE [--folder DIR]: the wizard's install without a window.
// Checks that VALUE is in the service's catalogue, fetches its install record
// and runs the same install steps model the install page shows, printing it:
// a progress bar on a terminal, plain lines otherwise. Exit 0 when all four
// steps are done, 1 with a one-line reason otherwise. Usage events (2060, 2061)
// are sent before the command ends (what cannot be sent stays queued on disk).

#include "CommandRegistry.h"

#include "app/InstallSteps.h"
#include "platform/EventLoop.h"
#include "service/Report.h"
#include "service/ServiceRequest.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr platform::UINT kReportTickMs = 50;   // one event per tick: a short tick keeps the end of the run short
constexpr uint64_t kReportDrainMs = 30000;

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

struct InstallArgs {
    std::string value;
    std::string folder;
};

std::string ParseArgs(const std::vector<std::string>& args, InstallArgs& out)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--folder") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return "--folder needs a folder";
            out.folder = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return "unknown option '" + args[i] + "'";
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 1)
        return "usage: svtool install VALUE [--folder DIR]";
    out.value = positional[0];
    return {};
}

// Runs one service call to its end on this thread's loop.
service::ServiceResult Call(const std::function<bool(service::CServiceRequest&, service::CServiceRequest::Done)>& start,
                            const char* name)
{
    service::CServiceRequest request(name);
    service::ServiceResult outcome;
    if (!start(request, [&outcome](const service::ServiceResult& result) {
            outcome = result;
            platform::PostQuitMessage(0);
        })) {
        outcome.reason = "the request could not be sent";
        return outcome;
    }
    platform::RunMessageLoop();
    return outcome;
}

bool CatalogueHolds(const jsondata::Data& data, const std::string& value)
{
    const jsondata::Data list = data.GetType() == jsondata::TYPE_MAP ? data.Get("model") : data;
    for (size_t i = 0; i < list.Size(); ++i) {
        std::string entry;
        if (list.GetAt(i).GetString("value", &entry) && entry == value)
            return true;
    }
    return false;
}

// Prints the model: one line per step change, and progress as a bar on a
// terminal or as a line per whole percent otherwise.
class InstallPrinter : public app::IInstallStepsObserver {
public:
    explicit InstallPrinter(const app::CInstallSteps& steps) : m_steps(steps), m_tty(isatty(STDOUT_FILENO)) {}

    // While the caller runs the loop, the end of the run ends the loop.
    void SetLoopRunning(bool running) { m_loopRunning = running; }

    void OnInstallStateChanged(app::InstallState state) override
    {
        if (state != app::InstallState::Installing && m_loopRunning)
            platform::PostQuitMessage(0);
    }

    void OnInstallStepChanged(int step, app::StepActivity activity) override
    {
        if (activity == app::StepActivity::Idle || (step == m_step && activity == m_activity))
            return;
        CompleteProgress();
        m_step = step;
        m_activity = activity;
        m_percent = -1;
        const bool downloading = activity == app::StepActivity::Downloading;
        std::string line = Utf8(m_steps.StepLabel(step)) + ": " + Utf8(m_steps.StatusText()) +
                           (downloading ? " (downloading)" : " (unpacking)");
        if (!downloading && m_steps.IsDownloadSkipped(step == 2 ? 1 : step))
            line += ", the archive was already complete";
        Line(line);
    }

    void OnInstallStepDone(int step) override
    {
        if (!m_steps.IsStepSkipped(step))
            CompleteProgress();
        Line(Utf8(m_steps.StepLabel(step)) + (m_steps.IsStepSkipped(step) ? ": already there, skipped" : ": done"));
    }

    void OnInstallDownloadProgress(int percent, uint64_t) override { Progress(percent, Utf8(m_steps.SpeedText())); }
    void OnInstallExtractProgress(int percent) override { Progress(percent, ""); }
    void OnInstallAlert(const std::wstring& reason) override
    {
        EndBar();
        std::fprintf(stderr, "svtool: %s\n", Utf8(reason).c_str());
    }

    void EndBar()
    {
        if (m_barDrawn)
            std::printf("\n");
        m_barDrawn = false;
        std::fflush(stdout);
    }

private:
    // An activity that ended well reached 100%, whatever its last report said.
    void CompleteProgress()
    {
        if (m_percent >= 0 && m_percent < 100)
            Progress(100, "");
    }

    void Line(const std::string& text)
    {
        EndBar();
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    void Progress(int percent, const std::string& speed)
    {
        if (percent == m_percent)
            return;
        m_percent = percent;
        if (!m_tty) {
            std::printf("progress %d%%%s%s\n", percent, speed.empty() ? "" : " ", speed.c_str());
        } else {
            const int filled = std::clamp(percent, 0, 100) * kWidth / 100;
            std::printf("\r[%s%s] %3d%%  %-14s", std::string(filled, '#').c_str(),
                        std::string(kWidth - filled, '.').c_str(), percent, speed.c_str());
            m_barDrawn = true;
        }
        std::fflush(stdout);
    }

    static constexpr int kWidth = 40;
    const app::CInstallSteps& m_steps;
    bool m_tty;
    bool m_barDrawn = false;
    bool m_loopRunning = false;
    int m_step = 0;
    app::StepActivity m_activity = app::StepActivity::Idle;
    int m_percent = -1;
};

// Sends what the install queued (usage events) before the command ends.
void DrainReports()
{
    service::SendQueuedReports(kReportDrainMs);
    service::UnintReport();
}

std::string FailureText(const app::CInstallSteps& steps)
{
    if (steps.State() == app::InstallState::Choosing)
        return "the service turned the package down (201); nothing was installed";
    const app::InstallFailure& failure = steps.Failure();
    return "install failed at step " + std::to_string(failure.step) + "/4 (" + Utf8(steps.StepLabel(failure.step)) +
           "): " + Utf8(failure.reason);
}

int RunInstall(const std::vector<std::string>& words)
{
    InstallArgs args;
    const std::string problem = ParseArgs(words, args);
    if (!problem.empty())
        return svtool::Fail(problem);

    const service::ServiceResult catalogue = Call(service::QuerySeravonConfig, "QuerySeravonConfig");
    if (!catalogue.ok)
        return svtool::Fail("configuration query failed: " + catalogue.reason);
    if (!CatalogueHolds(catalogue.data, args.value))
        return svtool::Fail("'" + args.value + "' is not in the service's catalogue");
    const service::ServiceResult record = Call(
        [&](service::CServiceRequest& request, service::CServiceRequest::Done done) {
            return service::QueryInstallRecord(request, args.value, std::move(done));
        },
        "QueryInstallRecord");
    if (!record.ok)
        return svtool::Fail("install record query failed: " + record.reason);

    if (service::InitReport(""))
        service::CReport::Instance().SetTickInterval(kReportTickMs);
    app::CInstallSteps steps;
    steps.SetData(record.data);
    if (!args.folder.empty()) {
        std::error_code error;
        steps.SetFolder(util::MultiByteToWide(fs::absolute(args.folder, error).string(), util::CP_UTF8));
    }
    std::printf("installing %s into %s\n", args.value.c_str(), Utf8(steps.Folder()).c_str());
    InstallPrinter printer(steps);
    steps.AddObserver(&printer);
    // The outcome is printed first; the usage events are sent afterwards, so
    // that a slow service delays only the exit, not the answer.
    int exitCode = 0;
    if (!steps.Start()) {
        exitCode = svtool::Fail("install refused: " + Utf8(steps.RefusalReason()));
    } else {
        if (steps.State() == app::InstallState::Installing) {
            printer.SetLoopRunning(true);
            platform::RunMessageLoop();
            printer.SetLoopRunning(false);
        }
        printer.EndBar();
        if (steps.State() == app::InstallState::Done)
            std::printf("installed %s into %s\n", args.value.c_str(), Utf8(steps.Folder()).c_str());
        else
            exitCode = svtool::Fail(FailureText(steps));
        std::fflush(stdout);
    }
    steps.RemoveObserver(&printer);
    DrainReports();
    return exitCode;
}

} // namespace

SVTOOL_COMMAND("install", "install VALUE [--folder DIR]   install a catalogue entry (the four steps) without a window",
               RunInstall);
