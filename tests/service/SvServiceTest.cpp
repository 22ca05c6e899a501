// svservice driven over HTTP as the program drives it: enveloped POSTs in,
// enveloped answers with the marker headers out, archives with byte ranges.

#include "ServiceProcess.h"
#include "common/WaitFor.h"
#include "service/Envelope.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/wait.h>

using svtest::ServiceProcess;
using svtest::TempFolder;
using svtest::WriteText;

namespace {

// The catalogue fixture holds two entries with non-ASCII labels. The configuration test compares
// its "model" list unchanged against the service's answer, so that text must come through the
// envelope intact.
const char* kCatalogue = R"({"model": [
  {"value": "qwen2:7b", "label": "千问 7B", "text": "中文对话", "recommend": true},
  {"value": "llama3:8b", "label": "Llama 3", "text": "English", "recommend": false}]})";

// The install record fixture. Its size of 5000000000 does not fit in 32 bits, so
// InstallRecordByValue also checks that it reads back as the same 64-bit integer. The URLs are
// only compared and are never fetched.
const char* kRecord = R"({"model": {"url": "http://127.0.0.1:1/files/ollama.zip", "size": 5000000000,
  "model_id": 7, "llm": {"label": "千问 7B", "url": "http://127.0.0.1:1/files/m.7z", "size": 12}},
  "chatbox": {"url": "http://127.0.0.1:1/files/c.7z", "size": 3}})";

// The reader's success flag is ignored. A failed parse therefore shows up only as a mismatching
// value in the comparisons that use it.
Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// The state letter of a process in /proc (R, S, T for stopped, ...).
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state letter is the character two past the last ')', because the command name in
    // parentheses may itself hold spaces or ')'. A missing or short file gives '?'. Example: for
    // "123 (svservice) S" the close is at 14, so the letter is read at 16.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

class SvServiceTest : public ::testing::Test {
protected:
    // Each test gets a fresh data folder holding the catalogue, one install record, a file outside
    // files/ for the traversal checks and a 5000-byte archive. The service starts only after all
    // of these exist.
    void SetUp() override
    {
        WriteText(m_data / "catalogue.json", kCatalogue);
        WriteText(m_data / "models/qwen2:7b.json", kRecord);
        WriteText(m_data / "secret.txt", "outside files/");
        std::string archive;
        // Byte i is i*7 mod 251, so a range taken from the wrong offset differs from the expected
        // substring. Example: byte 2500 is 17500 mod 251 = 181.
        for (int i = 0; i < 5000; ++i)
            archive.push_back(static_cast<char>(i * 7 % 251));
        m_archive = archive;
        WriteText(m_data / "files/pkg/ollama.zip", archive);
        m_service = std::make_unique<ServiceProcess>(m_data.Path());
        // A port of 0 means the service's first line did not announce a listening address. The
        // fatal assertion ends SetUp before a client is made, and the test body is skipped.
        ASSERT_GT(m_service->Port(), 0);
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_service->Port());
    }

    // POSTs the envelope of json and returns the response (null on transport failure).
    httplib::Result Call(const std::string& path, const std::string& json)
    {
        std::string body;
        // A sealing failure is recorded, but whatever body results is still posted.
        EXPECT_EQ(0, service::SealEnvelope(json, &body));
        return m_client->Post(path.c_str(), body, "application/json;charset=UTF-8");
    }

    // Checks status 200 and the markers, opens the answer.
    Json::Value Opened(const httplib::Result& res)
    {
        // Every check is an EXPECT, so all mismatched markers are reported. Only a missing
        // response returns early, with a null value.
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(200, res->status);
        EXPECT_EQ("gzip", res->get_header_value("Content-Encoding-X"));
        EXPECT_EQ("AES", res->get_header_value("Content-Encrypt"));
        std::string plain;
        EXPECT_EQ(0, service::OpenEnvelope(res->body, &plain));
        return Parse(plain);
    }

    // Opens the service's reports database directly and counts the rows with this rid. The result
    // is -1 when the query yields no row.
    int StoredRows(const std::string& rid)
    {
        sqlite3* db = nullptr;
        sqlite3_open((m_data / "reports.sqlite").c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM reports WHERE rid = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, rid.c_str(), -1, SQLITE_TRANSIENT);
        const int rows = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    TempFolder m_data;
    std::string m_archive;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<httplib::Client> m_client;
};

} // namespace

TEST_F(SvServiceTest, ConfigurationCarriesTheCatalogue)
{
    // The trailing newline after the JSON request is accepted.
    const Json::Value reply = Opened(Call("/v2/seravon/config", "{\"header\": {\"guid\": \"ab\"}}\n"));
    EXPECT_EQ(0, reply["code"].asInt());
    EXPECT_EQ(Parse(kCatalogue)["model"], reply["data"]["model"]);

    // A bare list in catalogue.json serves as well.
    WriteText(m_data / "catalogue.json", "[{\"value\": \"a\"}]");
    // catalogue.json is rewritten while the service runs, so this passes only if the service reads
    // the file again after starting.
    const Json::Value bare = Opened(Call("/v2/seravon/config", "{\"header\": {}}\n"));
    ASSERT_EQ(1u, bare["data"]["model"].size());
    EXPECT_EQ("a", bare["data"]["model"][0]["value"].asString());
}

