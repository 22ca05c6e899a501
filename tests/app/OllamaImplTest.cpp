#include "app/OllamaImpl.h"

#include "common/FreePort.h"
#include "common/ProcessEnvironment.h"
#include "common/ScopedEnv.h"
#include "common/WaitFor.h"
#include "fixtures/ollama/StandInLock.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "platform/Processes.h"
#include "support/SysUtils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using svtest::FreePort;
using svtest::ScopedEnv;
using svtest::WaitFor;

namespace {

const fs::path kStandIn = fs::path(SV_BIN_DIR) / "ollama";

void AddModel(const fs::path& models, const std::string& name, const std::string& tag)
{
    fs::path manifest = models / "manifests/registry.ollama.ai/library" / name / tag;
    fs::create_directories(manifest.parent_path());
    std::ofstream(manifest) << R"({"schemaVersion":2,"config":{"size":100},"layers":[{"size":1000}]})";
}

// Whether a process was started with our OLLAMA_HOST (so it is this test's).
bool ServesPort(pid_t pid, int port)
{
    return svtest::StartedWithEnvironmentEntry(pid, "OLLAMA_HOST=127.0.0.1:" + std::to_string(port));
}

class OllamaImplTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ollamaimpl-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        m_models = m_root / "model folder";
        AddModel(m_models, "seravon-r1", "1.5b");
        m_port = FreePort();
        setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(m_port)).c_str(), 1);
        // Stand-in servers of this test stop by themselves.
        setenv("OLLAMA_STANDIN_IDLE_EXIT", "60", 1);
    }

    void TearDown() override { fs::remove_all(m_root); }

    // The stand-in server as a job member of this test, so that it ends with it.
    // Tests run side by side and a runtime start ends the first "ollama" it
    // finds: a server that must survive runs under another name.
    enum class Name { Ollama, Private };
    void StartServer(platform::ChildProcess& server, Name name)
    {
        fs::path program = kStandIn;
        if (name == Name::Private) {
            program = m_root / "standin-server";
            fs::copy_file(kStandIn, program);
        }
        setenv("OLLAMA_MODELS", m_models.c_str(), 1);
        platform::ChildOptions options;
        options.commandLine = platform::CommandLine::Quote(program.string()) + " serve";
        options.job = &m_job;
        ASSERT_TRUE(server.Start(options)) << kStandIn;
        ASSERT_TRUE(WaitFor([] { return COllamaImpl().CheckModelInstalled(""); })) << "the stand-in never answered";
    }

    ScopedEnv m_hostGuard { "OLLAMA_HOST" };
    ScopedEnv m_modelsGuard { "OLLAMA_MODELS" };
    ScopedEnv m_idleGuard { "OLLAMA_STANDIN_IDLE_EXIT" };
    platform::Job m_job;
    fs::path m_root;
    fs::path m_models;
    int m_port = 0;
};

} // namespace

TEST(OllamaImplUrl, FollowsOllamaHostAsOllamaReadsIt)
{
    ScopedEnv guard("OLLAMA_HOST");
    unsetenv("OLLAMA_HOST");
    EXPECT_EQ(COllamaImpl::TagsUrl(), "http://localhost:11434/api/tags");
    struct Case {
        const char* value;
        const char* url;
    } cases[] = {
        { "", "http://localhost:11434/api/tags" },
        { "127.0.0.1:18000", "http://127.0.0.1:18000/api/tags" },
        { "127.0.0.1", "http://127.0.0.1:11434/api/tags" },
        { ":9999", "http://localhost:9999/api/tags" },
        { "0.0.0.0", "http://0.0.0.0:11434/api/tags" },
        { "[::1]:8080", "http://[::1]:8080/api/tags" },
        { "::1", "http://[::1]:11434/api/tags" },
        { "http://localhost", "http://localhost:80/api/tags" },
        { "https://models.local", "https://models.local:443/api/tags" },
        { "http://127.0.0.1:1234/base/", "http://127.0.0.1:1234/base/api/tags" },
        { "localhost:notaport", "http://localhost:11434/api/tags" },
        { " \"127.0.0.1:5000\" ", "http://127.0.0.1:5000/api/tags" },
    };
    for (const Case& c : cases) {
        setenv("OLLAMA_HOST", c.value, 1);
        EXPECT_EQ(COllamaImpl::TagsUrl(), c.url) << "OLLAMA_HOST=" << c.value;
    }
}

TEST_F(OllamaImplTest, PresenceIsASubstringOfTheRuntimesModelList)
{
    platform::ChildProcess server;
    StartServer(server, Name::Private);
    struct Case {
        const char* name;
        bool installed;
    } cases[] = {
        { "seravon-r1:1.5b", true },
        { "seravon-r1", true },   // a prefix of an installed name counts
        { "", true },
        { "seravon-r1:7b", false },
        { "llama3", false },
    };
    COllamaImpl ollama;
    for (const Case& c : cases)
        EXPECT_EQ(ollama.CheckModelInstalled(c.name), c.installed) << c.name;
}

