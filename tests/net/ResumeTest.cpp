// Downloads that break and continue: the part file and its state survive a
// failure, the next request fetches only the missing ranges with If-Range, and
// anything that does not match (a changed file, a torn or foreign state) makes
// the download start over from zero.

#include "LoopbackServer.h"
#include "NetTestSupport.h"

#include "net/CDownloadState.h"
#include "net/CFailedHostList.h"
#include "net/HttpManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace basic_net;
using nettest::LoopbackServer;
using nettest::Recorder;

namespace {

// 4 MiB, which is 16 chunks of 256 KiB.
constexpr uint64_t kSize = 4 * 1024 * 1024;
// Two chunks are 524288 bytes and three are 786432, so the drop at 600000 falls inside the third
// chunk.
constexpr int64_t kDropAt = 600000;  // past the first two 256 KiB chunks of each response

// True for any path that stat reaches, whether it is a file or a folder.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& data)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

std::wstring Wide(const std::string& text)
{
    // Widens byte by byte, which suits only ASCII paths such as the mkdtemp folders used here.
    return std::wstring(text.begin(), text.end());
}

// The Range header a continued range asks for.
std::string RangeHeader(const CDownloadState::Range& range, int64_t total)
{
    // Ranges are half-open [from, to), so 1000..2000 gives "bytes=1000-1999", and a range ending
    // at total stays open, as in "bytes=3000000-".
    std::string text = "bytes=" + std::to_string(range.from) + "-";
    return range.to == total ? text : text + std::to_string(range.to - 1);
}

class ResumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFailedHostList::Shared().Clear();
        char folder[] = "/tmp/svnet-resume-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        // The part file and its state file are named from this target and sit next to it.
        m_target = m_folder + "/archive.7z";
        m_client = CreateHttpClient();
        ASSERT_NE(m_client, nullptr);
    }
    void TearDown() override
    {
        DestroyHttpClient(m_client);
        std::string command = "rm -rf '" + m_folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The save file and segment count are set before every request; the Outcome is returned by
    // value because the recorder dies with this frame.
    nettest::Outcome Download(const std::string& url, uint32_t segments)
    {
        Recorder recorder;
        EXPECT_EQ(m_client->SetSaveFile(Wide(m_target).c_str()), R_OK);
        EXPECT_EQ(m_client->SetSegments(segments), R_OK);
        EXPECT_EQ(m_client->Request(url.c_str(), &recorder.dispatch, nullptr, 120000), R_OK);
        EXPECT_TRUE(recorder.WaitFinish(120000));
        EXPECT_EQ(recorder.out.finishes, 1);
        return recorder.out;
    }

    // A download broken at kDropAt bytes into every response; leaves its state.
    std::string BreakFirstRun(LoopbackServer& server, const std::string& path, uint32_t segments)
    {
        // With 4 segments the query ends in dropfirst=4&waitranges=3; with one segment waitranges
        // is left out.
        std::string url = server.Url(path + "?etag=1&drop=" + std::to_string(kDropAt) +
                                     "&dropfirst=" + std::to_string(segments));
        if (segments > 1)
            url += "&waitranges=" + std::to_string(segments - 1);
        nettest::Outcome first = Download(url, segments);
        // After the break there is no target file yet, while both the part file and the state file
        // are left behind.
        EXPECT_NE(first.finish.ret_code, R_OK);
        EXPECT_FALSE(Exists(m_target));
        EXPECT_TRUE(Exists(PartPath()));
        EXPECT_TRUE(Exists(StatePath()));
        return url;
    }

    std::string PartPath() const { return m_target + ".part"; }
    std::string StatePath() const { return CDownloadState::PathFor(PartPath()); }

    std::string m_folder;
    std::string m_target;
    IHttpClient* m_client = nullptr;
};

