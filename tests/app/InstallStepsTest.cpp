// The install steps model driven the way the page drives it: on this thread's
// message loop, against svservice serving packages made by the real 7z.

#include "app/InstallPackages.h"
#include "app/InstallSteps.h"
#include "app/PackageDownload.h"
#include "common/FreePort.h"
#include "common/IsolatedEnvironment.h"
#include "net/CDownloadState.h"
#include "platform/EventLoop.h"
#include "service/ServiceProcess.h"
#include "support/SysUtils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using app::CInstallSteps;
using app::InstallState;
using app::StepActivity;
using svtest::InstallPackages;
using svtest::ServiceProcess;
using svtest::TempFolder;

namespace fs = std::filesystem;

namespace {

// At namespace scope, so it is built before the first test and lasts until the program ends; every
// test in this file runs inside it.
svtest::IsolatedEnvironment g_environment;

std::wstring Wide(const std::string& text)
{
    // The model takes wide strings; the paths and expected texts here are UTF-8.
    return util::MultiByteToWide(text, util::CP_UTF8);
}

std::string Narrow(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

jsondata::Data Record(const std::string& text)
{
    // Turns record text into the data SetData takes; each record used here is a JSON object.
    jsondata::Data record;
    record.Deserialize(text);
    return record;
}

// Runs this thread's loop until condition holds or the limit passes; true when it held.
bool RunUntil(const std::function<bool()>& condition, int limitMs = 120000)
{
    // Statics, because the timer callback captures nothing; s_condition points at the caller's
    // function only for the length of this call, so RunUntil calls must not nest.
    static const std::function<bool()>* s_condition;
    static uint64_t s_deadline;
    static bool s_met;
    s_condition = &condition;
    s_deadline = platform::GetTickCount64() + static_cast<uint64_t>(limitMs);
    // The condition is checked once before the loop, so one that already holds returns without
    // starting a timer or a loop.
    s_met = condition();
    if (s_met)
        return true;
    // Polls every 20 ms and quits on success or past the deadline; s_met tells which ended the
    // loop. With the default 120000 ms that is at most about 6000 polls.
    const auto poll = platform::SetTimer(nullptr, 0, 20, [](platform::HWND, platform::UINT, platform::UINT_PTR,
                                                            platform::DWORD) {
        s_met = (*s_condition)();
        if (s_met || platform::GetTickCount64() > s_deadline)
            platform::PostQuitMessage(0);
    });
    platform::RunMessageLoop();
    // Killed so it cannot poll a condition that is gone during a later loop.
    platform::KillTimer(nullptr, poll);
    return s_met;
}

bool Settled(const CInstallSteps& steps)
{
    // True once the state has left Installing, which covers both done and failed, or while it is
    // still Installing with no download or unpack under way.
    return steps.State() != InstallState::Installing || steps.Activity() == StepActivity::Idle;
}

// Writes down what the model tells its observers.
struct Recorder : app::IInstallStepsObserver {
    std::vector<int> doneSteps;
    std::vector<InstallState> states;
    std::vector<std::wstring> alerts;
    std::vector<std::wstring> dots;
    std::vector<std::wstring> statusTexts;
    // Whether the step lines were there when the installing look was asked for.
    std::vector<bool> stepLinesWhenInstalling;
    int downloadProgress = 0;
    int extractProgress = 0;
    // Set by MakeSteps before AddObserver, because the callbacks query the model through it while
    // they are notified.
    const CInstallSteps* steps = nullptr;

    void OnInstallStateChanged(InstallState state) override
    {
        states.push_back(state);
        // Reads label visibility at the moment Installing is announced, so a test can check that
        // the labels appear together with that look.
        if (state == InstallState::Installing)
            stepLinesWhenInstalling.push_back(steps->AreStepLabelsVisible());
    }
    void OnInstallStepDone(int step) override { doneSteps.push_back(step); }
    void OnInstallAlert(const std::wstring& reason) override { alerts.push_back(reason); }
    void OnInstallDotsChanged(const std::wstring& text) override { dots.push_back(text); }
    void OnInstallDownloadProgress(int, uint64_t) override { ++downloadProgress; }
    void OnInstallExtractProgress(int) override { ++extractProgress; }
    struct StepChange {
        int step;
        StepActivity activity;
        bool speedVisible;
        // Defaulted equality lets a whole list of changes be compared in one assertion.
        bool operator==(const StepChange&) const = default;
    };
    std::vector<StepChange> stepChanges;

    void OnInstallStepChanged(int step, StepActivity activity) override
    {
        // Idle changes are skipped, so the list holds only the activities each step went through,
        // with speed visibility taken at that moment.
        if (activity != StepActivity::Idle)
            stepChanges.push_back({step, activity, steps->IsSpeedVisible()});
        // A text is added only when it differs from the last one, so repeated notifications during
        // one activity leave a single entry.
        if (statusTexts.empty() || statusTexts.back() != steps->StatusText())
            statusTexts.push_back(steps->StatusText());
    }
};

class InstallStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The packages must have been made by 7z and the service must have a port; the record is
        // then written with the service's address, so every archive URL points at it.
        ASSERT_TRUE(m_packages.Ok()) << "7z could not make the packages";
        ASSERT_GT(m_service.Port(), 0);
        m_packages.WriteRecord("http://" + m_service.HostPort());
        // An empty sv_local at the start of each test, so the value a test reads back is the one
        // its install wrote.
        util::WriteRegString(platform::HKEY_CURRENT_USER, L"Software\\svassistant", L"sv_local", L"");
    }

