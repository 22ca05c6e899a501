// Requests with memory bodies against the loopback server: bodies, headers,
// cookies, forms, redirects, content encoding, set-up errors, busy and stop rules,
// and the failed-host list.

#include "LoopbackServer.h"
#include "NetTestSupport.h"

#include "net/CFailedHostList.h"
#include "net/HttpManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace basic_net;
using nettest::LoopbackServer;
using nettest::Recorder;

namespace {

// Each test gets a new client and server, and the shared failed-host list is emptied so that a
// host refused in an earlier test cannot make connections fail here.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFailedHostList::Shared().Clear();
        m_client = CreateHttpClient();
        ASSERT_NE(m_client, nullptr);
    }
    void TearDown() override
    {
        // May already be null: the finish-callback test destroys the client itself and clears the
        // pointer.
        if (m_client)
            DestroyHttpClient(m_client);
    }

    IHttpClient* m_client = nullptr;
    LoopbackServer m_server;
};

} // namespace

TEST_F(HttpClientTest, GetDeliversBodyHeaderAndStatusOnTheRequestingThread)
{
    Recorder recorder;
    // The address of cookie travels as the user parameter and must come back unchanged in the
    // callback, as checked below.
    int cookie = 7;
    ASSERT_EQ(m_client->Request(m_server.Url("/data/100000").c_str(), &recorder.dispatch, &cookie, 10000), R_OK);
    EXPECT_TRUE(m_client->IsRunning());
    // While a request runs, GetResponseCode answers R_BUSY instead of a status.
    EXPECT_EQ(m_client->GetResponseCode(), R_BUSY);
    ASSERT_TRUE(recorder.WaitFinish());

    const nettest::Outcome& out = recorder.out;
    EXPECT_EQ(out.finishes, 1);
    EXPECT_EQ(out.finish.ret_code, R_OK);
    EXPECT_EQ(out.finish.responseCode, 200);
    EXPECT_EQ(out.finish.size, 100000u);
    EXPECT_EQ(out.data, nettest::PatternBytes(0, 100000));
    // The finish callback runs on the thread that called Request, not on a transfer thread.
    EXPECT_EQ(out.finishThread, platform::GetCurrentThreadId());
    EXPECT_EQ(out.userParam, &cookie);
    EXPECT_EQ(out.finish.client, m_client);
    EXPECT_GT(out.finish.elapsed, 0);
    EXPECT_GT(out.finish.speed, 0);
    EXPECT_TRUE(out.filePath.empty());
    EXPECT_EQ(out.header.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << out.header;
    EXPECT_NE(out.header.find("Content-Length: 100000"), std::string::npos);
    // The header block is handed over without the trailing CRLF of its empty last line.
    EXPECT_NE(out.header.substr(out.header.size() - 2), "\r\n");

    // The result stays readable after the callback.
    EXPECT_FALSE(m_client->IsRunning());
    EXPECT_EQ(m_client->GetResponseCode(), 200);
    uint64_t size = 0;
    const char* data = m_client->GetData(&size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size), out.data);
    // One byte past the reported size the buffer holds a NUL, so the body can also be read as a C
    // string.
    EXPECT_EQ(data[size], '\0');
}

