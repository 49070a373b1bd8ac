// The cost of the performance recorder: one audio-thread push, one pass of
// the recorders' thread over sixteen instances, and the share of a core the
// thread takes while sixteen instances at 48 kHz with 64-frame blocks and 50
// frames a second feed it.
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "benchsupport/BenchTiming.h"
#include "jucekorvanelib/Performance/PerformanceManagerImpl.h"
#include "jucekorvanelib/Performance/PerformanceManagersThread.h"

using namespace Korvane::JuceKorvaneLib::Performance;

namespace {

constexpr int kInstances = 16;
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kFramesPerSecond = 50.0;

AudioMeasure Block(float total)
{
    AudioMeasure m;
    m.totalMs = total;
    m.mainSlotUsPerSample = total * 0.5f;
    m.sampleCount = kBlock;
    m.sampleRate = static_cast<float>(kRate);
    return m;
}

// One push; the queue is drained outside the timing every 2,048 pushes, as
// the recorders' thread would.
void BM_PushAudioMeasure(benchmark::State& state)
{
    PerformanceManagerImpl recorder;
    auto hold = PerformanceManagersThread::Instance().HoldDrains();
    int pending = 0;
    float total = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(recorder.PushAudioMeasure(Block(total)));
        total += 1.0f;
        if (++pending == 2048)
        {
            state.PauseTiming();
            recorder.ProcessQueues();
            pending = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PushAudioMeasure);

// One pass of the thread (drain, then statistics) over sixteen recorders
// with one millisecond of input waiting in each, histories full.
void BM_DrainPassOverSixteen(benchmark::State& state)
{
    const bool statistics = state.range(0) != 0;
    std::vector<std::unique_ptr<PerformanceManagerImpl>> recorders;
    for (int i = 0; i < kInstances; ++i)
    {
        recorders.push_back(std::make_unique<PerformanceManagerImpl>());
        recorders.back()->SetStatisticsEnabled(statistics);
    }
    auto hold = PerformanceManagersThread::Instance().HoldDrains();
    // Fill the histories (about one second of blocks, 100 frames).
    for (auto& r : recorders)
    {
        for (int b = 0; b < 750; ++b)
            r->PushAudioMeasure(Block(static_cast<float>(b)));
        for (int f = 0; f < 100; ++f)
            r->PushRenderStatistics(RenderStatistics{1, 2, 3, 4, 5, 6, 0});
        r->ProcessQueues();
    }
    double blocks = 0.0;
    double frames = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        blocks += kRate / kBlock / 1000.0;
        frames += kFramesPerSecond / 1000.0;
        const int newBlocks = static_cast<int>(blocks);
        const int newFrames = static_cast<int>(frames);
        blocks -= newBlocks;
        frames -= newFrames;
        for (auto& r : recorders)
        {
            for (int b = 0; b < newBlocks; ++b)
                r->PushAudioMeasure(Block(1.0f));
            for (int f = 0; f < newFrames; ++f)
                r->PushRenderStatistics(RenderStatistics{1, 2, 3, 4, 5, 6, 0});
        }
        state.ResumeTiming();
        for (auto& r : recorders)
        {
            r->ProcessQueues();
            r->ComputeStatistics();
        }
    }
}
BENCHMARK(BM_DrainPassOverSixteen)->Arg(0)->Arg(1);

double ThreadCpuSeconds(pthread_t thread)
{
    clockid_t clock{};
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1.0;
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sixteen recorders fed in real time for QV_BENCH_SECONDS (2 s by default);
// "core_percent" is the recorders' thread's CPU time over the wall time.
void BM_ThreadLoadSixteenInstances(benchmark::State& state)
{
    const bool statistics = state.range(0) != 0;
    const double seconds = Korvane::BenchSupport::BenchSeconds(2.0);
    double percent = 0.0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<PerformanceManagerImpl>> recorders;
        for (int i = 0; i < kInstances; ++i)
        {
            recorders.push_back(std::make_unique<PerformanceManagerImpl>());
            recorders.back()->SetStatisticsEnabled(statistics);
        }
        auto& thread = PerformanceManagersThread::Instance();
        while (!thread.IsRunningLoop())
            std::this_thread::yield();
        const auto id = reinterpret_cast<pthread_t>(thread.getThreadId());
        const double cpuStart = ThreadCpuSeconds(id);
        const auto start = std::chrono::steady_clock::now();
        double blocksDue = 0.0;
        double framesDue = 0.0;
        double blocksSent = 0.0;
        double framesSent = 0.0;
        for (;;)
        {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed >= seconds)
                break;
            blocksDue = elapsed * kRate / kBlock;
            framesDue = elapsed * kFramesPerSecond;
            while (blocksSent + 1.0 <= blocksDue)
            {
                for (auto& r : recorders)
                    r->PushAudioMeasure(Block(1.0f));
                blocksSent += 1.0;
            }
            while (framesSent + 1.0 <= framesDue)
            {
                for (auto& r : recorders)
                    r->PushRenderStatistics(RenderStatistics{1, 2, 3, 4, 5, 6, 0.5f});
                framesSent += 1.0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        percent = 100.0 * (ThreadCpuSeconds(id) - cpuStart) / wall;
    }
    state.counters["core_percent"] = percent;
}
BENCHMARK(BM_ThreadLoadSixteenInstances)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
