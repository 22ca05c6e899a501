// The install page as a person meets it when things go wrong: the step lines
// from the first moment, a failure that says why (a package the server does
// not have, a broken archive, a read-only folder, a disk that fills up), a
// folder changed by typing after a failure and after the service's 201, a
// window that closes without asking once nothing runs, and the finished page's
// headline with room above the step lines, at 96 and 144 DPI.

#include "WizardFixture.h"
#include "service/ToolRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using e2e::Control;
using e2e::WizardPackages;
using e2e::WizardRun;

namespace fs = std::filesystem;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr int kPage = 4000;
constexpr int kTitle = 4001;
constexpr int kFolderField = 4003;
constexpr int kBar = 4004;
constexpr int kPercent = 4006;
constexpr int kSpeed = 4008;
constexpr int kStepLabelFirst = 4011;
constexpr int kDots = 4030;
constexpr int kReason = 4031;
constexpr int kChangeFolder = 2025;
constexpr int kInstallButton = 2036;
constexpr int kOpenButton = 2039;
constexpr int kCloseButton = 0xF060;
constexpr uint32_t kEnabled = 0x02;

bool IsEnabled(const Control& control) { return (control.flags & kEnabled) != 0; }

// A loopback package server that takes every request and answers 201 (the
// service turning the package down for now).
class Answers201 {
public:
    Answers201()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_fd, 16);
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~Answers201()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }
    int Requests() const { return m_requests; }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            ++m_requests;
            const std::string answer = "HTTP/1.1 201 Created\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// Visible controls of the page whose boxes overlap ("" when none do).
std::string Overlaps(const Control& page)
{
    std::vector<const Control*> shown;
    for (const Control& child : page.children)
        if (e2e::IsShown(child) && child.right > child.left && child.bottom > child.top)
            shown.push_back(&child);
    std::string found;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Control& a = *shown[i];
            const Control& b = *shown[j];
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                found += "'" + a.Utf8Text() + "' (" + std::to_string(a.id) + ") and '" + b.Utf8Text() + "' (" +
                         std::to_string(b.id) + ")\n";
        }
    return found;
}

