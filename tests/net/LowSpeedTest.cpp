// A download that stalls without an overall time-out ends by libcurl's
// low-speed rule (under 1 byte per second for 30 s) with R_TIMEOUT, and leaves
// no file behind; one with validators continues from its bytes instead. It
// waits those 30 s for real.

#include "LoopbackServer.h"
#include "NetTestSupport.h"

#include "net/CHttpClient.h"
#include "net/HttpManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace basic_net;

TEST(LowSpeedTest, StalledDownloadEndsWithTimeoutAndNoFile)
{
    nettest::LoopbackServer server;
    char folder[] = "/tmp/svnet-stall-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string target = std::string(folder) + "/stalled.bin";

    IHttpClient* client = CreateHttpClient();
    ASSERT_NE(client, nullptr);
    nettest::Recorder recorder;
    ASSERT_EQ(client->SetSaveFile(std::wstring(target.begin(), target.end()).c_str()), R_OK);
    ASSERT_EQ(client->SetSegments(2), R_OK);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(client->Request(server.Url("/data/4000000?stall=100000").c_str(), &recorder.dispatch, nullptr, -1), R_OK);
    ASSERT_TRUE(recorder.WaitFinish(120000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(recorder.out.finish.ret_code, R_TIMEOUT);
    EXPECT_GE(seconds, CHttpClient::kLowSpeedTimeS - 1.0);
    struct stat st;
    EXPECT_NE(::stat(target.c_str(), &st), 0);
    EXPECT_NE(::stat((target + ".part").c_str(), &st), 0);
    DestroyHttpClient(client);
    server.Stop();
    ::rmdir(folder);
}

// With validators the stalled download continues from the bytes it has: the
// second request asks only the rest, and the file is whole.
TEST(LowSpeedTest, StalledResumableDownloadContinuesFromItsBytes)
{
    nettest::LoopbackServer server;
    char folder[] = "/tmp/svnet-stall-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string target = std::string(folder) + "/stalled.bin";

    IHttpClient* client = CreateHttpClient();
    ASSERT_NE(client, nullptr);
    nettest::Recorder recorder;
    ASSERT_EQ(client->SetSaveFile(std::wstring(target.begin(), target.end()).c_str()), R_OK);
    std::string url = server.Url("/data/4000000?etag=1&stall=100000&dropfirst=1");
    ASSERT_EQ(client->Request(url.c_str(), &recorder.dispatch, nullptr, -1), R_OK);
    ASSERT_TRUE(recorder.WaitFinish(180000));

    EXPECT_EQ(recorder.out.finish.ret_code, R_OK);
    EXPECT_EQ(recorder.out.finish.responseCode, 200);
    EXPECT_EQ(nettest::FirstPatternMismatch(target, 4000000), -1);
    EXPECT_EQ(server.RangesFor("/data/4000000"), (std::vector<std::string>{"", "bytes=100000-"}));
    DestroyHttpClient(client);
    server.Stop();
    std::remove(target.c_str());
    ::rmdir(folder);
}
