// The road of PluginAutomation.h with the stub engine that outputs silence:
// the plug-in's own share of a block with the real engine (parameter
// binding, queues, MIDI, mixer).
#include "PluginAutomation.h"

namespace {

void BM_PluginOwnShare(benchmark::State& state)
{
    pluginbench::RunAutomated(state, QV_BENCH_STUB_BUNDLE_DIR, "mode=silence");
}

BENCHMARK(BM_PluginOwnShare)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