    // A model with the record and the install folder, watched by m_recorder.
    std::unique_ptr<CInstallSteps> MakeSteps(const std::string& recordText)
    {
        auto steps = std::make_unique<CInstallSteps>();
        steps->SetData(Record(recordText));
        steps->SetFolder(Wide(m_folder()));
        // A new Recorder, so counts from an earlier model in the same test do not carry over.
        m_recorder = Recorder();
        m_recorder.steps = steps.get();
        steps->AddObserver(&m_recorder);
        return steps;
    }

    // Starts the steps and runs the loop until they settle.
    void Install(CInstallSteps& steps)
    {
        ASSERT_TRUE(steps.Start()) << Narrow(steps.RefusalReason());
        ASSERT_TRUE(RunUntil([&] { return Settled(steps); })) << "the install did not settle";
    }

    // m_folder() ends in '/', so relative is appended without a separator.
    std::string Installed(const std::string& relative) const { return m_folder() + relative; }

    TempFolder m_data;
    TempFolder m_home;
    // A function, so a test can redirect the install folder and both MakeSteps and Installed
    // follow it.
    std::function<std::string()> m_folder = [this] { return m_home.Path() + "/SvAssistant/"; };
    // Members are built in declaration order: m_data exists before the packages are written into
    // it, and the archives exist before the service starts serving that folder.
    InstallPackages m_packages{m_data.Path()};
    ServiceProcess m_service{m_data.Path()};
    Recorder m_recorder;
};

} // namespace

