// svtool install against svservice serving packages made by the real 7z: a
// fresh install, a second run that skips, a model archive answered with 404
// (event 2061 stored by the service, then a retry without steps 1 and 2), and a
// broken archive (failure, archive deleted).

#include "app/InstallPackages.h"
#include "service/ToolRun.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>

using svtest::InstallPackages;
using svtest::ServiceProcess;
using svtest::TempFolder;

namespace fs = std::filesystem;

namespace {

class InstallCommandTest : public ::testing::Test {
protected:
    // The packages must exist and the service must listen before WriteRecord stores the service's
    // address. The private XDG, TMPDIR and registry variables then keep every file svtool writes
    // inside m_home.
    void SetUp() override
    {
        ASSERT_TRUE(m_packages.Ok()) << "7z could not make the packages";
        ASSERT_GT(m_service.Port(), 0);
        m_packages.WriteRecord("http://" + m_service.HostPort());
        for (const char* name : {"registry", "config", "data", "state", "tmp", "run"})
            fs::create_directories(m_home / name);
        m_env = {{"SVASSISTANT_SERVICE", m_service.HostPort()},
                 {"SVASSISTANT_REGISTRY", m_home / "registry"},
                 {"XDG_CONFIG_HOME", m_home / "config"},
                 {"XDG_DATA_HOME", m_home / "data"},
                 {"XDG_STATE_HOME", m_home / "state"},
                 {"TMPDIR", m_home / "tmp"}};
    }

    // Runs svtool install for the catalogue value into Folder(), with the extra arguments
    // appended, using m_env and with m_home/run as the working directory.
    svtest::ToolResult Install(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"install", InstallPackages::kValue, "--folder", Folder()};
        args.insert(args.end(), extra.begin(), extra.end());
        return svtest::RunTool(svtest::Svtool(), args, m_env, m_home / "run");
    }

    std::string Folder() const { return m_home / "SvAssistant"; }
    std::string Installed(const std::string& relative) const { return Folder() + "/" + relative; }

    // The "content/result" of every stored report with this cmdid.
    std::vector<Json::Value> StoredResults(int cmdid)
    {
        std::vector<Json::Value> results;
        sqlite3* db = nullptr;
        // Opens the service's reports.sqlite in m_data; bodies that fail to parse as JSON are
        // skipped, so only parsed reports contribute a result.
        sqlite3_open((m_data / "reports.sqlite").c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT body FROM reports WHERE cmdid = ?1", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, cmdid);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Json::Value body;
            std::istringstream in(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            Json::CharReaderBuilder builder;
            if (Json::parseFromStream(builder, in, &body, nullptr))
                results.push_back(body["content"]["result"]);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return results;
    }

    // Members are built in declaration order, so m_data must stay above m_packages and m_service,
    // which both take its path.
    TempFolder m_data;
    TempFolder m_home;
    InstallPackages m_packages{m_data.Path()};
    ServiceProcess m_service{m_data.Path()};
    svtest::Environment m_env;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(InstallCommandTest, FreshInstallCompletesAndASecondRunSkipsWhatIsThere)
{
    // The first run must report all four steps done and leave the runtime binary, the model
    // manifest and the app binary. The second run must skip steps 1 and 2 without downloading,
    // while step 4 still reports done.
    svtest::ToolResult run = Install();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* done : {"1. 下载Ollama: done", "2. 部署Ollama环境: done", "3. 部署 Tiny 1B 大模型: done",
                             "4. 安装chatbox: done", "installed tiny:1b into"})
        EXPECT_TRUE(Has(run.out, done)) << done << "\n" << run.out;
    EXPECT_TRUE(fs::is_regular_file(Installed("ollama/ollama")));
    EXPECT_TRUE(fs::is_regular_file(Installed("models/manifests/registry.ollama.ai/library/tiny/1b")));
    EXPECT_TRUE(fs::is_regular_file(Installed("Chatbox/Chatbox")));

    run = Install();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "1. 下载Ollama: already there, skipped")) << run.out;
    EXPECT_TRUE(Has(run.out, "2. 部署Ollama环境: already there, skipped")) << run.out;
    EXPECT_FALSE(Has(run.out, "(downloading)")) << run.out;
    EXPECT_TRUE(Has(run.out, "4. 安装chatbox: done")) << run.out;
}

