// Six voices of one oscillator-2 processing mode (or oscillator 1's audio
// input), as the slot drives it: 96 kHz voice rate, 32-sample blocks, one
// parameter pass per block. The input is a band-rich saw per voice.
// Variants: "static" (parameters set once) and "moving" (Param1 and Param2
// change every block, so coefficients and smoothers work every pass).
// Counter "rtf": processing time per second of 48 kHz host audio (1.0 is a
// whole core; 0.1 is 10 % of one core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "oscprocessing/ProcessingModes.h"

namespace {

using namespace Korvane::quirvel_main;

constexpr int kVoices = 6;
constexpr int kBlock = 32;
// Voice blocks per second of host audio (the voice runs at 96 kHz).
constexpr int kBlocksPerSecond = 96000 / kBlock;

template <class Mode>
void BM_Osc2Mode(benchmark::State& state, OscModeId id, std::uint16_t p1, std::uint16_t p2, std::uint16_t p3)
{
    const bool moving = state.range(0) != 0;
    std::vector<std::unique_ptr<Mode>> modes;
    std::vector<std::unique_ptr<float[]>> work;
    for (int v = 0; v < kVoices; ++v) {
        modes.push_back(std::make_unique<Mode>(ProcessingModeDescriptors(id)));
        work.push_back(std::make_unique<float[]>(4096));
        Mode& m = *modes.back();
        m.SetBuffer(work.back().get(), 16384);
        m.ResetParams();
        const std::uint16_t raw[3] = {p1, p2, p3};
        for (int p = 0; p < 3; ++p) {
            m.SetParam(p, raw[p]);
            m.SetParamChanged(p, true);
        }
        const float note = 45.0f + 5.0f * static_cast<float>(v);
        m.SetPitch(440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f), note);
        m.ProcessParams();
        m.Reset();
    }
    float in[kVoices][kBlock];
    float out[kVoices][kBlock];
    float phase[kVoices] = {};
    int tick = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b, ++tick) {
            for (int v = 0; v < kVoices; ++v) {
                const float inc = 0.0023f * static_cast<float>(v + 1);
                for (int i = 0; i < kBlock; ++i) {
                    phase[v] += inc;
                    if (phase[v] >= 1.0f)
                        phase[v] -= 1.0f;
                    in[v][i] = 2.0f * phase[v] - 1.0f;
                }
                Mode& m = *modes[v];
                if (moving) {
                    const std::uint16_t sweep = static_cast<std::uint16_t>((tick * 7 + v * 9000) & 0xFFFF);
                    m.SetParam(0, sweep);
                    m.SetParamChanged(0, true);
                    m.SetParam(1, static_cast<std::uint16_t>(65535 - sweep));
                    m.SetParamChanged(1, true);
                }
                m.ProcessParams();
                m.Process(in[v], out[v]);
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["rtf"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

template <class Mode>
void Register(const char* name, OscModeId id, std::uint16_t p1, std::uint16_t p2, std::uint16_t p3)
{
    benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { BM_Osc2Mode<Mode>(s, id, p1, p2, p3); })
        ->ArgName("moving")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
    Register<QuirvFMRM<32, 96000>>("FMRM", OscModeId::FMRM, 40000, 20000, 30000);
    Register<QuirvMultiModeFilter<32, 96000>>("MultiModeFilter/lp3", OscModeId::MultiModeFilter, 40000, 30000, 0);
    Register<QuirvMultiModeFilter<32, 96000>>("MultiModeFilter/onepole", OscModeId::MultiModeFilter, 40000, 30000,
                                              16383);
    Register<QuirvSurgeonFilter<32, 96000>>("SurgeonFilter/lowpass", OscModeId::SurgeonFilter, 40000, 30000, 0);
    Register<QuirvSurgeonFilter<32, 96000>>("SurgeonFilter/bandpass", OscModeId::SurgeonFilter, 40000, 30000,
                                            20000);
    Register<QuirvSurgeonFilter<32, 96000>>("SurgeonFilter/notch", OscModeId::SurgeonFilter, 40000, 30000, 60000);
    Register<QuirvCombFilter<32, 96000>>("CombFilter", OscModeId::CombFilter, 30000, 50000, 20000);
    Register<QuirvPhaserFilter<32, 96000>>("PhaserFilter/12", OscModeId::PhaserFilter, 40000, 40000, 65535);
    Register<QuirvDestroy<32, 96000>>("Destroy", OscModeId::Destroy, 20000, 30000, 30000);
    Register<QuirvAudioIn<32, 96000>>("AudioIn/clean", OscModeId::AudioIn, 10000, 0, 0);
    Register<QuirvAudioIn<32, 96000>>("AudioIn/destroy", OscModeId::AudioIn, 50000, 30000, 30000);
    return true;
}();

}  // namespace
