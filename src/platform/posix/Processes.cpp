#include "platform/Processes.h"

#include "FileOps.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <memory>
#include <sstream>
#include <type_traits>
#include <unistd.h>

namespace platform {

static_assert(std::is_same_v<pid_t, ProcessId>, "process ids pass through unchanged");


namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadProcFile(pid_t pid, const char* entry)
{
    std::string data;
    std::string error;
    fileops::ReadWholeFile("/proc/" + std::to_string(pid) + "/" + entry, data, error);
    return data;
}

// A zombie has exited already and only waits for its parent; it is not a
// running process to find or to end.
bool IsZombie(pid_t pid)
{
    const std::string stat = ReadProcFile(pid, "stat");
    const size_t close = stat.rfind(')');   // comm may itself hold ')' or spaces
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

std::string ExePath(pid_t pid)
{
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    std::string exe(target, static_cast<size_t>(length));
    const std::string deleted = " (deleted)";   // the program file was replaced or removed
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

std::string ExeFileName(pid_t pid) { return FileNameOf(ExePath(pid)); }

template <typename Match>
std::vector<pid_t> FindProcesses(Match matches)
{
    std::vector<pid_t> found;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc)
        return found;
    while (dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        if (matches(static_cast<pid_t>(pid)) && !IsZombie(static_cast<pid_t>(pid)))
            found.push_back(static_cast<pid_t>(pid));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The names a process answers to: the file name of its executable, the file
// name of argv[0], and comm. The kernel cuts comm at 15 bytes; a comm that is
// the cut-off start of a longer name is left out, so that searching for
// "svassistant-hel" does not find "svassistant-helper".
std::vector<std::string> NamesOf(pid_t pid)
{
    std::vector<std::string> names;
    if (std::string exe = ExeFileName(pid); !exe.empty())
        names.push_back(Lower(exe));
    const std::string cmdline = ReadProcFile(pid, "cmdline");
    if (const std::string argv0 = FileNameOf(cmdline.substr(0, cmdline.find('\0'))); !argv0.empty())
        names.push_back(Lower(argv0));

    std::string comm = ReadProcFile(pid, "comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    comm = Lower(comm);
    constexpr size_t kCommLimit = 15;
    const bool truncated = comm.size() == kCommLimit &&
                           std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                               return name.size() > kCommLimit && name.compare(0, kCommLimit, comm) == 0;
                           });
    if (!comm.empty() && !truncated)
        names.push_back(comm);
    return names;
}

} // namespace

std::vector<pid_t> FindProcessesByName(const std::string& name)
{
    if (name.empty())
        return {};
    const std::string wanted = Lower(name);
    return FindProcesses([&](pid_t pid) {
        const auto names = NamesOf(pid);
        return std::any_of(names.begin(), names.end(), [&](const std::string& candidate) { return candidate == wanted; });
    });
}

std::vector<pid_t> FindProcessesRunning(const std::string& program)
{
    char resolved[PATH_MAX];
    if (program.empty() || !realpath(program.c_str(), resolved))
        return {};
    const std::string wanted = resolved;
    return FindProcesses([&](pid_t pid) { return ExePath(pid) == wanted; });
}

namespace {

// Inodes of the listening TCP sockets on port in one of /proc/net/tcp, tcp6.
void AddListeningInodes(const char* table, int port, std::vector<std::string>& inodes)
{
    std::string text;
    std::string error;
    if (fileops::ReadWholeFile(table, text, error) != fileops::ReadStatus::Ok)
        return;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);   // the column names
    constexpr const char* kListen = "0A";
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        const size_t colon = local.rfind(':');
        if (colon == std::string::npos || state != kListen)
            continue;
        if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
            inodes.push_back("socket:[" + inode + "]");
    }
}

bool HoldsAnyOf(pid_t pid, const std::vector<std::string>& sockets)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> fds(opendir(folder.c_str()), closedir);
    if (!fds)
        return false;   // another user's process: its descriptors are not ours to see
    while (dirent* entry = readdir(fds.get())) {
        char target[64];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && std::find(sockets.begin(), sockets.end(), std::string(target, size_t(length))) != sockets.end())
            return true;
    }
    return false;
}

} // namespace

std::vector<pid_t> FindProcessesListeningOn(int port)
{
    std::vector<std::string> sockets;
    AddListeningInodes("/proc/net/tcp", port, sockets);
    AddListeningInodes("/proc/net/tcp6", port, sockets);
    if (sockets.empty())
        return {};
    return FindProcesses([&](pid_t pid) { return HoldsAnyOf(pid, sockets); });
}

bool TerminateProcess(pid_t pid)
{
    // kill() with 0 or a negative id signals whole process groups; never do that here.
    if (pid <= 0)
        return false;
    return kill(pid, SIGKILL) == 0;
}

} // namespace platform
