/*
 * Starts and tracks child processes on Linux. Start splits the command line, finds the program and
 * builds an ExecPlan, so the forked child only has to make async-signal-safe calls. It creates an
 * optional output pipe and a close-on-exec report pipe, then forks. With a job the fork runs on
 * the job spawner thread, unless the child is detached. Start then reads the report pipe:
 * end-of-file means exec worked, and an int means the errno it failed with. Read, HasExited, Wait
 * and Terminate then work on m_pid and the pipe's read end kept in Impl.
 */
#include "platform/ChildProcess.h"

#include "platform/CommandLine.h"
#include "platform/Job.h"
#include "JobSpawner.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <memory>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string_view>
#include <unistd.h>

namespace platform {
namespace {

// Everything the forked child needs, prepared before the fork: between fork
// and exec only async-signal-safe calls are allowed.
struct ExecPlan {
    std::string path;
    std::vector<std::string> args;
    // Pointers into the strings in args, filled only once args is final; changing args afterwards
    // would leave them dangling.
    std::vector<char*> argv;
    std::vector<std::string> env;   // "NAME=value"
    std::vector<char*> envp;
    std::string currentDir;
    int outputWriteFd = -1;   // -1: /dev/null
    // Close-on-exec, so a successful exec closes it and the parent's read sees end-of-file instead
    // of an error number.
    int errorReportFd = -1;   // exec errors go back to the parent through it
    bool dieWithParent = false;
    // Compared with getppid() in the child after the death signal is armed.
    pid_t parentPid = 0;
};

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Folder of the running program with its trailing slash, e.g. "/opt/app/bin/tool" gives
// "/opt/app/bin/"; empty when /proc/self/exe cannot be read.
std::string ProgramDir()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// Uses close_range where the kernel has it, otherwise closes one by one, stopping below 65536.
void CloseDescriptorsFrom(int first, int last)
{
    if (first > last)
        return;
    if (syscall(SYS_close_range, first, last, 0) == 0)
        return;
    for (int fd = first; fd <= last && fd < 65536; ++fd)
        close(fd);
}

// The errno goes through as a raw int, which ReadExecError expects; 127 is the exit status of the
// failed child.
[[noreturn]] void ReportAndExit(int reportFd, int error)
{
    ssize_t ignored = write(reportFd, &error, sizeof(error));
    (void)ignored;
    _exit(127);
}

[[noreturn]] void RunChild(const ExecPlan& plan)
{
    if (plan.dieWithParent) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the signal was armed.
        if (getppid() != plan.parentPid)
            _exit(127);
    }
    // A blocked signal mask and an ignored SIGPIPE both survive exec, so the child resets them
    // before starting the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, nullptr);

    // A parent started with its standard descriptors closed may have been given
    // 0..2 for our pipes; move them out of the way before the dup2 calls.
    int reportFd = plan.errorReportFd < 3 ? fcntl(plan.errorReportFd, F_DUPFD_CLOEXEC, 3) : plan.errorReportFd;
    // F_DUPFD without CLOEXEC, since this descriptor becomes stdout and stderr; the report
    // descriptor above keeps CLOEXEC.
    int outputFd = plan.outputWriteFd >= 0 && plan.outputWriteFd < 3 ? fcntl(plan.outputWriteFd, F_DUPFD, 3)
                                                                      : plan.outputWriteFd;
    int nullFd = open("/dev/null", O_RDWR);
    if (nullFd < 0 || reportFd < 0)
        ReportAndExit(reportFd, errno);
    if (nullFd < 3)
        nullFd = fcntl(nullFd, F_DUPFD, 3);
    // With no output pipe, stdout and stderr both go to /dev/null, as stdin always does.
    int outFd = outputFd >= 0 ? outputFd : nullFd;
    if (dup2(nullFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0)
        ReportAndExit(reportFd, errno);
    if (!plan.currentDir.empty() && chdir(plan.currentDir.c_str()) != 0)
        ReportAndExit(reportFd, errno);
    // Closes every descriptor above 2 except reportFd, including the extra nullFd and outputFd
    // copies.
    CloseDescriptorsFrom(3, reportFd - 1);
    CloseDescriptorsFrom(reportFd + 1, INT_MAX);
    execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
    ReportAndExit(reportFd, errno);
}

// A session of its own and a parent that exits at once: the system reaps it.
[[noreturn]] void RunDetachedChild(const ExecPlan& plan)
{
    // New session first; the intermediate child then exits, which Start reaps, and the grandchild
    // is reparented and reaped by the system.
    setsid();
    pid_t grandchild = fork();
    if (grandchild < 0)
        ReportAndExit(plan.errorReportFd, errno);
    if (grandchild == 0)
        RunChild(plan);
    _exit(0);
}

pid_t ForkChild(const ExecPlan& plan, bool detached)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (detached)
            RunDetachedChild(plan);
        RunChild(plan);
    }
    return pid;
}

