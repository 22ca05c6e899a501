#pragma once
// One svassistant process on the test display, driven as a person would:
// its windows are read through their inspection sockets (one per host window,
// in the run's private runtime folder) and clicked with xdotool.

#include "Desktop.h"
#include "InspectClient.h"
#include "common/PrivateMount.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

class WizardRun {
public:
    using Environment = std::map<std::string, std::string>;

    // env must hold XDG_RUNTIME_DIR (where the sockets appear).
    explicit WizardRun(Environment env);
    ~WizardRun();
    WizardRun(const WizardRun&) = delete;
    WizardRun& operator=(const WizardRun&) = delete;

    // The run sees these tmpfs mounts (a full disk, a read-only folder) and the
    // machine does not; set before Start. Files there are read through
    // svtest::ViewOf(Pid(), path) while the run lives.
    void SetPrivateMounts(std::vector<svtest::TmpfsMount> mounts) { m_mounts = std::move(mounts); }
    bool Start(const std::vector<std::string>& args = {});
    pid_t Pid() const { return m_pid; }

    // A visible control whose text is text, in any window of the run.
    struct Found {
        std::string socket;
        Control root;
        Control control;
    };
    std::optional<Found> FindText(const std::string& text) const;
    std::optional<Found> FindId(int id) const;
    // Polls until the text shows (limitMs generous: the machine may be loaded).
    bool WaitForText(const std::string& text, int limitMs = 60000) const;
    bool WaitForId(int id, int limitMs = 60000) const;
    // Clicks the centre of the visible control with this text; false when it is not shown.
    bool Click(const std::string& text) const;
    bool ClickId(int id) const;
    // Clicks the centre of a control found before (its window's tree may hold several alike).
    bool Click(const Found& found) const;
    // Moves the pointer over the centre of a control found before (no click).
    bool MoveOver(const Found& found) const;
    // Clicks where the pointer is, without moving it.
    void ClickInPlace() const;
    // Where the visible control with this text is on the screen.
    std::optional<ScreenRect> ScreenRectOf(const std::string& text) const;
    // The main window's tree (the window holding the list page), if it answers.
    std::optional<Control> MainTree() const;
    // The run's window handles with a socket (main window, dialogs).
    std::vector<std::string> Sockets() const;

    // Exit code once the process has ended, -1 when it has not within limitMs.
    int WaitForExit(int limitMs = 60000);
    bool Running();

private:
    std::optional<Found> Find(bool (*match)(const Control&, const void*), const void* wanted) const;
    // Where the centre of a found control is on the screen; false when its window is not shown.
    bool ScreenCentre(const Found& found, int& x, int& y) const;
    // The host window of a found control on the screen.
    std::optional<XWindow> HostWindow(const Found& found) const;
    void KeepClickPace() const;

    Environment m_env;
    std::vector<svtest::TmpfsMount> m_mounts;
    pid_t m_pid = -1;
    int m_exitCode = -1;
    bool m_ended = false;
    mutable std::chrono::steady_clock::time_point m_lastClick{};
};

// The environment of wizard runs isolated in home (an empty folder): settings,
// XDG folders, temp and runtime folder made under it, the service at
// serviceHostPort, a runtime address of their own and the stand-ins' settings.
// The debug log is switched on there, so that WizardLog can read the runs' lines.
WizardRun::Environment IsolatedWizardEnvironment(const std::string& home, const std::string& serviceHostPort);
// Everything the runs in home wrote to the debug log.
std::string WizardLog(const std::string& home);

// The text of a control, visible or not, found by id in a tree ("" when missing).
std::string TextOf(const Control& root, int id);
bool IsShown(const Control& control);

} // namespace e2e
