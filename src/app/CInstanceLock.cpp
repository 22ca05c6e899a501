#include "app/CInstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CInstanceLock::Outcome CInstanceLock::Acquire(const std::string& folder, const std::string& name)
{
    m_path = folder + name + ".lock";
    // Close-on-exec: the runtime and the chat client outlive us and must not
    // keep the lock alive after this process has ended.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Outcome::Failed;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
        return Outcome::Acquired;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Outcome::HeldElsewhere : Outcome::Failed;
}