TEST_F(OllamaImplTest, PresenceIsFalseWhenNothingListensOrNothingAnswers)
{
    COllamaImpl ollama;
    EXPECT_FALSE(ollama.CheckModelInstalled("seravon-r1"));   // refused at once

    // A port that accepts connections but never answers: without a time-out the
    // check would hold its caller (the UI thread) for good.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), 1);
    EXPECT_FALSE(ollama.CheckModelInstalled("seravon-r1"));
    close(listener);
}

TEST_F(OllamaImplTest, StartEndsOneOldRuntimeAndLeavesOneServingTheModelFolder)
{
    StandInLock lock;
    // The start ends the first "ollama" process it finds; with a foreign one
    // running, which one ends is not ours to check.
    if (!platform::FindProcessesByName("ollama").empty())
        GTEST_SKIP() << "another ollama process is running";
    // Two runtimes already running (on other ports): the start ends one of them.
    platform::ChildProcess oldRuntimes[2];
    {
        std::string ourPort = std::getenv("OLLAMA_HOST");
        for (auto& oldRuntime : oldRuntimes) {
            setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(FreePort())).c_str(), 1);
            StartServer(oldRuntime, Name::Ollama);
        }
        setenv("OLLAMA_HOST", ourPort.c_str(), 1);
    }
    unsetenv("OLLAMA_MODELS");

    bool started = false;
    platform::HWND window = platform::CreateWindowHandle(
        [&](platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) -> platform::LRESULT {
            if (message == WM_LLMS_STARTED) {
                started = wParam == 0 && lParam == 0;
                platform::PostQuitMessage(0);
            } else if (message == platform::WM_TIMER) {
                platform::PostQuitMessage(1);
            }
            return 0;
        });
    platform::SetTimer(window, 1, 60000, nullptr);
    const fs::path ourFolder = fs::current_path();
    COllamaImpl ollama;
    ollama.RunLlms(window, &m_job, util::MultiByteToWide(kStandIn.string(), util::CP_UTF8),
                   util::MultiByteToWide(m_models.string(), util::CP_UTF8));
    // Set on this thread before the worker runs, for the children started later.
    EXPECT_STREQ(std::getenv("OLLAMA_MODELS"), m_models.c_str());
    EXPECT_EQ(platform::RunMessageLoop(), 0);
    platform::DestroyWindow(window);
    ASSERT_TRUE(started);
    EXPECT_EQ(ollama.LastStart().Result(), app::CRuntimeStart::Outcome::Started);
    EXPECT_EQ(ollama.LastStart().Notice(), L"");

    // The worker changed neither our environment nor our current folder; the
    // folder with a space reached the runtime unquoted through its own start.
    EXPECT_STREQ(std::getenv("OLLAMA_MODELS"), m_models.c_str());
    EXPECT_EQ(fs::current_path(), ourFolder);
    ASSERT_TRUE(WaitFor([&] { return oldRuntimes[0].HasExited() || oldRuntimes[1].HasExited(); }));
    EXPECT_NE(oldRuntimes[0].HasExited(), oldRuntimes[1].HasExited()) << "only one runtime is ended per name";
    for (auto& oldRuntime : oldRuntimes) {
        int exitCode = 0;
        if (oldRuntime.HasExited() && oldRuntime.Wait(exitCode)) {
            EXPECT_EQ(exitCode, 128 + SIGKILL);
        }
    }
    EXPECT_TRUE(WaitFor([] { return COllamaImpl().CheckModelInstalled("seravon-r1:1.5b"); }))
        << "the started runtime does not serve the model folder";
    // The runtime outlives its starter by design; end ours (and only ours) here.
    for (pid_t pid : platform::FindProcessesByName("ollama"))
        if (ServesPort(pid, m_port))
            kill(pid, SIGKILL);
}

// A loopback listener on a port that takes connections and never answers.
class SilentListener {
public:
    explicit SilentListener(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        m_listening = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_fd, 8) == 0;
    }
    ~SilentListener() { close(m_fd); }
    bool Listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

// Runs one start to its WM_LLMS_STARTED; false when none came within a minute.
bool RunStart(COllamaImpl& ollama, const fs::path& program, const fs::path& models)
{
    bool started = false;
    platform::HWND window = platform::CreateWindowHandle(
        [&](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            if (message == WM_LLMS_STARTED) {
                started = true;
                platform::PostQuitMessage(0);
            } else if (message == platform::WM_TIMER) {
                platform::PostQuitMessage(1);
            }
            return 0;
        });
    platform::SetTimer(window, 1, 60000, nullptr);
    ollama.RunLlms(window, nullptr, util::MultiByteToWide(program.string(), util::CP_UTF8),
                   util::MultiByteToWide(models.string(), util::CP_UTF8));
    platform::RunMessageLoop();
    platform::DestroyWindow(window);
    return started;
}

