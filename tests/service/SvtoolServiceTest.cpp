// svtool's service commands as a user runs them, against svservice and against
// an independent implementation of the same contract (tests/tools/alt_service.py),
// including every way an answer can be wrong.

#include "ToolRun.h"
#include "service/Envelope.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <thread>

using svtest::AltService;
using svtest::Environment;
using svtest::ReadText;
using svtest::RunTool;
using svtest::ServiceProcess;
using svtest::Svtool;
using svtest::TempFolder;
using svtest::ToolResult;
using svtest::WriteText;

namespace fs = std::filesystem;

namespace {

const char* kCatalogue = R"({"model": [
  {"value": "qwen2:7b", "label": "千问 7B", "text": "中文对话", "recommend": true},
  {"value": "llama3:8b", "label": "Llama 3", "text": "English", "recommend": false}]})";

// The same record as in the service test, plus a "service" member. The record command must pass
// this member through unchanged for the comparison below to hold.
const char* kRecord = R"({"model": {"url": "http://127.0.0.1:1/files/ollama.zip", "size": 5000000000,
  "model_id": 7, "llm": {"label": "千问 7B", "url": "http://127.0.0.1:1/files/m.7z", "size": 12}},
  "chatbox": {"url": "http://127.0.0.1:1/files/c.7z", "size": 3}, "service": "https://example.invalid/"})";

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

class SvtoolServiceTest : public ::testing::Test {
protected:
    // SetUp only writes data and creates folders; each test starts its own services. The registry,
    // config, state, data and temporary locations are all pointed into the temporary root.
    void SetUp() override
    {
        WriteText(m_root / "data/catalogue.json", kCatalogue);
        WriteText(m_root / "data/models/qwen2:7b.json", kRecord);
        for (const char* dir : {"registry", "config", "state", "share", "tmp", "run"})
            fs::create_directories(m_root / dir);
        m_env = {{"SVASSISTANT_REGISTRY", m_root / "registry"}, {"XDG_CONFIG_HOME", m_root / "config"},
                 {"XDG_STATE_HOME", m_root / "state"},         {"XDG_DATA_HOME", m_root / "share"},
                 {"TMPDIR", m_root / "tmp"}};
    }

    // Each run gets the fixture environment plus SVASSISTANT_SERVICE set to the given host:port.
    // Commands that need no service get an empty string. The run folder is shared, so each run
    // overwrites the previous run's stdin, stdout and stderr files.
    ToolResult Run(const std::vector<std::string>& args, const std::string& service, const std::string& input = "")
    {
        Environment env = m_env;
        env["SVASSISTANT_SERVICE"] = service;
        return RunTool(Svtool(), args, env, m_root / "run", input);
    }

    std::string Data() const { return m_root / "data"; }
    // The tool's report queue under the redirected TMPDIR. The tests check that it appears while
    // the service is down and is gone once the queue is empty.
    std::string QueueFile() const { return m_root / "tmp/seravon.rt0000"; }

