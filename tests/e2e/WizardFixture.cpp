/*
 * Shared setup and checks for the wizard end-to-end tests. SetUp skips when there is no X display,
 * checks that the packages and service are ready, points the package records at the service, and
 * builds the wizard's isolated environment under the private home. TearDown kills whatever still
 * runs from the install folder. Tests then read what the wizard left behind: reports stored by the
 * service (polled until enough arrive), the filtered debug log, the runtime's model list, and the
 * pids of started chat clients.
 */
#include "WizardFixture.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

std::vector<pid_t> ProcessesUnder(const std::string& folder)
{
    std::vector<pid_t> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            // Non-numeric entries such as "self" parse to 0 and are skipped.
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
            std::string first;
            // cmdline is NUL-separated, so the first field is the program path, which is matched
            // as a prefix of folder.
            std::getline(cmdline, first, '\0');
            if (first.rfind(folder, 0) == 0)
                pids.push_back(pid);
        }
        ::closedir(proc);
    }
    return pids;
}

void WizardTest::SetUp()
{
    if (!HaveDisplay())
        GTEST_SKIP() << "DISPLAY is not set: no X server to open windows on";
    ASSERT_TRUE(m_packages.Ok()) << "7z could not make the packages";
    ASSERT_GT(m_service.Port(), 0);
    // The records can name the service only after it has a port.
    m_packages.WriteRecords("http://" + m_service.HostPort());
    m_env = IsolatedWizardEnvironment(m_home.Path(), m_service.HostPort());
}

void WizardTest::TearDown()
{
    // SIGKILL, so no runtime or chat client outlives the test and keeps using its temporary home.
    for (pid_t pid : ProcessesUnder(InstallFolder()))
        ::kill(pid, SIGKILL);
}

std::string WizardTest::InstallFolder() const { return m_home.Path() + "/data/SvAssistant/"; }

std::vector<Json::Value> WizardTest::StoredResults(int cmdid) const
{
    std::vector<Json::Value> results;
    sqlite3* db = nullptr;
    // A missing database yields an empty list, which WaitForStored treats as nothing stored yet.
    if (sqlite3_open_v2((m_data.Path() + "/reports.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return results;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM reports WHERE cmdid = ?1", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, cmdid);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Json::Value body;
        std::istringstream in(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        Json::CharReaderBuilder builder;
        // Rows whose body does not parse are dropped; a body without content/result adds a null
        // value.
        if (Json::parseFromStream(builder, in, &body, nullptr))
            results.push_back(body["content"]["result"]);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return results;
}

bool WizardTest::WaitForStored(int cmdid, size_t count, int limitMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Each pass reopens the database and re-reads it, about every 200 ms, until count rows exist
    // or the limit passes.
    while (StoredResults(cmdid).size() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

std::string WizardTest::Log() const { return WizardLog(m_home.Path()); }

std::string WizardTest::LogTail() const
{
    std::istringstream in(Log());
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        // Keeps only lines starting with '(' and drops reporter, HTTP client and callback lines.
        if (line.empty() || line[0] != '(' || line.find("_Report:") != std::string::npos ||
            line.find("_CHttpClient:") != std::string::npos || line.find("NetCallback") != std::string::npos)
            continue;
        kept += line + "\n";
    }
    // Keeps the last 6000 bytes: with 8000 kept, the result starts at offset 2000.
    return kept.substr(kept.size() > 6000 ? kept.size() - 6000 : 0);
}

std::string WizardTest::RuntimeTags() const
{
    // at() throws if the environment has no OLLAMA_HOST.
    return e2e::Run("curl -s --max-time 5 http://" + m_env.at("OLLAMA_HOST") + "/api/tags");
}

std::vector<pid_t> WizardTest::ChatClientsStarted() const
{
    std::vector<pid_t> pids;
    std::ifstream in(m_env.at("CHATBOX_STANDIN_MARK"));
    std::string line;
    // The mark file holds one pid per line.
    while (std::getline(in, line))
        pids.push_back(std::atoi(line.c_str()));
    return pids;
}

void WizardTest::InstallThroughWindow(WizardRun& run)
{
    ASSERT_TRUE(run.WaitForText("一键安装", kWizardLimitMs)) << "the catalogue rows never showed";
    ASSERT_TRUE(run.Click("一键安装"));
    ASSERT_TRUE(run.WaitForText("立即安装", kWizardLimitMs));
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(run.WaitForText("立即打开", kWizardLimitMs)) << "the install did not finish";
}

} // namespace e2e
