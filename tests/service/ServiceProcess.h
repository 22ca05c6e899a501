#pragma once
// Test helpers: a temporary folder and an svservice process serving one.
// The process is started on a free loopback port and ended (by its own pid)
// when the helper goes; --lifetime ends it anyway should the test die first.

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

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "svtest-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ServiceProcess {
public:
    // Starts svservice on 127.0.0.1 (port 0: a free one) for dataFolder.
    explicit ServiceProcess(const std::string& dataFolder, int port = 0)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string program = std::string(SV_BIN_DIR) + "/svservice";
            const std::string listen = "127.0.0.1:" + std::to_string(port);
            ::execl(program.c_str(), program.c_str(), "--listen", listen.c_str(), "--data", dataFolder.c_str(),
                    "--lifetime", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line names the bound port; the read blocks until the
        // service listens or has died (end of file).
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(out[0]);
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
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return "http://" + HostPort() + path; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace svtest