TEST_F(HttpClientTest, PostSendsBinaryBodyHeadersAndEscapedCookies)
{
    // Eleven bytes with an embedded NUL and a 0xff byte; the length is given explicitly because
    // the literal holds a NUL.
    const std::string body("a\0b\xff{\"k\":1}", 11);
    ASSERT_EQ(m_client->SetPostData(body.data(), static_cast<uint32_t>(body.size())), R_OK);
    ASSERT_EQ(m_client->AddHeader("X-Test: marker-1"), R_OK);
    ASSERT_EQ(m_client->AddHeader("Content-Type: application/json;charset=UTF-8"), R_OK);
    ASSERT_EQ(m_client->AddCookie("plain", "v1", false), R_OK);
    // The server decodes percent escapes in header values: "%41" arrives as "%41"
    // only when the client escaped it, and as "A" when it did not.
    ASSERT_EQ(m_client->AddCookie("e", "%41", true), R_OK);
    ASSERT_EQ(m_client->AddCookie("r", "%41", false), R_OK);

    Recorder recorder;
    ASSERT_EQ(m_client->Request(m_server.Url("/echo").c_str(), &recorder.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    EXPECT_EQ(recorder.out.finish.ret_code, R_OK);
    EXPECT_EQ(recorder.out.finish.responseCode, 200);
    EXPECT_EQ(recorder.out.data, body);
    EXPECT_NE(recorder.out.header.find("X-Seen-Test: marker-1"), std::string::npos);
    // Each cookie is sent as name=value followed by a semicolon, in the order added; only the
    // escaped one keeps its percent sign.
    EXPECT_NE(recorder.out.header.find("X-Seen-Cookie: plain=v1;e=%41;r=A;"), std::string::npos)
        << recorder.out.header;
    EXPECT_NE(recorder.out.header.find("X-Seen-Type: application/json;charset=UTF-8"), std::string::npos);

    // Everything set up was for that one request: the next one starts clean.
    Recorder second;
    ASSERT_EQ(m_client->SetPostData("x", 1), R_OK);
    ASSERT_EQ(m_client->Request(m_server.Url("/echo").c_str(), &second.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(second.WaitFinish());
    // The server reports an empty value for a header that did not arrive, so neither the extra
    // header nor the cookies carried over.
    EXPECT_NE(second.out.header.find("X-Seen-Test: \r\n"), std::string::npos) << second.out.header;
    EXPECT_NE(second.out.header.find("X-Seen-Cookie: \r\n"), std::string::npos) << second.out.header;
}

TEST_F(HttpClientTest, MultipartFormCarriesFilesAndDataAndPostDataAfterFormsWins)
{
    char folder[] = "/tmp/svnet-form-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/report.txt";
    std::ofstream(path) << "file-content";

    // Length 8 counts the embedded NUL and the x after it; on the next line -1 means the data runs
    // up to its first NUL.
    ASSERT_EQ(m_client->AddFormData(L"field", "value-\0x", 8), R_OK);
    ASSERT_EQ(m_client->AddFormData(L"字段", "until-nul", -1), R_OK);
    // With no display name the server sees the file's own base name; the next call supplies
    // shown.txt instead.
    ASSERT_EQ(m_client->AddFormFile(L"upload", std::wstring(path.begin(), path.end()).c_str(), nullptr), R_OK);
    ASSERT_EQ(m_client->AddFormFile(L"named", std::wstring(path.begin(), path.end()).c_str(), L"shown.txt"), R_OK);
    Recorder recorder;
    ASSERT_EQ(m_client->Request(m_server.Url("/echo").c_str(), &recorder.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    const std::string& listing = recorder.out.data;
    // The echo listing gives name, file name and content joined by bars; the literal is 16 bytes
    // because it holds a NUL.
    EXPECT_NE(listing.find(std::string("field||value-\0x\n", 16)), std::string::npos) << listing;
    EXPECT_NE(listing.find("字段||until-nul\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("upload|report.txt|file-content\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("named|shown.txt|file-content\n"), std::string::npos) << listing;

    Recorder raw;
    // A form field and then raw post data are set for the same request: only the raw body is sent.
    ASSERT_EQ(m_client->AddFormData(L"field", "ignored", -1), R_OK);
    ASSERT_EQ(m_client->SetPostData("raw-wins", 8), R_OK);
    ASSERT_EQ(m_client->Request(m_server.Url("/echo").c_str(), &raw.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(raw.WaitFinish());
    EXPECT_EQ(raw.out.data, "raw-wins");

    unlink(path.c_str());
    rmdir(folder);
}

TEST_F(HttpClientTest, RedirectKeepsOnlyTheFinalHeaderBlock)
{
    Recorder recorder;
    ASSERT_EQ(m_client->Request(m_server.Url("/redirect?to=/status/404").c_str(), &recorder.dispatch, nullptr, 10000),
              R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    EXPECT_EQ(recorder.out.finish.ret_code, R_OK);
    EXPECT_EQ(recorder.out.finish.responseCode, 404);
    EXPECT_EQ(recorder.out.data, "status 404");
    EXPECT_EQ(recorder.out.header.rfind("HTTP/1.1 404", 0), 0u) << recorder.out.header;
    // Nothing from the redirect hop survives: neither its X-Hop header nor its 302 status line.
    EXPECT_EQ(recorder.out.header.find("X-Hop"), std::string::npos);
    EXPECT_EQ(recorder.out.header.find("302"), std::string::npos);
    uint32_t size = 0;
    // GetResponseHeader returns the same block the callback received.
    const char* header = m_client->GetResponseHeader(&size);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::string(header, size), recorder.out.header);
}

TEST_F(HttpClientTest, GzipBodyArrivesDecoded)
{
    Recorder recorder;
    ASSERT_EQ(m_client->Request(m_server.Url("/data/300000?gzip=1").c_str(), &recorder.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(recorder.WaitFinish());
    EXPECT_EQ(recorder.out.finish.ret_code, R_OK);
    EXPECT_EQ(recorder.out.data, nettest::PatternBytes(0, 300000));
    // The body is decoded, yet the Content-Encoding header is passed through unchanged.
    EXPECT_NE(recorder.out.header.find("Content-Encoding: gzip"), std::string::npos);
}

TEST_F(HttpClientTest, SetUpErrorsAreReturnCodes)
{
    Recorder recorder;
    // The buffer is a single byte; the length 0x40000001, one byte over 1 GiB, is refused with
    // R_PARAM, while a null pointer is accepted only with length 0.
    static char big[1];
    EXPECT_EQ(m_client->Request(nullptr, &recorder.dispatch, nullptr, 1000), R_PARAM);
    EXPECT_EQ(m_client->Request(m_server.Url("/data/1").c_str(), nullptr, nullptr, 1000), R_PARAM);
    EXPECT_EQ(m_client->SetPostData(big, 0x40000001u), R_PARAM);
    EXPECT_EQ(m_client->SetPostData(nullptr, 5), R_PARAM);
    EXPECT_EQ(m_client->SetPostData(nullptr, 0), R_OK);
    EXPECT_EQ(m_client->AddCookie(nullptr, "v", false), R_PARAM);
    EXPECT_EQ(m_client->AddCookie("n", nullptr, false), R_PARAM);
    EXPECT_EQ(m_client->AddFormFile(nullptr, L"/tmp/x", nullptr), R_PARAM);
    EXPECT_EQ(m_client->AddFormFile(L"n", nullptr, nullptr), R_PARAM);
    EXPECT_EQ(m_client->AddFormData(nullptr, "d", 1), R_PARAM);
    // Gives any stray callback time to arrive: none may, since each call failed at set-up.
    nettest::PumpFor(100);
    EXPECT_EQ(recorder.out.finishes, 0);
}

TEST_F(HttpClientTest, WhileRunningSetUpIsBusyAndASecondRequestIsRefusedWithoutHarm)
{
    Recorder first;
    // The paced body and the -1 time-out keep the request running while every set-up call below is
    // made.
    ASSERT_EQ(m_client->Request(m_server.Url("/data/200000?pace=20").c_str(), &first.dispatch, nullptr, -1), R_OK);
    struct Call {
        const char* name;
        int result;
    };
    // The calls in the braced list run in order while the first request is still under way.
    const Call calls[] = {
        {"SetPostData", m_client->SetPostData("x", 1)},
        {"AddHeader", m_client->AddHeader("A: b")},
        {"AddCookie", m_client->AddCookie("a", "b", false)},
        {"SetSaveFile", m_client->SetSaveFile(L"/tmp/never")},
        {"KeepCheckFlags", m_client->KeepCheckFlags(0)},
        {"ClearCheckFlags", m_client->ClearCheckFlags(1)},
        {"SetSegments", m_client->SetSegments(2)},
        {"SetProxy", m_client->SetProxy("127.0.0.1:1", nullptr, nullptr)},
        {"AddFormFile", m_client->AddFormFile(L"n", L"/tmp/x", nullptr)},
        {"AddFormData", m_client->AddFormData(L"n", "d", 1)},
    };
    for (const Call& call : calls)
        EXPECT_EQ(call.result, R_BUSY) << call.name;
    uint64_t size = 1;
    // GetData returns null while a request is running.
    EXPECT_EQ(m_client->GetData(&size), nullptr);

    Recorder second;
    EXPECT_EQ(m_client->Request(m_server.Url("/data/10").c_str(), &second.dispatch, nullptr, 10000), R_BUSY);
    // The refusal changed nothing: the first request runs on and completes.
    EXPECT_TRUE(m_client->IsRunning());
    ASSERT_TRUE(first.WaitFinish());
    EXPECT_EQ(first.out.finishes, 1);
    EXPECT_EQ(first.out.finish.ret_code, R_OK);
    EXPECT_EQ(first.out.data, nettest::PatternBytes(0, 200000));
    // The refused request was never queued, so it has nothing to call back with.
    EXPECT_EQ(second.out.finishes, 0);

    // The client is usable again at once.
    ASSERT_EQ(m_client->Request(m_server.Url("/data/10").c_str(), &second.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(second.WaitFinish());
    EXPECT_EQ(second.out.data, nettest::PatternBytes(0, 10));
}

TEST_F(HttpClientTest, StoppedRequestNeverCallsBack)
{
    Recorder recorder;
    ASSERT_EQ(m_client->Request(m_server.Url("/data/1000000?pace=50").c_str(), &recorder.dispatch, nullptr, -1), R_OK);
    // Progress comes once a second: once one has arrived the request is well under way.
    ASSERT_TRUE(nettest::PumpUntil([&] { return recorder.out.progresses > 0; }));
    // Stop leaves the client idle at once: IsRunning is false before any later callback could
    // arrive.
    m_client->Stop();
    int progressesAtStop = recorder.out.progresses;
    EXPECT_FALSE(m_client->IsRunning());
    // A later request's results travel the same way, after anything the stopped
    // one might still have had on its way: once it has finished, nothing of the
    // stopped request can still come.
    Recorder after;
    ASSERT_EQ(m_client->Request(m_server.Url("/data/10").c_str(), &after.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(after.WaitFinish());
    // Neither a finish nor any further progress reached the stopped request's recorder.
    EXPECT_EQ(recorder.out.finishes, 0);
    EXPECT_EQ(recorder.out.progresses, progressesAtStop);
}

TEST_F(HttpClientTest, FinishCallbackMayStartTheNextRequestOrDestroyTheClient)
{
    Recorder second;
    Recorder first;
    // Inside the finish callback the client is already idle and accepts a new request.
    first.onFinish = [&](const NetFinishInfo&) {
        EXPECT_FALSE(m_client->IsRunning());
        EXPECT_EQ(m_client->Request(m_server.Url("/data/20").c_str(), &second.dispatch, nullptr, 10000), R_OK);
    };
    ASSERT_EQ(m_client->Request(m_server.Url("/data/10").c_str(), &first.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(second.WaitFinish());
    EXPECT_EQ(first.out.data, nettest::PatternBytes(0, 10));
    EXPECT_EQ(second.out.data, nettest::PatternBytes(0, 20));

    Recorder last;
    last.onFinish = [&](const NetFinishInfo& finish) {
        EXPECT_EQ(std::string(finish.data, finish.size), nettest::PatternBytes(0, 30));
        // The client may be destroyed from within its own finish callback; the pointer is cleared
        // so TearDown skips it.
        EXPECT_EQ(DestroyHttpClient(m_client), R_OK);
        m_client = nullptr;
    };
    ASSERT_EQ(m_client->Request(m_server.Url("/data/30").c_str(), &last.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(last.WaitFinish());
    EXPECT_EQ(m_client, nullptr);
}

TEST_F(HttpClientTest, RefusedHostFailsAgainAtOnceForThreeSeconds)
{
    // A port where connecting is refused, so the first attempt fails with R_CONNECT and the host
    // is listed as failed.
    int port = nettest::RefusedPort();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/data/10";
    Recorder first;
    ASSERT_EQ(m_client->Request(url.c_str(), &first.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(first.WaitFinish());
    EXPECT_EQ(first.out.finish.ret_code, R_CONNECT);
    EXPECT_EQ(first.out.finish.responseCode, 0);
    EXPECT_EQ(first.out.finish.data, nullptr);

    // Something listens there now, yet within 3 s the host is not tried again.
    LoopbackServer late(port);
    ASSERT_EQ(late.Port(), port);
    Recorder second;
    ASSERT_EQ(m_client->Request(url.c_str(), &second.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(second.WaitFinish());
    EXPECT_EQ(second.out.finish.ret_code, R_CONNECT);
    // No request reached the new server: the second failure came from the list, without
    // connecting.
    EXPECT_TRUE(late.Requests().empty());
    EXPECT_EQ(second.out.finishes, 1);

    // A different port of the same host is not affected.
    Recorder other;
    ASSERT_EQ(m_client->Request(m_server.Url("/data/5").c_str(), &other.dispatch, nullptr, 10000), R_OK);
    ASSERT_TRUE(other.WaitFinish());
    EXPECT_EQ(other.out.finish.ret_code, R_OK);
}

TEST_F(HttpClientTest, FailureCodesOfTheTransfer)
{
    struct Case {
        const char* what;
        std::string url;
        int timeoutMs;
        int retCode;
    };
    const Case cases[] = {
        {"connection dropped mid-body", m_server.Url("/data/200000?drop=50000"), 10000, R_PARTIAL},
        {"overall time-out", m_server.Url("/data/200000?stall=1000"), 700, R_TIMEOUT},
        {"unsupported scheme", "ftp://127.0.0.1/x", 10000, R_PROTOCOL},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        ASSERT_EQ(m_client->Request(c.url.c_str(), &recorder.dispatch, nullptr, c.timeoutMs), R_OK) << c.what;
        ASSERT_TRUE(recorder.WaitFinish()) << c.what;
        EXPECT_EQ(recorder.out.finish.ret_code, c.retCode) << c.what;
        // After any failure, data and header count as absent, even when 50000 bytes of the body
        // had already arrived before the drop.
        EXPECT_EQ(recorder.out.finish.size, 0u) << c.what;
        EXPECT_FALSE(recorder.out.hasData) << c.what;
        EXPECT_EQ(recorder.out.finish.headerSize, 0u) << c.what;
    }
}
