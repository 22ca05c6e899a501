/*
 * Starts svassistant as a forked child with a chosen environment and, if set, private tmpfs
 * mounts, then drives it the way a person would. Controls are found by querying each of the run's
 * inspection sockets for a fresh tree snapshot. Clicks go through xdotool at screen points, worked
 * out by adding a control's offset to the position of the run's X window that has the same size as
 * the tree's root. Running reaps the child without blocking and keeps its exit code, which
 * WaitForExit and the destructor build on. IsolatedWizardEnvironment makes the folders and
 * variables for a run, and WizardLog gathers what the runs wrote to the log.
 */
#include "WizardRun.h"

#include "common/FreePort.h"
#include "common/WaitFor.h"
#include "service/ToolRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

// The flag bit IsShown tests. FindIn only matches controls that carry it, but it still searches
// the children of a control that lacks it.
constexpr uint32_t kEffectivelyVisible = 0x80;
// Smallest gap KeepClickPace keeps between two clicks of one run.
constexpr auto kClickSpacing = std::chrono::milliseconds(800);
// Every look at a tree is a query the wizard answers: look less often than WaitFor would.
constexpr auto kLookPause = std::chrono::milliseconds(50);

// Depth-first and pre-order: the first match in document order wins. The pointer returned points
// into control's tree, so it is only valid while that tree lives.
const Control* FindIn(const Control& control, bool (*match)(const Control&, const void*), const void* wanted)
{
    if (IsShown(control) && match(control, wanted))
        return &control;
    for (const Control& child : control.children)
        if (const Control* found = FindIn(child, match, wanted))
            return found;
    return nullptr;
}

// wanted must point to a std::string here and to an int in MatchId. FindText and FindId pass the
// matching type.
bool MatchText(const Control& c, const void* wanted) { return c.Utf8Text() == *static_cast<const std::string*>(wanted); }
bool MatchId(const Control& c, const void* wanted) { return c.id == *static_cast<const int*>(wanted); }

} // namespace

bool IsShown(const Control& control) { return (control.flags & kEffectivelyVisible) != 0; }

WizardRun::Environment IsolatedWizardEnvironment(const std::string& home, const std::string& serviceHostPort)
{
    namespace fs = std::filesystem;
    const fs::path root = home;
    // The folders are made before the environment names them, so the child never sees a path that
    // does not exist.
    for (const char* name : {"registry", "config", "data", "state", "tmp", "run", "tool"})
        fs::create_directories(root / name);
    // Replaces the mode with owner-only (0700), as the XDG base directory rules expect of a
    // runtime folder.
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    WizardRun::Environment env = {{"SVASSISTANT_SERVICE", serviceHostPort},
                                  {"SVASSISTANT_REGISTRY", root / "registry"},
                                  {"XDG_CONFIG_HOME", root / "config"},
                                  {"XDG_DATA_HOME", root / "data"},
                                  {"XDG_STATE_HOME", root / "state"},
                                  {"XDG_RUNTIME_DIR", root / "run"},
                                  {"TMPDIR", root / "tmp"},
                                  {"OLLAMA_HOST", "127.0.0.1:" + std::to_string(svtest::FreePort())},
                                  {"OLLAMA_STANDIN_IDLE_EXIT", "300"},
                                  {"CHATBOX_STANDIN_MARK", root / "chat-started"},
                                  {"CHATBOX_STANDIN_LIFETIME", "300"}};
    // Runs svtool with the same environment, so both values land in this home's registry folder.
    // The tool's result is not checked.
    for (const char* value : {"EnableLogToFile", "EnableLogToView"})
        svtest::RunTool(svtest::Svtool(), {"reg", "set", "HKLM", "SOFTWARE\\MyLog\\Log", value, "1", "--type", "dword"},
                        env, root / "tool");
    return env;
}

