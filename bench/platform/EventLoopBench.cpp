// Message loop costs: a post-to-dispatch round trip between two threads, a
// cross-thread SendMessage, a post and dispatch on one thread, and the CPU an
// idle loop burns over 10 s (expected: about nothing).
//
//   build/bin/EventLoopBench                       all of them (the idle ones take 10 s each)
//   build/bin/EventLoopBench --benchmark_filter=Idle

#include "platform/EventLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sys/resource.h>

using namespace platform;

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;
constexpr UINT kStop = WM_USER + 3;

// A thread whose window answers kPing by posting kPong to the window named in
// lParam, answers SendMessage with wParam + 1, and ends its loop on kStop.
class EchoThread {
public:
    EchoThread()
    {
        std::promise<HWND> created;
        m_thread = std::thread([&created] {
            created.set_value(CreateWindowHandle([](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                if (msg == kPing)
                    PostMessage(reinterpret_cast<HWND>(lp), kPong, wp, 0);
                else if (msg == kStop)
                    PostQuitMessage(0);
                return LRESULT(wp) + 1;
            }));
            RunMessageLoop();
        });
        m_hwnd = created.get_future().get();
    }
    ~EchoThread()
    {
        PostMessage(m_hwnd, kStop, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }

private:
    std::thread m_thread;
    HWND m_hwnd = nullptr;
};

void CrossThreadPostRoundTrip(benchmark::State& state)
{
    EchoThread echo;
    bool answered = false;
    HWND self = CreateWindowHandle([&answered](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kPong)
            answered = true;
        return 0;
    });
    MSG msg;
    for (auto _ : state) {
        answered = false;
        PostMessage(echo.hwnd(), kPing, 0, reinterpret_cast<LPARAM>(self));
        while (!answered && GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    }
    DestroyWindow(self);
}
BENCHMARK(CrossThreadPostRoundTrip)->UseRealTime();

void CrossThreadSend(benchmark::State& state)
{
    EchoThread echo;
    WPARAM value = 0;
    for (auto _ : state)
        value = WPARAM(SendMessage(echo.hwnd(), WM_USER, value, 0));
    benchmark::DoNotOptimize(value);
}
BENCHMARK(CrossThreadSend)->UseRealTime();

void SameThreadPostAndDispatch(benchmark::State& state)
{
    int handled = 0;
    HWND self = CreateWindowHandle([&handled](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kPing)
            ++handled;
        return 0;
    });
    MSG msg;
    for (auto _ : state) {
        PostMessage(self, kPing, 0, 0);
        GetMessage(&msg, nullptr, 0, 0);
        DispatchMessage(&msg);
    }
    benchmark::DoNotOptimize(handled);
    DestroyWindow(self);
}
BENCHMARK(SameThreadPostAndDispatch);

double ThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A loop thread left alone for 10 s, with a window and optionally a timer of
// state.range(0) ms; reports the CPU time that thread used and the timers run.
void IdleLoopCpu(benchmark::State& state)
{
    const UINT timerMs = UINT(state.range(0));
    for (auto _ : state) {
        std::promise<HWND> created;
        std::atomic<int> timerTicks{0};
        double cpuMs = 0;
        std::thread loop([&] {
            HWND hwnd = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
                if (msg == WM_TIMER)
                    ++timerTicks;
                else if (msg == kStop)
                    PostQuitMessage(0);
                return 0;
            });
            if (timerMs > 0)
                SetTimer(hwnd, 1, timerMs, nullptr);
            const double before = ThreadCpuMs();
            created.set_value(hwnd);
            RunMessageLoop();
            cpuMs = ThreadCpuMs() - before;
        });
        HWND hwnd = created.get_future().get();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        PostMessage(hwnd, kStop, 0, 0);
        loop.join();
        state.counters["loop_cpu_ms"] = cpuMs;
        state.counters["timer_ticks"] = timerTicks.load();
    }
}
BENCHMARK(IdleLoopCpu)->Arg(0)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
