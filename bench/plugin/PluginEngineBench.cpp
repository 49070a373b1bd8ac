// The whole plug-in with the real engine (see PluginAutomation.h).
#include "PluginAutomation.h"

namespace {

void BM_PluginWithEngine(benchmark::State& state) { pluginbench::RunAutomated(state, QV_BENCH_BUNDLE_DIR, ""); }

BENCHMARK(BM_PluginWithEngine)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
