// Drives "svtool runtime start" and "svtool model-installed" against the
// stand-in runtime.

#include "fixtures/ollama/StandInLock.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

ToolRun Svtool(const std::vector<std::string>& args)
{
    std::string commandLine = platform::CommandLine::Quote(std::string(SV_BIN_DIR) + "/svtool");
    for (const auto& arg : args)
        commandLine += " " + platform::CommandLine::Quote(arg);
    platform::ChildProcess child;
    platform::ChildOptions options;
    options.commandLine = commandLine;
    options.output = platform::ChildOutput::Pipe;
    ToolRun run;
    if (!child.Start(options))
        return run;
    char buffer[4096];
    long got;
    while ((got = child.Read(buffer, sizeof(buffer))) > 0)
        run.output.append(buffer, static_cast<size_t>(got));
    child.Wait(run.exitCode);
    return run;
}

int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool StartedWithHost(pid_t pid, const std::string& host)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry == "OLLAMA_HOST=" + host)
            return true;
    return false;
}

} // namespace

TEST(RuntimeCommand, StartLeavesARuntimeThatModelInstalledAsks)
{
    std::string pattern = (fs::temp_directory_path() / "runtimecmd-XXXXXX").string();
    fs::path root = mkdtemp(pattern.data());
    fs::path models = root / "my models";
    fs::path manifest = models / "manifests/registry.ollama.ai/library/seravon-r1/1.5b";
    fs::create_directories(manifest.parent_path());
    std::ofstream(manifest) << R"({"layers":[{"size":1}]})";
    std::string host = "127.0.0.1:" + std::to_string(FreePort());
    setenv("OLLAMA_HOST", host.c_str(), 1);
    setenv("OLLAMA_STANDIN_IDLE_EXIT", "60", 1);

    EXPECT_EQ(Svtool({ "model-installed", "seravon-r1" }).exitCode, 1) << "nothing listens yet";
    {
        StandInLock lock;
        ToolRun start = Svtool({ "runtime", "start", std::string(SV_BIN_DIR) + "/ollama", models.string(), "--wait", "30" });
        ASSERT_EQ(start.exitCode, 0) << start.output;
        struct Case {
            const char* name;
            int exitCode;
        } cases[] = { { "seravon-r1:1.5b", 0 }, { "seravon-r1", 0 }, { "seravon-r1:7b", 1 } };
        for (const Case& c : cases)
            EXPECT_EQ(Svtool({ "model-installed", c.name }).exitCode, c.exitCode) << c.name;
        for (pid_t pid : platform::FindProcessesByName("ollama"))
            if (StartedWithHost(pid, host))
                kill(pid, SIGKILL);
    }
    EXPECT_EQ(Svtool({ "runtime", "start", (root / "missing").string(), models.string() }).exitCode, 1);
    fs::remove_all(root);
}
