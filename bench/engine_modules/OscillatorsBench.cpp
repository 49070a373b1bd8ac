// Six voices, each running one native oscillator type, one 32-sample block
// per voice per iteration. Counters:
//   rtf          processing time / audio time (1.0 = one full core)
//   core_percent the same as a percentage of one core
// The engine runs at 48 kHz with its voices at 96 kHz, so one second of
// 48 kHz output is 3000 voice blocks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "oscnative/NativeOscModes.h"

using namespace Korvane::quirvel_main;

namespace {

constexpr int kVoices = 6;
constexpr double kBlockSeconds = 32.0 / 96000.0;

// Source data for the modes that read a sample or a table. Both vectors span 389120 bytes, 194560
// 16-bit or 97280 32-bit values, and must stay in step with the byte count passed to SetData.
struct SharedData {
    std::vector<std::int16_t> sample;
    std::vector<std::int32_t> table;
    SharedData() : sample(389120 / 2), table(389120 / 4)
    {
        for (std::size_t i = 0; i < sample.size(); ++i)
            sample[i] = static_cast<std::int16_t>(20000.0 * std::sin(2.0 * M_PI * 261.6 * static_cast<double>(i) / 32000.0));
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<std::int32_t>(-std::cos(2.0 * M_PI * static_cast<double>(i % 512) / 512.0) *
                                                 (1.0 + static_cast<double>(i / 512) * 0.01) * 8.0e6) * 256;
    }
};

// Runs one mode, chosen by range(0), on six voices. The static data is built once and shared by
// all voices and later runs; registry and voices are rebuilt each time.
void BM_SixVoices(benchmark::State& state)
{
    const auto id = static_cast<OscModeId>(state.range(0));
    static SharedData data;
    OscModeRegistry registry;
    RegisterNativeOscModes(registry);
    const OscModeFactory& f = registry.Get(id);
    // Leaves before any module is constructed, so there is nothing to destroy on this path.
    if (!f.IsBuilt()) {
        state.SkipWithError("mode not native");
        return;
    }
    const void* d = nullptr;
    std::uint32_t bytes = 0;
    // Other modes keep a null pointer and zero bytes. The second test relies on enum order: Sample
    // and every later id get the sample, except Wavetable, which is matched first.
    if (id == OscModeId::Wavetable) {
        d = data.table.data();
        bytes = 389120;
    } else if (id >= OscModeId::Sample) {
        d = data.sample.data();
        bytes = 389120;
    }
    // The module is constructed inside storage, so the raw pointer owns nothing and storage must
    // outlive it. Arrays of max_align_t give both buffers suitable alignment.
    struct Voice {
        std::unique_ptr<std::max_align_t[]> storage;
        std::unique_ptr<std::max_align_t[]> work;
        IQuirvModule* module = nullptr;
        alignas(16) float block[32] = {};
    };
    std::vector<Voice> voices(kVoices);
    for (int v = 0; v < kVoices; ++v) {
        Voice& x = voices[static_cast<std::size_t>(v)];
        // The division rounds down and the 2 extra elements cover the remainder: with a 32-byte
        // max_align_t, 100 bytes give 3 + 2 = 5 elements, or 160 bytes.
        x.storage.reset(new std::max_align_t[f.bytes / sizeof(std::max_align_t) + 2]);
        x.work.reset(new std::max_align_t[16384 / sizeof(std::max_align_t)]);
        x.module = f.construct(x.storage.get(), f.descriptors);
        x.module->SetActive(true);
        x.module->SetBuffer(x.work.get(), 16384);
        x.module->SetData(d, bytes);
        x.module->SetPhase(0.0f);
        x.module->SelectTables();
        // The first parameter runs from 20000 to 40000 across the voices, so they do not all do
        // identical work.
        const std::uint16_t p[3] = {static_cast<std::uint16_t>(20000 + 4000 * v), 40000, 30000};
        for (int i = 0; i < 3; ++i) {
            x.module->SetParam(i, p[i]);
            x.module->SetParamChanged(i, true);
        }
        // Notes 48 to 73 in steps of five; note 69 maps to 440 Hz, so voice 0 plays about 130.8
        // Hz.
        const float note = 48.0f + 5.0f * static_cast<float>(v);
        x.module->SetPitch(440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f), note);
        x.module->Trigger(true);
    }
    const auto t0 = std::chrono::steady_clock::now();
    int blocks = 0;
    for (auto _ : state) {
        // A new note on every voice once a second, as one-shot and scanning
        // types fall silent at the end of their sample.
        const bool note = ++blocks == 3000;
        if (note)
            blocks = 0;
        for (Voice& x : voices) {
            if (note)
                x.module->Trigger(true);
            x.module->ProcessParams();
            x.module->Process(x.block, x.block);
            benchmark::DoNotOptimize(x.block);
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // An iteration advances all six voices by the same 1/3000 s, so the ratio is for the six
    // together: 3000 iterations in 0.05 s give 0.05, or 5 percent.
    const double audio = static_cast<double>(state.iterations()) * kBlockSeconds;
    state.counters["rtf"] = elapsed / audio;
    state.counters["core_percent"] = 100.0 * elapsed / audio;
    state.SetLabel(OscModeInfoOf(id).className);
    // The explicit destructor call is needed because releasing storage frees the memory without
    // destroying the module in it; it must come before voices goes out of scope.
    for (Voice& x : voices)
        x.module->~IQuirvModule();
}

// Adds one benchmark case per mode whose family is Native.
void NativeTypes(benchmark::internal::Benchmark* b)
{
    for (int m = 0; m < kOscModeCount; ++m)
        if (OscModeInfoOf(static_cast<OscModeId>(m)).family == OscModeFamily::Native)
            b->Arg(m);
}

}  // namespace

BENCHMARK(BM_SixVoices)->Apply(NativeTypes);
