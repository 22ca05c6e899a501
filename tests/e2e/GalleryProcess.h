#pragma once
// Runs svgallery on the test display with a private runtime folder (where its
// inspection socket appears) and ends it when the test is done.

#include "Desktop.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

class GalleryProcess {
public:
    GalleryProcess();
    ~GalleryProcess();
    bool Start(const std::vector<std::string>& args);
    // Waits for the inspection socket of the main window.
    std::string WaitForSocket(int timeoutMs = 20000);
    // Waits for the program to end; its exit code, or -1 on time-out.
    int WaitForExit(int timeoutMs);
    pid_t Pid() const { return m_pid; }
    const std::string& RuntimeDir() const { return m_runtimeDir; }

private:
    pid_t m_pid = -1;
    std::string m_runtimeDir;
};

} // namespace e2e