    // Counts the matching rows for a WHERE clause given as SQL text. A failed prepare leaves stmt
    // null, and then -1 is returned without stepping.
    int StoredReports(const std::string& where)
    {
        sqlite3* db = nullptr;
        sqlite3_open((Data() + "/reports.sqlite").c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM reports " + where;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        const int rows = stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // A loopback port with nothing listening: a service started and stopped.
    std::string DeadService()
    {
        // A real service is started only to obtain a free loopback port, and is stopped again
        // before returning.
        ServiceProcess service(Data());
        const std::string where = service.HostPort();
        service.Stop();
        return where;
    }

    TempFolder m_root;
    Environment m_env;
};

} // namespace

TEST_F(SvtoolServiceTest, EnvelopeEncodeAndDecode)
{
    // The same bytes an independent encoder makes (see EnvelopeTest).
    const ToolResult encoded = Run({"envelope", "encode"}, "", "{}\n");
    ASSERT_EQ(0, encoded.exitCode) << encoded.err;
    EXPECT_EQ("Fq80cdtsBvREMH2dh7XX+wjZu677Iuu+srX/0pFS/hk=\n", encoded.out);

    WriteText(m_root / "answer.env", "Ejxhg77zytMafS8lLzjbLUlssZaRx1lWahpbNbW2iCT0uBj0F0EYFcDCAgnze4rMwIFIyUpE\n"
                                     "RjoRG4rKSw4ogw==\n");
    const ToolResult decoded = Run({"envelope", "decode", m_root / "answer.env"}, "");
    ASSERT_EQ(0, decoded.exitCode) << decoded.err;
    // The decoded answer holds a UTF-8 name, written here as escaped bytes, and is printed without
    // a trailing newline.
    EXPECT_EQ("{\"code\":0,\"name\":\"\xe6\xa8\xa1\xe5\x9e\x8b\"}", decoded.out);

    // The failures are text that is no envelope, a missing file, empty input to encode, and an
    // unknown subcommand. Each must exit 1, leave stdout empty and write an "svtool: " message to
    // stderr.
    const std::pair<std::vector<std::string>, std::string> failures[] = {
        {{"envelope", "decode"}, "not an envelope"},
        {{"envelope", "decode", m_root / "missing.env"}, ""},
        {{"envelope", "encode"}, ""},
        {{"envelope", "squash"}, "{}"},
    };
    for (const auto& [args, input] : failures) {
        const ToolResult failed = Run(args, "", input);
        EXPECT_EQ(1, failed.exitCode) << args.back();
        EXPECT_TRUE(failed.out.empty()) << args.back();
        EXPECT_NE(std::string::npos, failed.err.find("svtool: ")) << failed.err;
    }
}

TEST_F(SvtoolServiceTest, IdIsStableAndTheHeaderCarriesIt)
{
    // id prints 32 lowercase hex digits and a newline, and must print the same on a second run.
    // The file checked below lies under the redirected state folder.
    const ToolResult first = Run({"id"}, "");
    ASSERT_EQ(0, first.exitCode) << first.err;
    EXPECT_TRUE(std::regex_match(first.out, std::regex("[0-9a-f]{32}\n"))) << first.out;
    EXPECT_EQ(first.out, Run({"id"}, "").out);
    EXPECT_TRUE(fs::exists(m_root / "state/9CC84E23-75A4-41F9-82B5-67F4FD9E78A7/Common/Global.db"));

    const ToolResult header = Run({"header"}, "");
    ASSERT_EQ(0, header.exitCode) << header.err;
    const Json::Value parsed = Parse(header.out);
    // The header's guid is the id without its newline. For env.osbit only the type is checked, not
    // the value.
    EXPECT_EQ(first.out.substr(0, 32), parsed["guid"].asString());
    EXPECT_EQ("seravon", parsed["pid"].asString());
    EXPECT_EQ("2000", parsed["supply"].asString());
    EXPECT_TRUE(parsed["env"]["osbit"].isInt());
}

TEST_F(SvtoolServiceTest, CatalogueAndRecordFromBothImplementations)
{
    // Three services read the same data folder: svservice, and the independent implementation in
    // two modes. The tool must give identical results from each.
    ServiceProcess reference(Data());
    AltService independent(Data(), "ok");
    AltService upperCase(Data(), "upper-markers");
    ASSERT_GT(independent.Port(), 0);
    ASSERT_GT(upperCase.Port(), 0);
    for (const std::string& service : {reference.HostPort(), independent.HostPort(), upperCase.HostPort()}) {
        const ToolResult catalogue = Run({"catalogue"}, service);
        ASSERT_EQ(0, catalogue.exitCode) << service << " " << catalogue.err;
        EXPECT_EQ(Parse(kCatalogue)["model"], Parse(catalogue.out)) << service;

        const ToolResult record = Run({"record", "qwen2:7b"}, service);
        ASSERT_EQ(0, record.exitCode) << service << " " << record.err;
        Json::Value got = Parse(record.out);
        Json::Value expected = Parse(kRecord);
        // Sizes beyond 32 bits may come back written as reals; the value counts.
        EXPECT_EQ(5000000000LL, got["model"]["size"].asInt64());
        // Size is removed from both sides after its own check, so the remaining comparison does
        // not depend on how the number is written.
        got["model"].removeMember("size");
        expected["model"].removeMember("size");
        EXPECT_EQ(expected, got) << service;

        const ToolResult unknown = Run({"record", "no-such-model"}, service);
        EXPECT_EQ(1, unknown.exitCode) << service;
        // An unknown model exits 1, and the error text names code 404.
        EXPECT_NE(std::string::npos, unknown.err.find("code 404")) << unknown.err;
    }
}

TEST_F(SvtoolServiceTest, EveryWrongAnswerIsAFailureWithItsReason)
{
    struct Case {
        const char* mode;
        const char* reason;
        bool catalogueOnly;
    };
    // Each mode makes the independent service answer wrongly in one way, and reason is a fragment
    // that stderr must contain. catalogueOnly marks the mode for which the record command is not
    // run.
    const Case cases[] = {
        {"no-markers", "Content-Encoding-X or Content-Encrypt", false},
        {"status-500", "HTTP status 500", false},
        {"garbage-body", "does not open", false},
        {"plain-json", "does not open", false},
        {"not-json", "not JSON", false},
        {"code-1", "code 1", false},
        {"no-data", "\"data\"", false},
        {"no-model", "\"model\"", true},
    };
    for (const Case& c : cases) {
        AltService service(Data(), c.mode);
        ASSERT_GT(service.Port(), 0) << c.mode;
        std::vector<std::vector<std::string>> commands = {{"catalogue"}};
        if (!c.catalogueOnly)
            commands.push_back({"record", "qwen2:7b"});
        for (const auto& command : commands) {
            const ToolResult run = Run(command, service.HostPort());
            EXPECT_EQ(1, run.exitCode) << c.mode << " " << command[0];
            EXPECT_TRUE(run.out.empty()) << c.mode << " " << run.out;
            EXPECT_NE(std::string::npos, run.err.find(c.reason)) << c.mode << ": " << run.err;
        }
    }
    // Nothing listens on the dead port, so the tool must report a transfer failure rather than a
    // wrong answer.
    const ToolResult down = Run({"catalogue"}, DeadService());
    EXPECT_EQ(1, down.exitCode);
    EXPECT_NE(std::string::npos, down.err.find("transfer failed")) << down.err;
}

TEST_F(SvtoolServiceTest, ReportAcceptedOnceOrDroppedAfterThreeSends)
{
    {
        ServiceProcess reference(Data());
        // The report is stored once, and the queue file is removed after the successful send.
        const ToolResult accepted = Run({"report", "2005", R"({"code": 1, "model": 7})"}, reference.HostPort());
        EXPECT_EQ(0, accepted.exitCode) << accepted.err;
        EXPECT_EQ(1, StoredReports("WHERE cmdid = 2005"));
        EXPECT_FALSE(fs::exists(QueueFile()));
    }
    {
        AltService refusing(Data(), "code-1");
        // A service that always answers code 1 makes the tool give up on the event: it exits 1,
        // says "dropped" and, with the queue then empty, leaves no queue file.
        const ToolResult dropped = Run({"report", "2006"}, refusing.HostPort());
        EXPECT_EQ(1, dropped.exitCode);
        EXPECT_NE(std::string::npos, dropped.err.find("dropped")) << dropped.err;
        EXPECT_FALSE(fs::exists(QueueFile())) << "an empty queue leaves no file";
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"report"}, {"report", "x"}, {"report", "1", "[1]"}}) {
        EXPECT_EQ(1, Run(args, "").exitCode) << args.size();
    }
}

