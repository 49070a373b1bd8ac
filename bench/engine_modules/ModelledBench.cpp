// Six voices each running one modelled oscillator mode; one iteration is one
// voice block (32 samples at 96 kHz = 16 engine samples at 48 kHz) for all
// six. Counters:
//   rtf     CPU time / audio time (1/3000 s of audio per iteration)
//   core_%  the same as a percentage of one core
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "oscmodelled/RegisterModelledOscModes.h"

namespace {

using namespace Korvane::quirvel_main;

// Measures the cost of one oscillator mode per run, chosen by the benchmark argument. The mode's
// factory comes from a registry shared by all runs and constructs six instances, each in its own
// voice's storage. Every instance gets its buffer, tables, pitch and parameters before its first
// trigger; the timed loop then steps all six by one block, parameters first and audio second.
constexpr int kVoices = 6;
constexpr double kAudioSecondsPerBlock = 32.0 / 96000.0;

// The mode lives inside storage and keeps being used with work, so a Voice must stay where it is
// once set up. The vector is therefore created at its full size and does not grow.
struct Voice {
    alignas(16) std::uint8_t work[16384] = {};
    std::unique_ptr<std::uint8_t[]> storage;
    IQuirvModule* mode = nullptr;
    float out[32] = {};
};

// Built on the first call and kept until the program ends, so references to its factories remain
// valid across runs.
const OscModeRegistry& Registry()
{
    static OscModeRegistry registry = [] {
        OscModeRegistry r;
        RegisterModelledOscModes(r);
        return r;
    }();
    return registry;
}

void BM_ModelledMode(benchmark::State& state)
{
    const auto id = static_cast<OscModeId>(state.range(0));
    const OscModeFactory& f = Registry().Get(id);
    if (!f.IsBuilt()) {
        state.SkipWithError("mode not built");
        return;
    }
    std::vector<Voice> voices(kVoices);
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices[static_cast<std::size_t>(v)];
        // Aligning to 16 skips at most 15 bytes, so with 16 spare ones the object fits and
        // std::align cannot fail.
        voice.storage.reset(new std::uint8_t[f.bytes + 16]);
        void* p = voice.storage.get();
        std::size_t space = f.bytes + 16;
        p = std::align(16, f.bytes, p, space);
        voice.mode = f.construct(p, f.descriptors);
        voice.mode->SetBuffer(voice.work, sizeof(voice.work));
        voice.mode->ResetParams();
        voice.mode->SelectTables();
        const float note = 48.0f + 5.0f * static_cast<float>(v);
        // Voice 0 plays note 48, 440 * 2^(-21/12) = 130.8 Hz; voice 5 plays note 73, 554.4 Hz.
        voice.mode->SetPitch(static_cast<float>(440.0 * std::exp2((note - 69.0) / 12.0)), note);
        // Mid-range settings with some movement in every parameter.
        voice.mode->SetParam(0, static_cast<std::uint16_t>(20000 + 5000 * v));
        // The values must fit 16 bits. Parameter 0 reaches 45000 at voice 5 and would pass 65535
        // from voice 10 on.
        voice.mode->SetParam(1, static_cast<std::uint16_t>(40000 - 3000 * v));
        voice.mode->SetParam(2, static_cast<std::uint16_t>(30000 + 2000 * v));
        for (int i = 0; i < 3; ++i)
            voice.mode->SetParamChanged(i, true);
        voice.mode->Trigger(true);
    }
    std::uint64_t block = 0;
    for (auto _ : state) {
        // A new note on every voice now and then, as in playing.
        const bool retrigger = (block % 1500) == 0;
        for (Voice& voice : voices) {
            // The cycle is 1500 blocks, 0.5 s of audio: on at block 0, off at 750, on again at
            // 1500.
            if (retrigger)
                voice.mode->Trigger(true);
            else if ((block % 1500) == 750)
                voice.mode->Trigger(false);
            voice.mode->ProcessParams();
            voice.mode->Process(voice.out, voice.out);
        }
        benchmark::DoNotOptimize(voices[0].out[0]);
        ++block;
    }
    // The rate is audio time over CPU time, and kInvert turns it round: 10 µs per iteration
    // against 333 µs of audio gives 0.03.
    state.counters["rtf"] = benchmark::Counter(kAudioSecondsPerBlock,
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Dividing the audio time by 100 before the inversion multiplies the result by 100, so the
    // same 0.03 shows as 3.
    state.counters["core_%"] = benchmark::Counter(kAudioSecondsPerBlock / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(OscModeInfoOf(id).className);
}

}  // namespace

// Each argument is a run of its own; one whose mode is not built ends with an error and leaves the
// others unaffected.
BENCHMARK(BM_ModelledMode)
    ->ArgName("mode")
    ->Arg(static_cast<int>(OscModeId::VirtualAnalog))
    ->Arg(static_cast<int>(OscModeId::Waveshaper))
    ->Arg(static_cast<int>(OscModeId::TwoOpFM))
    ->Arg(static_cast<int>(OscModeId::Formants))
    ->Arg(static_cast<int>(OscModeId::Chords))
    ->Arg(static_cast<int>(OscModeId::Speech))
    ->Arg(static_cast<int>(OscModeId::Modal))
    ->Arg(static_cast<int>(OscModeId::Karplus))
    ->Arg(static_cast<int>(OscModeId::Noise))
    ->Arg(static_cast<int>(OscModeId::Harmo));
