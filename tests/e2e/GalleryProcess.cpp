/*
 * Starts svgallery as a child process with XDG_RUNTIME_DIR pointed at a fresh temporary folder,
 * then polls for the child's inspection socket or its exit. m_pid is state shared by every method:
 * each wait sets it to -1 once it reaps the child, so the destructor signals only a child that has
 * not yet been reaped, and then removes the folder. Start must come before either wait.
 */
#include "GalleryProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

GalleryProcess::GalleryProcess()
{
    // mkdtemp fills in the X's in place, so the pattern must be a writable array; on failure
    // m_runtimeDir stays empty and the child gets an empty XDG_RUNTIME_DIR.
    char pattern[] = "/tmp/sv-e2e-XXXXXX";
    if (::mkdtemp(pattern)) m_runtimeDir = pattern;
}

GalleryProcess::~GalleryProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // SIGTERM gets five seconds; after that SIGKILL and a blocking waitpid reap the child so
        // it does not linger as a zombie.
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
        // execv takes non-const char pointers, so the arguments are copied into strings the child
        // owns until execv replaces its image.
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<std::string> sockets = InspectionSockets(m_runtimeDir, m_pid);
        if (!sockets.empty()) return sockets.front();
        int status = 0;
        // A child that has already exited will never open a socket, so the wait gives up early;
        // clearing m_pid keeps the destructor from signalling a reaped pid.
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
            // The exit code as given, or 128 plus the signal number, so a child ended by SIGTERM
            // (15) reports 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

} // namespace e2e
