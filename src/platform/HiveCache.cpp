/*
 * Caches parsed registry hives by path, process-wide under one mutex. Parse returns the stored
 * hive when the path's cached contents match byte for byte; otherwise it parses and stores the
 * result. Remember stores an already built hive without parsing, and callers share one immutable
 * hive per entry.
 */
#include "HiveCache.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Entry {
    std::string contents;
    std::shared_ptr<const RegistryHive> hive;
};

std::mutex g_mutex;
std::map<std::string, Entry> g_entries;   // by hive path; three at most in practice

} // namespace

std::shared_ptr<const RegistryHive> HiveCache::Parse(const std::string& path, const std::string& contents,
                                                     HiveFile::ParseError& error)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_entries.find(path);
        // A hit needs both the same path and identical contents; changed contents fall through to
        // a fresh parse.
        if (it != g_entries.end() && it->second.contents == contents)
            return it->second.hive;
    }
    auto hive = std::make_shared<RegistryHive>();
    // Parsing runs outside the lock; on failure nothing is cached and any old entry for the path
    // stays.
    if (!HiveFile::Parse(contents, *hive, error))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Two threads that miss on the same path may both parse; the later store replaces the earlier.
    g_entries[path] = Entry{contents, hive};
    return hive;
}

void HiveCache::Remember(const std::string& path, std::string contents, RegistryHive hive)
{
    auto shared = std::make_shared<const RegistryHive>(std::move(hive));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries[path] = Entry{std::move(contents), std::move(shared)};
}

} // namespace platform
