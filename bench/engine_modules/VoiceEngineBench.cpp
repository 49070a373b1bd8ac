// One 96 kHz block of the voice engine (two per 48 kHz block of 16 samples):
// all six voices hold notes, every LFO, envelope and cycling envelope runs,
// all 28 fixed and 63 assignable matrix amounts are set, nine assignable
// columns, macros, controller and offset routes are routed.
// Counters: rtf48k = processing time / real time of the audio at 48 kHz.
// The oscillator slots play the registered modes (basic waves on both
// unless a case selects others).
#include <benchmark/benchmark.h>

#include "EngineRig.h"

namespace {

using namespace Korvane::quirvel_main;
using namespace Korvane::quirvel_main::test;

void FullPatch(EngineRig& rig)
{
    auto& b = rig.base;
    for (int i = W(SP::Mx_Dot_0); i <= W(SP::Mx_Dot_Last); ++i)
        b[i] = static_cast<std::int16_t>(((i * 977) % 8000) - 4000);
    for (int i = W(SP::Mx_AssignDot_0); i <= W(SP::Mx_AssignDot_Last); ++i)
        b[i] = static_cast<std::int16_t>(((i * 613) % 6000) - 3000);
    const SP cols[9] = {SP::Vca_Mod,     SP::Vcf_Cutoff,     SP::Osc1_Param1,     SP::LFO1_Rate,     SP::MxDst_LFO1_Amp,
                        SP::Env_Attack,  SP::MxDst_CycEnv_Amp, SP::Vcf_Resonance, SP::Osc2_Param2};
    for (int c = 0; c < 9; ++c)
        b[W(SP::Mx_ColId_0) + c] = static_cast<std::int16_t>(0x1000 + W(cols[c]));
    for (int r = 0; r < 4; ++r) {
        b[W(SP::Macro1_Dest_0) + r] = static_cast<std::int16_t>(0x1000 + W(SP::Osc1_Param2));
        b[W(SP::Macro2_Dest_0) + r] = static_cast<std::int16_t>(0x2003 + r);
        b[W(SP::Macro1_Amount_0) + r] = 3000;
        b[W(SP::Macro2_Amount_0) + r] = -2000;
    }
    b[W(SP::Macro1_Value)] = 9000;
    b[W(SP::Macro2_Value)] = 5000;
    for (int r = 0; r < 5; ++r) {
        b[W(SP::MxCtrl_Dest_0) + r] = static_cast<std::int16_t>(0x1000 + W(SP::MxDst_LFO2_Amp));
        b[W(SP::MxCtrl_Amount_0) + r] = 2000;
        b[W(SP::MxCtrl_Value_0) + r] = 7000;
    }
    b[W(SP::CycEnv_Mode)] = 8192;  // free cycling
    b[W(SP::CycEnv_Rise)] = 5000;
    b[W(SP::CycEnv_Fall)] = 6000;
    b[W(SP::LFO1_Wave)] = 4000;
    b[W(SP::LFO2_Wave)] = 12000;
    b[W(SP::Kbd_Src)] = 4096;
    b[W(SP::Vibrato_On)] = 1;
    b[W(SP::Vibrato_Rate)] = 6000;
    for (int n = 0; n < 4; ++n) {
        rig.shaperBase[166 + n] = static_cast<std::int16_t>(0x1000 + W(SP::Vcf_Cutoff));
        rig.shaperBase[170 + n] = 300;
    }
    rig.shaperBase[33] = 6000;
}

// Prepares the engine, runs `quietBlocks` blocks without notes, then holds a
// note on each of the six voices for 100 blocks, so every envelope is past
// its attack.
void HoldSixNotes(EngineRig& rig, int quietBlocks)
{
    rig.Prepare();
    rig.Blocks(quietBlocks);
    for (int s = 0; s < 6; ++s)
        rig.NoteOn(s, 48 + 5 * s);
    rig.Blocks(100);
}

// Processing time over real time for one 96 kHz block of 32 samples per
// iteration (1/3000 s of audio).
benchmark::Counter ShareOfRealTime(const benchmark::State& state)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) / 3000.0,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VoiceEngineBlock(benchmark::State& state)
{
    auto rig = std::make_unique<EngineRig>();
    FullPatch(*rig);
    HoldSixNotes(*rig, 2);
    for (auto _ : state) {
        rig->Block();
        benchmark::ClobberMemory();
    }
    state.counters["rtf48k"] = ShareOfRealTime(state);
}
BENCHMARK(BM_VoiceEngineBlock);

// Modulation and distribution only (UpdateControls + TickModulation).
void BM_ModulationAndDistribution(benchmark::State& state)
{
    auto rig = std::make_unique<EngineRig>();
    FullPatch(*rig);
    HoldSixNotes(*rig, 0);
    auto& e = *rig->engine;
    for (auto _ : state) {
        rig->prevSynth = rig->synth;
        for (int v = 0; v < 6; ++v)
            for (int l = 0; l < 2; ++l)
                std::copy(rig->base.begin(), rig->base.end(), rig->synth.begin() + v * 448 + l * 224);
        rig->shaper = rig->shaperBase;
        e.UpdateControls(rig->synth.data(), rig->prevSynth.data(), rig->shaper.data(), rig->prevShaper.data());
        e.TickModulation();
        benchmark::ClobberMemory();
    }
    state.counters["coreShare"] = ShareOfRealTime(state);
}
BENCHMARK(BM_ModulationAndDistribution);

// Six voices holding notes with two native oscillators each (the common
// heavy patch without its filter): oscillator 1 and 2 of type range(0) /
// range(1), both audible, plain modulation. coreShare = share of one core
// the voice part takes in real time.
void BM_SixVoicesTwoNativeOscillators(benchmark::State& state)
{
    auto rig = std::make_unique<EngineRig>();
    auto& b = rig->base;
    const auto typeWord = [](int t, int types) {
        return static_cast<std::int16_t>((2 * t + 1) * 8192 / types);
    };
    b[W(SP::Osc1_Type)] = typeWord(static_cast<int>(state.range(0)), 24);
    b[W(SP::Osc2_Type)] = typeWord(static_cast<int>(state.range(1)), 30);
    b[W(SP::Osc2_Volume)] = 12000;
    b[W(SP::Osc2_CoarseTune)] = 200;
    HoldSixNotes(*rig, 0);
    for (auto _ : state) {
        rig->Block();
        benchmark::ClobberMemory();
    }
    state.counters["coreShare"] = ShareOfRealTime(state);
}
// Basic waves on both; super wave on both; saw-x and harm.
BENCHMARK(BM_SixVoicesTwoNativeOscillators)->Args({0, 0})->Args({1, 1})->Args({12, 14});

}  // namespace
