/*
 * Lets another process poke a running instance through a Unix socket file in the runtime folder.
 * Listen binds the socket and starts a thread that accepts connections; each connection that sends
 * the ring byte makes the thread post a message to the given window and send the answer byte back.
 * Ring connects, sends the ring byte and reports success only when that answer arrives within
 * kAnswerMs. StopListening, also run by the destructor, stops the thread and removes the socket
 * file.
 */
#include "platform/InstanceDoorbell.h"

#include "platform/EventLoop.h"
#include "platform/KnownFolders.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kRing = 'r';
constexpr char kAnswer = 'k';

bool AddressOf(const std::string& path, sockaddr_un& address)
{
    // The path and its terminating null must fit in sun_path; a longer path makes both Listen and
    // Ring fail instead of being cut short.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until fd is readable or timeoutMs passed.
bool WaitReadable(int fd, int timeoutMs)
{
    pollfd one{fd, POLLIN, 0};
    int result;
    do {
        // A signal restarts the wait with the full timeout.
        result = ::poll(&one, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// The listening socket and its thread. The thread sleeps in poll on the
// socket and on a pipe that StopListening writes to.
struct InstanceDoorbell::Listener {
    int socket = -1;
    int stopPipe[2] = {-1, -1};
    HWND window = nullptr;
    UINT message = 0;
    std::thread thread;

    ~Listener()
    {
        if (thread.joinable()) {
            const char stop = 0;
            (void)!::write(stopPipe[1], &stop, 1);
            thread.join();
        }
        CloseFd(socket);
        CloseFd(stopPipe[0]);
        CloseFd(stopPipe[1]);
    }

    void Serve()
    {
        pollfd watched[2] = {{socket, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        for (;;) {
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Any event on the stop pipe, an error included, ends the thread.
            if (watched[1].revents)
                return;
            if (watched[0].revents & POLLIN)
                Answer(::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC));
        }
    }

    // One ring: the message goes to the window's thread, then the caller hears it was taken.
    void Answer(int connection)
    {
        if (connection < 0)
            return;
        char ring = 0;
        // A connection that stays silent for kAnswerMs, sends another byte, or whose message
        // cannot be posted is closed without an answer, which Ring counts as failure.
        if (WaitReadable(connection, int(kAnswerMs)) && ::read(connection, &ring, 1) == 1 && ring == kRing &&
            PostMessage(window, message, 0, 0))
            (void)!::write(connection, &kAnswer, 1);
        ::close(connection);
    }
};

InstanceDoorbell::InstanceDoorbell(std::string name) : m_place(RuntimeDir() + name + ".bell") {}

InstanceDoorbell::~InstanceDoorbell() { StopListening(); }

bool InstanceDoorbell::Listen(HWND window, UINT message)
{
    // Calling Listen again replaces an earlier listener.
    StopListening();
    sockaddr_un address;
    if (!AddressOf(m_place, address))
        return false;
    auto listener = std::make_unique<Listener>();
    listener->window = window;
    listener->message = message;
    listener->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On this and the later failures the listener is destroyed, closing whatever descriptors it
    // opened; no thread has started yet.
    if (listener->socket < 0 || ::pipe2(listener->stopPipe, O_CLOEXEC) != 0)
        return false;
    // A bell left by an instance that ended without tidying up: only the
    // holder of the single-instance lock listens, so it is no one's now.
    ::unlink(m_place.c_str());
    if (::bind(listener->socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(m_place.c_str(), 0600) != 0 || ::listen(listener->socket, 4) != 0)
        return false;
    // The thread keeps a raw pointer, which stays valid because the Listener's destructor joins
    // the thread before the Listener is freed.
    listener->thread = std::thread([raw = listener.get()] { raw->Serve(); });
    m_listener = std::move(listener);
    return true;
}

void InstanceDoorbell::StopListening()
{
    if (!m_listener)
        return;
    // Resetting joins the thread before the socket file is removed.
    m_listener.reset();
    ::unlink(m_place.c_str());
}

bool InstanceDoorbell::Ring() const
{
    sockaddr_un address;
    if (!AddressOf(m_place, address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    char answer = 0;
    // Fails at connect when nothing listens; true means a listener took the ring and posted its
    // message.
    const bool heard = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::write(fd, &kRing, 1) == 1 && WaitReadable(fd, int(kAnswerMs)) &&
                       ::read(fd, &answer, 1) == 1 && answer == kAnswer;
    CloseFd(fd);
    return heard;
}

} // namespace platform
