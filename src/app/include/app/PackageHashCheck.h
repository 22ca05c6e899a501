#pragma once
// The SHA-256 check of a downloaded archive, off the UI thread.
//
// Hashing a model archive takes seconds, so it runs on a worker thread; the
// verdict comes back on the thread that started the check (through a message
// window of its own), tagged with the check it belongs to. Only the check in
// progress reports: Start cancels the one before it and Cancel drops it. A
// cancelled check stops reading soon and never reports, so it can neither
// answer for a newer request nor delete a file that a newer download writes.
// The file is never touched by the worker; what to do with a mismatch is the
// verdict's business, on the owning thread.

#include "platform/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace app {

// True when actual (a lowercase hex digest, as computed here) equals expected,
// which must be 64 hexadecimal digits in either case; anything else never matches.
bool Sha256Matches(const std::string& actual, const std::string& expected);

class CPackageHashCheck {
public:
    // actual: the file's lowercase SHA-256, empty when it could not be read.
    using Verdict = std::function<void(bool matches, const std::string& actual)>;

    CPackageHashCheck();
    ~CPackageHashCheck();
    CPackageHashCheck(const CPackageHashCheck&) = delete;
    CPackageHashCheck& operator=(const CPackageHashCheck&) = delete;

    // Hashes path and compares with expected (64 hexadecimal digits, either
    // case); verdict runs later on this thread, unless the check is cancelled.
    void Start(const std::wstring& path, const std::string& expected, Verdict verdict);
    // Drops the check in progress, if any: its verdict never runs.
    void Cancel();
    // True while a started check has not delivered its verdict.
    bool Pending() const { return m_current != 0; }

    // Worker threads of all checks that have not finished yet (tests wait for 0).
    static int WorkersRunning();

private:
    struct Job;
    void OnVerdict(uint64_t id);

    platform::HWND m_window = nullptr;
    uint64_t m_current = 0;  // the id whose verdict is awaited; 0: none
    uint64_t m_lastId = 0;
    std::shared_ptr<Job> m_job;
    std::string m_expected;
    Verdict m_verdict;
};

} // namespace app