TEST_F(ResumeTest, BrokenDownloadContinuesEachRangeOnce)
{
    // A new server on each pass means Requests() holds only that pass's requests.
    for (uint32_t segments : {1u, 4u}) {
        SCOPED_TRACE("segments " + std::to_string(segments));
        LoopbackServer server;
        ASSERT_GT(server.Port(), 0);
        const std::string path = "/data/" + std::to_string(kSize);
        std::string url = BreakFirstRun(server, path, segments);

        // The state holds the URL, the total size, the ETag and the missing ranges, and each is
        // checked against what the first run asked for.
        auto state = CDownloadState::Load(StatePath());
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->url, url);
        EXPECT_EQ(state->total, static_cast<int64_t>(kSize));
        EXPECT_EQ(state->etag, "\"data-" + std::to_string(kSize) + "\"");
        ASSERT_FALSE(state->missing.empty());
        // The main transfer kept at least the bytes before its break.
        EXPECT_LE(state->MissingBytes(), static_cast<int64_t>(kSize) - kDropAt);
        // Requests made before this point belong to the broken run; the check below looks only at
        // the ones after it.
        size_t firstRunRequests = server.Requests().size();

        nettest::Outcome second = Download(url, segments);
        EXPECT_EQ(second.finish.ret_code, R_OK);
        EXPECT_EQ(second.finish.responseCode, 200);
        EXPECT_EQ(second.finish.size, kSize);
        // A result of -1 from FirstPatternMismatch means the whole target matches the served
        // pattern.
        EXPECT_EQ(nettest::FirstPatternMismatch(m_target, kSize), -1);
        // Success removes both the part file and the state file.
        EXPECT_FALSE(Exists(PartPath()));
        EXPECT_FALSE(Exists(StatePath()));

        // The second run asked for exactly the missing ranges, each once, with
        // If-Range, and the server sent no byte more than was missing.
        std::vector<nettest::SeenRequest> requests = server.Requests();
        std::vector<std::string> asked;
        int64_t sent = 0;
        for (size_t i = firstRunRequests; i < requests.size(); ++i) {
            asked.push_back(requests[i].range);
            EXPECT_EQ(requests[i].ifRange, state->etag);
            sent += requests[i].bytesSent;
        }
        std::vector<std::string> expected;
        for (const CDownloadState::Range& range : state->missing)
            expected.push_back(RangeHeader(range, state->total));
        // Both lists are sorted because the ranged requests may reach the server in any order.
        std::sort(asked.begin(), asked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(asked, expected);
        // The total sent equals the missing bytes, so no byte was fetched twice and none was
        // skipped.
        EXPECT_EQ(sent, state->MissingBytes());
        // The target is removed so that the next pass starts with nothing on disk.
        std::remove(m_target.c_str());
    }
}

TEST_F(ResumeTest, ChangedFileStartsOverWithTheNewOne)
{
    LoopbackServer server;
    ASSERT_GT(server.Port(), 0);
    const std::string served = m_folder + "/served.bin";
    ASSERT_TRUE(nettest::WritePatternFile(served, kSize));
    server.ServeFile(served);
    server.SetFileTag("v1");
    std::string url = BreakFirstRun(server, "/file", 4);

    // Same size, other bytes, new tag.
    std::string changed = ReadAll(served);
    // Bitwise NOT changes every byte but keeps the size, so only the content and the tag show the
    // change.
    for (char& byte : changed)
        byte = static_cast<char>(~byte);
    WriteAll(served, changed);
    // The tag no longer matches the one stored from v1, so none of the old part file may be kept.
    server.SetFileTag("v2");

    nettest::Outcome second = Download(url, 4);
    EXPECT_EQ(second.finish.ret_code, R_OK);
    EXPECT_EQ(second.finish.responseCode, 200);
    // EXPECT_TRUE on == avoids printing two 4 MiB strings when the check fails.
    EXPECT_TRUE(ReadAll(m_target) == changed);
    EXPECT_FALSE(Exists(PartPath()));
    EXPECT_FALSE(Exists(StatePath()));
}

TEST_F(ResumeTest, StateThatDoesNotMatchTrustsNothingOfThePartFile)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string& text, const std::string& url)> tamper;
    };
    const Case cases[] = {
        {"truncated", [](const std::string& text, const std::string&) { return text.substr(0, text.size() / 2); }},
        {"no end mark", [](const std::string& text, const std::string&) { return text.substr(0, text.size() - 4); }},
        {"another url",
         [](const std::string& text, const std::string& url) {
             std::string other = text;
             // Appends a query parameter to the stored URL, so the state names a different URL
             // from the one being requested.
             other.replace(other.find(url), url.size(), url + "&other=1");
             return other;
         }},
        {"another size",
         [](const std::string& text, const std::string&) {
             // The state text has a "size N" line; it is replaced with a size 4096 bytes larger.
             std::string key = "size " + std::to_string(kSize) + "\n";
             std::string other = text;
             other.replace(other.find(key), key.size(), "size " + std::to_string(kSize + 4096) + "\n");
             return other;
         }},
        {"not a state", [](const std::string&, const std::string&) { return std::string("\x01\x02garbage"); }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        LoopbackServer server;
        ASSERT_GT(server.Port(), 0);
        std::string url = BreakFirstRun(server, "/data/" + std::to_string(kSize), 4);
        // Only the state file is damaged here; the part file it describes is overwritten right
        // after.
        WriteAll(StatePath(), item.tamper(ReadAll(StatePath()), url));
        // Whatever of the part file were trusted would show in the result.
        WriteAll(PartPath(), std::string(kSize, 'X'));

        nettest::Outcome second = Download(url, 4);
        EXPECT_EQ(second.finish.ret_code, R_OK);
        EXPECT_EQ(second.finish.responseCode, 200);
        // A full pattern match shows that none of the 'X' bytes from the part file reached the
        // target.
        EXPECT_EQ(nettest::FirstPatternMismatch(m_target, kSize), -1);
        EXPECT_FALSE(Exists(PartPath()));
        EXPECT_FALSE(Exists(StatePath()));
        std::remove(m_target.c_str());
    }
}

} // namespace
