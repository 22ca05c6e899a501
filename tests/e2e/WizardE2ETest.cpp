// svassistant end to end: the real program on the test display against
// svservice on loopback serving packages made by the real 7z around the
// stand-in runtime and chat client; windows read through their inspection
// sockets and clicked with xdotool.

#include "WizardFixture.h"
#include "service/ToolRun.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

using e2e::WizardPackages;
using e2e::ProcessesUnder;
using e2e::WizardRun;

namespace fs = std::filesystem;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr int kRowInstalledMark = 3914;
constexpr int kStepLabelFirst = 4011;
constexpr int kStepCheckFirst = 4021;

// Processes of the archive tool whose command line names folder.
std::vector<pid_t> SevenZipFor(const std::string& folder)
{
    std::vector<pid_t> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string program = all.substr(0, all.find('\0'));
            if (fs::path(program).filename() == "7z" && all.find(folder) != std::string::npos)
                pids.push_back(pid);
        }
        ::closedir(proc);
    }
    return pids;
}

// A loopback port that takes connections and never answers: a download from it stalls.
class SilentServer {
public:
    SilentServer()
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
    }
    ~SilentServer() { ::close(m_fd); }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class WizardE2ETest : public e2e::WizardTest {};

// A fresh start shows the catalogue; the install runs its four steps; "立即打开"
// hides the window, starts the runtime on <folder>/models and the chat client,
// which outlives the program; the usage events arrive once each.
TEST_F(WizardE2ETest, FreshInstallThenOpen)
{
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start({"--game", "x"}));
    InstallThroughWindow(run);
    auto tree = run.MainTree();
    ASSERT_TRUE(tree);
    for (int i = 0; i < 4; ++i) {
        const e2e::Control* check = tree->Find(kStepCheckFirst + i);
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(e2e::IsShown(*check)) << "step " << i + 1 << " has no check mark";
    }
    EXPECT_EQ(e2e::TextOf(*tree, kStepLabelFirst + 2), "3. 部署 Tiny 1B 大模型");
    EXPECT_TRUE(fs::is_regular_file(InstallFolder() + "ollama/ollama"));

    ASSERT_TRUE(run.Click("立即打开"));
    EXPECT_EQ(run.WaitForExit(kLimitMs), 0) << LogTail();
    const std::vector<pid_t> chats = ChatClientsStarted();
    ASSERT_EQ(chats.size(), 1u) << "the chat client was not started once";
    EXPECT_EQ(::kill(chats[0], 0), 0) << "the chat client ended with the program";
    EXPECT_NE(RuntimeTags().find(WizardPackages::kValue), std::string::npos)
        << "the runtime does not list the model of <folder>/models: " << RuntimeTags();

    ASSERT_TRUE(WaitForStored(2005, 1));
    ASSERT_TRUE(WaitForStored(2006, 1));
    const auto started = StoredResults(2005);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["code"].asInt(), 0);
    EXPECT_EQ(started[0]["src"].asString(), "app");
    EXPECT_EQ(StoredResults(2006).size(), 1u);
}

// "更改目录" asks the desktop's chooser (answered here through
// SVASSISTANT_FOLDER_CHOOSER); the install goes to <chosen>/SvAssistant/.
TEST_F(WizardE2ETest, ChosenFolderTakesTheInstall)
{
    const std::string chosen = m_home.Path() + "/picked";
    fs::create_directories(chosen);
    m_env["SVASSISTANT_FOLDER_CHOOSER"] = "echo " + chosen;
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs));
    ASSERT_TRUE(run.Click("一键安装"));
    ASSERT_TRUE(run.WaitForText("更改目录", kLimitMs));
    ASSERT_TRUE(run.Click("更改目录"));
    ASSERT_TRUE(run.WaitForText(chosen + "/SvAssistant/", kLimitMs)) << "the folder field did not take the choice";
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs));
    EXPECT_TRUE(fs::is_regular_file(chosen + "/SvAssistant/ollama/ollama"));
    EXPECT_TRUE(fs::is_regular_file(chosen + "/SvAssistant/Chatbox/Chatbox"));
    EXPECT_FALSE(fs::exists(InstallFolder() + "ollama")) << "the default folder was used";
    const auto local = svtest::RunTool(svtest::Svtool(), {"reg", "get", "HKCU", "Software\\svassistant", "sv_local"},
                                       m_env, m_home.Path() + "/tool");
    EXPECT_EQ(local.out.substr(0, local.out.find('\n')), chosen + "/SvAssistant/");
    for (pid_t pid : ProcessesUnder(chosen))
        ::kill(pid, SIGKILL);
}

