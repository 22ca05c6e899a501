#include "HiveCache.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Entry {
    std::string contents;
    std::shared_ptr<const RegistryHive> hive;
};

// Built on first use and never destroyed, so that the store works from static
// constructors and from code that runs while the program exits.
struct Cache {
    std::mutex mutex;
    std::map<std::string, Entry> entries;   // by hive path; three at most in practice
};

Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

} // namespace

std::shared_ptr<const RegistryHive> HiveCache::Parse(const std::string& path, const std::string& contents,
                                                     HiveFile::ParseError& error)
{
    Cache& cache = TheCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        const auto it = cache.entries.find(path);
        if (it != cache.entries.end() && it->second.contents == contents)
            return it->second.hive;
    }
    auto hive = std::make_shared<RegistryHive>();
    if (!HiveFile::Parse(contents, *hive, error))
        return nullptr;
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries[path] = Entry{contents, hive};
    return hive;
}

void HiveCache::Remember(const std::string& path, std::string contents, RegistryHive hive)
{
    auto shared = std::make_shared<const RegistryHive>(std::move(hive));
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries[path] = Entry{std::move(contents), std::move(shared)};
}

} // namespace platform
