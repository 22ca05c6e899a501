// Drives "svtool runtime start" and "svtool model-installed" against the
// stand-in runtime.

#include "common/FreePort.h"
#include "common/ProcessEnvironment.h"
#include "common/RunProgram.h"
#include "fixtures/ollama/StandInLock.h"
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;
using svtest::FreePort;
using svtest::ProgramRun;
using svtest::RunProgram;

namespace {

// Runs svtool from SV_BIN_DIR with args and returns its exit code and output.
ProgramRun Svtool(const std::vector<std::string>& args)
{
    return RunProgram(std::string(SV_BIN_DIR) + "/svtool", args);
}

// True when the process's environment at start held the host entry, so only runtimes started for
// this test's port are killed.
bool StartedWithHost(pid_t pid, const std::string& host)
{
    return svtest::StartedWithEnvironmentEntry(pid, "OLLAMA_HOST=" + host);
}

} // namespace

TEST(RuntimeCommand, StartLeavesARuntimeThatModelInstalledAsks)
{
    std::string pattern = (fs::temp_directory_path() / "runtimecmd-XXXXXX").string();
    fs::path root = mkdtemp(pattern.data());
    fs::path models = root / "my models";
    // This manifest marks seravon-r1:1.5b as installed. The free port and the idle-exit setting
    // reach svtool and the runtime it starts through the environment.
    fs::path manifest = models / "manifests/registry.ollama.ai/library/seravon-r1/1.5b";
    fs::create_directories(manifest.parent_path());
    std::ofstream(manifest) << R"({"layers":[{"size":1}]})";
    std::string host = "127.0.0.1:" + std::to_string(FreePort());
    setenv("OLLAMA_HOST", host.c_str(), 1);
    setenv("OLLAMA_STANDIN_IDLE_EXIT", "60", 1);

    // Nothing has started yet, so model-installed must fail.
    EXPECT_EQ(Svtool({ "model-installed", "seravon-r1" }).exitCode, 1) << "nothing listens yet";
    {
        StandInLock lock;
        ProgramRun start = Svtool({ "runtime", "start", std::string(SV_BIN_DIR) + "/ollama", models.string(), "--wait", "30" });
        ASSERT_EQ(start.exitCode, 0) << start.output;
        struct Case {
            const char* name;
            int exitCode;
        } cases[] = { { "seravon-r1:1.5b", 0 }, { "seravon-r1", 0 }, { "seravon-r1:7b", 1 } };
        for (const Case& c : cases)
            EXPECT_EQ(Svtool({ "model-installed", c.name }).exitCode, c.exitCode) << c.name;
        // Killing inside the lock's scope ends the runtime before the lock is released.
        for (pid_t pid : platform::FindProcessesByName("ollama"))
            if (StartedWithHost(pid, host))
                kill(pid, SIGKILL);
    }
    // A runtime path that does not exist makes start exit 1.
    EXPECT_EQ(Svtool({ "runtime", "start", (root / "missing").string(), models.string() }).exitCode, 1);
    fs::remove_all(root);
}

TEST(RuntimeCommand, StartFailsWhenAnotherProgramHoldsThePort)
{
    std::string pattern = (fs::temp_directory_path() / "runtimecmd-XXXXXX").string();
    fs::path root = mkdtemp(pattern.data());
    fs::copy_file(fs::path(SV_BIN_DIR) / "ollama", root / "ollama");
    fs::create_directories(root / "models");
    // Something that takes connections on the runtime's port and is none of ours.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // With the host variable pointing at it, start must exit 1 and name that port as held by
    // another program.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    setenv("OLLAMA_HOST", ("127.0.0.1:" + port).c_str(), 1);
    {
        StandInLock lock;
        ProgramRun start = Svtool({ "runtime", "start", (root / "ollama").string(), (root / "models").string() });
        EXPECT_EQ(start.exitCode, 1) << start.output;
        EXPECT_NE(start.output.find("port " + port + " is held by another program"), std::string::npos) << start.output;
    }
    close(listener);
    fs::remove_all(root);
}
