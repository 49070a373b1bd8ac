// Renders 10 s of audio through the engine library per iteration and reports
// the real-time factor: seconds of processing per second of audio (0.01 is
// 1 % of one core). Three loads: no notes; six voices sounding two native
// oscillators through the voice filter; the same with all three effect
// slots busy (reverb, multiband compressor, vocoder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "EngineHost.h"
#include "SoundRig.h"

namespace {

void BM_EngineFrame(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    const auto hostBlock = static_cast<std::uint32_t>(state.range(1));
    harness::EngineLibrary library(QUIRVEL_PROCESSOR_LIBRARY);
    auto getFactory = library.Find("GetProcessorFactory");
    if (getFactory == nullptr) {
        state.SkipWithError("engine library not loaded");
        return;
    }
    harness::EngineSlot slot(getFactory);
    if (!slot.ok || !slot.Setup(rate)) {
        state.SkipWithError("processor refused");
        return;
    }
    std::vector<float> left(hostBlock), right(hostBlock);
    const auto totalFrames = static_cast<std::uint64_t>(rate * 10.0f);
    const harness::EngineSlot::HostEvents none;
    double processing = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t done = 0; done < totalFrames; done += hostBlock)
            slot.ProcessHostBlock(left.data(), right.data(), hostBlock, none);
        benchmark::DoNotOptimize(left.data());
        processing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rtf"] = processing / (10.0 * static_cast<double>(state.iterations()));
}

}  // namespace

enum class Load { SixVoices, SixVoicesAndEffects };

// Six held notes on a patch of two super-wave oscillators through the voice
// filter in its default (37) variant, optionally with the effect slots busy.
void BM_EnginePlaying(benchmark::State& state, Load load)
{
    const float rate = static_cast<float>(state.range(0));
    harness::SoundRig rig(rate);
    if (!rig.ok) {
        state.SkipWithError("engine library not loaded or processor refused");
        return;
    }
    bool known = rig.SetPlainPatch();
    const std::pair<const char*, float> voice[] = {
        {"Osc1_Type", harness::SoundRig::Stepped(1, 24)}, {"Osc2_Type", harness::SoundRig::Stepped(1, 30)},
        {"Osc2_Volume", 1.0f}, {"Osc1_Param1", 0.7f}, {"Osc2_Param1", 0.7f},
        {"Vcf_Cutoff", 0.7f}, {"Vcf_Resonance", 0.5f}, {"Filter Type", 0.0f},
        {"Gen_NoteMode", harness::SoundRig::Stepped(2, 4)}};   // polyphonic
    for (const auto& [name, value] : voice)
        known &= rig.Set(name, value);
    if (load == Load::SixVoicesAndEffects) {
        const int types[3] = {3, 9, 11};   // reverb, multiband compressor, vocoder
        for (int k = 0; k < 3; ++k) {
            const std::string fx = "FX" + std::to_string(k + 1);
            known &= rig.Set(fx + "_Enable", 1.0f);
            known &= rig.Set(fx + "_Type", harness::SoundRig::Stepped(types[k], 13));
            for (const char* p : {"_Param1", "_Param2", "_Param3"})
                known &= rig.Set(fx + p, 0.5f);
        }
    }
    if (!known) {
        state.SkipWithError("parameter name not reported by the library");
        return;
    }
    rig.Render(0.05);
    for (std::uint8_t note : {48, 52, 55, 60, 64, 67})
        rig.NoteOn(note);
    std::vector<float> left, right;
    rig.Render(0.5, &left, &right);
    // The effects may change the level; the voices alone must sound.
    const double level = harness::Rms(left, left.size() / 2);
    if (load == Load::SixVoices && level < 1e-3) {
        state.SkipWithError("the patch does not sound");
        return;
    }
    double processing = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.Render(10.0);
        benchmark::DoNotOptimize(rig.left.data());
        processing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rtf"] = processing / (10.0 * static_cast<double>(state.iterations()));
    state.counters["out_rms"] = level;
    float used = 0.0f;
    int voices = 0;
    for (int v = 1; v <= 12; ++v)
        if (rig.slot->processor->GetParameter(static_cast<std::uint32_t>(rig.Id("Voice" + std::to_string(v) + "_Used")), &used) && used > 0.0f)
            ++voices;
    state.counters["voices_used"] = voices;
}

BENCHMARK(BM_EngineFrame)
    ->ArgsProduct({{44100, 48000, 96000}, {64, 512}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(BM_EnginePlaying, six_voices, Load::SixVoices)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EnginePlaying, six_voices_three_effects, Load::SixVoicesAndEffects)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
