// Real-time cost of the effect section at 48 kHz: all three slots busy with
// the heaviest types (reverb, multiband compressor, vocoder), seven active
// sources. Reports the real-time factor (processing time / audio time) and
// the share of one core as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/Module.h"
#include "fx/section/QuirvelFX.h"

namespace {

using namespace Korvane;

struct Section {
    Section(int type1, int type2, int type3)
    {
        fx = std::make_unique<Processor::QuirvelFX>();
        fx->Init(48000.0f, 16);
        const int types[3] = {type1, type2, type3};
        for (int s = 0; s < 3; ++s) {
            fx->SetParameterNormalized(static_cast<std::uint32_t>(9 * s), 1.0f);
            fx->SetParameterNormalized(static_cast<std::uint32_t>(9 * s + 1), static_cast<float>(types[s]) / 12.0f);
            for (int m = 0; m < 4; ++m)
                fx->SetParameterNormalized(static_cast<std::uint32_t>(9 * s + 2 + m), 0.6f);
        }
        fx->SetParameterNormalized(27, 18.0f / 28.0f);
        for (int i = 0; i < 7; ++i) {
            fx->SetParameterNormalized(31u + i, 0.8f);
            fx->SetParameterNormalized(38u + i, static_cast<float>(i) / 6.0f);
        }
        for (int c = 0; c < 8; ++c)
            inPtr[c] = inputs[c];
        outPtr[0] = outL;
        outPtr[1] = outR;
        phase = 0.0f;
        for (int b = 0; b < 8; ++b)
            Block();
    }

    void Block()
    {
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 16; ++k)
                inputs[c][k] = 0.3f * std::sin(phase + 0.7f * static_cast<float>(c) + 0.05f * static_cast<float>(k));
        phase += 0.8f;
        if (phase > 6.2831853f)
            phase -= 6.2831853f;
        fx->ConvertParameters();
        fx->ApplyModel(fx->ModelValues());
        dsp::ProcessContext ctx;
        ctx.inputs = inPtr;
        ctx.numInputs = 8;
        ctx.outputs = outPtr;
        ctx.numOutputs = 2;
        ctx.numFrames = 16;
        dsp::RunModule(*fx, ctx);
    }

    std::unique_ptr<Processor::QuirvelFX> fx;
    float inputs[8][16] = {};
    float outL[16] = {};
    float outR[16] = {};
    float* inPtr[8] = {};
    float* outPtr[2] = {};
    float phase = 0.0f;
};

void Run(benchmark::State& state, int t1, int t2, int t3)
{
    Section section(t1, t2, t3);
    for (auto _ : state) {
        section.Block();
        benchmark::DoNotOptimize(section.outL[0]);
    }
    state.SetItemsProcessed(state.iterations() * 16);
    // Audio seconds per processed second: invert for the real-time factor.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16.0 / 48000.0, benchmark::Counter::kIsRate);
    const auto& pool = section.fx->Pool();
    state.counters["effects_linked"] = (pool.HasEffect(t1) ? 1 : 0) + (pool.HasEffect(t2) ? 1 : 0) +
                                       (pool.HasEffect(t3) ? 1 : 0);
}

// Reverb, multiband compressor, vocoder (self mode).
void BM_EffectSectionHeaviest(benchmark::State& state)
{
    Run(state, 3, 9, 11);
}
BENCHMARK(BM_EffectSectionHeaviest);

// Chorus, delay, three-band equaliser.
void BM_EffectSectionTypical(benchmark::State& state)
{
    Run(state, 0, 4, 7);
}
BENCHMARK(BM_EffectSectionTypical);

}  // namespace
