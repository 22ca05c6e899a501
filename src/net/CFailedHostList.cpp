/*
 * Remembers, for a fixed time, the scheme and authority of URLs whose connection failed, so that
 * later requests to the same place can be refused at once. Time comes from an injected clock in
 * milliseconds, the steady clock by default. Every access to the list goes through one mutex, and
 * Shared gives a single process-wide instance.
 */
#include "net/CFailedHostList.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace basic_net {

static uint64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CFailedHostList::CFailedHostList(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SteadyMs)) {}

CFailedHostList& CFailedHostList::Shared()
{
    static CFailedHostList list;
    return list;
}

std::string CFailedHostList::HostKey(const std::string& url)
{
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    std::string key = url.substr(0, authorityEnd) + "/";
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

void CFailedHostList::DropExpired(uint64_t now)
{
    // An expiry further ahead than one lifetime can only come from a clock that
    // jumped back; such an entry is dropped as well.
    std::erase_if(m_entries, [now](const Entry& e) { return e.expiry <= now || e.expiry > now + kLifetimeMs; });
}

// Trimming the oldest entries first leaves at most kKeepBeforeAdd + 1 after the push. A host added
// twice gets two entries, and expired entries stay until the next Contains drops them.
void CFailedHostList::Add(const std::string& url)
{
    std::string key = HostKey(url);
    if (key.empty())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    while (m_entries.size() > kKeepBeforeAdd)
        m_entries.pop_front();
    m_entries.push_back({key, m_clock() + kLifetimeMs});
}

bool CFailedHostList::Contains(const std::string& url)
{
    std::string key = HostKey(url);
    if (key.empty())
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    DropExpired(m_clock());
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
}

void CFailedHostList::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
}

size_t CFailedHostList::Size()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries.size();
}

} // namespace basic_net
