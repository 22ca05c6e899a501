/*
 * Starts a build program as a forked child with extra environment variables, stdin read from a
 * file, and stdout and stderr redirected to files in a folder. It then reaps the child and reads
 * those files back into a ToolResult. StartTool and WaitTool are separate so that a test can act
 * on the running process, such as killing it, before collecting; RunTool simply chains the two.
 * AltService starts the independent implementation of the service contract and reads its port from
 * the first line it prints. Every run overwrites the folder's stdin, stdout and stderr files.
 */
#pragma once
// Runs a program of the build (svtool and the like) with extra environment
// variables and optional standard input, collecting its exit code, standard
// output and standard error apart.

#include "ServiceProcess.h"
#include "common/ServerProcess.h"

#include <fcntl.h>
#include <map>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace svtest {

// exitCode keeps -1 only until WaitTool sets it.
struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using Environment = std::map<std::string, std::string>;

// Starts program in the background; stdout and stderr go to files in folder.
inline pid_t StartTool(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                       const std::string& folder, const std::string& input = std::string())
{
    // The input is written to a file first, so the child reads it through a descriptor that
    // reaches end of file once consumed. Empty input gives an empty stdin.
    const std::string in = folder + "/stdin", out = folder + "/stdout", err = folder + "/stderr";
    WriteText(in, input);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // setenv in the child changes only the child's environment, on top of what the test
        // process passed down; execv keeps it.
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int inFd = ::open(in.c_str(), O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv needs argv to end with a null pointer. If execv fails, the child exits with 127
        // through _exit, which skips the atexit handlers and stream flushes copied from the
        // parent.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

inline ToolResult WaitTool(pid_t pid, const std::string& folder)
{
    ToolResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit yields its status. A death by signal yields 128 plus the signal number, as a
    // shell reports it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(folder + "/stdout");
    result.err = ReadText(folder + "/stderr");
    return result;
}

inline ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                          const std::string& folder, const std::string& input = std::string())
{
    return WaitTool(StartTool(program, args, env, folder, input), folder);
}

inline std::string Svtool()
{
    return std::string(SV_BIN_DIR) + "/svtool";
}

// The independent implementation of the service contract (tests/tools/alt_service.py).
class AltService {
public:
    AltService(const std::string& dataFolder, const std::string& mode)
    {
        const std::string script = std::string(SV_SOURCE_DIR) + "/tests/tools/alt_service.py";
        const StartedServer started = StartServerProcess({"python3", script, dataFolder, mode});
        m_pid = started.pid;
        const std::string& line = started.firstLine;
        // The port follows the 13-character prefix "listening on ". Without that prefix the port
        // stays 0, which the tests check.
        if (line.rfind("listening on ", 0) == 0)
            m_port = std::atoi(line.c_str() + 13);
    }
    // The server is killed outright and then reaped, so no test waits for it to shut down.
    ~AltService()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    AltService(const AltService&) = delete;
    AltService& operator=(const AltService&) = delete;

    int Port() const { return m_port; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace svtest
