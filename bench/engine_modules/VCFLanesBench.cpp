// The "37" filters of six sounding voices run side by side, one 32-sample
// voice block at 96 kHz per filter and pass: on the four SSE2 lanes (a pass
// of four and a pass of two) against the eight AVX2 lanes (one pass) where
// the processor has them; and one filter alone, without a batch ("lanes" 0)
// and in a batch of its own (which runs it in the one-sample loop: a lane
// pass for one filter costs as much as that loop, as a pass is bound by the
// filter's sample-to-sample recursion, not by the lanes).
// "voice_blocks" counts filter blocks per second.
#include <array>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "adapter/ProcessContext.h"
#include "filter/QuirvelVCF.h"
#include "filter/VCFBatch.h"
#include "framework/Module.h"

namespace {

using Korvane::Processor::QuirvelVCF;
using Korvane::Processor::VCFBatch;

constexpr std::uint32_t kBlock = 32;

template <int kVoices>
void RunFilters(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    if (width > VCFBatch::BestWidth()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    std::array<std::unique_ptr<QuirvelVCF>, kVoices> filters;
    std::vector<float> in(kBlock), out(kBlock * kVoices);
    for (std::uint32_t i = 0; i < kBlock; ++i)
        in[i] = static_cast<float>(i % 16) / 8.0f - 1.0f;  // a sawtooth
    for (int v = 0; v < kVoices; ++v) {
        filters[v] = std::make_unique<QuirvelVCF>();
        filters[v]->Init(96000.0f, kBlock);
        filters[v]->SetParameterNormalized(QuirvelVCF::kCutoff, 0.55f);
        filters[v]->SetParameterNormalized(QuirvelVCF::kResonance, 0.5f);
        filters[v]->SeedNoise(100u + static_cast<std::uint32_t>(v));
    }
    VCFBatch batch;
    batch.SetWidth(width);
    for (auto _ : state) {
        for (int v = 0; v < kVoices; ++v) {
            float* ins[2] = {in.data(), nullptr};
            float* outs[1] = {out.data() + v * kBlock};
            Korvane::dsp::ProcessContext context;
            context.inputs = ins;
            context.numInputs = 1;
            context.outputs = outs;
            context.numOutputs = 1;
            context.numFrames = kBlock;
            filters[v]->SetBatch(width > 0 ? &batch : nullptr);
            Korvane::dsp::RunModule(*filters[v], context);
            filters[v]->SetBatch(nullptr);
        }
        batch.Run();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voice_blocks"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kVoices, benchmark::Counter::kIsRate);
}

void BM_SixFilters(benchmark::State& state) { RunFilters<6>(state); }
void BM_OneFilter(benchmark::State& state) { RunFilters<1>(state); }

}  // namespace

BENCHMARK(BM_SixFilters)->Arg(4)->Arg(8)->ArgName("lanes");
BENCHMARK(BM_OneFilter)->Arg(0)->Arg(4)->ArgName("lanes");
