/*
 * Takes an exclusive flock on a lock file in the constructor and keeps the descriptor until
 * destruction; on failure the descriptor stays -1 and m_error holds the reason.
 */
#include "HiveLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

HiveLock::HiveLock(const std::string& lockPath)
{
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = lockPath + ": " + std::strerror(errno);
        return;
    }
    int rc = 0;
    do {
        // A blocking wait that retries, rather than failing, when a signal interrupts it.
        rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = lockPath + ": " + std::strerror(errno);
        close(fd);
        return;
    }
    m_fd = fd;
}

HiveLock::~HiveLock()
{
    if (m_fd >= 0)
        close(m_fd);   // closing the last descriptor releases the lock
}

} // namespace platform