TEST_F(InstallStepsTest, FreshInstallRunsTheFourStepsThenASecondRunSkipsWhatIsThere)
{
    auto steps = MakeSteps(m_packages.RecordText());
    EXPECT_EQ(steps->Subtitle(), L"点击下方“立即安装”按钮即可开始安装 Tiny 1B");
    EXPECT_TRUE(steps->IsFolderEditable());
    Install(*steps);

    ASSERT_EQ(steps->State(), InstallState::Done) << Narrow(steps->Failure().reason);
    EXPECT_EQ(m_recorder.doneSteps, (std::vector<int>{1, 2, 3, 4}));
    // Five texts for six activities: step 3's download and unpack share one status text.
    EXPECT_EQ(m_recorder.statusTexts,
              (std::vector<std::wstring>{L"正在下载Ollama...", L"正在安装Ollama...", L"正在部署模型...",
                                         L"正在部署chatbox...", L"正在安装Chatbox..."}));
    // The speed shows while the runtime and the model download, not while the chat client does.
    using Change = Recorder::StepChange;
    EXPECT_EQ(m_recorder.stepChanges,
              (std::vector<Change>{{1, StepActivity::Downloading, true}, {2, StepActivity::Extracting, false},
                                   {3, StepActivity::Downloading, true}, {3, StepActivity::Extracting, false},
                                   {4, StepActivity::Downloading, false}, {4, StepActivity::Extracting, false}}));
    for (int step = 1; step <= 4; ++step)
        EXPECT_FALSE(steps->IsStepSkipped(step)) << step;
    EXPECT_FALSE(steps->IsInstalling());
    EXPECT_FALSE(steps->IsFolderEditable());
    EXPECT_FALSE(steps->IsDotsVisible());
    EXPECT_EQ(steps->StepLabel(3), L"3. 部署 Tiny 1B 大模型");
    EXPECT_TRUE(fs::is_regular_file(Installed("ollama/ollama")));
    EXPECT_TRUE(fs::is_regular_file(Installed("models/manifests/registry.ollama.ai/library/tiny/1b")));
    EXPECT_TRUE(fs::is_regular_file(Installed("Chatbox/Chatbox")));
    // The model archive stays in download/ after unpacking; the second run finds it complete and
    // skips the download.
    EXPECT_TRUE(fs::is_regular_file(Installed("download/") + InstallPackages::kModel));
    // The install folder is remembered under sv_local exactly as m_folder() gives it, trailing
    // slash included.
    EXPECT_EQ(Narrow(util::ReadRegString(platform::HKEY_CURRENT_USER, L"Software\\svassistant", L"sv_local", L"")),
              m_folder());
    EXPECT_GT(m_recorder.downloadProgress + m_recorder.extractProgress, 0);

    // Second run: the runtime is there (steps 1 and 2 skipped), the archives are
    // complete (no download), and both are unpacked again.
    steps = MakeSteps(m_packages.RecordText());
    Install(*steps);
    ASSERT_EQ(steps->State(), InstallState::Done) << Narrow(steps->Failure().reason);
    EXPECT_TRUE(steps->IsStepSkipped(1));
    EXPECT_TRUE(steps->IsStepSkipped(2));
    EXPECT_TRUE(steps->IsDownloadSkipped(3));
    EXPECT_TRUE(steps->IsDownloadSkipped(4));
    // A zero download count shows that nothing was fetched; doneSteps still reports all four
    // steps, skipped ones included.
    EXPECT_EQ(m_recorder.downloadProgress, 0);
    EXPECT_EQ(m_recorder.doneSteps, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(InstallStepsTest, AModelArchiveAnsweredWith404FailsAndTheRetryCompletesWithoutSteps1And2)
{
    const std::string model = m_packages.File(InstallPackages::kModel);
    // With the archive renamed away, the service answers 404 for it; the runtime steps run first
    // and succeed.
    fs::rename(model, model + ".away");
    auto steps = MakeSteps(m_packages.RecordText());
    Install(*steps);

    ASSERT_EQ(steps->State(), InstallState::Failed);
    EXPECT_EQ(steps->Failure().step, 3);
    EXPECT_EQ(steps->Failure().code, 404);
    EXPECT_EQ(Narrow(steps->Failure().reason), "下载模型失败（HTTP 404）");
    EXPECT_TRUE(m_recorder.alerts.empty()) << "the failed look says why; no box on top of it";
    EXPECT_TRUE(steps->IsStepDone(2));
    EXPECT_FALSE(steps->IsStepDone(3));
    EXPECT_FALSE(steps->IsInstalling()) << "nothing runs: closing the window must not ask";
    EXPECT_FALSE(steps->IsDotsVisible()) << "the dots stop on a failure";
    EXPECT_TRUE(steps->CanChangeFolder()) << "a failure is no dead end: the folder can be changed";
    EXPECT_TRUE(steps->IsFolderEditable());

    fs::rename(model + ".away", model);
    // Retry reuses the same model, so m_recorder keeps what the first run reported.
    EXPECT_TRUE(steps->Retry());
    ASSERT_TRUE(RunUntil([&] { return Settled(*steps); }));
    ASSERT_EQ(steps->State(), InstallState::Done) << Narrow(steps->Failure().reason);
    // The runtime installed by the failed run is now present, so the retry skips steps 1 and 2.
    EXPECT_TRUE(steps->IsStepSkipped(1));
    EXPECT_TRUE(steps->IsStepSkipped(2));
    EXPECT_FALSE(steps->IsStepSkipped(3));
}

// A model archive an earlier install left broken continues: the page says how
// much is there, and the finished archive is the served one, byte for byte.
TEST_F(InstallStepsTest, ABrokenModelDownloadContinuesAndThePageSaysHowFar)
{
    const std::string model = m_packages.File(InstallPackages::kModel);
    std::ifstream in(model, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(whole.size(), 100u);
    // Integer ceiling of 72 percent: a 1000-byte file keeps 720 bytes and a 1001-byte file keeps
    // (72072 + 99) / 100 = 721, so the page reports 72% either way.
    const size_t kept = (whole.size() * 72 + 99) / 100;
    const std::string archive = Installed("download/") + InstallPackages::kModel;
    fs::create_directories(Installed("download"));
    std::ofstream(archive + ".part", std::ios::binary) << whole.substr(0, kept);
    // The state describes an interrupted download: its URL, total size, etag and one missing range
    // from kept to the end; only that range is left to fetch.
    basic_net::CDownloadState state;
    state.url = "http://" + m_service.HostPort() + "/files/" + InstallPackages::kModel;
    state.total = static_cast<int64_t>(whole.size());
    state.etag = "\"served\"";
    state.missing.push_back({static_cast<int64_t>(kept), state.total});
    ASSERT_TRUE(state.Save(basic_net::CDownloadState::PathFor(archive + ".part")));

    auto steps = MakeSteps(m_packages.RecordText());
    Install(*steps);
    ASSERT_EQ(steps->State(), InstallState::Done) << Narrow(steps->Failure().reason);
    // The status texts must include the resume line carrying the 72% figure.
    EXPECT_NE(std::find(m_recorder.statusTexts.begin(), m_recorder.statusTexts.end(), L"继续下载模型…（已完成 72%）"),
              m_recorder.statusTexts.end());
    std::ifstream done(archive, std::ios::binary);
    // Byte-for-byte equality shows that the kept part and the fetched range were joined at the
    // right offset.
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(done)), {}) == whole);
    EXPECT_FALSE(fs::exists(archive + ".part"));
}

