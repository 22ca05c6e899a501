// The crash path as a user's machine runs it: from the moment the fixture
// crashes (its CLOCK_MONOTONIC stamp written just before the fault) to the
// moment its parent sees it end, the dump written and the reporter (the
// stand-in beside the program) started in between. Counters give the dump's
// size. Run: build/bin/CrashBench

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

long long MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void BM_CrashToProcessEnd(benchmark::State& state, const char* mode)
{
    char pattern[] = "/tmp/svcrashbench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string stamp = root + "/stamp";
    const std::string program = std::string(SV_BIN_DIR) + "/crash_fixture";
    const std::string dumps = root + "/SvAssistant/Bugreport";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("CRASH_FIXTURE_STAMP", stamp.c_str(), 1);
    unsetenv("BUGREPORT_RECORD_DIR");

    double dumpBytes = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            const rlimit noCore {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            execl(program.c_str(), program.c_str(), mode, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const long long ended = MonotonicNs();
        std::ifstream in(stamp);
        long long crashed = 0;
        in >> crashed;
        if (!WIFSIGNALED(status) || crashed == 0) {
            state.SkipWithError("the fixture did not crash as expected");
            break;
        }
        state.SetIterationTime(static_cast<double>(ended - crashed) / 1e9);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dumps, ec)) {
            dumpBytes = static_cast<double>(fs::file_size(entry.path(), ec));
            fs::remove(entry.path(), ec);
        }
    }
    state.counters["dump_bytes"] = dumpBytes;
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace

BENCHMARK_CAPTURE(BM_CrashToProcessEnd, null_write, "null-write")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CrashToProcessEnd, stack_overflow, "overflow")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CrashToProcessEnd, worker_thread, "thread")->UseManualTime()->Unit(benchmark::kMillisecond);
