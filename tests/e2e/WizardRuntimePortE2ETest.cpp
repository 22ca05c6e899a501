// The wizard end to end when another program already answers on the runtime's
// port: a runtime of another install (the stand-in under another name, with a
// model folder of its own) serves the address the wizard's runtime would take.

#include "WizardFixture.h"
#include "common/WaitFor.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Job.h"
#include "service/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>

using e2e::Control;
using e2e::WizardPackages;
using e2e::WizardRun;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kLimitMs = e2e::kWizardLimitMs;
constexpr int kFirstRow = 2065;
constexpr int kRowInstalledMark = 3914;
constexpr int kOpenButton = 2039;

void AppendShownTexts(const Control& control, std::string& texts)
{
    if (!e2e::IsShown(control))
        return;
    texts += control.Utf8Text();
    for (const Control& child : control.children)
        AppendShownTexts(child, texts);
}

// Every text the run's windows show, one window after the other: a message
// box's text may be split over lines.
std::string ShownTexts(const WizardRun& run)
{
    std::string texts;
    for (const std::string& socket : run.Sockets())
        if (auto snapshot = e2e::InspectClient(socket).Query(1); snapshot && snapshot->root)
            AppendShownTexts(*snapshot->root, texts);
    return texts;
}

class WizardRuntimePortE2ETest : public e2e::WizardTest {
protected:
    std::string Port() const
    {
        const std::string& host = m_env.at("OLLAMA_HOST");
        return host.substr(host.rfind(':') + 1);
    }

    // The other install's runtime on the wizard's runtime address, ended with the test.
    void StartOtherRuntime()
    {
        const fs::path program = fs::path(m_home.Path()) / "other-install" / "other-runtime";
        const fs::path models = program.parent_path() / "models";
        fs::create_directories(models);
        fs::copy_file(fs::path(SV_BIN_DIR) / "ollama", program);
        platform::ChildOptions options;
        options.commandLine = platform::CommandLine::Quote(program.string()) + " serve";
        options.environment = {{"OLLAMA_HOST", m_env.at("OLLAMA_HOST")},
                               {"OLLAMA_MODELS", models.string()},
                               {"OLLAMA_STANDIN_IDLE_EXIT", "300"}};
        options.job = &m_job;
        ASSERT_TRUE(m_otherRuntime.Start(options));
        ASSERT_TRUE(svtest::WaitFor([&] { return !RuntimeTags().empty(); }, 60s, 100ms))
            << "the other runtime never answered";
    }

    platform::Job m_job;
    platform::ChildProcess m_otherRuntime;
};

} // namespace

// The start-up tells which port is taken; the installed model keeps its mark
// and "立即打开" (what is on disk is installed, the other runtime cannot say).
// "立即打开" tells it again and keeps the window, instead of opening the chat
// client against a runtime without our models; the other runtime is left running.
TEST_F(WizardRuntimePortE2ETest, PortHeldByAnotherRuntimeIsToldAndTheInstalledModelStaysInstalled)
{
    const auto installed = svtest::RunTool(svtest::Svtool(), {"install", WizardPackages::kValue}, m_env,
                                           m_home.Path() + "/tool");
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    StartOtherRuntime();
    ASSERT_EQ(RuntimeTags().find(WizardPackages::kValue), std::string::npos);

    const std::string notice = "端口 " + Port() + " 已被其他程序占用，请先关闭其他的 Ollama 服务。";
    auto noticeShown = [&](const WizardRun& run) { return ShownTexts(run).find(notice) != std::string::npos; };
    WizardRun run(m_env);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(svtest::WaitFor([&] { return noticeShown(run); }, std::chrono::milliseconds(kLimitMs), 200ms))
        << "the taken port was not told\n" << LogTail();
    EXPECT_NE(Log().find("runLlmsThread port " + Port() + " is held by another program"), std::string::npos)
        << LogTail();

    auto tree = run.MainTree();
    ASSERT_TRUE(tree);
    const Control* first = tree->Find(kFirstRow);
    const Control* second = tree->Find(kFirstRow + 1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Find(kRowInstalledMark)) << "the installed model is shown as missing";
    EXPECT_EQ(e2e::TextOf(*first, kOpenButton), "立即打开");
    EXPECT_FALSE(second->Find(kRowInstalledMark)) << "a model that is not installed got the mark";

    ASSERT_TRUE(run.Click("确认"));
    ASSERT_TRUE(svtest::WaitFor([&] { return !noticeShown(run); }, std::chrono::milliseconds(kLimitMs), 200ms));
    ASSERT_TRUE(run.Click("立即打开"));
    ASSERT_TRUE(svtest::WaitFor([&] { return noticeShown(run); }, std::chrono::milliseconds(kLimitMs), 200ms))
        << "opening with the port taken was not told\n" << LogTail();
    ASSERT_TRUE(run.Click("确认"));
    ASSERT_TRUE(run.WaitForText("立即打开", kLimitMs)) << "the window did not stay\n" << LogTail();
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(ChatClientsStarted().empty()) << "the chat client was opened against the other runtime";
    EXPECT_FALSE(m_otherRuntime.HasExited()) << "the other program's runtime was ended";
}