// An archive that 7z cannot unpack is a failure, never a wait; it is deleted so
// that the retry fetches it again, unless it matches its "sha256". One that
// does not match its "sha256" fails as a download of the wrong file (65533).
TEST_F(InstallStepsTest, AnArchiveThatDoesNotUnpackFailsAndIsDeletedUnlessItsHashMatched)
{
    // None writes the record without hashes; OfTheBrokenFile hashes the broken bytes;
    // OfTheGoodFile hashes the archive before it was broken.
    enum Sha256 { None, OfTheBrokenFile, OfTheGoodFile };
    struct Case {
        const char* archive;
        Sha256 sha256;
        int failedStep;
        int code;
        bool archiveKept;
        const char* reason;
    };
    const Case cases[] = {
        {InstallPackages::kRuntime, None, 2, 0, false, "解压Ollama失败：压缩包已损坏"},
        {InstallPackages::kModel, None, 3, 0, false, "解压模型失败：压缩包已损坏"},
        {InstallPackages::kChatbox, None, 4, 0, false, "解压Chatbox失败：压缩包已损坏"},
        {InstallPackages::kModel, OfTheBrokenFile, 3, 0, true, "解压模型失败：压缩包已损坏"},
        {InstallPackages::kModel, OfTheGoodFile, 3, 65533, false, "下载模型失败（文件校验不符）"},
        {InstallPackages::kRuntime, OfTheGoodFile, 1, 65533, false, "下载Ollama失败（文件校验不符）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " sha256 case " + std::to_string(c.sha256));
        // Each case gets its own data folder, service and home, so nothing from an earlier case's
        // install is present.
        TempFolder data;
        InstallPackages packages(data.Path());
        ASSERT_TRUE(packages.Ok());
        ServiceProcess service(data.Path());
        // For OfTheGoodFile the record is written before Break, so its hash is of the intact
        // archive and the served bytes fail it at the download step; Break keeps the size, so the
        // recorded size still matches.
        if (c.sha256 == OfTheGoodFile)
            packages.WriteRecord("http://" + service.HostPort(), true);
        packages.Break(c.archive);
        if (c.sha256 != OfTheGoodFile)
            packages.WriteRecord("http://" + service.HostPort(), c.sha256 == OfTheBrokenFile);
        TempFolder home;
        // Captures this iteration's home by reference; every use of it happens inside this
        // iteration.
        m_folder = [&] { return home.Path() + "/SvAssistant/"; };
        util::WriteRegString(platform::HKEY_CURRENT_USER, L"Software\\svassistant", L"sv_local", L"");

        auto steps = MakeSteps(packages.RecordText());
        Install(*steps);
        ASSERT_EQ(steps->State(), InstallState::Failed);
        EXPECT_EQ(steps->Failure().step, c.failedStep);
        EXPECT_EQ(steps->Failure().code, c.code);
        EXPECT_EQ(Narrow(steps->Failure().reason), c.reason);
        EXPECT_FALSE(steps->IsStepDone(c.failedStep));
        // Only an archive that matched its hash stays in download/; every other broken archive is
        // deleted, so a retry fetches it again.
        EXPECT_EQ(fs::exists(Installed("download/") + c.archive), c.archiveKept);
        steps.reset();
    }
}

TEST_F(InstallStepsTest, StartIsRefusedWithoutModelOrUrlAndWhenTheDiskIsTooSmall)
{
    struct Case {
        const char* record;
        bool alert;
    };
    // No model, an empty runtime URL, and a size too large for the disk: only the last raises an
    // alert.
    const Case cases[] = {
        {R"({"chatbox": {"url": "http://x/c.7z"}})", false},
        {R"({"model": {"url": "", "llm": {"url": "http://x/m.7z"}}})", false},
        {R"({"model": {"url": "http://x/o.7z", "size": 900000000000000, "llm": {"url": "http://x/m.7z"}}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto steps = MakeSteps(c.record);
        EXPECT_FALSE(steps->Start());
        // A refusal stays in Choosing and sends no state change at all.
        EXPECT_EQ(steps->State(), InstallState::Choosing);
        EXPECT_TRUE(steps->IsFolderEditable());
        EXPECT_FALSE(steps->RefusalReason().empty());
        EXPECT_EQ(m_recorder.alerts.size(), c.alert ? 1u : 0u);
        EXPECT_TRUE(m_recorder.states.empty());
    }
    // m_recorder is replaced by each MakeSteps, so this alert is the last case's, the disk-space
    // one.
    EXPECT_NE(m_recorder.alerts.at(0).find(L"磁盘空间不足"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(m_folder())) << "nothing is written before the check passes";
}

TEST_F(InstallStepsTest, ARecordWithoutModelPackageOrAFolderThatCannotBeMadeFailsWithItsReason)
{
    // A file where the install folder's parent should be.
    svtest::WriteText(m_home.Path() + "/blocked", "x");
    struct Case {
        std::string record;
        std::string folder;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"model": {"url": "http://127.0.0.1:9/o.7z"}})", m_home.Path() + "/SvAssistant/", "安装信息缺少模型包"},
        {m_packages.RecordText(), m_home.Path() + "/blocked/SvAssistant/", "无法写入安装目录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        m_folder = [&] { return c.folder; };
        auto steps = MakeSteps(c.record);
        // Start accepts, then fails at once, before the loop runs: a missing model package in the
        // first case, a parent that is a file in the second.
        EXPECT_TRUE(steps->Start());
        EXPECT_EQ(steps->State(), InstallState::Failed);
        EXPECT_EQ(Narrow(steps->Failure().reason), c.reason);
        EXPECT_TRUE(m_recorder.alerts.empty());
        EXPECT_FALSE(steps->IsInstalling());
        EXPECT_TRUE(steps->CanChangeFolder());
    }
}

// A listening socket that never answers: a download against it stays in flight.
class SilentServer {
public:
    SilentServer()
    {
        // Bound to loopback on port 0, so the system picks a free port that getsockname reads
        // back; connections complete in the backlog but are never accepted, so a request gets no
        // reply.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_fd, 8);
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(InstallStepsTest, DotsCycleWhileDownloadingAndResult201ReturnsToChoosing)
{
    SilentServer silent;
    // The runtime URL points at the silent server, so step 1's download stays in flight for the
    // rest of the test.
    auto steps = MakeSteps(R"({"model": {"url": ")" + silent.Url("o.7z") + R"(", "size": 10, "model_id": 3,
                                "llm": {"url": "http://127.0.0.1:9/m.7z"}}, "chatbox": {"url": "http://127.0.0.1:9/c.7z"}})");
    ASSERT_TRUE(steps->Start());
    EXPECT_EQ(steps->Activity(), StepActivity::Downloading);
    EXPECT_TRUE(steps->IsSpeedVisible());
    EXPECT_TRUE(steps->IsInstalling());
    EXPECT_FALSE(steps->CanChangeFolder()) << "the folder stays while a download runs";
    // The step lines show with the installing look, not once the first download has ended.
    EXPECT_EQ(m_recorder.stepLinesWhenInstalling, std::vector<bool>{true});
    // ".", then lengths 2..9, then back to 1.
    ASSERT_TRUE(RunUntil([&] { return m_recorder.dots.size() >= 11; }, 60000));
    std::vector<size_t> lengths;
    for (size_t i = 0; i < 11; ++i)
        lengths.push_back(m_recorder.dots[i].size());
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2}));

    // The service turned the package down with 201: back to choosing.
    ASSERT_NE(steps->ActivityWindow(), nullptr);
    // The kind goes in the high 16 bits and the code in the low 16, so the model reads this as its
    // runtime package getting a 201 answer.
    platform::PostMessage(steps->ActivityWindow(), app::WM_DOWNLOAD_RESULT, (app::PACKAGE_OLLAMA << 16) | 201, 0);
    ASSERT_TRUE(RunUntil([&] { return steps->State() != InstallState::Installing; }));
    EXPECT_EQ(steps->State(), InstallState::Choosing);
    EXPECT_FALSE(steps->IsInstalling());
    EXPECT_TRUE(steps->IsFolderEditable()) << "the folder can be typed again after 201";
    EXPECT_TRUE(steps->CanChangeFolder());
    EXPECT_FALSE(steps->AreStepLabelsVisible());
    EXPECT_EQ(steps->Activity(), StepActivity::Idle);
    // The next run goes to the folder given now.
    const std::string other = m_home.Path() + "/other/SvAssistant/";
    steps->SetFolder(Wide(other));
    // After 201, Start uses the newly set folder; the download folder and sv_local are in place as
    // soon as Start returns, before the loop runs.
    ASSERT_TRUE(steps->Start());
    EXPECT_TRUE(fs::is_directory(other + "download"));
    EXPECT_EQ(Narrow(util::ReadRegString(platform::HKEY_CURRENT_USER, L"Software\\svassistant", L"sv_local", L"")),
              other);
}

TEST_F(InstallStepsTest, CancelStopsTheDownloadAndLaterReportsAreIgnored)
{
    SilentServer silent;
    auto steps = MakeSteps(R"({"model": {"url": ")" + silent.Url("o.7z") + R"(", "size": 10,
                                "llm": {"url": "http://127.0.0.1:9/m.7z"}}})");
    ASSERT_TRUE(steps->Start());
    // Taken before Cancel, because the window is no longer there once the download is cancelled.
    const platform::HWND reportedTo = steps->ActivityWindow();
    steps->Cancel();
    EXPECT_EQ(steps->State(), InstallState::Choosing);
    EXPECT_FALSE(steps->IsInstalling());
    // A result that was already on its way goes nowhere.
    EXPECT_FALSE(platform::PostMessage(reportedTo, app::WM_DOWNLOAD_RESULT, (app::PACKAGE_OLLAMA << 16) | 404, 0));
    EXPECT_EQ(steps->State(), InstallState::Choosing);
}

