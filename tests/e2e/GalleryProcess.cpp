#include "GalleryProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

GalleryProcess::GalleryProcess()
{
    char pattern[] = "/tmp/sv-e2e-XXXXXX";
    if (::mkdtemp(pattern)) m_runtimeDir = pattern;
}

GalleryProcess::~GalleryProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        if (WaitForExit(5000) == -1) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    if (!m_runtimeDir.empty()) std::system(("rm -rf '" + m_runtimeDir + "'").c_str());
}

bool GalleryProcess::Start(const std::vector<std::string>& args)
{
    m_pid = ::fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
        std::vector<char*> argv;
        std::string program = std::string(SV_BIN_DIR) + "/svgallery";
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return true;
}

std::string GalleryProcess::WaitForSocket(int timeoutMs)
{
    const std::string prefix = "svassistant-ui-" + std::to_string(m_pid) + "-";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (DIR* dir = ::opendir(m_runtimeDir.c_str())) {
            std::string found;
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.rfind(prefix, 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".sock") found = name;
            }
            ::closedir(dir);
            if (!found.empty()) return m_runtimeDir + "/" + found;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

int GalleryProcess::WaitForExit(int timeoutMs)
{
    if (m_pid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

bool FindVisibleWindow(pid_t pid, int minWidth, XWindow& out)
{
    std::istringstream ids(Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::string id;
    while (ids >> id) {
        std::istringstream shell(Run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        std::string line;
        XWindow window;
        window.id = id;
        while (std::getline(shell, line)) {
            if (line.rfind("X=", 0) == 0) window.x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0) window.y = std::atoi(line.c_str() + 2);
            if (line.rfind("WIDTH=", 0) == 0) window.width = std::atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0) window.height = std::atoi(line.c_str() + 7);
        }
        if (window.width > minWidth) {
            out = window;
            return true;
        }
    }
    return false;
}

} // namespace e2e
