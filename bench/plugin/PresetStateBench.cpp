// Cost of the host state of a full preset: writing it (getState) and
// restoring it into a running instance (setState, which returns once the
// message thread has applied the preset: the request-to-new-sound time of a
// synchronous load): the state the instance already has, and the state
// taken before the host wrote every parameter.
#include <benchmark/benchmark.h>

#include <vector>

#include "PluginAutomation.h"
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

// Argument 0: the stub bundle; 1: the real bundle, with the real engine.
const char* BundleOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? QV_BENCH_STUB_BUNDLE_DIR : QV_BENCH_BUNDLE_DIR;
}

void BM_SetState(benchmark::State& state)
{
    RunningPlugin plugin(state, BundleOf(state), "mode=silence", 48000.0, 256);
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

// The host writes every parameter (as a test host that moves them all
// before it restores the state it took), then restores the state: setState
// returns once the message thread applied the writes and the state.
void BM_SetStateAfterHostWrites(benchmark::State& state)
{
    RunningPlugin plugin(state, BundleOf(state), "mode=silence", 48000.0, 256);
    if (!plugin.Ok())
        return;
    testhost::RawInstance& instance = plugin.Instance();
    Steinberg::Vst::IEditController* controller = instance.controller;
    const std::vector<Steinberg::Vst::ParamID> ids = pluginbench::HostWrittenParameters(controller);
    const auto chunk = instance.GetState();
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pluginbench::WriteHostValues(controller, ids, round);
        ++round;
        state.ResumeTiming();
        if (instance.SetState(chunk) != Steinberg::kResultOk) {
            state.SkipWithError("setState failed");
            break;
        }
    }
    state.counters["written_params"] = static_cast<double>(ids.size());
}

BENCHMARK(BM_GetState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetStateAfterHostWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
