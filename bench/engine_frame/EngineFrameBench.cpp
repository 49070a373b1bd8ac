// Renders 10 s of audio through the engine library per iteration and reports
// the real-time factor: seconds of processing per second of audio (0.01 is
// 1 % of one core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "EngineHost.h"

namespace {

void BM_EngineFrame(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    const auto hostBlock = static_cast<std::uint32_t>(state.range(1));
    harness::EngineLibrary library(QUIRVEL_PROCESSOR_LIBRARY);
    auto getFactory = library.Find("GetProcessorFactory");
    if (getFactory == nullptr) {
        state.SkipWithError("engine library not loaded");
        return;
    }
    harness::EngineSlot slot(getFactory);
    if (!slot.ok || !slot.Setup(rate)) {
        state.SkipWithError("processor refused");
        return;
    }
    std::vector<float> left(hostBlock), right(hostBlock);
    const auto totalFrames = static_cast<std::uint64_t>(rate * 10.0f);
    const harness::EngineSlot::HostEvents none;
    double processing = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t done = 0; done < totalFrames; done += hostBlock)
            slot.ProcessHostBlock(left.data(), right.data(), hostBlock, none);
        benchmark::DoNotOptimize(left.data());
        processing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rtf"] = processing / (10.0 * static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_EngineFrame)
    ->ArgsProduct({{44100, 48000, 96000}, {64, 512}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
