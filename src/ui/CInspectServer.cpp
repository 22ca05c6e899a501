/*
 * Answers inspection requests over a Unix stream socket named after the process and the host
 * window. A background thread waits on the listening socket and a stop pipe. Each client sends a
 * 4-byte little-endian mode, and the connection is then posted to the host as kRequestMessage.
 * Serve keeps the socket in m_reply while the host handles GetInfo, which is sent with the tool
 * window handle. Each WM_COPYDATA that reaches the tool window is written to the client as an
 * 8-byte header followed by its payload. Stop wakes the thread through the pipe, joins it, then
 * closes and unlinks everything.
 */
#include "ui/CInspectServer.h"

#include "ui/CRegisteredMessages.h"
#include "platform/EventLoop.h"
#include "platform/KnownFolders.h"
#include "platform/ThreadSignalStack.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace miniskin {
namespace {

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. EINTR is retried,
        // partial sends loop, and 0 or any other error fails.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the peer closed before all the bytes arrived.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void SetTimeouts(int fd)
{
    // A client that stalls makes ReadAll and WriteAll fail after 5 seconds instead of blocking.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

} // namespace

CInspectServer::CInspectServer() = default;

CInspectServer::~CInspectServer() { Stop(); }

std::string CInspectServer::PathFor(HWND host)
{
    std::string dir = platform::RuntimeDir();
    // The file name is appended to the directory directly.
    if (dir.empty()) dir = "/tmp/";
    return dir + "svassistant-ui-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(host)) + ".sock";
}

bool CInspectServer::Start(HWND host)
{
    // Already listening returns true and keeps the first host.
    if (m_listen >= 0) return true;
    m_host = host;
    m_path = PathFor(host);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path together with its terminating NUL.
    if (m_path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(m_path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(m_path.c_str());
        return false;
    }
    m_listen = fd;
    m_tool = platform::CreateWindowHandle(
        [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) { return ToolProc(msg, wParam, lParam); });
    m_stopping = false;
    m_thread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CInspectServer::Stop()
{
    if (m_listen < 0) return;
    m_stopping = true;
    const char stop = 1;
    // If the stop byte cannot be written, shutting down the listening socket is used to end the
    // wait instead.
    if (::write(m_stopPipe[1], &stop, 1) != 1) ::shutdown(m_listen, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listen);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    m_stopPipe[0] = m_stopPipe[1] = -1;
    m_listen = -1;
    ::unlink(m_path.c_str());
    if (m_tool) platform::DestroyWindow(m_tool);
    m_tool = nullptr;
}

void CInspectServer::AcceptLoop()
{
    platform::ThreadSignalStack::EnsureForThisThread();
    while (!m_stopping) {
        // Sleeps until a client connects or Stop writes to the pipe: no polling.
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        const int ready = ::poll(p, 2, -1);
        // Stop is checked before any pending client is accepted.
        if (m_stopping || p[1].revents) break;
        if (ready <= 0) continue;
        // An error on the listening socket ends the loop for good.
        if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        SetTimeouts(client);
        uint8_t raw[4];
        if (!ReadAll(client, raw, sizeof(raw))) {
            ::close(client);
            continue;
        }
        // Little-endian: the bytes 01 00 00 00 give mode 1.
        const WPARAM mode = WPARAM(raw[0]) | (WPARAM(raw[1]) << 8) | (WPARAM(raw[2]) << 16) | (WPARAM(raw[3]) << 24);
        // The client descriptor travels in lParam; it is closed here only when the post fails.
        if (!platform::PostMessage(m_host, kRequestMessage, mode, LPARAM(client))) ::close(client);
    }
}

void CInspectServer::Serve(WPARAM mode, int socket)
{
    m_reply = socket;
    // SendMessage returns only after the host has handled GetInfo, so m_reply is set for any
    // WM_COPYDATA the host sends to m_tool meanwhile.
    platform::SendMessage(m_host, CRegisteredMessages::GetInfo(), mode, reinterpret_cast<LPARAM>(m_tool));
    m_reply = -1;
    ::close(socket);
}

LRESULT CInspectServer::ToolProc(UINT msg, WPARAM, LPARAM lParam)
{
    if (msg != platform::WM_COPYDATA || m_reply < 0 || lParam == 0) return 0;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    uint8_t header[8];
    const uint32_t values[2] = {uint32_t(data->dwData), data->cbData};
    // Bytes 0-3 hold dwData and bytes 4-7 hold cbData, little-endian. Example: cbData 300 gives 2C
    // 01 00 00.
    for (int i = 0; i < 8; ++i) header[i] = uint8_t((values[i / 4] >> (8 * (i % 4))) & 0xFF);
    // The payload is written only after the full header, and only when it is not empty.
    if (WriteAll(m_reply, header, sizeof(header)) && data->cbData) WriteAll(m_reply, data->lpData, data->cbData);
    return 1;
}

} // namespace miniskin
