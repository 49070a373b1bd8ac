// Cost of one host block in the plug-in with an engine that costs next to
// nothing (the stub engine passing its input through, or outputting
// silence): the plug-in's own share of a block. "core_percent" is the time
// per block over the block's duration at 48 kHz, in percent of one core.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"

namespace {

void RunBlocks(benchmark::State& state, const std::string& engine, bool withNotes)
{
    testhost::UseTempProgramData();
    testhost::SetStubEngine(engine);
    const int frames = static_cast<int>(state.range(0));
    const std::string bundle = testhost::FindBundle(QV_BENCH_STUB_BUNDLE_DIR);
    testhost::RawModule module(bundle);
    if (!module.Loaded()) {
        state.SkipWithError(("cannot load " + bundle + ": " + module.Error()).c_str());
        return;
    }
    const auto cid = testhost::ClassIdBytes("vroKVASIQrvVProc");
    testhost::RawInstance instance(module, cid.data());
    if (!instance.Start() || instance.SetupProcessing(48000.0, frames) != Steinberg::kResultOk) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    instance.SetActive(true);
    instance.SetProcessing(true);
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
    instance.SetActive(false);
    testhost::SetStubEngine("");
}

void BM_PluginBlockPassthrough(benchmark::State& state) { RunBlocks(state, "mode=passthrough;inputs=2", false); }
void BM_PluginBlockSilence(benchmark::State& state) { RunBlocks(state, "mode=silence", false); }
void BM_PluginBlockSilenceWithNotes(benchmark::State& state) { RunBlocks(state, "mode=silence", true); }

BENCHMARK(BM_PluginBlockPassthrough)->Arg(64)->Arg(512);
BENCHMARK(BM_PluginBlockSilence)->Arg(64)->Arg(512);
BENCHMARK(BM_PluginBlockSilenceWithNotes)->Arg(64)->Arg(512);

}  // namespace
