#pragma once
// What every wizard end-to-end test starts from: svservice on loopback
// serving the packages made by the real 7z, a private home (registry,
// XDG folders, runtime folder for the inspection sockets), the stand-in
// runtime on a free port, the debug log on; and the looks a test takes
// afterwards (stored reports, the log, the runtime's model list, the chat
// clients started). Test files derive their fixture from WizardTest.

#include "WizardPackages.h"
#include "WizardRun.h"
#include "common/TempFolder.h"
#include "service/ServiceProcess.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// Generous: an install under a loaded machine takes a while.
constexpr int kWizardLimitMs = 90000;

// Every process whose program lies under folder (the runtime and the chat
// client started from the install folder), by pid.
std::vector<pid_t> ProcessesUnder(const std::string& folder);

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string InstallFolder() const;
    // Stored reports with this cmdid: their "content/result" objects.
    std::vector<Json::Value> StoredResults(int cmdid) const;
    bool WaitForStored(int cmdid, size_t count, int limitMs = kWizardLimitMs) const;
    std::string Log() const;
    // The log's own lines of the wizard (reporter and transfer lines left out), for failure messages.
    std::string LogTail() const;
    // The runtime's answer to /api/tags ("" when nothing listens).
    std::string RuntimeTags() const;
    std::vector<pid_t> ChatClientsStarted() const;
    // Runs the whole install of the first row through the window, up to "立即打开".
    void InstallThroughWindow(WizardRun& run);

    svtest::TempFolder m_data;
    svtest::TempFolder m_home;
    WizardPackages m_packages{m_data.Path()};
    svtest::ServiceProcess m_service{m_data.Path()};
    WizardRun::Environment m_env;
};

} // namespace e2e
