// Settings store costs on a realistic hive (a few dozen values in a handful
// of keys) in a temporary folder: one value read, one value write.

#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

class HiveFixture {
public:
    HiveFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "svbench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        setenv("SVASSISTANT_REGISTRY", m_folder.c_str(), 1);
        for (int key = 0; key < 6; ++key) {
            const std::wstring path = L"Software\\svassistant\\section" + std::to_wstring(key);
            for (int value = 0; value < 8; ++value)
                Settings::SetValue(HKEY_CURRENT_USER, path, L"value" + std::to_wstring(value),
                                   RegValue::String(L"/home/someone/SvAssistant/models/" + std::to_wstring(value)));
        }
        Settings::SetValue(HKEY_CURRENT_USER, L"Software\\svassistant", L"sv_local",
                           RegValue::String(L"/home/someone/SvAssistant/"));
    }
    ~HiveFixture()
    {
        unsetenv("SVASSISTANT_REGISTRY");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::string m_folder;
};

void BM_ReadValue(benchmark::State& state)
{
    HiveFixture hive;
    for (auto _ : state) {
        auto value = Settings::GetValue(HKEY_CURRENT_USER, L"Software\\svassistant", L"sv_local");
        if (!value)
            state.SkipWithError("value missing");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadValue);

// Each write takes the lock, re-reads the hive and replaces the file with
// two fsyncs, so its cost is dominated by the disk.
void BM_WriteValue(benchmark::State& state)
{
    HiveFixture hive;
    DWORD counter = 0;
    for (auto _ : state) {
        if (!Settings::SetValue(HKEY_CURRENT_USER, L"Software\\svassistant", L"counter", RegValue::Dword(++counter)))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMicrosecond);

} // namespace
