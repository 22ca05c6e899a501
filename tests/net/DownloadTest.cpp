// Downloads to files and segmented downloads against the loopback server:
// ranges asked, the 206 rule, completion by counting, faults and the state of the
// target file after each outcome.

#include "LoopbackServer.h"
#include "NetTestSupport.h"

#include "net/CFailedHostList.h"
#include "net/HttpManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace basic_net;
using nettest::LoopbackServer;
using nettest::Recorder;

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFailedHostList::Shared().Clear();
        char folder[] = "/tmp/svnet-dl-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_target = m_folder + "/sub/dir/archive.7z";
        m_client = CreateHttpClient();
        ASSERT_NE(m_client, nullptr);
    }
    void TearDown() override
    {
        DestroyHttpClient(m_client);
        std::string command = "rm -rf '" + m_folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Runs one download of url into m_target with the given segment count.
    nettest::Outcome Download(const std::string& url, uint32_t segments, int timeoutMs = 60000)
    {
        Recorder recorder;
        EXPECT_EQ(m_client->SetSaveFile(Wide(m_target).c_str()), R_OK);
        EXPECT_EQ(m_client->SetSegments(segments), R_OK);
        EXPECT_EQ(m_client->Request(url.c_str(), &recorder.dispatch, nullptr, timeoutMs), R_OK);
        EXPECT_TRUE(recorder.WaitFinish(120000));
        EXPECT_EQ(recorder.out.finishes, 1);
        return recorder.out;
    }

    void PlaceOldTarget()
    {
        std::string command = "mkdir -p '" + m_folder + "/sub/dir'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ofstream(m_target) << "older archive";
    }

    std::string m_folder;
    std::string m_target;
    IHttpClient* m_client = nullptr;
    LoopbackServer m_server;
};

} // namespace

TEST_F(DownloadTest, FourSegmentsAskTheRangesAndCompleteByCounting)
{
    nettest::Outcome out = Download(m_server.Url("/data/10000000?waitranges=3"), 4);
    EXPECT_EQ(out.finish.ret_code, R_OK);
    EXPECT_EQ(out.finish.responseCode, 200);
    EXPECT_EQ(out.finish.size, 10000000u);
    EXPECT_FALSE(out.hasData);
    EXPECT_EQ(out.filePath, Wide(m_target));
    EXPECT_EQ(nettest::FirstPatternMismatch(m_target, 10000000), -1);
    EXPECT_FALSE(Exists(m_target + ".part"));

    std::vector<std::string> ranges = m_server.RangesFor("/data/10000000");
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=2500000-4999999", "bytes=5000000-7499999", "bytes=7500000-"}));
}

TEST_F(DownloadTest, SmallBodiesAreFetchedByTheMainTransferAlone)
{
    // Above the threshold a split is allowed, not required: when the main transfer
    // already holds the whole body by the time the ranges would start, it is skipped.
    struct Case {
        uint64_t size;
        uint32_t segments;
        bool mainOnly;
    };
    const Case cases[] = {{1500, 4, true}, {2000, 4, true}, {2001, 4, false}, {1000, 2, true}, {1001, 2, false},
                          {0, 2, true}};
    for (const Case& c : cases) {
        std::string path = "/data/" + std::to_string(c.size);
        nettest::Outcome out = Download(m_server.Url(path), c.segments);
        EXPECT_EQ(out.finish.ret_code, R_OK) << c.size;
        EXPECT_EQ(out.finish.size, c.size);
        EXPECT_EQ(nettest::FirstPatternMismatch(m_target, c.size), -1) << c.size;
        if (c.mainOnly) {
            EXPECT_EQ(m_server.RangesFor(path).size(), 1u) << c.size << " in " << c.segments;
        }
    }
}

