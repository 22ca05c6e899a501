#include "diag/log_device_logview.h"

#include "platform/KnownFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace core_log {

namespace {

// Asked for; the kernel grants up to twice its wmem_max. With the usual
// defaults that allows datagrams of about 400 KB, with a raised wmem_max
// several megabytes.
constexpr int kWantedSendBuffer = 4 * 1024 * 1024;
// Lines up to this size are never cut: when the socket refuses one, it does so
// for some other reason (a passing memory shortage) and the line is dropped.
constexpr size_t kSmallestCut = 64 * 1024;
// The kernel's own bookkeeping inside the send buffer of a datagram.
constexpr size_t kDatagramOverhead = 32;

size_t send_buffer_size(int socketFd)
{
    int size = 0;
    socklen_t sizeLength = sizeof(size);
    if (getsockopt(socketFd, SOL_SOCKET, SO_SNDBUF, &size, &sizeLength) != 0 || size <= 0)
        return 0;
    return static_cast<size_t>(size);
}

} // namespace

log_device_logview::~log_device_logview()
{
    if (m_socket >= 0)
        close(m_socket);
}

std::string log_device_logview::socket_path()
{
    // Ends with '/' and falls back to the temp folder by itself.
    return platform::RuntimeDir() + kWindowClass;
}

bool log_device_logview::connect(const std::string& socketPath)
{
    if (m_triedConnect)
        return is_connected();
    m_triedConnect = true;

    const std::string path = socketPath.empty() ? socket_path() : socketPath;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return false;
    }
    const timeval timeout {kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kWantedSendBuffer, sizeof(kWantedSendBuffer));
    m_socket = fd;
    return true;
}

void log_device_logview::write(const char* line, uint32_t length)
{
    if (m_socket < 0)
        return;
    send_datagram(line, length);
}

void log_device_logview::write_nonblocking(const char* line, uint32_t length)
{
    if (m_socket >= 0)
        send(m_socket, line, length, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void log_device_logview::send_datagram(const char* data, size_t length)
{
    size_t size = length;
    if (m_maxDatagram != 0 && size > m_maxDatagram)
        size = m_maxDatagram;
    bool cut = false;
    for (;;) {
        // Blocking: a busy viewer slows the logger down (up to the time-out)
        // rather than losing lines. A viewer that has gone away refuses at once.
        if (send(m_socket, data, size, MSG_NOSIGNAL) >= 0) {
            if (cut)
                m_maxDatagram = size;
            return;
        }
        if (errno == EINTR)
            continue;
        // EMSGSIZE: longer than the send buffer allows. ENOBUFS: the kernel
        // could not allocate one piece that big (around 4 MB on Linux).
        if ((errno != EMSGSIZE && errno != ENOBUFS) || size <= kSmallestCut)
            return;
        const size_t buffer = errno == EMSGSIZE ? send_buffer_size(m_socket) : 0;
        const size_t limit = buffer > kDatagramOverhead ? buffer - kDatagramOverhead : 0;
        size = (limit != 0 && limit < size) ? limit : size - size / 8;
        size = std::max(size, kSmallestCut);
        cut = true;
    }
}

} // namespace core_log