// After an install, a new start restarts the runtime first and the row of the
// installed model offers "立即打开" with the installed mark.
TEST_F(WizardE2ETest, SecondStartShowsTheInstalledModel)
{
    const auto installed = svtest::RunTool(svtest::Svtool(), {"install", WizardPackages::kValue}, m_env,
                                           m_home.Path() + "/tool");
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    EXPECT_EQ(RuntimeTags(), "") << "nothing should answer on the runtime's address yet";

    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs));
    auto tree = run.MainTree();
    ASSERT_TRUE(tree);
    const e2e::Control* first = tree->Find(2065);
    const e2e::Control* second = tree->Find(2066);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Find(kRowInstalledMark)) << "the installed model has no mark";
    EXPECT_FALSE(second->Find(kRowInstalledMark)) << "a model that is not installed got the mark";
    EXPECT_EQ(e2e::TextOf(*second, 2026), "一键安装");
    EXPECT_NE(RuntimeTags().find(WizardPackages::kValue), std::string::npos) << "the runtime was not restarted";
}

// A model archive answered with 404 fails the install ("安装失败", "重新安装")
// and reports event 2061; served again, "重新安装" completes without unpacking
// the runtime again.
TEST_F(WizardE2ETest, MissingModelArchiveFailsThenRetryCompletes)
{
    m_packages.Withdraw(WizardPackages::kModel);
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs));
    ASSERT_TRUE(run.Click("一键安装"));
    ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs));
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(run.WaitForText("安装失败", kLimitMs));
    ASSERT_TRUE(run.WaitForText("重新安装", kLimitMs));
    ASSERT_TRUE(WaitForStored(2061, 1));
    const auto failed = StoredResults(2061);
    EXPECT_EQ(failed[0]["code"].asInt(), 404);
    EXPECT_EQ(failed[0]["model"].asInt(), WizardPackages::kModelId);

    struct stat before {};
    ASSERT_EQ(::stat((InstallFolder() + "ollama/ollama").c_str(), &before), 0);
    m_packages.Restore(WizardPackages::kModel);
    ASSERT_TRUE(run.Click("重新安装"));
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs)) << "the retry did not finish";
    struct stat after {};
    ASSERT_EQ(::stat((InstallFolder() + "ollama/ollama").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "steps 1 and 2 ran again";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_FALSE(run.FindText("安装失败"));
}

// Closing during an install asks first: "取消" keeps the window, "退出" ends
// the program, and no archive tool of it is left running.
TEST_F(WizardE2ETest, ClosingDuringInstallAsksFirst)
{
    SilentServer silent;
    m_packages.WriteRecords("http://" + m_service.HostPort(),
                            "http://127.0.0.1:" + std::to_string(silent.Port()) + "/files/ollama-linux.7z");
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs));
    ASSERT_TRUE(run.Click("一键安装"));
    ASSERT_TRUE(run.WaitForText("立即安装", kLimitMs));
    ASSERT_TRUE(run.Click("立即安装"));
    ASSERT_TRUE(run.WaitForText("正在下载Ollama...", kLimitMs));

    ASSERT_TRUE(run.ClickId(0xF060));
    ASSERT_TRUE(run.WaitForText("正在安装中，您是否确定退出？", kLimitMs));
    ASSERT_TRUE(run.Click("取消"));
    ASSERT_TRUE(run.WaitForText("正在下载Ollama...", kLimitMs));
    EXPECT_FALSE(run.FindText("正在安装中，您是否确定退出？")) << "the question stayed";
    EXPECT_TRUE(run.Running());

    ASSERT_TRUE(run.ClickId(0xF060));
    ASSERT_TRUE(run.WaitForText("退出", kLimitMs));
    ASSERT_TRUE(run.Click("退出"));
    EXPECT_EQ(run.WaitForExit(kLimitMs), 0);
    EXPECT_TRUE(SevenZipFor(m_home.Path()).empty()) << "an archive tool outlived the program";
}

