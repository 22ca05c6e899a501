// The manager registry, the worker's task queues, delivery to the requesting
// thread.

#include "LoopbackServer.h"
#include "NetTestSupport.h"

#include "net/CFailedHostList.h"
#include "net/CNetConfig.h"
#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/HttpManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace basic_net;
using nettest::LoopbackServer;
using nettest::Recorder;

// Clients from CreateHttpClient share one manager, while GetHttpManager(false) adds a separate
// one; the live count is checked after each step.
TEST(NetManagerTest, SharedManagerLivesWhileClientsDo)
{
    ASSERT_EQ(LiveHttpManagerCount(), 0);
    IHttpClient* first = CreateHttpClient();
    IHttpClient* second = CreateHttpClient();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LiveHttpManagerCount(), 1);

    // false gives a manager of its own, so the live count rises to 2.
    CNetManager* priv = GetHttpManager(false);
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(LiveHttpManagerCount(), 2);
    CNetManager* shared = GetHttpManager(true);
    EXPECT_NE(priv, shared);
    // Getting and releasing the shared manager again leaves the count at 2, since the two clients
    // still hold it.
    EXPECT_EQ(ReleaseHttpManager(shared), R_OK);
    EXPECT_EQ(LiveHttpManagerCount(), 2);

    // A client of another manager is refused without touching the shared users.
    IHttpClient* foreign = priv->CreateClient();
    // DestroyHttpClient refuses a client another manager made; that client has to go back to its
    // own manager.
    EXPECT_EQ(DestroyHttpClient(foreign), R_FAIL);
    EXPECT_EQ(LiveHttpManagerCount(), 2);
    EXPECT_EQ(priv->DestroyClient(dynamic_cast<INetClient*>(foreign)), R_OK);
    EXPECT_EQ(priv->DestroyClient(nullptr), R_PARAM);

    EXPECT_EQ(ReleaseHttpManager(priv), R_OK);
    EXPECT_EQ(ReleaseHttpManager(priv), R_FAIL);  // gone already
    EXPECT_EQ(ReleaseHttpManager(nullptr), R_FAIL);
    EXPECT_EQ(LiveHttpManagerCount(), 1);

    EXPECT_EQ(DestroyHttpClient(first), R_OK);
    EXPECT_EQ(LiveHttpManagerCount(), 1);
    EXPECT_EQ(DestroyHttpClient(second), R_OK);
    EXPECT_EQ(LiveHttpManagerCount(), 0);
    EXPECT_EQ(DestroyHttpClient(static_cast<INetClient*>(nullptr)), R_FAIL);
}

// Posted tasks run on the worker in posting order; SendTask blocks until its task returns and
// hands back the result.
TEST(NetManagerTest, TasksRunOnTheWorkerInOrder)
{
    CNetManager* manager = GetHttpManager(false);
    ASSERT_NE(manager, nullptr);
    std::vector<int> order;
    std::thread::id workerThread;
    for (int i = 0; i < 5; ++i)
        manager->PostTask([&order, &workerThread, i] {
            order.push_back(i);
            workerThread = std::this_thread::get_id();
            return 0;
        });
    int result = manager->SendTask([&] {
        // On the worker a nested SendTask runs at once, a local task is accepted.
        int inner = manager->SendTask([] { return 5; });
        int local = manager->PostLocalTask([] {});
        // Packs both results into one int: 5 * 10 + 1 = 51.
        return inner * 10 + (local == R_OK ? 1 : 0);
    });
    EXPECT_EQ(result, 51);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(workerThread, std::this_thread::get_id());
    // Off the worker thread PostLocalTask is refused with R_FAIL.
    EXPECT_EQ(manager->PostLocalTask([] {}), R_FAIL);
    EXPECT_FALSE(manager->IsWorkerThread());
    EXPECT_EQ(ReleaseHttpManager(manager), R_OK);
}

// What an idle worker costs is measured by bench/net/NetIdleBench.