TEST(InstallStepsFolders, AChosenFolderGetsItsOwnSubfolderAndPathsFollowTheLayout)
{
    // A trailing slash on the choice is absorbed; the result always ends in the subfolder and '/'.
    EXPECT_EQ(CInstallSteps::FolderForChoice(L"/media/d/Apps"), L"/media/d/Apps/SvAssistant/");
    EXPECT_EQ(CInstallSteps::FolderForChoice(L"/media/d/Apps/"), L"/media/d/Apps/SvAssistant/");
    EXPECT_EQ(CInstallSteps::OllamaPath(L"/i/"), L"/i/ollama/ollama");
    // The helpers take the folder with or without a trailing slash; DownloadFolder ends in '/',
    // ModelsFolder does not.
    EXPECT_EQ(CInstallSteps::ChatboxPath(L"/i"), L"/i/Chatbox/Chatbox");
    EXPECT_EQ(CInstallSteps::ModelsFolder(L"/i/"), L"/i/models");
    EXPECT_EQ(CInstallSteps::DownloadFolder(L"/i/"), L"/i/download/");
}

TEST_F(InstallStepsTest, AVeryLongModelLabelIsCutTo254CharactersInTheSubtitleAndStep3)
{
    const std::string label(400, 'L');
    // A free port with nothing listening, so step 1 fails quickly once installing begins.
    const std::string closed = "http://127.0.0.1:" + std::to_string(svtest::FreePort());
    auto steps = MakeSteps(R"({"model": {"url": ")" + closed + R"(/o.7z", "llm": {"label": ")" + label +
                           R"(", "url": "http://127.0.0.1:9/m.7z"}}})");
    EXPECT_EQ(steps->Subtitle().size(), 254u);
    // The fixed prefix is 19 characters, space included, so the 20th is the label's first L.
    EXPECT_EQ(steps->Subtitle().substr(0, 20), L"点击下方“立即安装”按钮即可开始安装 L");
    // Before installing, step 3's line has no model label; it carries the label, cut to 254
    // characters, once Start has run, even though the install failed at step 1.
    EXPECT_EQ(steps->StepLabel(3), L"3. 部署");
    Install(*steps);
    EXPECT_EQ(steps->StepLabel(3).size(), 254u);
    EXPECT_EQ(steps->StepLabel(3).substr(0, 7), L"3. 部署 L");
    EXPECT_EQ(steps->State(), InstallState::Failed) << "nothing listens there";
    EXPECT_EQ(steps->Failure().step, 1);
}
