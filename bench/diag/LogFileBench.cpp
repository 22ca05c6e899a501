// The cost of a log call that reaches the daily file (view and file switches
// on, no viewer listening): formatting, one write and its flush per line.

#include "diag/Log.h"
#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A settings store with both switches on and folders of its own, set up
// before the first log call (from the benchmarks, not a static constructor:
// the settings store's own statics may not exist yet then).
struct LogOnSandbox {
    LogOnSandbox()
    {
        char pattern[] = "/tmp/svlogbench.XXXXXX";
        if (const char* made = mkdtemp(pattern))
            root = made;
        setenv("SVASSISTANT_REGISTRY", (root + "/registry").c_str(), 1);
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        std::filesystem::create_directories(root + "/state");
        std::filesystem::create_directories(root + "/run");
        for (const wchar_t* name : {L"EnableLogToView", L"EnableLogToFile"})
            platform::Settings::SetValue(platform::HKEY_LOCAL_MACHINE, L"SOFTWARE\\MyLog\\Log", name,
                                         platform::RegValue::Dword(1));
    }
    ~LogOnSandbox()
    {
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    std::string root;
};

void SwitchLogOn()
{
    static LogOnSandbox sandbox;
}

void BM_LogToFileShort(benchmark::State& state)
{
    SwitchLogOn();
    int i = 0;
    for (auto _ : state)
        SVLOG("NetCallback  ret_code %d", ++i);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogToFileShort)->MinTime(0.5);

void BM_LogToFileWide(benchmark::State& state)
{
    SwitchLogOn();
    const wchar_t* file = L"/home/user/下载/ollama-linux-amd64.7z";
    const wchar_t* dir = L"/home/user/SvAssistant/";
    for (auto _ : state)
        SVLOGW(L"DoExtract strFile:%s,strDir:%s", file, dir);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogToFileWide)->MinTime(0.5);

void BM_LogToFile4KB(benchmark::State& state)
{
    SwitchLogOn();
    const std::string payload(4096, 'x');
    for (auto _ : state)
        SVLOG("response body %s", payload.c_str());
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_LogToFile4KB)->MinTime(0.5);

} // namespace
