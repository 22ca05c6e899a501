// The event reporter against a loopback report endpoint whose answers the test
// scripts: queue, file, ticks, three sends, outcome, restart.

#include "ServiceProcess.h"
#include "common/IsolatedEnvironment.h"
#include "platform/EventLoop.h"
#include "service/Envelope.h"
#include "service/Report.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <chrono>
#include <thread>

#include <sys/resource.h>

using service::CReport;
using svtest::ReadText;
using svtest::TempFolder;
using svtest::WriteText;

namespace fs = std::filesystem;

namespace {

svtest::IsolatedEnvironment g_environment;

enum class Answer { Accept, Code1, Status500, NoEnvelope };

// A report endpoint on a free loopback port; answers in the scripted order
// (the last answer repeats) and keeps every opened body.
class ReportEndpoint {
public:
    explicit ReportEndpoint(std::vector<Answer> script) : m_script(std::move(script))
    {
        m_server.Post("/v1/report", [this](const httplib::Request& req, httplib::Response& res) {
            std::string plain;
            Json::Value body;
            if (service::OpenEnvelope(req.body, &plain) == 0)
                Json::Reader().parse(plain, body);
            Answer answer;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_bodies.push_back(body);
                const size_t index = m_bodies.size() - 1;
                answer = m_script[std::min(m_bodies.size(), m_script.size()) - 1];
                m_arrived.notify_all();
                // A held endpoint answers request n only after n + 1 releases.
                m_released.wait_for(lock, std::chrono::seconds(60),
                                    [&] { return !m_holding || m_releases > index || m_stopping; });
            }
            Reply(answer, res);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() is lost on a server whose thread has not marked it running yet.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReportEndpoint()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/v1/report"; }
    std::vector<Json::Value> Bodies()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bodies;
    }
    // From now on every answer waits for its Release().
    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holding = true;
    }
    // Lets the next held answer (in arrival order) go out.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_releases;
        m_released.notify_all();
    }
    // Blocks (without running the caller's loop) until count bodies have come in.
    bool WaitForBodies(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, std::chrono::seconds(30), [&] { return m_bodies.size() >= count; });
    }

private:
    static void Reply(Answer answer, httplib::Response& res)
    {
        std::string sealed;
        service::SealEnvelope(answer == Answer::Code1 ? "{\"code\": 1}" : "{\"code\": 0}", &sealed);
        if (answer == Answer::NoEnvelope)
            sealed = "{\"code\": 0}";
        res.status = answer == Answer::Status500 ? 500 : 200;
        res.set_header("Content-Encoding-X", "gzip");
        res.set_header("Content-Encrypt", "AES");
        res.set_content(sealed, "application/json");
    }

    std::vector<Answer> m_script;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::condition_variable m_released;
    bool m_holding = false;
    bool m_stopping = false;
    size_t m_releases = 0;
    std::vector<Json::Value> m_bodies;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Runs this thread's message loop until done() holds or 30 s pass.
bool RunUntil(const std::function<bool()>& done)
{
    static std::function<bool()> s_done;
    static uint64_t s_deadline;
    s_done = done;
    s_deadline = platform::GetTickCount64() + 30000;
    const platform::UINT_PTR poll = platform::SetTimer(nullptr, 0, 20, [](platform::HWND, platform::UINT,
                                                                         platform::UINT_PTR, platform::DWORD) {
        if (s_done() || platform::GetTickCount64() > s_deadline)
            platform::PostQuitMessage(0);
    });
    platform::RunMessageLoop();
    platform::KillTimer(nullptr, poll);
    return done();
}

jsondata::Data Event(int cmdid)
{
    jsondata::Data item;
    item.Set("header/pid", std::string("seravon"));
    item.Set("content/cmdid", cmdid);
    item.Set("content/result/code", 0);
    return item;
}

// One tick by hand, as the timer would run it, then the loop until the send it
// started (if any) has been answered.
bool Tick(CReport& report)
{
    if (!report.TimerRunning())
        return false;
    report.OnTimer(report.TimerId());
    return RunUntil([&] { return report.Outstanding() == 0; });
}

// Ticks until done() holds; false when the timer stopped first or after 20 ticks.
bool TickUntil(CReport& report, const std::function<bool()>& done)
{
    for (int i = 0; i < 20 && !done(); ++i)
        if (!Tick(report))
            break;
    return done();
}

Json::Value QueueOnDisk(const std::string& path)
{
    std::string text;
    Json::Value list;
    if (service::OpenEnvelope(ReadText(path), &text) == 0)
        Json::Reader().parse(text, list);
    return list;
}

class ReportTest : public ::testing::Test {
protected:
    std::unique_ptr<CReport> NewReporter(const std::string& url, const std::string& key = service::kEnvelopeKey)
    {
        auto report = std::make_unique<CReport>();
        // The tests tick by hand (Tick below): a head still in flight at a tick is
        // sent again by design, so real ticks would make the number of sends
        // depend on how fast the machine answers.
        report->SetTickInterval(kNeverTicks);
        EXPECT_TRUE(report->OnCreate(url, File(), key, service::kEnvelopeIv));
        report->SetOutcomeListener([this](const std::string& rid, bool accepted) {
            m_outcomes.emplace_back(rid, accepted);
        });
        return report;
    }
    std::string File() const { return m_folder / "seravon.rt0000"; }