TEST_F(SvtoolServiceTest, ReportQueuedWhileTheServiceIsDownSurvivesSigkill)
{
    // First run: nothing listens; the event is queued on disk, then the run is killed.
    Environment env = m_env;
    env["SVASSISTANT_SERVICE"] = DeadService();
    const pid_t first = svtest::StartTool(Svtool(), {"report", "2005", R"({"code": 7})"}, env, m_root / "run");
    // Polls for the queue file for up to 600 × 50 ms, which is 30 s.
    for (int i = 0; i < 600 && !fs::exists(QueueFile()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(QueueFile()));
    // Wait until the first send has failed: the queue file then counts one try.
    const auto tries = [&] {
        std::string text;
        return service::OpenEnvelope(ReadText(QueueFile()), &text) == 0 ? Parse(text)[0]["trycount"].asInt() : -1;
    };
    // Polls for up to 1200 × 50 ms, which is 60 s.
    for (int i = 0; i < 1200 && tries() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(1, tries());
    ::kill(first, SIGKILL);
    // WaitTool reports a death by signal as 128 plus the signal number.
    ASSERT_EQ(128 + SIGKILL, svtest::WaitTool(first, m_root / "run").exitCode);

    std::string queued;
    // The queue file survives the kill intact: it still opens and holds exactly one event, with
    // trycount 1.
    ASSERT_EQ(0, service::OpenEnvelope(ReadText(QueueFile()), &queued));
    const Json::Value items = Parse(queued);
    ASSERT_EQ(1u, items.size());
    const std::string rid = items[0]["rid"].asString();
    EXPECT_TRUE(std::regex_match(rid, std::regex("[0-9a-f]{32}[0-9]{17,}"))) << rid; // id + 100-ns time
    EXPECT_EQ(2005, items[0]["content"]["cmdid"].asInt());
    EXPECT_EQ(1, items[0]["trycount"].asInt());

    // Second run with the service up: the left-over event goes first, then its own.
    ServiceProcess reference(Data());
    // The second run sends the left-over event and then its own. Each cmdid, and the old rid, must
    // then appear exactly once, and the queue file must be gone.
    const ToolResult second = Run({"report", "2006"}, reference.HostPort());
    EXPECT_EQ(0, second.exitCode) << second.err;
    EXPECT_EQ(1, StoredReports("WHERE rid = '" + rid + "'"));
    EXPECT_EQ(1, StoredReports("WHERE cmdid = 2005"));
    EXPECT_EQ(1, StoredReports("WHERE cmdid = 2006"));
    EXPECT_FALSE(fs::exists(QueueFile()));
}

TEST_F(SvtoolServiceTest, AnAnswerThatNeverComesEndsWithTheTimeOut)
{
    AltService silent(Data(), "slow"); // answers after 30 s, past the 10 s time-out
    ASSERT_GT(silent.Port(), 0);
    // The time-out shows up as "result code -5" on stderr. The test then waits no longer, because
    // AltService's destructor kills the slow server.
    const ToolResult run = Run({"catalogue"}, silent.HostPort());
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("result code -5")) << run.err;
}
