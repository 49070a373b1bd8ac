// Host-rate resampler cost: 10 s of audio at 44.1, 48 and 96 kHz in 64- and
// 512-frame host blocks (worked through in the prepared 1 ms pieces), around
// a child that copies its inputs to its outputs. Reports the real-time factor
// (seconds of audio per second of processing).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/Module.h"
#include "resampling/ModuleResampler.h"
#include "resampling/RateConverter.h"

namespace {

using namespace Korvane::dsp;

// Cheap child with two inputs and four outputs, so that the measured time is mostly the
// resampler's.
class CopyChild : public UnitModule
{
public:
    static constexpr uint32_t kNumParams = 0;
    CopyChild() : UnitModule({}, {}, 2, 4) {}
    void Prepare(float, uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(ProcessContext&) override { return true; }
    bool Process(ProcessContext& c) override
    {
        // Outputs 0 and 2 copy input 0, outputs 1 and 3 copy input 1. A null output is skipped and
        // a null input gives silence, but the inputs array itself must have two entries.
        for (uint32_t k = 0; k < c.numOutputs; ++k) {
            if (c.outputs[k] == nullptr)
                continue;
            const float* in = c.inputs[k % 2];
            for (uint32_t i = 0; i < c.numFrames; ++i)
                c.outputs[k][i] = in != nullptr ? in[i] : 0.0f;
        }
        return true;
    }
};

void BM_HostRateResampler(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    const uint32_t hostBlock = static_cast<uint32_t>(state.range(1));
    // Truncates to whole frames: 44100 gives 44, 48000 gives 48, 96000 gives 96. A 64-frame host
    // block therefore exceeds the prepared size at the two lower rates.
    const uint32_t prepared = static_cast<uint32_t>(rate / 1000.0f);  // about 1 ms
    ModuleResampler<CopyChild> resampler;
    resampler.Init(rate, prepared);
    std::vector<float> in0(hostBlock), in1(hostBlock), out[4];
    for (uint32_t i = 0; i < hostBlock; ++i)
        in0[i] = in1[i] = static_cast<float>(i % 100) * 0.01f - 0.5f;
    for (auto& o : out)
        o.assign(hostBlock, 0.0f);
    float* ins[2] = {in0.data(), in1.data()};
    float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    EngineMidiQueue midi;
    // Rounded down to whole blocks: 44.1 kHz with 512 frames gives 861 blocks, about 9.996 s of
    // audio.
    const uint64_t blocksPer10s = static_cast<uint64_t>(10.0 * rate / hostBlock);
    for (auto _ : state) {
        for (uint64_t b = 0; b < blocksPer10s; ++b) {
            // A fresh context per block keeps changes made to it during Process from carrying
            // over.
            ProcessContext c;
            c.inputs = ins;
            c.outputs = outs;
            c.numInputs = 2;
            c.numOutputs = 4;
            c.numFrames = hostBlock;
            c.midiIn = &midi;
            resampler.Process(c);
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    // Seconds of audio rendered per second of processing.
    state.counters["realtime_factor"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// UseRealTime makes the rate counter divide by wall time instead of CPU time.
BENCHMARK(BM_HostRateResampler)
    ->ArgsProduct({{44100, 48000, 96000}, {64, 512}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Takes 16 samples up by factor and back down. The middle buffer and the converter's size limit
// are in high-rate samples, 128 for factor 8, while both calls take the low-rate count. Filter
// state carries over between iterations.
void BM_RateConverterRoundTrip(benchmark::State& state)
{
    const uint32_t factor = static_cast<uint32_t>(state.range(0));
    const uint32_t family = static_cast<uint32_t>(state.range(1));
    const uint32_t block = 16;
    RateConverter c(factor, family, factor * block);
    std::vector<float> x(block, 0.25f), y(static_cast<std::size_t>(factor) * block), z(block);
    for (auto _ : state) {
        c.Interpolate(x.data(), y.data(), block);
        c.Decimate(y.data(), z.data(), block);
        benchmark::DoNotOptimize(z.data());
    }
    // One round trip covers 16 samples at 48 kHz.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / 48000.0, benchmark::Counter::kIsRate);
}

// Six cases: each of three factors with both family values.
BENCHMARK(BM_RateConverterRoundTrip)->ArgsProduct({{2, 4, 8}, {0, 1}});

} // namespace
