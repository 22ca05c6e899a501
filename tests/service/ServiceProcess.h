#pragma once
// Test helper: an svservice process serving a folder (made with TempFolder).
// The process is started on a free loopback port and ended (by its own pid)
// when the helper goes; --lifetime ends it anyway should the test die first.

#include "common/ServerProcess.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace svtest {

class ServiceProcess {
public:
    // Starts svservice on 127.0.0.1 (port 0: a free one) for dataFolder.
    explicit ServiceProcess(const std::string& dataFolder, int port = 0)
    {
        const std::string program = std::string(SV_BIN_DIR) + "/svservice";
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const StartedServer started =
            StartServerProcess({program, "--listen", listen, "--data", dataFolder, "--lifetime", "600"});
        m_pid = started.pid;
        // The first line names the bound port.
        const std::string& line = started.firstLine;
        const auto colon = line.rfind(':');
        if (line.rfind("svservice listening on", 0) == 0 && colon != std::string::npos)
            m_port = std::atoi(line.c_str() + colon + 1);
    }
    ~ServiceProcess() { Stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return "http://" + HostPort() + path; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace svtest