    static constexpr platform::UINT kNeverTicks = 3600 * 1000;

    TempFolder m_folder;
    std::vector<std::pair<std::string, bool>> m_outcomes;
};

} // namespace

TEST_F(ReportTest, NewEventsAreNeverTakenForOneAnotherButARidIsQueuedOnce)
{
    ReportEndpoint endpoint({Answer::Accept});
    auto report = NewReporter(endpoint.Url());
    // Two events without a rid, offered while nothing has been sent yet.
    EXPECT_TRUE(report->AddReportData(Event(1)));
    EXPECT_TRUE(report->AddReportData(Event(2)));
    jsondata::Data withRid = Event(3);
    withRid.Set("rid", std::string("fixed-rid"));
    EXPECT_TRUE(report->AddReportData(withRid));
    EXPECT_FALSE(report->AddReportData(withRid));
    EXPECT_EQ(3u, report->QueueSize());

    const Json::Value onDisk = QueueOnDisk(File());
    ASSERT_EQ(3u, onDisk.size());
    EXPECT_NE(onDisk[0]["rid"].asString(), onDisk[1]["rid"].asString());
    EXPECT_FALSE(fs::exists(File() + ".tmp"));

    ASSERT_TRUE(TickUntil(*report, [&] { return report->QueueSize() == 0; }));
    EXPECT_EQ(3u, m_outcomes.size());
    EXPECT_FALSE(fs::exists(File()));
    // One item per tick, in queue order, each carrying a null state and its first try.
    const auto bodies = endpoint.Bodies();
    ASSERT_EQ(3u, bodies.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, bodies[i]["content"]["cmdid"].asInt());
        EXPECT_TRUE(bodies[i]["state"].isNull());
        EXPECT_FALSE(bodies[i].isMember("trycount"));
        EXPECT_FALSE(bodies[i]["content"]["rtime"].asString().empty());
    }
    report->UnintReport();
}

TEST_F(ReportTest, EveryKindOfRefusalIsRetriedUntilTheThirdSend)
{
    for (Answer refusal : {Answer::Code1, Answer::Status500, Answer::NoEnvelope}) {
        m_outcomes.clear();
        ReportEndpoint endpoint({refusal});
        auto report = NewReporter(endpoint.Url());
        report->AddReportData(Event(2061));
        ASSERT_TRUE(TickUntil(*report, [&] { return !m_outcomes.empty(); }));
        EXPECT_FALSE(m_outcomes[0].second);
        const auto bodies = endpoint.Bodies();
        ASSERT_EQ(3u, bodies.size());
        // The n-th body carries n - 1 sends so far, and the same rid throughout.
        EXPECT_FALSE(bodies[0].isMember("trycount"));
        EXPECT_EQ(1, bodies[1]["trycount"].asInt());
        EXPECT_EQ(2, bodies[2]["trycount"].asInt());
        EXPECT_EQ(bodies[0]["rid"], bodies[2]["rid"]);
        EXPECT_EQ(0u, report->QueueSize());
        EXPECT_FALSE(fs::exists(File()));
        report->UnintReport();
    }
}

TEST_F(ReportTest, QueueLeftAtExitIsSentByTheNextRunWithItsRidAndTryCount)
{
    std::string rid;
    {
        ReportEndpoint refusing({Answer::Code1});
        auto report = NewReporter(refusing.Url());
        report->AddReportData(Event(2005));
        ASSERT_TRUE(Tick(*report));
        ASSERT_EQ(1u, refusing.Bodies().size());
        report->UnintReport();
        rid = QueueOnDisk(File())[0]["rid"].asString();
        EXPECT_EQ(1, QueueOnDisk(File())[0]["trycount"].asInt());
    }
    ReportEndpoint accepting({Answer::Accept});
    auto next = NewReporter(accepting.Url());
    EXPECT_EQ(1u, next->QueueSize());
    EXPECT_TRUE(next->TimerRunning()) << "a queue file starts the timer";
    ASSERT_TRUE(TickUntil(*next, [&] { return next->QueueSize() == 0; }));
    const auto bodies = accepting.Bodies();
    ASSERT_EQ(1u, bodies.size());
    EXPECT_EQ(rid, bodies[0]["rid"].asString());
    EXPECT_EQ(1, bodies[0]["trycount"].asInt());
    EXPECT_FALSE(fs::exists(File()));
    next->UnintReport();
}

TEST_F(ReportTest, UnreadableQueueFileLeavesAnEmptyQueueAndIsRemoved)
{
    WriteText(File(), "this is no envelope");
    ReportEndpoint endpoint({Answer::Accept});
    auto report = NewReporter(endpoint.Url());
    EXPECT_EQ(0u, report->QueueSize());
    ASSERT_TRUE(Tick(*report));
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(report->TimerRunning());
    EXPECT_TRUE(endpoint.Bodies().empty());
    report->UnintReport();
}