TEST(NetManagerTest, EachThreadGetsItsOwnResultsAndNoneTwice)
{
    // Three threads each use their own client; each result must come back once, on the thread that
    // asked.
    LoopbackServer server;
    // Clears the process-wide failed-host list before the requests start.
    CFailedHostList::Shared().Clear();
    auto run = [&server](int index, nettest::Outcome* out, platform::DWORD* thread) {
        *thread = platform::GetCurrentThreadId();
        IHttpClient* client = CreateHttpClient();
        Recorder recorder;
        // Sizes 1000, 1001 and 1002 tell each thread's body apart.
        std::string url = server.Url("/data/" + std::to_string(1000 + index));
        if (client->Request(url.c_str(), &recorder.dispatch, nullptr, 20000) == R_OK)
            recorder.WaitFinish();
        // A duplicate would come before the result of a later request on this
        // client: the worker posts in order.
        Recorder later;
        if (client->Request(server.Url("/data/1").c_str(), &later.dispatch, nullptr, 20000) == R_OK)
            later.WaitFinish();
        EXPECT_EQ(later.out.finishes, 1);
        *out = recorder.out;
        EXPECT_EQ(DestroyHttpClient(client), R_OK);
    };
    nettest::Outcome outcomes[3];
    platform::DWORD threads[3] = {};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back(run, i, &outcomes[i], &threads[i]);
    for (auto& worker : workers)
        worker.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[i].finishes, 1);
        EXPECT_EQ(outcomes[i].finishThread, threads[i]);
        // Each body matches the pattern for its own size, so no thread got another's data.
        EXPECT_EQ(outcomes[i].data, nettest::PatternBytes(0, 1000 + i));
    }
    // With every client destroyed, the shared manager is gone too.
    EXPECT_EQ(LiveHttpManagerCount(), 0);
}

