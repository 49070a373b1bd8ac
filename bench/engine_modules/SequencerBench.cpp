// Cost of the sequencer module at 48 kHz (16-sample blocks): the
// arpeggiator with ratchets at 240 BPM over a held chord, and an idle
// sequencer. "core_%" is the share of one core that real-time use takes.
#include <benchmark/benchmark.h>

#include "SequencerRig.h"

using Korvane::Quirvel::QRVSequencer;

namespace {

void SetCoreShare(benchmark::State& state)
{
    // Blocks per second at 48 kHz: 3000; percent of one core.
    state.counters["core_%"] = benchmark::Counter(1.0 / 300000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

void BM_ArpeggiatorRatchets240(benchmark::State& state)
{
    SequencerRig rig(240.0f);
    rig.SetPlain(QRVSequencer::kSeqMode, 1.0f);
    rig.SetPlain(1942, 2.0f);   // up and down
    rig.SetPlain(1943, 3.0f);   // four octaves
    rig.SetPlain(1946, 1.0f);   // ratchets
    rig.SetPlain(1922, 13.0f);  // thirty-seconds
    rig.Run(1);
    for (int n : {48, 52, 55, 59, 62, 65})
        rig.Key(n, true);
    rig.Run(100);
    std::int64_t notes = 0;
    for (auto _ : state) {
        rig.Run(1);
        if (rig.sink.events.size() > 4096) {
            notes += static_cast<std::int64_t>(rig.sink.events.size());
            rig.sink.events.clear();
        }
        rig.midiBytes.clear();
        rig.midiBlocks.clear();
    }
    notes += static_cast<std::int64_t>(rig.sink.events.size());
    // Note records per second of audio: shows the arpeggiator really plays.
    state.counters["notes_per_s"] =
        benchmark::Counter(static_cast<double>(notes) * 3000.0 / static_cast<double>(state.iterations()));
    SetCoreShare(state);
}
BENCHMARK(BM_ArpeggiatorRatchets240);

void BM_IdleSequencer(benchmark::State& state)
{
    SequencerRig rig(120.0f);
    for (auto _ : state) {
        rig.Run(1);
        rig.midiBytes.clear();
        rig.midiBlocks.clear();
    }
    SetCoreShare(state);
}
BENCHMARK(BM_IdleSequencer);

}  // namespace