TEST_F(InstallCommandTest, AModelArchiveAnsweredWith404FailsReportsItAndTheRetryCompletes)
{
    const std::string model = m_packages.File(InstallPackages::kModel);
    // Moving the model archive away makes the service answer 404, so step 3 of 4 fails. Before
    // svtool exits, exactly one report with cmdid 2061 must be stored, carrying code 404 and model
    // 7. Once the file is restored, the retry skips steps 1 and 2 and completes step 3.
    fs::rename(model, model + ".away");
    svtest::ToolResult run = Install();
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, "install failed at step 3/4")) << run.err;
    EXPECT_TRUE(Has(run.err, "404")) << run.err;

    const std::vector<Json::Value> failures = StoredResults(2061);
    ASSERT_EQ(failures.size(), 1u) << "svtool sends its events before it ends";
    EXPECT_EQ(failures[0]["code"].asInt(), 404);
    EXPECT_EQ(failures[0]["model"].asInt(), 7);

    fs::rename(model + ".away", model);
    run = Install();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "1. 下载Ollama: already there, skipped")) << run.out;
    EXPECT_TRUE(Has(run.out, "2. 部署Ollama环境: already there, skipped")) << run.out;
    EXPECT_TRUE(Has(run.out, "3. 部署 Tiny 1B 大模型: done")) << run.out;
}

TEST_F(InstallCommandTest, ABrokenArchiveFailsAndIsDeletedSoTheNextRunFetchesItAgain)
{
    const std::string chatbox = m_packages.File(InstallPackages::kChatbox);
    // A good copy is kept aside while the served archive is broken and the record is rewritten
    // with false. The failed step 4 must delete its download but keep the earlier steps' results,
    // so the next run downloads the restored archive again.
    fs::copy_file(chatbox, chatbox + ".good");
    m_packages.Break(InstallPackages::kChatbox);
    m_packages.WriteRecord("http://" + m_service.HostPort(), false);
    svtest::ToolResult run = Install();
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, "install failed at step 4/4")) << run.err;
    EXPECT_FALSE(fs::exists(Installed("download/") + InstallPackages::kChatbox));
    EXPECT_TRUE(fs::is_regular_file(Installed("ollama/ollama")));

    // Same size, so a kept copy would have been taken as complete.
    fs::rename(chatbox + ".good", chatbox);
    run = Install();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "4. 安装chatbox: 正在部署chatbox... (downloading)")) << run.out;
    EXPECT_TRUE(fs::is_regular_file(Installed("Chatbox/Chatbox")));
}

TEST_F(InstallCommandTest, AValueOutsideTheCatalogueOrBadArgumentsEndWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Every bad input must exit 1 with its reason on stderr, and none may create the install
    // folder.
    const Case cases[] = {
        {{"install", "nope:1b"}, "not in the service's catalogue"},
        {{"install"}, "usage: svtool install VALUE"},
        {{"install", InstallPackages::kValue, "--folder"}, "--folder needs a folder"},
        {{"install", InstallPackages::kValue, "--fast"}, "unknown option"},
    };
    for (const Case& c : cases) {
        const svtest::ToolResult run = svtest::RunTool(svtest::Svtool(), c.args, m_env, m_home / "run");
        EXPECT_EQ(run.exitCode, 1) << c.reason;
        EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
    }
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(InstallCommandTest, OnATerminalProgressIsOneBarRedrawnInPlace)
{
    if (!fs::exists("/usr/bin/script"))
        GTEST_SKIP() << "no script(1) to give svtool a terminal";
    const std::string command = svtest::Svtool() + " install " + InstallPackages::kValue + " --folder " + Folder();
    // script with -qec runs the command under a pseudo-terminal and returns its exit code. There
    // the progress must be a bar redrawn with '\r' up to 100%, never "progress N%" lines.
    const svtest::ToolResult run = svtest::RunTool("/usr/bin/script", {"-qec", command, "/dev/null"}, m_env, m_home / "run");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "\r[########################################] 100%")) << run.out;
    EXPECT_FALSE(Has(run.out, "progress 100%")) << "lines are for pipes and files";
    EXPECT_TRUE(Has(run.out, "installed tiny:1b into")) << run.out;
}
