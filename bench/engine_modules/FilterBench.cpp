// Six voices through their dual filters, as the voice engine runs them:
// 96 kHz voice rate, 32-sample blocks, cutoff and resonance set every block.
// Variants: the 37 filter, and the upsampled 49 filter at every factor
// setting (effective factors 1, 2, 3, 4 at 96 kHz).
// Counter "rtf": processing time per second of 48 kHz host audio (1.0 is a
// whole core; 0.1 is 10 % of one core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "adapter/ProcessContext.h"
#include "filter/QuirvelDualVCF.h"
#include "framework/ModuleCloner.h"

namespace {

using Korvane::Processor::QuirvelDualVCF;
using Cloner = Korvane::engine::ModuleCloner<QuirvelDualVCF, 6, 0, 0>;

constexpr float kVoiceRate = 96000.0f;
constexpr std::uint32_t kBlock = 32;
constexpr int kVoices = 6;
// Voice blocks per second of host audio.
constexpr int kBlocksPerSecond = static_cast<int>(kVoiceRate) / static_cast<int>(kBlock);

void BM_SixVoiceDualFilter(benchmark::State& state)
{
    const int variant = static_cast<int>(state.range(0));     // 0: 37, 1: 49
    const int factorIndex = static_cast<int>(state.range(1));  // 0..3

    auto cloner = std::make_unique<Cloner>();
    cloner->Init(kVoiceRate, kBlock);
    cloner->SetParameterValue(QuirvelDualVCF::kMode, static_cast<float>(variant));
    cloner->SetParameterValue(QuirvelDualVCF::kUpsamplingFactor, static_cast<float>(factorIndex));
    cloner->SetParameterValue(QuirvelDualVCF::kNoiseOn, 0.0f);

    // A saw per voice and a slow cutoff modulation.
    std::vector<std::vector<float>> in(kVoices * 2, std::vector<float>(kBlock, 0.0f));
    std::vector<std::vector<float>> out(kVoices, std::vector<float>(kBlock, 0.0f));
    std::vector<float*> inPtr(kVoices * 2);
    std::vector<float*> outPtr(kVoices);
    for (int v = 0; v < kVoices; ++v) {
        inPtr[2 * v] = in[2 * v].data();
        inPtr[2 * v + 1] = in[2 * v + 1].data();
        outPtr[v] = out[v].data();
    }
    std::vector<float> phase(kVoices, 0.0f);

    Korvane::dsp::ProcessContext context;
    context.inputs = inPtr.data();
    context.numInputs = kVoices * 2;
    context.outputs = outPtr.data();
    context.numOutputs = kVoices;
    context.numFrames = kBlock;
    context.offline = 1;  // the factor's rebuild happens in the first parameter pass

    int tick = 0;
    auto runBlock = [&]() {
        for (int v = 0; v < kVoices; ++v) {
            const float inc = (110.0f * static_cast<float>(v + 1)) / kVoiceRate;
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                phase[v] += inc;
                if (phase[v] >= 1.0f)
                    phase[v] -= 1.0f;
                in[2 * v][i] = 2.0f * phase[v] - 1.0f;
                in[2 * v + 1][i] = 0.05f * std::sin(0.001f * static_cast<float>(tick));
            }
            QuirvelDualVCF& clone = cloner->GetClone(v);
            clone.SetParameterNormalized(QuirvelDualVCF::kCutoff, 0.5f + 0.3f * std::sin(0.01f * tick + v));
            clone.SetParameterNormalized(QuirvelDualVCF::kResonance, 0.7f);
            clone.SetParameterValue(QuirvelDualVCF::kFilterMode, 0.0f);
        }
        cloner->Process(context);
        ++tick;
    };
    runBlock();

    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond / 10; ++b)
            runBlock();
        benchmark::DoNotOptimize(out[0][0]);
    }
    // Each iteration renders 0.1 s of host audio.
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.1,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(variant == 0 ? "VCFv37" : "VCFv49 x" + std::to_string(cloner->GetClone(0).GetUpsampler().GetCurrent()->factor));
    cloner->Shutdown();
}

BENCHMARK(BM_SixVoiceDualFilter)
    ->ArgNames({"variant49", "factorIndex"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