std::string WizardLog(const std::string& home)
{
    namespace fs = std::filesystem;
    std::string all;
    std::error_code error;
    // The error_code overload turns a missing log folder into an empty string rather than an
    // exception. Files are read in the iterator's unspecified order.
    for (const auto& entry : fs::directory_iterator(fs::path(home) / "state" / "MyLog", error)) {
        std::ifstream in(entry.path());
        all.append((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return all;
}

std::string TextOf(const Control& root, int id)
{
    const Control* found = root.Find(id);
    return found ? found->Utf8Text() : std::string();
}

WizardRun::WizardRun(Environment env) : m_env(std::move(env)) {}

// Only a child that is still running is signalled. WaitForExit reaps it through Running. If 10 s
// pass without an exit, SIGKILL and a blocking waitpid make sure the pid is reaped.
WizardRun::~WizardRun()
{
    if (m_pid > 0 && Running()) {
        ::kill(m_pid, SIGTERM);
        if (WaitForExit(10000) == -1) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
}

bool WizardRun::Start(const std::vector<std::string>& args)
{
    // The path and the copy of args are made before fork, so the child only needs writable char
    // pointers into memory it already owns.
    const std::string program = std::string(SV_BIN_DIR) + "/svassistant";
    std::vector<std::string> copy = args;
    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // Exit 125 means the mounts failed and 127 means execv failed. WaitForExit reports either
        // code. Start itself returns true as soon as fork succeeds.
        if (!m_mounts.empty() && !svtest::EnterPrivateMounts(m_mounts))
            ::_exit(125);
        for (const auto& [name, value] : m_env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return true;
}

std::vector<std::string> WizardRun::Sockets() const
{
    // at() throws when XDG_RUNTIME_DIR is absent, which is the constructor's precondition.
    return InspectionSockets(m_env.at("XDG_RUNTIME_DIR"), m_pid);
}

std::optional<WizardRun::Found> WizardRun::Find(bool (*match)(const Control&, const void*), const void* wanted) const
{
    for (const std::string& socket : Sockets()) {
        auto snapshot = InspectClient(socket).Query(1);
        // Sockets whose snapshot fails or whose root is hidden are skipped. The Found returned
        // copies the root and the control, so it outlives the snapshot.
        if (!snapshot || !snapshot->root || !IsShown(*snapshot->root))
            continue;
        if (const Control* control = FindIn(*snapshot->root, match, wanted))
            return Found{socket, *snapshot->root, *control};
    }
    return std::nullopt;
}

std::optional<WizardRun::Found> WizardRun::FindText(const std::string& text) const { return Find(MatchText, &text); }
std::optional<WizardRun::Found> WizardRun::FindId(int id) const { return Find(MatchId, &id); }

bool WizardRun::WaitForText(const std::string& text, int limitMs) const
{
    // Polls until the text is found or limitMs passes, waiting kLookPause between queries.
    return svtest::WaitFor([&] { return FindText(text).has_value(); }, std::chrono::milliseconds(limitMs), kLookPause);
}

bool WizardRun::WaitForId(int id, int limitMs) const
{
    return svtest::WaitFor([&] { return FindId(id).has_value(); }, std::chrono::milliseconds(limitMs), kLookPause);
}

std::optional<Control> WizardRun::MainTree() const
{
    // Unlike Find, this does not check visibility. The first socket whose tree holds id 3900
    // anywhere is taken.
    const int page1 = 3900;
    for (const std::string& socket : Sockets()) {
        auto snapshot = InspectClient(socket).Query(1);
        if (snapshot && snapshot->root && snapshot->root->Find(page1))
            return snapshot->root;
    }
    return std::nullopt;
}

// The X window of the host: the visible window of the run as large as the tree's root.
std::optional<XWindow> WizardRun::HostWindow(const Found& found) const
{
    const int width = found.root.right - found.root.left;
    const int height = found.root.bottom - found.root.top;
    // A window is matched only by equal width and height. If two windows of the pid share the
    // root's size, the first one listed wins.
    for (const XWindow& window : VisibleWindows("--pid " + std::to_string(m_pid)))
        if (window.width == width && window.height == height)
            return window;
    return std::nullopt;
}

bool WizardRun::ScreenCentre(const Found& found, int& x, int& y) const
{
    const std::optional<XWindow> window = HostWindow(found);
    if (!window)
        return false;
    // Control bounds are relative to the host window. For example, a window at (100, 50) and a
    // control spanning left 10..30 and top 20..40 give (120, 80).
    x = window->x + (found.control.left + found.control.right) / 2;
    y = window->y + (found.control.top + found.control.bottom) / 2;
    return true;
}

// Two presses at one spot within the double-click time make a double click,
// which buttons do not take as a click: keep a person's pace.
void WizardRun::KeepClickPace() const
{
    // m_lastClick starts at the clock's epoch, so the first click never waits. It is mutable, so
    // const click methods can update it.
    const auto since = std::chrono::steady_clock::now() - m_lastClick;
    if (since < kClickSpacing)
        std::this_thread::sleep_for(kClickSpacing - since);
    m_lastClick = std::chrono::steady_clock::now();
}

bool WizardRun::Click(const Found& found) const
{
    int x = 0, y = 0;
    if (!ScreenCentre(found, x, y))
        return false;
    KeepClickPace();
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    return true;
}

void WizardRun::ClickInPlace() const
{
    KeepClickPace();
    Xdo("click 1");
}

std::optional<ScreenRect> WizardRun::ScreenRectOf(const std::string& text) const
{
    const auto found = FindText(text);
    // A failed FindText leaves window empty, so found is only dereferenced once window is set.
    const std::optional<XWindow> window = found ? HostWindow(*found) : std::nullopt;
    if (!window)
        return std::nullopt;
    return ScreenRect{window->x + found->control.left, window->y + found->control.top,
                      found->control.right - found->control.left, found->control.bottom - found->control.top};
}

bool WizardRun::MoveOver(const Found& found) const
{
    int x = 0, y = 0;
    if (!ScreenCentre(found, x, y))
        return false;
    MoveTo(x, y);
    return true;
}

bool WizardRun::Click(const std::string& text) const
{
    auto found = FindText(text);
    return found && Click(*found);
}

bool WizardRun::ClickId(int id) const
{
    auto found = FindId(id);
    return found && Click(*found);
}

bool WizardRun::Running()
{
    // m_ended stops a second waitpid on a pid that has already been reaped.
    if (m_pid <= 0 || m_ended)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // A normal exit gives its status. A death by signal gives 128 plus the signal number, so
        // SIGKILL (9) gives 137.
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_ended = true;
        return false;
    }
    return true;
}

int WizardRun::WaitForExit(int limitMs)
{
    if (m_pid <= 0)
        return -1;
    // Uses WaitFor's default pause. m_exitCode is valid here because Running set it when it saw
    // the end.
    if (svtest::WaitFor([&] { return !Running(); }, std::chrono::milliseconds(limitMs)))
        return m_exitCode;
    return -1;
}

} // namespace e2e