TEST(RuntimeAddressTest, AnswersWhileSomethingListens)
{
    const int port = FreePort();
    const app::CRuntimeAddress address = app::CRuntimeAddress::Parse("127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(address.Port(), port);
    EXPECT_FALSE(address.Answers(COllamaImpl::kCheckTimeoutMs));
    {
        SilentListener listener(port);
        ASSERT_TRUE(listener.Listening());
        EXPECT_TRUE(address.Answers(COllamaImpl::kCheckTimeoutMs));
    }
    EXPECT_FALSE(address.Answers(COllamaImpl::kCheckTimeoutMs));
}

// What answers on the runtime's port when a start begins. Another program
// (another install's runtime with models of its own, or something that is no
// runtime at all) is left alone: nothing is started that could not listen, and
// the start says which port is taken. A runtime of ours that the kill by name
// missed is ended and replaced.
TEST_F(OllamaImplTest, StartTellsAPortHeldByAnotherProgramFromOneOfOurs)
{
    StandInLock lock;
    // Our runtime program under a name of its own: the start must recognise
    // its processes by the program, not by the name "ollama".
    const fs::path ours = m_root / "runtime-of-ours";
    fs::copy_file(kStandIn, ours);
    enum class Holder { OtherRuntime, SilentListener, OurRuntime };
    struct Case {
        Holder holder;
        const char* what;
        app::CRuntimeStart::Outcome outcome;
    } cases[] = {
        { Holder::OtherRuntime, "another install's runtime", app::CRuntimeStart::Outcome::PortTaken },
        { Holder::SilentListener, "a listener that never answers", app::CRuntimeStart::Outcome::PortTaken },
        { Holder::OurRuntime, "a runtime of ours", app::CRuntimeStart::Outcome::Started },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_port = FreePort();
        setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(m_port)).c_str(), 1);
        platform::ChildProcess server;
        std::unique_ptr<SilentListener> listener;
        if (c.holder == Holder::SilentListener) {
            listener = std::make_unique<SilentListener>(m_port);
            ASSERT_TRUE(listener->Listening());
        } else {
            const fs::path program = c.holder == Holder::OurRuntime ? ours : m_root / "other-runtime";
            const fs::path models = c.holder == Holder::OurRuntime ? m_models : m_root / "other models";
            fs::copy_file(kStandIn, program, fs::copy_options::skip_existing);
            fs::create_directories(models);
            platform::ChildOptions options;
            options.commandLine = platform::CommandLine::Quote(program.string()) + " serve";
            options.environment = { { "OLLAMA_MODELS", models.string() } };
            options.job = &m_job;
            ASSERT_TRUE(server.Start(options));
            ASSERT_TRUE(WaitFor([] { return COllamaImpl().CheckModelInstalled(""); })) << "the holder never answered";
        }

        COllamaImpl ollama;
        ASSERT_TRUE(RunStart(ollama, ours, m_models));
        EXPECT_EQ(ollama.LastStart().Result(), c.outcome);
        EXPECT_EQ(ollama.LastStart().Port(), m_port);
        if (c.outcome == app::CRuntimeStart::Outcome::PortTaken) {
            EXPECT_NE(ollama.LastStart().Notice().find(std::to_wstring(m_port)), std::wstring::npos);
            for (pid_t pid : platform::FindProcessesRunning(ours.string()))
                EXPECT_FALSE(ServesPort(pid, m_port)) << "a runtime was started for a port it cannot have: " << pid;
        } else {
            EXPECT_EQ(ollama.LastStart().Notice(), L"");
            EXPECT_TRUE(WaitFor([&] { return server.HasExited(); })) << "our old runtime was not ended";
            EXPECT_TRUE(WaitFor([] { return COllamaImpl().CheckModelInstalled("seravon-r1:1.5b"); }))
                << "no runtime of ours serves the model folder";
        }
        if (c.holder == Holder::OtherRuntime) {
            EXPECT_FALSE(server.HasExited()) << "the other program's runtime was ended";
        }
        for (pid_t pid : platform::FindProcessesRunning(ours.string()))
            kill(pid, SIGKILL);
    }
}

TEST_F(OllamaImplTest, MissingProgramStartsAndPostsNothing)
{
    bool started = false;
    platform::HWND window = platform::CreateWindowHandle(
        [&](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            if (message == WM_LLMS_STARTED)
                started = true;
            platform::PostQuitMessage(0);
            return 0;
        });
    platform::SetTimer(window, 1, 1500, nullptr);
    COllamaImpl ollama;
    ollama.RunLlms(window, nullptr, util::MultiByteToWide((m_root / "no ollama").string(), util::CP_UTF8),
                   util::MultiByteToWide(m_models.string(), util::CP_UTF8));
    platform::RunMessageLoop();
    platform::DestroyWindow(window);
    EXPECT_FALSE(started);
    EXPECT_FALSE(COllamaImpl().CheckModelInstalled(""));
}
