/*
 * Checks a file's SHA-256 on a detached worker thread and delivers the verdict on the thread that
 * owns a hidden message window. Start cancels any earlier job, gives the new one an increasing id,
 * and shares a Job with the worker. The worker hashes the file, then posts kVerdictMessage with
 * that id unless the job was cancelled. OnVerdict compares the digest on the owner thread, ignores
 * ids that are no longer current, and calls the stored callback once. g_workersRunning counts live
 * workers across all instances.
 */
#include "app/PackageHashCheck.h"

#include "diag/Log.h"
#include "platform/EventLoop.h"
#include "platform/ThreadSignalStack.h"
#include "support/SysUtils.h"

#include <crypto++/hex.h>
#include <crypto++/sha.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <thread>
#include <vector>

namespace app {

namespace {

constexpr platform::UINT kVerdictMessage = platform::WM_USER + 1;
// Each read takes at most 1 MiB, so a cancel is noticed within one block.
constexpr size_t kReadBlock = 1 << 20;

// Shared by every instance; raised before a worker starts and lowered as its last step.
std::atomic<int> g_workersRunning{0};

} // namespace

// What the worker and the owner share. The worker writes digest before it
// posts the verdict message; the owner reads it when that message arrives.
struct CPackageHashCheck::Job {
    // Set only by Cancel on the owner thread and read by the worker, hence atomic.
    std::atomic<bool> cancelled{false};
    std::string digest;
};

namespace {

// The file's lowercase SHA-256, read block by block so that a cancel is seen
// soon; empty when it cannot be read or the job was cancelled.
std::string HashUnlessCancelled(const std::string& path, const std::atomic<bool>& cancelled)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    CryptoPP::SHA256 sha;
    std::vector<char> block(kReadBlock);
    // The cancel flag is checked before each block is read.
    while (!cancelled.load()) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        // A short last block is hashed before the end-of-file break, so no bytes are lost.
        if (got > 0)
            sha.Update(reinterpret_cast<const CryptoPP::byte*>(block.data()), static_cast<size_t>(got));
        if (in.eof())
            break;
        // A read failure other than end of file yields an empty digest.
        if (!in)
            return {};
    }
    if (cancelled.load())
        return {};
    CryptoPP::byte raw[CryptoPP::SHA256::DIGESTSIZE];
    sha.Final(raw);
    std::string hex;
    // With uppercase off the encoder gives 64 lowercase hex characters, the form Sha256Matches
    // compares against.
    CryptoPP::HexEncoder encoder(nullptr, false);
    encoder.Put(raw, sizeof(raw));
    encoder.MessageEnd();
    hex.resize(static_cast<size_t>(encoder.MaxRetrievable()));
    encoder.Get(reinterpret_cast<CryptoPP::byte*>(hex.data()), hex.size());
    return hex;
}

} // namespace

CPackageHashCheck::CPackageHashCheck()
{
    m_window = platform::CreateWindowHandle(
        [this](platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM) -> platform::LRESULT {
            // Messages other than the verdict are ignored.
            if (message == kVerdictMessage)
                OnVerdict(static_cast<uint64_t>(wParam));
            return 0;
        });
}

CPackageHashCheck::~CPackageHashCheck()
{
    Cancel();
    // A verdict still on its way then finds no window and is dropped.
    platform::DestroyWindow(m_window);
}

void CPackageHashCheck::Start(const std::wstring& path, const std::string& expected, Verdict verdict)
{
    Cancel();
    // Ids start at 1, so m_current == 0 never matches a posted id and means nothing is pending.
    m_current = ++m_lastId;
    m_job = std::make_shared<Job>();
    m_verdict = std::move(verdict);
    m_expected = expected;  // compared on this thread when the digest is back
    const std::string file = util::WideToMultiByte(path, util::CP_UTF8);
    ++g_workersRunning;
    // The worker holds its own reference to the Job, so the digest buffer outlives Cancel or the
    // destruction of this object.
    std::thread([job = m_job, file, window = m_window, id = m_current] {
        platform::ThreadSignalStack::EnsureForThisThread();
        job->digest = HashUnlessCancelled(file, job->cancelled);
        if (!job->cancelled.load())
            platform::PostMessage(window, kVerdictMessage, static_cast<platform::WPARAM>(id), 0);
        --g_workersRunning;
    }).detach();
}

void CPackageHashCheck::Cancel()
{
    // Cancel only raises the flag and lets go; a worker already hashing ends on its own.
    if (m_job)
        m_job->cancelled = true;
    m_job.reset();
    m_current = 0;
    // A verdict already posted before the cancel then finds m_current 0 and is ignored.
    m_verdict = nullptr;
}

void CPackageHashCheck::OnVerdict(uint64_t id)
{
    // A verdict from a replaced or cancelled job is logged and dropped.
    if (id != m_current || !m_job) {
        SVLOG("package hash check %llu ended after it was replaced or cancelled; ignored",
              static_cast<unsigned long long>(id));
        return;
    }
    const std::string actual = m_job->digest;
    const bool matches = Sha256Matches(actual, m_expected);
    // State is cleared before the callback runs, so a callback that starts a new check is not
    // undone by this cleanup.
    Verdict verdict = std::move(m_verdict);
    m_current = 0;
    m_job.reset();
    m_verdict = nullptr;
    if (verdict)
        verdict(matches, actual);
}

bool Sha256Matches(const std::string& actual, const std::string& expected)
{
    // The expected value must be exactly 64 hex digits in any case; anything else never matches.
    const bool expectedIsHash = expected.size() == 64 && std::all_of(expected.begin(), expected.end(), [](unsigned char c) {
                                    return std::isxdigit(c);
                                });
    // An empty actual digest (unreadable file or cancelled job) never matches.
    if (!expectedIsHash || actual.empty())
        return false;
    std::string lower = expected;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only the expected value is lowercased, so the actual digest must already be lowercase.
    return actual == lower;
}

int CPackageHashCheck::WorkersRunning()
{
    return g_workersRunning.load();
}

} // namespace app