int WaitIgnoringSignals(pid_t pid, int& status, int flags)
{
    int result;
    do {
        result = waitpid(pid, &status, flags);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Reads the errno that the child sends when it cannot exec; 0 when exec worked.
int ReadExecError(int reportFd)
{
    int error = 0;
    ssize_t got;
    do {
        got = read(reportFd, &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    // A short read or end-of-file counts as success: after a good exec the report end was closed
    // by exec and read returns 0.
    return got == static_cast<ssize_t>(sizeof(error)) ? error : 0;
}

// The program's environment with the given variables set or replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    // E.g. environ has PATH=/bin and overrides hold {PATH, /x}: the old entry is dropped and
    // "PATH=/x" is appended at the end.
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [overrideName, value] : overrides)
            replaced = replaced || name == overrideName;
        if (!replaced)
            env.emplace_back(text);
    }
    for (const auto& [name, value] : overrides)
        env.push_back(name + "=" + value);
    return env;
}

// The exit code as Wait reports it: the status, or 128 plus the signal number.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    // Neither exited nor signalled (e.g. stopped) reports 0.
    return 0;
}

} // namespace

struct ChildProcess::Impl {
    int outputFd = -1;
};

ChildProcess::ChildProcess()
    : m_impl(std::make_unique<Impl>())
{
}

ChildProcess::~ChildProcess()
{
    CloseOutput();
}

// A name with a slash is used as given; otherwise the program's own folder is tried, then each
// PATH entry. A PATH of "a:" yields "a" and then "", and an empty entry means the current folder.
std::string ChildProcess::FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return name;
    std::string beside = ProgramDir() + name;
    if (IsExecutableFile(beside))
        return beside;
    const char* pathVariable = std::getenv("PATH");
    std::string path = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

