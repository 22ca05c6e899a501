#pragma once
// The single-instance guard: an exclusive flock on a file named after the
// mutex in the runtime folder ($XDG_RUNTIME_DIR, else the temp folder). The
// first process takes the lock and keeps the descriptor open until it ends, so
// the kernel releases it however the process ends (a crash included). A lock
// that is held by another process means another instance runs.

#include <string>

class CInstanceLock {
public:
    enum class Outcome {
        Acquired,       // this process is the only instance
        HeldElsewhere,  // another process holds the lock
        Failed,         // the lock file could not be opened or locked (errno-style reason)
    };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Tries to take the lock of name in folder (which ends with '/').
    Outcome Acquire(const std::string& folder, const std::string& name);
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};
