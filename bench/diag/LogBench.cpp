// The cost of a log call with the log off (no "SOFTWARE\MyLog\Log" key): one
// test after the first call, nothing formatted. The file path is measured by
// LogFileBench, which needs the switches on from its first call.

#include "diag/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// An empty settings store, set up before main so the first log call sees it.
struct EmptySettingsStore {
    EmptySettingsStore()
    {
        char pattern[] = "/tmp/svlogbench.XXXXXX";
        if (const char* made = mkdtemp(pattern))
            root = made;
        setenv("SVASSISTANT_REGISTRY", root.c_str(), 1);
    }
    ~EmptySettingsStore()
    {
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    std::string root;
} g_store;

void BM_LogOffNarrow(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
        SVLOG("NetCallback  ret_code %d", ++i);
    benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_LogOffNarrow);

void BM_LogOffWide(benchmark::State& state)
{
    const wchar_t* dir = L"/home/user/SvAssistant/";
    for (auto _ : state)
        SVLOGW(L"DoExtract strFile:%s,strDir:%s", dir, dir);
}
BENCHMARK(BM_LogOffWide);

} // namespace