TEST_F(DownloadTest, RangesRefusedOrMisansweredStillCompleteThroughTheMainTransfer)
{
    for (const char* option : {"norange=1", "badrange=1"}) {
        std::string path = "/data/6000000";
        nettest::Outcome out = Download(m_server.Url(path + "?waitranges=2&" + option), 3);
        EXPECT_EQ(out.finish.ret_code, R_OK) << option;
        EXPECT_EQ(out.finish.responseCode, 200) << option;
        EXPECT_EQ(out.finish.size, 6000000u) << option;
        EXPECT_EQ(nettest::FirstPatternMismatch(m_target, 6000000), -1) << option;
    }
    // The ranged transfers were tried and ended on their own: one main and two
    // ranged requests for each option.
    EXPECT_EQ(m_server.RangesFor("/data/6000000").size(), 6u);
}

TEST_F(DownloadTest, FailedDownloadLeavesNoFileAndKeepsAnOlderOne)
{
    struct Case {
        const char* what;
        std::string url;
        uint32_t segments;
        int timeoutMs;
        int retCode;
    };
    const Case cases[] = {
        {"dropped, one transfer", m_server.Url("/data/4000000?drop=1000000"), 1, 60000, R_PARTIAL},
        {"dropped, two segments", m_server.Url("/data/4000000?drop=1000000"), 2, 60000, R_PARTIAL},
        {"time-out after data", m_server.Url("/data/4000000?stall=100000"), 2, 1500, R_TIMEOUT},
        {"refused", "http://127.0.0.1:" + std::to_string(nettest::RefusedPort()) + "/x", 2, 60000, R_CONNECT},
    };
    for (const Case& c : cases) {
        for (bool older : {false, true}) {
            if (older)
                PlaceOldTarget();
            nettest::Outcome out = Download(c.url, c.segments, c.timeoutMs);
            EXPECT_EQ(out.finish.ret_code, c.retCode) << c.what;
            EXPECT_EQ(out.finish.size, 0u) << c.what;
            EXPECT_FALSE(Exists(m_target + ".part")) << c.what;
            if (older)
                EXPECT_EQ(ReadAll(m_target), "older archive") << c.what;
            else
                EXPECT_FALSE(Exists(m_target)) << c.what;
            ::unlink(m_target.c_str());
            CFailedHostList::Shared().Clear();
        }
    }
}

TEST_F(DownloadTest, ErrorStatusNeverBecomesTheTargetFile)
{
    PlaceOldTarget();
    nettest::Outcome out = Download(m_server.Url("/status/404"), 2);
    EXPECT_EQ(out.finish.ret_code, R_OK);
    EXPECT_EQ(out.finish.responseCode, 404);
    EXPECT_EQ(ReadAll(m_target), "older archive");
    EXPECT_FALSE(Exists(m_target + ".part"));
}

TEST_F(DownloadTest, CompletedDownloadReplacesAnOlderFile)
{
    PlaceOldTarget();
    nettest::Outcome out = Download(m_server.Url("/data/3000"), 2);
    EXPECT_EQ(out.finish.ret_code, R_OK);
    EXPECT_EQ(nettest::FirstPatternMismatch(m_target, 3000), -1);
}

TEST_F(DownloadTest, EncodedBodyIsNotSplitAndArrivesWhole)
{
    // Ranges would address the compressed bytes while the decoded ones are
    // counted: such a body must go through the main transfer alone.
    nettest::Outcome out = Download(m_server.Url("/data/5000000?gzip=1"), 2);
    EXPECT_EQ(out.finish.ret_code, R_OK);
    EXPECT_EQ(out.finish.size, 5000000u);
    EXPECT_EQ(nettest::FirstPatternMismatch(m_target, 5000000), -1);
    EXPECT_EQ(m_server.RangesFor("/data/5000000").size(), 1u);
}