TEST_F(SvServiceTest, InstallRecordByValue)
{
    const Json::Value found = Opened(Call("/v2/seravon/model", R"({"header": {}, "value": "qwen2:7b"})"));
    EXPECT_EQ(0, found["code"].asInt());
    EXPECT_EQ(Parse(kRecord), found["data"]);
    EXPECT_EQ(5000000000LL, found["data"]["model"]["size"].asInt64());

    // Unknown, empty and path-like values must all answer a nonzero code with no "data" member.
    // This includes values that would reach secret.txt, or the record itself, through "..".
    for (const char* value : {"unknown", "", "..", "../secret", "models/../qwen2:7b"}) {
        const Json::Value missing =
            Opened(Call("/v2/seravon/model", std::string(R"({"header": {}, "value": ")") + value + "\"}"));
        EXPECT_NE(0, missing["code"].asInt()) << value;
        EXPECT_FALSE(missing.isMember("data")) << value;
    }
}

TEST_F(SvServiceTest, AReportSentAgainIsStoredOnce)
{
    // The same report with the same rid is sent twice. Both sends must answer code 0, while the
    // store keeps one row.
    const std::string report = R"({"header": {}, "content": {"cmdid": 2060, "result": {"code": 0}},
                                   "rid": "0123456789abcdef0123456789abcdef17000000000000000", "trycount": 0})";
    EXPECT_EQ(0, Opened(Call("/v1/report", report))["code"].asInt());
    EXPECT_EQ(0, Opened(Call("/v1/report", report))["code"].asInt());
    EXPECT_EQ(1, StoredRows("0123456789abcdef0123456789abcdef17000000000000000"));

    // A report without a rid is refused with a nonzero code.
    EXPECT_NE(0, Opened(Call("/v1/report", R"({"header": {}, "content": {"cmdid": 1}})"))["code"].asInt());
}

TEST_F(SvServiceTest, BodiesThatDoNotOpenGet400AndTheServiceCarriesOn)
{
    std::string notJson;
    ASSERT_EQ(0, service::SealEnvelope("not json at all", &notJson));
    std::string jsonList;
    ASSERT_EQ(0, service::SealEnvelope("[1, 2]", &jsonList));
    // The bodies cover empty text, a lone newline, raw text, a 100000-byte run, unsealed JSON, and
    // two sealed envelopes whose content is not a JSON object. Each must get 400 on every
    // endpoint.
    const std::string bodies[] = {"", "\n", "garbage", std::string(100000, 'A'), "{\"header\": {}}", notJson,
                                  jsonList};
    for (const char* path : {"/v2/seravon/config", "/v2/seravon/model", "/v1/report"}) {
        for (const std::string& body : bodies) {
            auto res = m_client->Post(path, body, "application/json");
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(400, res->status) << path << " " << body.substr(0, 20);
        }
    }
    // A final sealed request shows that the service still answers normally after all the rejected
    // posts.
    EXPECT_EQ(0, Opened(Call("/v2/seravon/config", "{}"))["code"].asInt());
}

TEST_F(SvServiceTest, ArchivesAreServedWholeAndByRange)
{
    auto whole = m_client->Get("/files/pkg/ollama.zip");
    ASSERT_TRUE(whole);
    EXPECT_EQ(200, whole->status);
    EXPECT_EQ(m_archive, whole->body);

    // The range 2500-4999 is the last 2500 of the 5000 bytes. The body must therefore equal
    // substr(2500), and Content-Range must name the total of 5000.
    auto tail = m_client->Get("/files/pkg/ollama.zip", {{"Range", "bytes=2500-4999"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(206, tail->status);
    EXPECT_EQ(m_archive.substr(2500), tail->body);
    EXPECT_EQ("bytes 2500-4999/5000", tail->get_header_value("Content-Range"));

    // Each path is missing, reaches outside files/ through a plain, percent-encoded or nested
    // "..", or names the folder itself. All of them must answer 404.
    for (const char* path : {"/files/missing.zip", "/files/../secret.txt", "/files/%2e%2e/secret.txt",
                             "/files/pkg/../../secret.txt", "/files/"}) {
        auto res = m_client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(404, res->status) << path;
    }
}

// Held still and let go again (a debugger, job control, a test pausing the
// package server), the service carries on serving until it is told to stop.
TEST_F(SvServiceTest, AStopAndContinueDoesNotEndTheService)
{
    const pid_t pid = m_service->Pid();
    // Each WaitFor polls /proc, first until the state letter shows stopped ('T') and then until it
    // no longer does. This ensures the continue has taken effect before the checks below.
    ASSERT_EQ(0, ::kill(pid, SIGSTOP));
    ASSERT_TRUE(svtest::WaitFor([&] { return ProcessState(pid) == 'T'; }));
    ASSERT_EQ(0, ::kill(pid, SIGCONT));
    ASSERT_TRUE(svtest::WaitFor([&] { return ProcessState(pid) != 'T'; }));

    // A service that takes the continue for a stop ends within moments; one
    // second of looking is plenty to see it go.
    int status = 0;
    // False from WaitFor means that waitpid with WNOHANG never reaped the service within the
    // second, so it is still running.
    EXPECT_FALSE(svtest::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(1)))
        << "the service ended by itself";
    // A normal answer after the pause shows the service is still serving, not merely alive.
    EXPECT_EQ(0, Opened(Call("/v2/seravon/config", "{\"header\": {}}\n"))["code"].asInt());
}
