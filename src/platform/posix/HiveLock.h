#pragma once
// An exclusive lock on the lock file beside a hive (flock), held for the
// lifetime of the object. It serialises the writers of one hive across
// processes and across threads alike: every HiveLock opens its own file
// description, and flock locks on separate descriptions exclude each other.

#include <string>

namespace platform {

class HiveLock {
public:
    // Creates the lock file when needed and blocks until the lock is ours.
    explicit HiveLock(const std::string& lockPath);
    ~HiveLock();
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool IsLocked() const { return m_fd >= 0; }
    // Why the lock could not be taken.
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

} // namespace platform