TEST_F(DownloadTest, SegmentedDownloadIntoMemory)
{
    Recorder recorder;
    ASSERT_EQ(m_client->SetSegments(3), R_OK);
    ASSERT_EQ(m_client->Request(m_server.Url("/data/3000000?waitranges=2").c_str(), &recorder.dispatch, nullptr, 60000), R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    EXPECT_EQ(recorder.out.finish.ret_code, R_OK);
    EXPECT_EQ(recorder.out.finish.size, 3000000u);
    EXPECT_TRUE(recorder.out.data == nettest::PatternBytes(0, 3000000));
    EXPECT_EQ(m_server.RangesFor("/data/3000000").size(), 3u);
}

TEST_F(DownloadTest, ProgressComesAtMostOncePerSecondOnTheRequestingThread)
{
    Recorder recorder;
    ASSERT_EQ(m_client->SetSaveFile(Wide(m_target).c_str()), R_OK);
    ASSERT_EQ(m_client->SetSegments(2), R_OK);
    auto start = std::chrono::steady_clock::now();
    // 40 chunks of 16 KiB per transfer, 80 ms apart: about 3.2 s in all.
    ASSERT_EQ(m_client->Request(m_server.Url("/data/1310720?pace=80").c_str(), &recorder.dispatch, nullptr, -1), R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const nettest::Outcome& out = recorder.out;
    EXPECT_EQ(out.finish.ret_code, R_OK);
    ASSERT_GE(out.progresses, 1);
    EXPECT_LE(out.progresses, static_cast<int>(seconds));
    int64_t previous = 0;
    for (size_t i = 0; i < out.progress.size(); ++i) {
        EXPECT_EQ(out.progress[i].total, 1310720);
        EXPECT_GE(out.progress[i].now, previous);
        EXPECT_LE(out.progress[i].now, 1310720);
        EXPECT_GT(out.progress[i].speed, 0);
        EXPECT_EQ(out.progressThreads[i], platform::GetCurrentThreadId());
        previous = out.progress[i].now;
    }
}

// The main transfer stops at the end of its own range while the ranged transfer
// is sound, so the body does not travel twice. When the ranged transfer then
// breaks off, the main transfer resumes and completes the file by itself.
TEST_F(DownloadTest, MainTransferWaitsAtItsRangeAndCarriesOnWhenARangeBreaks)
{
    // Loopback socket buffers can hold tens of MiB (receive buffers grow to 32 MiB
    // on Debian): the half that waits must be larger than what they can hide.
    const uint64_t size = 128 << 20;
    std::string path = "/data/" + std::to_string(size);
    // The ranged response trickles 16 KiB every 20 ms and breaks after 512 KiB.
    nettest::Outcome out = Download(m_server.Url(path + "?waitranges=1&rpace=20&rdrop=524288"), 2);
    EXPECT_EQ(out.finish.ret_code, R_OK);
    EXPECT_EQ(out.finish.size, size);
    EXPECT_EQ(nettest::FirstPatternMismatch(m_target, size), -1);

    const std::vector<nettest::SeenRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const size_t mainIndex = requests[0].range.empty() ? 0 : 1;
    const nettest::SeenRequest& main = requests[mainIndex];
    const nettest::SeenRequest& ranged = requests[1 - mainIndex];
    ASSERT_EQ(ranged.range, "bytes=67108864-");
    EXPECT_EQ(ranged.bytesSent, 524288);
    // When the range broke (before the client could know it), the main transfer
    // had not sent its whole body: it was waiting at the end of its own range.
    // Only then did it carry on to the end.
    ASSERT_EQ(ranged.sentByAllAtDrop.size(), 2u);
    EXPECT_LT(ranged.sentByAllAtDrop[mainIndex], static_cast<int64_t>(size));
    EXPECT_EQ(main.bytesSent, static_cast<int64_t>(size));
}

TEST_F(DownloadTest, UnwritableTargetFailsWithWriteErrorAndTouchesNothing)
{
    PlaceOldTarget();
    // A folder component of the target is a file: nothing can be created there.
    std::string target = m_target + "/inner.bin";
    Recorder recorder;
    ASSERT_EQ(m_client->SetSaveFile(Wide(target).c_str()), R_OK);
    ASSERT_EQ(m_client->Request(m_server.Url("/data/100000").c_str(), &recorder.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    EXPECT_EQ(recorder.out.finish.ret_code, R_WRITE);
    EXPECT_EQ(recorder.out.finish.size, 0u);
    EXPECT_EQ(ReadAll(m_target), "older archive");
}
