// Cost of the host state of a full preset: writing it (getState) and
// restoring it into a running instance (setState, which returns once the
// message thread has applied the preset: the request-to-new-sound time of a
// synchronous load).
#include <benchmark/benchmark.h>

#include "RunningPlugin.h"
#include "testhost/RawVst3.h"

namespace {

using pluginbench::RunningPlugin;

void BM_GetState(benchmark::State& state)
{
    RunningPlugin plugin(state, QV_BENCH_STUB_BUNDLE_DIR, "mode=silence", 48000.0, 256);
    if (!plugin.Ok())
        return;
    testhost::RawInstance& instance = plugin.Instance();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto chunk = instance.GetState();
        bytes = chunk.size();
        benchmark::DoNotOptimize(chunk.data());
    }
    state.counters["chunk_bytes"] = static_cast<double>(bytes);
}

void BM_SetState(benchmark::State& state)
{
    RunningPlugin plugin(state, QV_BENCH_STUB_BUNDLE_DIR, "mode=silence", 48000.0, 256);
    if (!plugin.Ok())
        return;
    testhost::RawInstance& instance = plugin.Instance();
    const auto chunk = instance.GetState();
    for (auto _ : state) {
        if (instance.SetState(chunk) != Steinberg::kResultOk) {
            state.SkipWithError("setState failed");
            break;
        }
    }
}

BENCHMARK(BM_GetState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetState)->Unit(benchmark::kMillisecond);

}  // namespace
