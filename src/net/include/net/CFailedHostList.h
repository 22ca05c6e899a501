#pragma once
// Hosts that failed to resolve or connect moments ago. A request to such a host
// fails at once with R_CONNECT instead of waiting for the network again.
//
// An entry is the URL's scheme and authority ("http://host:port/"), kept for
// 3,000 ms; at most six entries live at a time (adding drops the oldest while
// more than five remain). Matching ignores case and compares whole authorities,
// so "http://h:1/" never matches "http://h:12/x".

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace basic_net {

class CFailedHostList {
public:
    using Clock = std::function<uint64_t()>;  // milliseconds, monotonic

    static constexpr uint64_t kLifetimeMs = 3000;
    static constexpr size_t kKeepBeforeAdd = 5;

    explicit CFailedHostList(Clock clock = nullptr);

    // The list every client of the process shares.
    static CFailedHostList& Shared();

    void Add(const std::string& url);
    bool Contains(const std::string& url);
    void Clear();
    size_t Size();

    // "scheme://authority/" in lower case; empty when the URL has no "://".
    static std::string HostKey(const std::string& url);

private:
    struct Entry {
        std::string key;
        uint64_t expiry = 0;
    };

    void DropExpired(uint64_t now);

    Clock m_clock;
    std::mutex m_lock;
    std::deque<Entry> m_entries;
};

} // namespace basic_net
