// svtool log-view: the log viewer. Binds the viewer socket
// <RuntimeDir>/LogView_lvhmgr and prints every line that programs started
// afterwards log to it (with "EnableLogToView" on), one per output line,
// flushed, until SIGINT or SIGTERM; then the socket goes away.
//
// A socket file nobody listens on (left by a viewer that was killed) is
// replaced; a live viewer is left alone and this one refuses to start.

#include "CommandRegistry.h"

#include "diag/log_device_logview.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when some viewer accepts datagrams at the address now.
bool ViewerIsLive(const sockaddr_un& address)
{
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool live = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(probe);
    return live;
}

ino_t InodeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A signalfd for SIGINT and SIGTERM, which are blocked so that they arrive
// there instead of ending the program before the socket is removed.
int OpenStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
        return -1;
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

// Prints one datagram as one line. Returns false when stdout is gone.
bool PrintDatagram(int socketFd, std::vector<char>& buffer)
{
    const ssize_t size = recv(socketFd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (size < 0)
        return errno == EINTR || errno == EAGAIN;
    if (static_cast<size_t>(size) > buffer.size())
        buffer.resize(static_cast<size_t>(size));
    const ssize_t got = recv(socketFd, buffer.data(), buffer.size(), 0);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    std::fwrite(buffer.data(), 1, static_cast<size_t>(got), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0;
}

void Serve(int socketFd, int stopFd)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        pollfd entries[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((entries[0].revents & POLLIN) && !PrintDatagram(socketFd, buffer))
            return;
        if (entries[1].revents & POLLIN)
            return;
    }
}

int RunLogView(const std::vector<std::string>& args)
{
    if (!args.empty())
        return svtool::Fail("log-view takes no arguments");
    const std::string path = core_log::log_device_logview::socket_path();
    sockaddr_un address {};
    if (!MakeAddress(path, address))
        return svtool::Fail("log-view: socket path too long: " + path);
    if (ViewerIsLive(address))
        return svtool::Fail("log-view: another log viewer is running on " + path);
    // Nobody answers there: whatever is left at the path is stale.
    unlink(path.c_str());

    const int stopFd = OpenStopSignals();
    if (stopFd < 0)
        return svtool::Fail(std::string("log-view: cannot watch for signals: ") + std::strerror(errno));
    const int socketFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0 || bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const std::string reason = std::strerror(errno);
        if (socketFd >= 0)
            close(socketFd);
        close(stopFd);
        return svtool::Fail("log-view: cannot bind " + path + ": " + reason);
    }
    const ino_t ours = InodeOf(path);
    std::fprintf(stderr, "log-view: listening on %s\n", path.c_str());

    Serve(socketFd, stopFd);

    close(socketFd);
    close(stopFd);
    // Remove the socket only if it is still ours, not a successor's.
    if (ours != 0 && InodeOf(path) == ours)
        unlink(path.c_str());
    return 0;
}

} // namespace

SVTOOL_COMMAND("log-view", "log-view   print the lines programs send to the debug log viewer, until interrupted", RunLogView);