// A client's callbacks go to the thread of its latest request, not the one that created it.
TEST(NetManagerTest, ClientMovesItsDeliveryToTheThreadOfTheNextRequest)
{
    LoopbackServer server;
    IHttpClient* client = CreateHttpClient();
    Recorder here;
    ASSERT_EQ(client->Request(server.Url("/data/10").c_str(), &here.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(here.WaitFinish());
    nettest::Outcome there;
    std::thread other([&] {
        Recorder recorder;
        if (client->Request(server.Url("/data/11").c_str(), &recorder.dispatch, nullptr, 10000) == R_OK)
            recorder.WaitFinish();
        there = recorder.out;
    });
    other.join();
    EXPECT_EQ(here.out.finishThread, platform::GetCurrentThreadId());
    EXPECT_EQ(there.finishes, 1);
    EXPECT_NE(there.finishThread, platform::GetCurrentThreadId());
    EXPECT_EQ(there.data, nettest::PatternBytes(0, 11));
    DestroyHttpClient(client);
}

TEST(NetManagerTest, CurlResultsMapToResultCodes)
{
    struct Case {
        CURLcode curl;
        int code;
    };
    // Each listed CURLcode maps to its own result; receive and encoding errors both fall to
    // R_FAIL.
    const Case cases[] = {
        {CURLE_OK, R_OK},
        {CURLE_UNSUPPORTED_PROTOCOL, R_PROTOCOL},
        {CURLE_COULDNT_RESOLVE_HOST, R_RESOLVE},
        {CURLE_COULDNT_CONNECT, R_CONNECT},
        {CURLE_PARTIAL_FILE, R_PARTIAL},
        {CURLE_WRITE_ERROR, R_WRITE},
        {CURLE_OPERATION_TIMEDOUT, R_TIMEOUT},
        {CURLE_SSL_CONNECT_ERROR, R_SSL_CONNECT},
        {CURLE_RECV_ERROR, R_FAIL},
        {CURLE_BAD_CONTENT_ENCODING, R_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCurlResult(c.curl), c.code) << c.curl;
}

TEST(NetManagerTest, ConfigurationFileSetsProxyKeyAndCertificateChecks)
{
    char folder[] = "/tmp/svnet-ini-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/BasicNetUtils.ini";
    {
        std::ofstream ini(path);
        // Only the [common] section counts: the value is trimmed of spaces and the trailing CR,
        // and comment lines and other sections are skipped.
        ini << "[other]\nreg_path=wrong\n\n[common]\n; comment\nreg_path = Software\\Vendor\\Net \r\n"
            << "disable_https_check=1\n";
    }
    CNetConfig config = CNetConfig::LoadFile(path);
    EXPECT_EQ(config.regPath, "Software\\Vendor\\Net");
    // disable_https_check=1 turns off both peer and host checks; a missing file keeps both on.
    EXPECT_EQ(config.DefaultCheckFlags(), 0u);
    EXPECT_EQ(CNetConfig::LoadFile(std::string(folder) + "/missing.ini").DefaultCheckFlags(), CHECK_PEER | CHECK_HOST);

    CNetManager* manager = GetHttpManager(false);  // reads the file beside the program first
    CNetConfig saved = CNetConfig::Current();
    // Swaps the current config only around CreateClient, then restores it so later tests see the
    // saved one.
    CNetConfig::SetCurrent(config);
    auto* client = dynamic_cast<CHttpClient*>(manager->CreateClient());
    EXPECT_EQ(client->CheckFlags(), 0u);
    CNetConfig::SetCurrent(saved);
    ReleaseHttpManager(manager);
    unlink(path.c_str());
    rmdir(folder);
}

namespace {

// Records the events a manager hands to a target.
struct EventLog : INetMgrCallback {
    std::vector<std::pair<int, int>> finishes;  // (param, ret_code)
    // Logs only finish events, turning param back into the int it was passed as.
    int OnEvent(int type, void* info, void* param) override
    {
        if (type == NET_FINISH)
            finishes.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(param)),
                                  static_cast<NetFinishInfo*>(info)->ret_code);
        return 0;
    }
};

} // namespace

TEST(NetManagerTest, HandleEventsReachTheTargetWithTheirParam)
{
    CNetManager* manager = GetHttpManager(false);
    ASSERT_NE(manager, nullptr);
    EventLog log;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:1/");
    // Every handle call runs on the worker through SendTask; the five results are packed into one
    // int, weighted by powers of ten.
    int results = manager->SendTask([&] {
        int first = manager->AddHandle(easy, &log, 5);
        int again = manager->AddHandle(easy, &log, 6);  // refused: already added
        int removed = manager->RemoveHandle(easy, R_CANCELED);
        int removedTwice = manager->RemoveHandle(easy, R_CANCELED);  // no context any more: no event
        int removedNull = manager->RemoveHandle(nullptr, R_CANCELED);
        return first * 10000 + again * 1000 + removed * 100 + removedTwice * 10 + removedNull;
    });
    // Expected: first add 0, second add -1, first remove 0, second remove 0, null remove -2.
    EXPECT_EQ(results, 0 * 10000 - 1 * 1000 + 0 + 0 - 2);
    // The refused second add still reports R_FAIL with param 6; the remove reports R_CANCELED with
    // param 5, and the second remove sends nothing.
    EXPECT_EQ(log.finishes, (std::vector<std::pair<int, int>>{{6, R_FAIL}, {5, R_CANCELED}}));
    curl_easy_cleanup(easy);
    ReleaseHttpManager(manager);
}

TEST(NetManagerTest, ReleasingAManagerEndsItsRunningClientsWithoutCallbacks)
{
    LoopbackServer server;
    CNetManager* manager = GetHttpManager(false);
    ASSERT_NE(manager, nullptr);
    IHttpClient* client = manager->CreateClient();
    Recorder recorder;
    // 100 MB at 50 ms per 16 KiB chunk is about 6104 chunks, roughly 305 s, so the transfer is
    // still running when the manager is released.
    ASSERT_EQ(client->Request(server.Url("/data/100000000?pace=50").c_str(), &recorder.dispatch, nullptr, -1), R_OK);
    // Pumps for 300 ms so the transfer is under way before the release.
    nettest::PumpFor(300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReleaseHttpManager(manager), R_OK);
    // The release must end the transfer within 10 s rather than wait for the body.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The worker has ended: whatever it posted is delivered now.
    ASSERT_TRUE(nettest::DeliverPosted());
    // No finish reaches the recorder: the released client ends without a callback.
    EXPECT_EQ(recorder.out.finishes, 0);
    EXPECT_EQ(LiveHttpManagerCount(), 0);
}