class WizardInstallPageE2ETest : public e2e::WizardTest {
protected:
    void OpenInstallPage(WizardRun& run)
    {
        ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs)) << "the catalogue rows never showed";
        ASSERT_TRUE(run.Click("一键安装"));
        ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs));
    }

    // Types a folder into the page's field as a person would, over what it held.
    void TypeFolder(WizardRun& run, const std::string& folder)
    {
        ASSERT_TRUE(run.ClickId(kFolderField));
        e2e::Xdo("key --clearmodifiers ctrl+a");
        e2e::Xdo("type --delay 15 '" + folder + "'");
        ASSERT_TRUE(WaitForTree(run, [&](const Control& tree) { return e2e::TextOf(tree, kFolderField) == folder; }))
            << "the field did not take the typed folder";
    }

    bool WaitForTree(WizardRun& run, const std::function<bool(const Control&)>& holds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (auto tree = run.MainTree(); tree && holds(*tree))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string ReasonShown(WizardRun& run)
    {
        std::string reason;
        WaitForTree(run, [&](const Control& tree) {
            const Control* line = tree.Find(kReason);
            if (line && e2e::IsShown(*line))
                reason = line->Utf8Text();
            return !reason.empty();
        });
        return reason;
    }

    // The failed look: "安装失败", the reason, the folder row usable again,
    // "重新安装", no dots, nothing on top of anything.
    void ExpectFailedLook(WizardRun& run)
    {
        auto tree = run.MainTree();
        ASSERT_TRUE(tree);
        EXPECT_EQ(e2e::TextOf(*tree, kTitle), "安装失败");
        for (int id : {kFolderField, kChangeFolder, kInstallButton}) {
            const Control* control = tree->Find(id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(e2e::IsShown(*control) && IsEnabled(*control)) << id << " is not there to use";
        }
        EXPECT_EQ(e2e::TextOf(*tree, kInstallButton), "重新安装");
        const Control* dots = tree->Find(kDots);
        EXPECT_TRUE(dots == nullptr || !e2e::IsShown(*dots)) << "the dots go on after the failure";
        if (const Control* page = tree->Find(kPage)) {
            EXPECT_EQ(Overlaps(*page), "");
        }
    }

    // The close button ends the program at once: nothing runs, so nothing is asked.
    void ExpectClosesWithoutAsking(WizardRun& run)
    {
        ASSERT_TRUE(run.ClickId(kCloseButton));
        EXPECT_EQ(run.WaitForExit(kLimitMs), 0) << "the window did not close (did it ask?)";
    }

    // Saves the main window when SV_E2E_SHOTS names a folder (for people to look at).
    void Shot(WizardRun& run, const std::string& name)
    {
        const char* folder = std::getenv("SV_E2E_SHOTS");
        e2e::XWindow window;
        if (!folder || !e2e::FindVisibleWindow(run.Pid(), 300, window))
            return;
        fs::create_directories(folder);
        e2e::Run("import -window root -crop " + std::to_string(window.width) + "x" + std::to_string(window.height) +
                 "+" + std::to_string(window.x) + "+" + std::to_string(window.y) + " '" + std::string(folder) + "/" +
                 name + ".png'");
    }

    std::string Dpi() const { return m_env.count("SVASSISTANT_DPI") ? m_env.at("SVASSISTANT_DPI") : "96"; }
};

// During the first download the four step lines are already there, beside
// the bar, with the dots moving at step 1.
TEST_F(WizardInstallPageE2ETest, StepLinesShowFromTheFirstMomentOfTheInstall)
{
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(silent, 8);
    socklen_t length = sizeof(address);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    m_packages.WriteRecords("http://" + m_service.HostPort(),
                            "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/ollama-linux.7z");
    for (const char* dpi : {"96", "144"}) {
        SCOPED_TRACE(std::string(dpi) + " DPI");
        m_env["SVASSISTANT_DPI"] = dpi;
        WizardRun run(m_env);
        ASSERT_TRUE(run.Start());
        OpenInstallPage(run);
        ASSERT_TRUE(run.Click("立即安装"));
        ASSERT_TRUE(run.WaitForText("正在下载Ollama...", kLimitMs));
        auto tree = run.MainTree();
        ASSERT_TRUE(tree);
        for (int i = 0; i < 4; ++i) {
            const Control* label = tree->Find(kStepLabelFirst + i);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(e2e::IsShown(*label)) << "step line " << i + 1 << " is hidden during the first download";
        }
        EXPECT_TRUE(run.WaitForId(kDots, kLimitMs)) << "no dots at step 1";
        // The speed stands on the status line where the bar ends, before any progress came.
        const Control* speed = tree->Find(kSpeed);
        const Control* bar = tree->Find(kBar);
        const Control* percent = tree->Find(kPercent);
        ASSERT_TRUE(speed && bar && percent);
        EXPECT_TRUE(e2e::IsShown(*speed));
        EXPECT_EQ(speed->right, bar->right);
        EXPECT_EQ(speed->top, percent->top);
        Shot(run, std::string("installing-step1-") + dpi);
    }
    ::close(silent);
}

// Each way an install fails shows "安装失败" with one line that names the step
// and the cause; the folder row is back, the dots stop, and closing the
// window does not ask. Read-only folders and full disks are real: tmpfs
// mounts that only the wizard sees.
TEST_F(WizardInstallPageE2ETest, AFailureSaysWhyAndClosingDoesNotAsk)
{
    enum Setup { WithdrawnModel, BrokenChatClient, ReadOnlyFolder, DiskThatFills };
    struct Case {
        const char* name;
        Setup setup;
        const char* reason;   // the whole line, or its start for the space that is missing
        bool whole;
    };
    const Case cases[] = {
        {"the server does not have the model", WithdrawnModel, "下载模型失败（HTTP 404）", true},
        {"the chat client archive is broken", BrokenChatClient, "解压Chatbox失败：压缩包已损坏", true},
        {"the folder is read-only", ReadOnlyFolder, "无法写入安装目录", true},
        // Last: the grown model package stays so.
        {"the disk fills while unpacking", DiskThatFills, "磁盘空间不足，还需 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool mounts = c.setup == ReadOnlyFolder || c.setup == DiskThatFills;
        if (mounts && !svtest::PrivateMountsWork()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, svtest::kNoPrivateMounts);
            continue;
        }
        svtest::TempFolder home;
        m_env = e2e::IsolatedWizardEnvironment(home.Path(), m_service.HostPort());
        const std::string installFolder = home.Path() + "/data/SvAssistant/";
        fs::create_directories(installFolder);
        const std::string readOnly = home.Path() + "/readonly";
        fs::create_directories(readOnly);
        WizardRun run(m_env);
        switch (c.setup) {
        case WithdrawnModel: m_packages.Withdraw(WizardPackages::kModel); break;
        case BrokenChatClient: m_packages.Break(WizardPackages::kChatbox); break;
        case ReadOnlyFolder: run.SetPrivateMounts({{readOnly, 1 << 20, true}}); break;
        case DiskThatFills: {
            // Room for every archive and the runtime, not for what the model unpacks to.
            const uint64_t room = 3 * (fs::file_size(m_packages.File(WizardPackages::kRuntime)) +
                                       fs::file_size(m_packages.File(WizardPackages::kChatbox))) +
                                  fs::file_size(std::string(SV_BIN_DIR) + "/ollama") + (8u << 20);
            ASSERT_TRUE(m_packages.GrowModel(room + (16u << 20)));
            run.SetPrivateMounts({{installFolder, room, false}});
            break;
        }
        }
        m_packages.WriteRecords("http://" + m_service.HostPort());

        ASSERT_TRUE(run.Start());
        OpenInstallPage(run);
        if (c.setup == ReadOnlyFolder)
            TypeFolder(run, readOnly + "/SvAssistant/");
        ASSERT_TRUE(run.Click("立即安装"));
        ASSERT_TRUE(run.WaitForText("安装失败", kLimitMs)) << LogTail();
        const std::string reason = ReasonShown(run);
        if (c.whole)
            EXPECT_EQ(reason, c.reason);
        else
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        ExpectFailedLook(run);
        if (c.setup == DiskThatFills) {
            const std::string archive = svtest::ViewOf(run.Pid(), installFolder + "download/" + WizardPackages::kModel);
            std::error_code error;
            EXPECT_EQ(fs::file_size(archive, error), fs::file_size(m_packages.File(WizardPackages::kModel)))
                << "the downloaded model archive was not kept";
            EXPECT_FALSE(fs::exists(svtest::ViewOf(run.Pid(), installFolder + "models/blobs/sha256-zeros")))
                << "the unpack was started into the full disk";
        }
        Shot(run, std::string("failed-") + std::to_string(static_cast<int>(c.setup)) + "-" + Dpi());
        ExpectClosesWithoutAsking(run);

        // The broken chat client archive stays broken: the later cases fail before they need it.
        if (c.setup == WithdrawnModel)
            m_packages.Restore(WizardPackages::kModel);
        for (pid_t pid : e2e::ProcessesUnder(installFolder))
            ::kill(pid, SIGKILL);
    }
}

// A folder that cannot be written is no dead end: after the failure a new
// folder is typed into the field and "重新安装" installs there.
TEST_F(WizardInstallPageE2ETest, AfterAFailureATypedFolderTakesTheRetry)
{
    // A file where the typed folder's parent should be.
    const std::string blocked = m_home.Path() + "/blocked";
    { std::ofstream(blocked) << "x"; }
    const std::string good = m_home.Path() + "/typed/SvAssistant/";
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    OpenInstallPage(run);
    TypeFolder(run, blocked + "/SvAssistant/");
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(run.WaitForText("安装失败", kLimitMs));
    EXPECT_EQ(ReasonShown(run), "无法写入安装目录");
    ExpectFailedLook(run);

    TypeFolder(run, good);
    ASSERT_TRUE(run.Click("重新安装"));
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs)) << LogTail();
    EXPECT_TRUE(fs::is_regular_file(good + "ollama/ollama"));
    EXPECT_TRUE(fs::is_regular_file(good + "Chatbox/Chatbox"));
    const auto local = svtest::RunTool(svtest::Svtool(), {"reg", "get", "HKCU", "Software\\svassistant", "sv_local"},
                                       m_env, m_home.Path() + "/tool");
    EXPECT_EQ(local.out.substr(0, local.out.find('\n')), good);
    ExpectClosesWithoutAsking(run);
    for (pid_t pid : e2e::ProcessesUnder(good))
        ::kill(pid, SIGKILL);
}