bool ChildProcess::Start(const ChildOptions& options)
{
    ExecPlan plan;
    plan.args = CommandLine::Split(options.commandLine);
    if (plan.args.empty() || plan.args[0].empty()) {
        // An empty command line, or one whose first word is empty, cannot name a program.
        m_lastError = EINVAL;
        return false;
    }
    plan.path = FindProgram(plan.args[0]);
    if (plan.path.empty()) {
        m_lastError = ENOENT;
        return false;
    }
    for (auto& arg : plan.args)
        plan.argv.push_back(arg.data());
    plan.argv.push_back(nullptr);
    plan.env = ChildEnvironment(options.environment);
    for (auto& entry : plan.env)
        plan.envp.push_back(entry.data());
    plan.envp.push_back(nullptr);
    plan.currentDir = options.currentDir;

    int outputPipe[2] = { -1, -1 };
    if (options.output == ChildOutput::Pipe) {
        if (pipe2(outputPipe, O_CLOEXEC) != 0) {
            m_lastError = errno;
            m_pipeFailed = true;
            return false;
        }
        // A failed resize is ignored; the pipe keeps its default size.
        if (options.pipeSizeHint > 0)
            fcntl(outputPipe[0], F_SETPIPE_SZ, static_cast<int>(options.pipeSizeHint));
        plan.outputWriteFd = outputPipe[1];
    }
    int reportPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC) != 0) {
        m_lastError = errno;
        // The output pipe is closed here so a failed start leaks no descriptors.
        if (outputPipe[0] >= 0) {
            close(outputPipe[0]);
            close(outputPipe[1]);
        }
        return false;
    }
    plan.errorReportFd = reportPipe[1];
    plan.parentPid = getpid();

    bool detached = options.detached;
    pid_t pid = -1;
    int forkError = 0;
    if (options.job && !detached) {
        plan.dieWithParent = true;
        RunOnJobSpawner([&] {
            pid = ForkChild(plan, false);
            // errno is saved right after fork, before another call can change it.
            forkError = errno;
        });
    } else {
        pid = ForkChild(plan, detached);
        forkError = errno;
    }
    // The parent's write ends must close, or the report read and later Reads would never see
    // end-of-file.
    close(reportPipe[1]);
    if (outputPipe[1] >= 0)
        close(outputPipe[1]);

    int execError = pid < 0 ? forkError : ReadExecError(reportPipe[0]);
    close(reportPipe[0]);
    int status = 0;
    // Reaps the intermediate child of a detached start, or a child whose exec failed and exited
    // with 127, so neither stays a zombie.
    if (pid > 0 && (detached || execError != 0))
        WaitIgnoringSignals(pid, status, 0);
    if (execError != 0) {
        m_lastError = execError;
        if (outputPipe[0] >= 0)
            close(outputPipe[0]);
        return false;
    }
    // A detached child is not tracked: HasExited says true, and Terminate fails with ESRCH.
    if (detached) {
        m_exited = true;
        return true;
    }
    m_pid = pid;
    m_impl->outputFd = outputPipe[0];
    if (options.job) {
        // Started from a worker, the job may have been closed meanwhile: a
        // process of a closed job must not outlive it.
        m_assignedToJob = Job::AssignIfAlive(options.job, pid);
        // Only a gone job (ESRCH) gets the child killed; on any other failure the child keeps
        // running and Start still returns true, with m_lastError set.
        if (!m_assignedToJob) {
            m_lastError = errno;
            if (m_lastError == ESRCH)
                kill(pid, SIGKILL);
        }
    }
    return true;
}

// Returns the bytes read, 0 at end of output once the child and its heirs closed it, or -1 with
// m_lastError set.
long ChildProcess::Read(char* buffer, size_t size)
{
    if (m_impl->outputFd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    ssize_t got;
    do {
        got = read(m_impl->outputFd, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        m_lastError = errno;
    return got;
}

bool ChildProcess::HasExited()
{
    // No pid, e.g. never started, counts as exited.
    if (m_exited || m_pid <= 0)
        return true;
    int status = 0;
    if (WaitIgnoringSignals(m_pid, status, WNOHANG) != m_pid)
        return false;
    // Reaping caches the exit code; later Wait calls return it without waitpid, which would now
    // fail.
    m_exited = true;
    m_exitCode = ExitCodeOf(status);
    return true;
}

bool ChildProcess::Wait(int& exitCode)
{
    if (!m_exited) {
        if (m_pid <= 0) {
            m_lastError = ECHILD;
            return false;
        }
        int status = 0;
        if (WaitIgnoringSignals(m_pid, status, 0) != m_pid) {
            m_lastError = errno;
            return false;
        }
        m_exited = true;
        m_exitCode = ExitCodeOf(status);
    }
    exitCode = m_exitCode;
    return true;
}

bool ChildProcess::Terminate()
{
    // After Wait or HasExited has reaped the child, its id may be reused, so no signal is sent.
    if (m_exited || m_pid <= 0) {
        m_lastError = ESRCH;
        return false;
    }
    // An ended child stays a zombie until it is waited for, so the id cannot
    // have been reused yet.
    if (kill(m_pid, SIGKILL) == 0)
        return true;
    m_lastError = errno;
    return false;
}

// Safe to call twice; the destructor calls it, and it neither waits for nor kills the child.
void ChildProcess::CloseOutput()
{
    if (m_impl->outputFd >= 0) {
        close(m_impl->outputFd);
        m_impl->outputFd = -1;
    }
}

} // namespace platform