TEST_F(ReportTest, SealingFailureSkipsTheSendWithoutCountingIt)
{
    ReportEndpoint endpoint({Answer::Accept});
    auto report = NewReporter(endpoint.Url(), "short key");
    report->AddReportData(Event(1));
    // Several ticks pass; nothing goes out and the item stays queued. A send
    // would be outstanding from the tick on, whether or not it had arrived yet.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Tick(*report));
        EXPECT_EQ(0u, report->Outstanding());
    }
    EXPECT_TRUE(endpoint.Bodies().empty());
    EXPECT_EQ(1u, report->QueueSize());
    EXPECT_FALSE(QueueOnDisk(File())[0].isMember("trycount"));
    report->UnintReport();
}

namespace {

// While it lives, no file of this process can grow beyond a few bytes: writes
// fail part way, as on a full disk (permissions would not stop a test run as
// root). SIGXFSZ is ignored meanwhile, so the write fails instead of killing.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler = SIG_DFL;
};

} // namespace

TEST_F(ReportTest, AFailedQueueWriteLeavesThePreviousFileWhole)
{
    ReportEndpoint endpoint({Answer::Accept});
    auto report = NewReporter(endpoint.Url());
    report->AddReportData(Event(1));
    const std::string before = ReadText(File());
    ASSERT_EQ(1u, QueueOnDisk(File()).size());

    // The new queue cannot be written whole (as on a full disk), so the
    // replacement never happens.
    {
        FileSizeLimit full(16);
        report->AddReportData(Event(2));
    }
    EXPECT_EQ(before, ReadText(File()));
    EXPECT_EQ(1u, QueueOnDisk(File()).size());
    report->UnintReport();
    EXPECT_EQ(2u, QueueOnDisk(File()).size()) << "the shutdown write carries the whole queue";
}

// The tick sends a head that is still in flight once more (same rid). When the
// first copy is accepted and the late copy then fails, the event stays gone:
// not queued, not in the file, not sent by the next run.
TEST_F(ReportTest, AnAcceptedEventWhoseLateCopyFailsIsNeverQueuedAgain)
{
    ReportEndpoint endpoint({Answer::Accept, Answer::Code1});
    endpoint.Hold();
    auto report = NewReporter(endpoint.Url());
    report->AddReportData(Event(2005));

    report->OnTimer(report->TimerId());  // the first copy goes out and waits
    ASSERT_TRUE(endpoint.WaitForBodies(1));
    report->OnTimer(report->TimerId());  // the head is still in flight: sent again
    ASSERT_TRUE(endpoint.WaitForBodies(2));
    ASSERT_EQ(2u, report->Outstanding());

    endpoint.Release();  // the first copy is accepted...
    ASSERT_TRUE(RunUntil([&] { return report->Outstanding() == 1; }));
    EXPECT_EQ(0u, report->QueueSize());
    endpoint.Release();  // ...and the late copy refused
    ASSERT_TRUE(RunUntil([&] { return report->Outstanding() == 0; }));

    const auto bodies = endpoint.Bodies();
    ASSERT_EQ(2u, bodies.size());
    EXPECT_EQ(bodies[0]["rid"], bodies[1]["rid"]);
    EXPECT_EQ(0u, report->QueueSize());
    EXPECT_FALSE(report->TimerRunning());
    EXPECT_FALSE(fs::exists(File()));
    ASSERT_EQ(1u, m_outcomes.size());
    EXPECT_TRUE(m_outcomes[0].second);
    // Offered again in this run, it is still refused.
    jsondata::Data again = Event(2005);
    again.Set("rid", bodies[0]["rid"].asString());
    EXPECT_FALSE(report->AddReportData(again));
    EXPECT_EQ(0u, report->QueueSize());
    report->UnintReport();
    EXPECT_FALSE(fs::exists(File()));

    ReportEndpoint accepting({Answer::Accept});
    auto next = NewReporter(accepting.Url());
    EXPECT_EQ(0u, next->QueueSize());
    EXPECT_FALSE(next->TimerRunning());
    next->UnintReport();
    EXPECT_TRUE(accepting.Bodies().empty());
}

// The real timer: events offered at once all reach the service and each is
// accepted once, however often a slow answer made the tick send a head again.
TEST_F(ReportTest, TheTimerSendsTheQueueUntilItIsEmpty)
{
    ReportEndpoint endpoint({Answer::Accept});
    auto report = NewReporter(endpoint.Url());
    report->SetTickInterval(50);
    for (int cmdid : {2005, 2006, 2061})
        report->AddReportData(Event(cmdid));
    ASSERT_TRUE(RunUntil([&] { return report->QueueSize() == 0 && report->Outstanding() == 0; }));
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(3u, m_outcomes.size());
    std::set<int> seen;
    for (const Json::Value& body : endpoint.Bodies())
        seen.insert(body["content"]["cmdid"].asInt());
    EXPECT_EQ((std::set<int>{2005, 2006, 2061}), seen);
    report->UnintReport();
}
