// What an idle net manager costs: after one finished transfer (whose connection
// then sits in libcurl's cache until the server closes it) the worker should
// sleep. Reports the worker's wake-ups and its own CPU time over 10 s of idling
// (target: no wake-ups beyond the cache's close, 0 ms of CPU).

#include "LoopbackServer.h"
#include "net/CNetCallbackDispatch.h"
#include "net/HttpManager.h"
#include "net/IHttpClient.h"
#include "platform/EventLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <pthread.h>
#include <thread>
#include <time.h>

using namespace basic_net;

namespace {

// Runs this thread's loop until the transfer has finished or a minute passes.
bool FetchOnce(IHttpClient* client, const std::string& url)
{
    bool finished = false;
    CNetCallbackDispatch dispatch;
    dispatch.Set([&finished](NetCallbackType type, void*, void*) {
        if (type == NET_FINISH)
            finished = true;
    });
    if (client->Request(url.c_str(), &dispatch, nullptr, 10000) != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    platform::UINT_PTR timer = platform::SetTimer(nullptr, 0, 50, nullptr);
    platform::MSG msg;
    while (!finished && std::chrono::steady_clock::now() < deadline && platform::GetMessage(&msg, nullptr, 0, 0) > 0)
        platform::DispatchMessage(&msg);
    platform::KillTimer(nullptr, timer);
    return finished;
}

void BM_IdleWorkerAfterATransfer(benchmark::State& state)
{
    nettest::LoopbackServer server;
    IHttpClient* client = CreateHttpClient();
    CNetManager* manager = GetHttpManager(true);
    if (client == nullptr || manager == nullptr || !FetchOnce(client, server.Url("/data/100000"))) {
        state.SkipWithError("the transfer before idling failed");
        return;
    }
    // The worker's own CPU clock: the in-process test server has threads of its own.
    clockid_t workerClock{};
    manager->SendTask([&workerClock] { return pthread_getcpuclockid(pthread_self(), &workerClock); });
    auto cpuMicros = [&workerClock] {
        timespec ts{};
        clock_gettime(workerClock, &ts);
        return ts.tv_sec * 1000000.0 + ts.tv_nsec / 1000.0;
    };
    for (auto _ : state) {
        const uint64_t turns = manager->WorkerTurns();
        const double before = cpuMicros();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        state.counters["worker_cpu_us"] = cpuMicros() - before;
        state.counters["worker_wakeups"] = static_cast<double>(manager->WorkerTurns() - turns);
    }
    ReleaseHttpManager(manager);
    DestroyHttpClient(client);
}

} // namespace

BENCHMARK(BM_IdleWorkerAfterATransfer)->Iterations(1)->Unit(benchmark::kSecond);
