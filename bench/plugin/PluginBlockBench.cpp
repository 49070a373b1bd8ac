// Cost of one host block in the plug-in with an engine that costs next to
// nothing (the stub engine passing its input through, or outputting
// silence): the plug-in's own share of a block. "core_percent" is the time
// per block over the block's duration at 48 kHz, in percent of one core.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "RunningPlugin.h"
#include "testhost/RawVst3.h"

namespace {

using pluginbench::RunningPlugin;

void RunBlocks(benchmark::State& state, const std::string& engine, bool withNotes)
{
    const int frames = static_cast<int>(state.range(0));
    RunningPlugin plugin(state, QV_BENCH_STUB_BUNDLE_DIR, engine, 48000.0, frames);
    if (!plugin.Ok())
        return;
    testhost::RawInstance& instance = plugin.Instance();
    testhost::EventList notes;
    if (withNotes) {
        notes.NoteOn(0, 60, 0.8f);
        notes.NoteOff(frames / 2, 60);
    }
    for (int i = 0; i < 64; ++i)
        instance.Process(frames, withNotes ? &notes : nullptr);

    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        instance.Process(frames, withNotes ? &notes : nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    const double blockSeconds = frames / 48000.0;
    state.counters["core_percent"] = 100.0 * seconds / static_cast<double>(state.iterations()) / blockSeconds;
}

void BM_PluginBlockPassthrough(benchmark::State& state) { RunBlocks(state, "mode=passthrough;inputs=2", false); }
void BM_PluginBlockSilence(benchmark::State& state) { RunBlocks(state, "mode=silence", false); }
void BM_PluginBlockSilenceWithNotes(benchmark::State& state) { RunBlocks(state, "mode=silence", true); }

BENCHMARK(BM_PluginBlockPassthrough)->Arg(64)->Arg(512);
BENCHMARK(BM_PluginBlockSilence)->Arg(64)->Arg(512);
BENCHMARK(BM_PluginBlockSilenceWithNotes)->Arg(64)->Arg(512);

}  // namespace
