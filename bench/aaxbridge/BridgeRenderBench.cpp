// The AAX bridge's own cost per render call, everything but the plug-in: the
// render procedure, the fake host's transport and MIDI conversion, the
// driver's buffer binding, parameter transfer and block bookkeeping, over a
// stub plug-in whose process does nothing. 48 kHz, 64-frame blocks, 16 MIDI
// packets and 10 parameter changes per block. Counters: "core_share_pct" is
// the thread's CPU time per call as a share of the block's real time.
#include <benchmark/benchmark.h>

#include "StubVst3Plugin.h"
#include "benchsupport/BenchTiming.h"

namespace {

void BM_BridgeRenderCall(benchmark::State& state)
{
    aaxstub::StubInstance instance(100);
    instance.factory.processor->record = false;
    aaxstub::BridgeBlock block(*instance.parameters, 64, aaxstub::BusyBlockPackets());
    block.Render();
    double cpu = 0.0;
    int64_t calls = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The host's non-real-time side: ten changes, as the block's own.
        for (int i = 0; i < 10; ++i)
            instance.fake->AddInputChangeForProcessing(i * 7, 0.01 * i);
        instance.fake->PendingMidiParameters();
        state.ResumeTiming();
        const double start = Korvane::BenchSupport::ThreadCpuNs();
        block.Render();
        cpu += Korvane::BenchSupport::ThreadCpuNs() - start;
        ++calls;
    }
    const double blockNs = 64.0 / 48000.0 * 1e9;
    state.counters["cpu_ns_per_call"] = cpu / static_cast<double>(calls);
    state.counters["core_share_pct"] = 100.0 * cpu / static_cast<double>(calls) / blockNs;
}
BENCHMARK(BM_BridgeRenderCall);

} // namespace