// A configuration query that fails is told to the user instead of leaving
// the bare frame: a kind-1 box with the reason, and the window stays.
TEST_F(WizardE2ETest, FailedConfigurationQueryIsTold)
{
    m_service.Stop();
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("获取模型列表失败，请检查网络。", kLimitMs));
    ASSERT_TRUE(run.Click("确认"));
    ASSERT_TRUE(run.WaitForId(0xF060, kLimitMs));
    EXPECT_FALSE(run.FindText("获取模型列表失败，请检查网络。"));
    EXPECT_FALSE(run.FindText("一键安装"));
    EXPECT_TRUE(run.Running());
}

// A row whose install record the service cannot give says so; the list stays.
TEST_F(WizardE2ETest, MissingInstallRecordIsTold)
{
    fs::remove(m_data.Path() + "/models/" + WizardPackages::kValue + ".json");
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs));
    ASSERT_TRUE(run.Click("一键安装"));
    ASSERT_TRUE(run.WaitForText("获取安装信息失败，请稍后重试。", kLimitMs));
    ASSERT_TRUE(run.Click("确认"));
    ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs)) << "the list did not stay";
    EXPECT_FALSE(run.FindText("立即安装"));
}

// "立即打开" on an installation whose runtime has gone says so and keeps the
// window, instead of hiding it for good.
TEST_F(WizardE2ETest, OpeningWithoutRuntimeIsTold)
{
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    InstallThroughWindow(run);
    fs::remove(InstallFolder() + "ollama/ollama");
    ASSERT_TRUE(run.Click("立即打开"));
    ASSERT_TRUE(run.WaitForText("未找到Ollama，请重新安装。", kLimitMs));
    ASSERT_TRUE(run.Click("确认"));
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs)) << "the window did not stay\n" << LogTail();
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(ChatClientsStarted().empty());
}

// The window is 780 x 680 at 96 DPI and scales with the display's DPI.
TEST_F(WizardE2ETest, WindowScalesWithDpi)
{
    for (const auto& [dpi, width, height] : {std::tuple{96, 780, 680}, std::tuple{144, 1170, 1020}}) {
        m_env["SVASSISTANT_DPI"] = std::to_string(dpi);
        WizardRun run(m_env);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitForText("一键安装", kLimitMs));
        auto tree = run.MainTree();
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->right - tree->left, width) << dpi << " DPI";
        EXPECT_EQ(tree->bottom - tree->top, height) << dpi << " DPI";
    }
}

// A second start while the wizard runs ends at once, without a window, and
// leaves the first one as it was.
TEST_F(WizardE2ETest, SecondInstanceEndsAtOnce)
{
    WizardRun first(m_env);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitForText("一键安装", kLimitMs));

    WizardRun second(m_env);
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(second.WaitForExit(kLimitMs), 1);
    const std::string log = Log();
    // Every line the second process wrote comes from before the window would be made.
    const std::string secondPrefix = "(" + std::to_string(second.Pid()) + ") ";
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(secondPrefix, 0) == 0) {
            EXPECT_EQ(line.find("SeravonWindow"), std::string::npos) << "the second instance made a window: " << line;
        }
    }
    EXPECT_NE(log.find("CheckTipsHadExistById CreateMutex Had Existed"), std::string::npos);
    EXPECT_NE(log.find("InitInstance CheckAssistHadExistById FAILED"), std::string::npos);

    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(first.FindText("一键安装")) << "the first instance lost its rows";
}

} // namespace
