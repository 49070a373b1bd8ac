// One second of 48 kHz blocks (3000 blocks of 16 samples) through the note
// path: the time of one iteration divided by one second is the share of a
// core the note path takes (1 ms = 0.1%).
//
// The dense stream: an arpeggio note every `arpEvery` blocks (24: 125 notes
// a second, four times the fastest 32nd-note arpeggio at 240 BPM) and a
// four-key chord change every `chordEvery` blocks (96: 31 a second). The
// stress variants put an arpeggio note into every block.
#include <benchmark/benchmark.h>

#include "notepath/QRV_NotePath.h"

namespace {

using Korvane::Processor::eCtrlParams;
using Korvane::Processor::eSynthParams;

// Array-backed parameter model for the note path. The index is not range-checked, so N must exceed
// the largest enum value that is read or written through it.
template <class E, int N>
struct Model : Korvane::staff::app::model::IModel<E, short> {
    short values[N] = {};
    void Set(E index, short v) override { values[static_cast<int>(index)] = v; }
    short Get(E index) override { return values[static_cast<int>(index)]; }
};

// Counts callbacks, which gives the note path's output a visible effect.
struct Sink {
    std::uint32_t reports = 0;
    std::uint32_t hostEvents = 0;
};

// Both callbacks cast self back to Sink, so the pointer registered with each of them must be a
// Sink, as Run does with &sink.
void OnVoice(void* self, const voice_trig_t&, std::int8_t) { ++static_cast<Sink*>(self)->reports; }
void OnHost(void* self, std::uint8_t, std::uint8_t, std::uint8_t) { ++static_cast<Sink*>(self)->hostEvents; }

constexpr int kBlocksPerSecond = 48000 / 16;

// Feeds one second of events. The random state is passed by reference and runs on across
// iterations, so successive seconds get different arpeggio notes.
void PlaySecond(QRV_NotePath& path, std::uint32_t& random, int arpEvery, int chordEvery)
{
    static const int kChords[4][4] = {{48, 52, 55, 59}, {50, 53, 57, 60}, {43, 47, 50, 53}, {45, 48, 52, 55}};
    for (int block = 0; block < kBlocksPerSecond; ++block) {
        // A chord change on the keys: four keys up, four down.
        if (block % chordEvery == 0) {
            // Adding 3 before masking gives the previous chord without going negative: change 0
            // releases chord 3 and presses chord 0. With chordEvery 96 an iteration makes 32
            // changes and ends on chord 3, which the next iteration's first change releases.
            const int* old = kChords[(block / chordEvery + 3) & 3];
            const int* now = kChords[(block / chordEvery) & 3];
            for (int k = 0; k < 4; ++k)
                path.KeyInput(keytrig_data_t{0, static_cast<std::uint8_t>(old[k]), 0, 0, 0, 0});
            // Presses follow the releases because neighbouring chords share keys (48, 52 and 55
            // are in chords 3 and 0); in the other order a shared key would be released right
            // after its press.
            for (int k = 0; k < 4; ++k)
                path.KeyInput(keytrig_data_t{1, static_cast<std::uint8_t>(now[k]), 100, 0, 0, 0});
        }
        // An arpeggio note: the last one ends, a new one starts.
        if (block % arpEvery != 0) {
            path.newBlock = 1;
            continue;
        }
        // A linear congruential step that wraps modulo 2^32. The note uses the top four bits, as
        // the low bits of such a generator repeat quickly, and lands in 60 to 75: from 1 the state
        // becomes 1103947680, whose top bits are 4, giving note 64.
        random = random * 196314165u + 907633515u;
        const std::uint8_t note = static_cast<std::uint8_t>(60 + (random >> 28));
        note_trig_t off;
        // Here type 1 ends a note and 0 starts one, the reverse of the first field in the key
        // events above.
        off.type = 1;
        off.trigNote = static_cast<std::uint8_t>(60 + ((random * 7) >> 28));
        off.trigFlags = kNoteFromSequencer;
        path.NoteInput(off);
        note_trig_t on;
        on.type = 0;
        on.trigNote = note;
        on.velocity = 90;
        on.trigFlags = kNoteFromSequencer;
        on.pressureKey = note;
        path.NoteInput(on);
        path.newBlock = 1;
        path.notesStarted = 0;
        path.notesReleased = 0;
    }
}

// Spreads the mode numbers over 0 to 32767 by integer division: noteMode 0 to 3 gives 0, 10922,
// 21844 and 32767. Set-up stays outside the timed loop.
void Run(benchmark::State& state, int noteMode, bool chord, int unisonMode, int arpEvery = 24, int chordEvery = 96)
{
    Model<eSynthParams, 224> synth;
    Model<eCtrlParams, 64> ctrl;
    Sink sink;
    QRV_NotePath path(&synth, &ctrl, &sink, &OnVoice);
    path.SetHostNoteOutput(&sink, &OnHost);
    synth.values[static_cast<int>(eSynthParams::Gen_NoteMode)] = static_cast<short>(noteMode * 32767 / 3);
    synth.values[static_cast<int>(eSynthParams::Gen_UnisonMode)] = static_cast<short>(unisonMode * 32767 / 2);
    path.SetUnisonCount(32767);
    if (chord) {
        ctrl.values[static_cast<int>(eCtrlParams::Kbd_Chord_En)] = 32767;
        path.SetControl({static_cast<std::uint16_t>(eCtrlParams::Kbd_Chord_Length), 32767});
        for (int b = 0; b < 7; ++b) {
            const auto index = static_cast<eCtrlParams>(static_cast<int>(eCtrlParams::Kbd_Chord_Offset_0) + b);
            // Offsets step by two units of 256, from 768 (3 units) to 3840 (15 units).
            ctrl.values[static_cast<int>(index)] = static_cast<short>((3 + 2 * b) * 256);
            path.SetControl({static_cast<std::uint16_t>(index), ctrl.values[static_cast<int>(index)]});
        }
        path.SetControl({static_cast<std::uint16_t>(eCtrlParams::Kbd_Chord_En), 32767});
    }
    path.SetControl({static_cast<std::uint16_t>(eCtrlParams::Kbd_Scale), 32767 / 8 * 2});
    path.Reconfigure();
    std::uint32_t random = 1;
    for (auto _ : state) {
        PlaySecond(path, random, arpEvery, chordEvery);
        benchmark::DoNotOptimize(sink.reports);
    }
    // An iteration is one second of audio, so total reports divided by iterations is a rate per
    // second.
    state.counters["reports_per_second_of_audio"] =
        benchmark::Counter(static_cast<double>(sink.reports) / static_cast<double>(state.iterations()));
}

void BM_TwelveLayers_ChordsAndArpeggio(benchmark::State& state) { Run(state, 3, true, 0); }
void BM_TwelveLayers_PolyUnison(benchmark::State& state) { Run(state, 1, false, 2); }
void BM_SixVoices_Poly(benchmark::State& state) { Run(state, 2, false, 0); }
void BM_Mono(benchmark::State& state) { Run(state, 0, false, 0); }
// With arpEvery 1 and chordEvery 8, one iteration carries 3000 arpeggio notes and 375 chord
// changes.
void BM_Stress_TwelveLayers_ChordsEveryBlock(benchmark::State& state) { Run(state, 3, true, 0, 1, 8); }
void BM_Stress_SixVoices_EveryBlock(benchmark::State& state) { Run(state, 2, false, 0, 1, 8); }

}  // namespace

BENCHMARK(BM_TwelveLayers_ChordsAndArpeggio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwelveLayers_PolyUnison)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixVoices_Poly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mono)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stress_TwelveLayers_ChordsEveryBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stress_SixVoices_EveryBlock)->Unit(benchmark::kMicrosecond);