// The service's 201 brings back the choosing look with a folder that can be
// typed again; the next "立即安装" uses it. Nothing runs then, so closing
// does not ask.
TEST_F(WizardInstallPageE2ETest, After201TheFolderCanBeChangedAgain)
{
    Answers201 server;
    m_packages.WriteRecords("http://" + m_service.HostPort(), server.Url("ollama-linux.7z"));
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    OpenInstallPage(run);
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(WaitForTree(run, [&](const Control& tree) {
        const Control* button = tree.Find(kInstallButton);
        return server.Requests() > 0 && button && e2e::IsShown(*button) && button->Utf8Text() == "立即安装";
    })) << "the choosing look did not come back\n" << LogTail();
    auto tree = run.MainTree();
    ASSERT_TRUE(tree);
    for (int id : {kFolderField, kChangeFolder}) {
        const Control* control = tree->Find(id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(e2e::IsShown(*control) && IsEnabled(*control)) << id << " cannot be used after 201";
    }
    EXPECT_FALSE(run.FindText("安装失败"));

    const std::string other = m_home.Path() + "/other/SvAssistant/";
    TypeFolder(run, other);
    const int before = server.Requests();
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(WaitForTree(run, [&](const Control& t) {
        const Control* button = t.Find(kInstallButton);
        return server.Requests() > before && button && e2e::IsShown(*button);
    }));
    EXPECT_TRUE(fs::is_directory(other + "download")) << "the second run did not use the typed folder";
    const auto local = svtest::RunTool(svtest::Svtool(), {"reg", "get", "HKCU", "Software\\svassistant", "sv_local"},
                                       m_env, m_home.Path() + "/tool");
    EXPECT_EQ(local.out.substr(0, local.out.find('\n')), other);
    ExpectClosesWithoutAsking(run);
}

// The finished page says "安装完成" above "立即打开", which stands clear of the
// step lines (at least 20 pixels at 96 DPI, scaled), at 96 and 144 DPI.
TEST_F(WizardInstallPageE2ETest, TheFinishedPageHasItsHeadlineAndRoomAboveTheSteps)
{
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        svtest::TempFolder home;
        m_env = e2e::IsolatedWizardEnvironment(home.Path(), m_service.HostPort());
        m_env["SVASSISTANT_DPI"] = std::to_string(dpi);
        WizardRun run(m_env);
        ASSERT_TRUE(run.Start());
        InstallThroughWindow(run);
        auto tree = run.MainTree();
        ASSERT_TRUE(tree);
        const Control* title = tree->Find(kTitle);
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(e2e::IsShown(*title));
        EXPECT_EQ(title->Utf8Text(), "安装完成");
        const Control* open = tree->Find(kOpenButton);
        const Control* firstStep = tree->Find(kStepLabelFirst);
        ASSERT_TRUE(open && firstStep);
        EXPECT_GE(firstStep->top - open->bottom, 20 * dpi / 96) << "立即打开 sits on the step lines";
        EXPECT_GE(open->top - title->bottom, 20 * dpi / 96);
        if (const Control* page = tree->Find(kPage)) {
            EXPECT_EQ(Overlaps(*page), "");
        }
        Shot(run, "done-" + std::to_string(dpi));
        ExpectClosesWithoutAsking(run);
        for (pid_t pid : e2e::ProcessesUnder(home.Path()))
            ::kill(pid, SIGKILL);
    }
}

} // namespace
