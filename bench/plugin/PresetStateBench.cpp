// Cost of the host state of a full preset: writing it (getState) and
// restoring it into a running instance (setState, which returns once the
// message thread has applied the preset: the request-to-new-sound time of a
// synchronous load).
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"

namespace {

struct Running
{
    std::unique_ptr<testhost::RawModule> module;
    std::unique_ptr<testhost::RawInstance> instance;
};

bool Start(benchmark::State& state, Running& r)
{
    testhost::UseTempProgramData();
    testhost::SetStubEngine("mode=silence");
    const std::string bundle = testhost::FindBundle(QV_BENCH_STUB_BUNDLE_DIR);
    r.module = std::make_unique<testhost::RawModule>(bundle);
    if (!r.module->Loaded()) {
        state.SkipWithError(("cannot load " + bundle + ": " + r.module->Error()).c_str());
        return false;
    }
    const auto cid = testhost::ClassIdBytes("vroKVASIQrvVProc");
    r.instance = std::make_unique<testhost::RawInstance>(*r.module, cid.data());
    if (!r.instance->Start() || r.instance->SetupProcessing(48000.0, 256) != Steinberg::kResultOk) {
        state.SkipWithError("the plug-in did not start");
        return false;
    }
    r.instance->SetActive(true);
    r.instance->SetProcessing(true);
    return true;
}

void BM_GetState(benchmark::State& state)
{
    Running r;
    if (!Start(state, r))
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto chunk = r.instance->GetState();
        bytes = chunk.size();
        benchmark::DoNotOptimize(chunk.data());
    }
    state.counters["chunk_bytes"] = static_cast<double>(bytes);
    r.instance->SetActive(false);
}

void BM_SetState(benchmark::State& state)
{
    Running r;
    if (!Start(state, r))
        return;
    const auto chunk = r.instance->GetState();
    for (auto _ : state) {
        if (r.instance->SetState(chunk) != Steinberg::kResultOk) {
            state.SkipWithError("setState failed");
            break;
        }
    }
    r.instance->SetActive(false);
}

BENCHMARK(BM_GetState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetState)->Unit(benchmark::kMillisecond);

}  // namespace
