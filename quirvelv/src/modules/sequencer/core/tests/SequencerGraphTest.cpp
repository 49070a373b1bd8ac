// The sequencer module with its real task graph: keys in, notes, MIDI
// transport and feedback out, at given tempos.
#include <gtest/gtest.h>

#include <cmath>

#include "SequencerRig.h"
#include "notepath/QRV_NotePath.h"
#include "seqcore/QRV_Seq.h"

using Korvane::Quirvel::QRVSequencer;

namespace {

// Blocks of 16 samples at 48 kHz in n sequencer ticks at a tempo (BPM):
// a tick is (floor(1.2e9 / floor(tempo x 100 x 480 / 50)) - 1 + 1) x 100 ns
// long -- the time base wraps every `period` units, period = that - 1.
double BlocksPerTicks(int ticks, double bpm)
{
    const long t = std::lround(bpm * 100.0);
    const long period = 1200000000L / (t * 480 / 50) - 1;
    return ticks * static_cast<double>(period) * 1e-7 * 48000.0 / 16.0;
}

// Sixteenths with a gate of 50 %.
void Sixteenths(SequencerRig& rig)
{
    rig.SetPlain(1922, 10.0f);  // "Seq_TimeDiv"
    rig.SetPlain(1923, 50.0f);  // "Seq_Gate"
}

// Steps 0..count-1 on, step s holding note first + s.
void RisingSteps(SequencerRig& rig, int count, int first)
{
    StepModel& steps = rig.seq;
    for (int s = 0; s < count; ++s) {
        step_t st;
        st.pitch[0] = static_cast<std::uint8_t>(first + s);
        st.state = 1;
        steps.Set(StepIdx(s), &st);
    }
}

// Sequence mode with one step of note 60 in sixteenths, stopped.
void OneStepSequence(SequencerRig& rig)
{
    StepModel& steps = rig.seq;
    step_t st;
    st.pitch[0] = 60;
    st.state = 1;
    steps.Set(StepIdx(0), &st);
    Sixteenths(rig);
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
    rig.SetPlain(1925, 1.0f);  // "Seq_Length"
    rig.Run(1);
}

void ArpOn(SequencerRig& rig, int mode, int timeDiv, int gate)
{
    rig.SetPlain(QRVSequencer::kSeqMode, 1.0f);   // arpeggiator
    rig.SetPlain(1942, static_cast<float>(mode)); // "Arp_Mode"
    rig.SetPlain(1922, static_cast<float>(timeDiv));
    rig.SetPlain(1923, static_cast<float>(gate));
    rig.Run(1);
}

}  // namespace

TEST(SequencerGraph, ArpeggiatorUpPlaysSixteenthsAtTheHostTempo)
{
    const struct {
        float bpm;
        int timeDiv;
        int ticks;
    } cases[] = {{120.0f, 10, 120}, {90.0f, 7, 240}, {240.0f, 13, 60}};
    for (const auto& c : cases) {
        SequencerRig rig(c.bpm);
        ArpOn(rig, 0, c.timeDiv, 50);
        rig.Key(60, true);
        EXPECT_EQ(rig.lastConsumed, 1);
        rig.Key(64, true);
        rig.Key(67, true);
        const double spacing = BlocksPerTicks(c.ticks, c.bpm);
        rig.Run(static_cast<int>(spacing * 9.5));
        const auto ons = rig.NoteOns();
        ASSERT_GE(ons.size(), 9u) << c.bpm;
        const int expected[] = {60, 64, 67};
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(ons[i].note, expected[i % 3]) << c.bpm << " note " << i;
            if (i > 0) {
                EXPECT_NEAR(ons[i].block - ons[i - 1].block, spacing, 1.0) << c.bpm << " step " << i;
            }
        }
        // Gate 50: each note is released half-way through its step.
        int offs = 0;
        for (const auto& e : rig.sink.events)
            if (e.type == 1 && e.block > ons[1].block && e.block < ons[2].block) {
                ++offs;
                EXPECT_NEAR(e.block - ons[1].block, spacing / 2.0, 1.5);
            }
        EXPECT_GE(offs, 1) << c.bpm;
    }
}

TEST(SequencerGraph, ReleasingTheLastKeyStopsTheArpeggiator)
{
    SequencerRig rig;
    ArpOn(rig, 0, 10, 50);
    rig.Key(60, true);
    rig.Run(1000);
    rig.Key(60, false);
    EXPECT_EQ(rig.lastConsumed, 1);
    rig.Run(400);
    const std::size_t n = rig.NoteOns().size();
    rig.Run(2000);
    EXPECT_EQ(rig.NoteOns().size(), n);
}

TEST(SequencerGraph, KeysPassToTheNotePathWhileTheSequencerIsIdle)
{
    SequencerRig rig;
    rig.Key(60, true);
    EXPECT_EQ(rig.lastConsumed, 0);
    rig.Key(60, false);
    EXPECT_EQ(rig.lastConsumed, 0);
    // A key down in mode 0 keeps its release on the note path after the
    // arpeggiator comes on.
    rig.Key(62, true);
    ArpOn(rig, 0, 10, 50);
    rig.Key(62, false);
    EXPECT_EQ(rig.lastConsumed, 0);
}

TEST(SequencerGraph, RatchetsSplitEachArpeggiatorStep)
{
    SequencerRig rig;
    rig.SetPlain(1946, 1.0f);  // "Arp_Ratchet"
    ArpOn(rig, 0, 10, 50);
    rig.Key(60, true);
    const double spacing = BlocksPerTicks(120, 120.0);
    rig.Run(static_cast<int>(spacing * 6.5));
    const auto ons = rig.NoteOns();
    // One ratchet: two notes per step.
    ASSERT_GE(ons.size(), 10u);
    EXPECT_NEAR(ons[2].block - ons[0].block, spacing, 1.0);
    EXPECT_NEAR(ons[1].block - ons[0].block, spacing / 2.0, 1.0);
}

TEST(SequencerGraph, TransportAndClockGoOutAsMidi)
{
    SequencerRig rig;
    rig.seq.Task().SetSetting(45, 1);  // "Transport_Send"
    rig.seq.Task().SetSetting(46, 1);  // "Clocks_Send"
    rig.SetNorm(QRVSequencer::kIsRunning, 1.0f);
    const int oneSecond = 3000;
    rig.Run(oneSecond);
    EXPECT_EQ(rig.CountMidi(0xFA), 1);
    // 24 clocks per quarter note, two quarter notes per second at 120 BPM.
    EXPECT_NEAR(rig.CountMidi(0xF8), 48, 1);
    rig.SetNorm(QRVSequencer::kIsRunning, 0.0f);
    rig.Run(10);
    EXPECT_EQ(rig.CountMidi(0xFC), 1);
    const std::size_t clocks = static_cast<std::size_t>(rig.CountMidi(0xF8));
    rig.Run(1000);
    EXPECT_EQ(static_cast<std::size_t>(rig.CountMidi(0xF8)), clocks);
}

TEST(SequencerGraph, SequencePlaysItsStepsAndReportsTheCurrentStep)
{
    SequencerRig rig;
    StepModel& steps = rig.seq;
    const int pitches[4] = {60, 62, 64, 65};
    for (int s = 0; s < 4; ++s) {
        step_t st;
        st.pitch[0] = static_cast<std::uint8_t>(pitches[s]);
        st.velocity[0] = 90;
        st.state = 1;
        st.gate = 50;
        steps.Set(StepIdx(s), &st);
    }
    Sixteenths(rig);
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
    rig.SetPlain(1925, 4.0f);  // "Seq_Length"
    rig.Run(1);
    rig.SetNorm(QRVSequencer::kIsRunning, 1.0f);
    const double spacing = BlocksPerTicks(120, 120.0);
    rig.Run(static_cast<int>(spacing * 8.5));
    const auto ons = rig.NoteOns();
    ASSERT_GE(ons.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(ons[i].note, pitches[i % 4]) << i;
        EXPECT_EQ(ons[i].velocity, 90);
    }
    EXPECT_NEAR(ons[5].block - ons[4].block, spacing, 1.0);
    // The run state and the current step are reported back.
    EXPECT_FLOAT_EQ(rig.seq.GetParameterNormalized(QRVSequencer::kIsRunning), 1.0f);
    const float step = rig.seq.GetParameterNormalized(QRVSequencer::kCurrentStep) * 63.0f;
    EXPECT_GE(step, 0.0f);
    EXPECT_LE(step, 3.0f);
}

TEST(SequencerGraph, AKeyTransposesAStoppedSequenceAndStartsIt)
{
    SequencerRig rig;
    OneStepSequence(rig);
    rig.Key(67, true);  // a fifth up
    EXPECT_EQ(rig.lastConsumed, 1);
    rig.Run(static_cast<int>(BlocksPerTicks(120, 120.0) * 3.5));
    const auto ons = rig.NoteOns();
    ASSERT_GE(ons.size(), 2u);
    EXPECT_EQ(ons[0].note, 67);
    // The keyboard start is reported as key playback, not as a host run.
    EXPECT_FLOAT_EQ(rig.seq.GetParameterNormalized(QRVSequencer::kKeyPlayback), 1.0f);
    EXPECT_TRUE(rig.seq.selfChanged.Test(QRVSequencer::kKeyPlayback));
    EXPECT_FLOAT_EQ(rig.seq.GetParameterNormalized(QRVSequencer::kIsRunning), 0.0f);
    rig.Key(67, false);
    rig.Run(2000);
    const std::size_t n = rig.NoteOns().size();
    rig.Run(2000);
    EXPECT_EQ(rig.NoteOns().size(), n);  // releasing the key stopped it
}

// The transpose command moves every step of the sequence length, as the
// length parameter stands; the steps beyond it keep their notes.
TEST(SequencerGraph, TransposeCommandMovesEveryStepOfTheLength)
{
    for (const int length : {16, 64, 5}) {
        SequencerRig rig;
        StepModel& steps = rig.seq;
        RisingSteps(rig, 64, 40);
        rig.SetPlain(1925, static_cast<float>(length));  // "Seq_Length"
        rig.Run(1);
        rig.seq.CommandInput(seq_command_t{16, 32767});  // up
        rig.Run(1);
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(steps.Get(StepIdx(s))->pitch[0], 40 + s + (s < length ? 1 : 0)) << length << " step " << s;
        rig.seq.CommandInput(seq_command_t{16, 0});  // down again
        rig.Run(1);
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(steps.Get(StepIdx(s))->pitch[0], 40 + s) << length << " step " << s;
    }
}

// In the sequence mode a held key transposes and starts the sequence through
// the mono tracker; a stop lets go of that key, so the next key starts anew.
TEST(SequencerGraph, StopInSequenceModeResetsTheMonoTracker)
{
    SequencerRig rig;
    OneStepSequence(rig);
    rig.Key(67, true);
    QRV_Seq& graph = *rig.seq.Task().Graph();
    ASSERT_EQ(graph.poly2mono.current, 67);
    rig.Run(static_cast<int>(BlocksPerTicks(120, 120.0) * 2.5));
    ASSERT_EQ(graph.player.playState, Player::kPlaying);
    rig.seq.CommandInput(seq_command_t{2, 32767 / 10 * 2});  // stop
    rig.Run(2);
    ASSERT_EQ(graph.player.playState, Player::kStopped);
    EXPECT_EQ(graph.poly2mono.current, kNoNote);
}

TEST(SequencerGraph, HostTransportStartsAndFollowsTheSequenceWithAutoPlay)
{
    SequencerRig rig;
    RisingSteps(rig, 16, 48);
    Sixteenths(rig);
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
    rig.SetPlain(1925, 16.0f);
    rig.SetNorm(QRVSequencer::kAutoPlay, 1.0f);
    rig.Run(1);
    rig.ctx.playing = 1;
    rig.ctx.songPosition = 0.0f;
    rig.Run(3000);  // two quarter notes: 8 sixteenths
    auto ons = rig.NoteOns();
    ASSERT_GE(ons.size(), 7u);
    EXPECT_EQ(ons[0].note, 48);
    EXPECT_EQ(ons[1].note, 49);
    EXPECT_FLOAT_EQ(rig.seq.GetParameterNormalized(QRVSequencer::kIsRunning), 1.0f);
    // The voice engine hears the start and the clock.
    int starts = 0, clocks = 0;
    Korvane::Quirvel::ClockEvent e;
    while (rig.seq.clockRing.Pop(e)) {
        starts += (e.kind == 1 || e.kind == 3) ? 1 : 0;
        clocks += e.kind == 7 ? 1 : 0;
    }
    EXPECT_GE(starts, 1);
    EXPECT_GE(clocks, 1);

    rig.ctx.playing = 0;
    rig.Run(10);
    EXPECT_FLOAT_EQ(rig.seq.GetParameterNormalized(QRVSequencer::kIsRunning), 0.0f);
    const std::size_t n = rig.NoteOns().size();
    rig.Run(2000);
    EXPECT_EQ(rig.NoteOns().size(), n);
}

TEST(SequencerGraph, TheSameDiceSeedGivesTheSamePattern)
{
    auto play = [](int seed) {
        SequencerRig rig;
        StepModel& steps = rig.seq;
        for (int s = 0; s < 8; ++s) {
            step_t st;
            st.pitch[0] = static_cast<std::uint8_t>(60 + s);
            st.state = 1;
            steps.Set(StepIdx(s), &st);
        }
        Sixteenths(rig);
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
        rig.SetPlain(1925, 8.0f);
        rig.SetNorm(1949, 1.0f);  // "Spice"
        static_cast<SeqModel&>(rig.seq).Set(SeqCode(30), static_cast<short>(seed));
        rig.Run(1);
        rig.SetNorm(QRVSequencer::kIsRunning, 1.0f);
        rig.Run(6000);
        std::vector<int> pattern;
        for (const auto& e : rig.NoteOns())
            pattern.push_back(e.note * 1000 + e.block % 1000);
        return pattern;
    };
    const auto a = play(1234);
    const auto b = play(1234);
    const auto c = play(4321);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(SequencerGraph, HostStartAtAPositionSendsTheSongPosition)
{
    const struct {
        float quarterNotes;
        std::uint32_t sixteenths;
    } cases[] = {{8.0f, 32}, {40.0f, 160}, {1000.0f, 4000}};
    for (const auto& c : cases) {
        SequencerRig rig;
        rig.seq.Task().SetSetting(45, 1);  // "Transport_Send"
        rig.SetNorm(QRVSequencer::kAutoPlay, 1.0f);
        rig.Run(1);
        rig.SetNorm(QRVSequencer::kIsRunning, 1.0f);  // running already: pause, locate, continue
        rig.Run(1);
        rig.ctx.playing = 1;
        rig.ctx.songPosition = c.quarterNotes;
        rig.Run(2);
        bool found = false;
        for (std::uint32_t m : rig.midiMessages)
            if ((m & 0xFF) == 0xF2) {
                found = true;
                // Two 7-bit data bytes, least significant first.
                EXPECT_EQ((m >> 8) & 0xFF, c.sixteenths & 0x7F) << c.quarterNotes;
                EXPECT_EQ((m >> 16) & 0xFF, (c.sixteenths >> 7) & 0x7F) << c.quarterNotes;
            }
        EXPECT_TRUE(found) << c.quarterNotes;
    }
}

TEST(SequencerGraph, StepRecordingWritesKeysIntoStepsAndReportsThem)
{
    SequencerRig rig;
    Sixteenths(rig);
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
    rig.SetPlain(1925, 16.0f);
    rig.Run(1);
    rig.SetNorm(QRVSequencer::kRecord, 1.0f);
    rig.Run(1);
    rig.seq.selfChanged.ClearAll();
    const int keys[3] = {60, 64, 67};
    for (int k : keys) {
        rig.Key(k, true, 90);
        rig.Run(100);
        rig.Key(k, false);
        rig.Run(100);
    }
    StepModel& steps = rig.seq;
    EXPECT_FALSE(rig.seq.selfChanged.Test(24 * 3));  // the next step is untouched
    for (int s = 0; s < 3; ++s) {
        const step_t* st = steps.Get(StepIdx(s));
        EXPECT_EQ(st->pitch[0], keys[s]) << s;
        EXPECT_EQ(st->velocity[0], 90) << s;
        EXPECT_TRUE(rig.seq.selfChanged.Test(24 * s)) << s;  // reported to the plug-in
    }
}

TEST(SequencerGraph, AutomationLanesReachTheControlTable)
{
    SequencerRig rig;
    Sixteenths(rig);
    StepModel& steps = rig.seq;
    AutomModel& autom = rig.seq;
    for (int s = 0; s < 2; ++s) {
        step_t st;
        st.pitch[0] = 60;
        st.state = 1;
        steps.Set(StepIdx(s), &st);
        autom_t a;
        a.values[0] = static_cast<std::int16_t>(s == 0 ? 16384 : -16384);
        a.lanes = 0x0F;
        autom.Set(AutomIdx(s), &a);
    }
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
    rig.SetPlain(1925, 2.0f);
    rig.SetPlain(QRVSequencer::kGuiDestFirst, 12.0f);  // lane 0 to "Vcf_Cutoff"
    rig.SetPlain(1934, 0.0f);                          // no glide on lane 0
    rig.Run(1);
    EXPECT_EQ(rig.control[166], 0x1019);
    rig.SetNorm(QRVSequencer::kIsRunning, 1.0f);
    const int spacing = static_cast<int>(BlocksPerTicks(120, 120.0));
    std::vector<int> values;
    for (int b = 0; b < spacing * 4; ++b) {
        rig.Run(1);
        if (values.empty() || values.back() != rig.control[170])
            values.push_back(rig.control[170]);
    }
    // The lane jumps between the two step values.
    bool positive = false, negative = false;
    for (int v : values) {
        positive |= v > 4000;
        negative |= v < -4000;
    }
    EXPECT_TRUE(positive);
    EXPECT_TRUE(negative);
}

namespace {

template <class E, int N>
struct ValueModel : Korvane::staff::app::model::IModel<E, short> {
    short values[N] = {};
    void Set(E index, short v) override { values[static_cast<int>(index)] = v; }
    short Get(E index) override { return values[static_cast<int>(index)]; }
};

struct HostNotes {
    std::vector<std::uint32_t> notes;  // status << 8 | note
    static void Take(void* self, std::uint8_t status, std::uint8_t note, std::uint8_t)
    {
        static_cast<HostNotes*>(self)->notes.push_back(std::uint32_t{status} << 8 | note);
    }
    static void Voice(void*, const voice_trig_t&, std::int8_t) {}
};

}  // namespace

TEST(SequencerGraph, ArpeggiatorNotesReachTheNotePathAndTheHost)
{
    ValueModel<Korvane::Processor::eSynthParams, 224> synth;
    ValueModel<Korvane::Processor::eCtrlParams, 64> ctrl;
    HostNotes host;
    QRV_NotePath path(&synth, &ctrl, &host, &HostNotes::Voice);
    path.SetHostNoteOutput(&host, &HostNotes::Take);
    path.Reconfigure();
    SequencerRig rig(120.0f, static_cast<Korvane::staff::facets::IModuleBase<note_trig_t>*>(&path), &path);
    ArpOn(rig, 0, 10, 50);
    rig.Key(60, true);
    rig.Key(64, true);
    EXPECT_EQ(rig.lastConsumed, 1);
    for (int b = 0; b < static_cast<int>(BlocksPerTicks(120, 120.0) * 4.5); ++b) {
        rig.Run(1);
        path.newBlock = 1;
    }
    std::vector<std::uint32_t> ons;
    for (std::uint32_t n : host.notes)
        if ((n >> 8) == 0x90)
            ons.push_back(n & 0x7F);
    ASSERT_GE(ons.size(), 4u);
    EXPECT_EQ(ons[0], 60u);
    EXPECT_EQ(ons[1], 64u);
    EXPECT_EQ(ons[2], 60u);
    // Command 0 through the command model clears every note of the path.
    static_cast<CommandModel&>(rig.seq).Set(CommandCode(0), 5);
    int sounding = 0;
    for (int i = 0; i < QRV_NotePath::kSlots; ++i)
        sounding += path.HostSoundingNote(i) < 128 ? 1 : 0;
    EXPECT_EQ(sounding, 0);
}

TEST(SequencerGraph, TheClockJackDrivesTheSequence)
{
    // Pulses at 24 per quarter note for 240 and 60 BPM while the internal
    // tempo stays at 120: the steps follow the pulses.
    const struct {
        double bpm;
    } cases[] = {{240.0}, {60.0}};
    for (const auto& c : cases) {
        SequencerRig rig;
        OneStepSequence(rig);
        QRV_Seq& graph = *rig.seq.Task().Graph();
        rig.seq.Task().SetSetting(14, 21845);  // "Clock_In_Type": 24 pulses per quarter note
        rig.seq.Task().SetSetting(13, 24575);  // "Clock_Source": the clock jack
        const double pulseUnits = 60.0 / c.bpm / 24.0 * 1e7;  // 100 ns units between pulses
        double nextPulse = rig.seq.clock + 1000.0;
        auto runWithPulses = [&](int blocks) {
            for (int b = 0; b < blocks; ++b) {
                while (nextPulse <= rig.seq.clock + 3333.0) {
                    graph.syncJackIn.PushPulse(static_cast<std::uint32_t>(nextPulse));
                    nextPulse += pulseUnits;
                }
                rig.Run(1);
            }
        };
        runWithPulses(200);  // the clock is seen to arrive
        rig.SetNorm(QRVSequencer::kIsRunning, 1.0f);
        const double stepBlocks = pulseUnits * 6.0 / 3333.33;  // a sixteenth is 6 pulses
        runWithPulses(static_cast<int>(stepBlocks * 12.5));
        const auto ons = rig.NoteOns();
        ASSERT_GE(ons.size(), 11u) << c.bpm;
        // Each step lands within one pulse of its place (the ticks between
        // pulses run at the internal or estimated tempo, and each pulse puts
        // them right); over eight steps they keep the pulses' pace.
        const double pulseBlocks = pulseUnits / 3333.33;
        for (std::size_t i = 2; i < 11; ++i)
            EXPECT_NEAR(ons[i].block - ons[i - 1].block, stepBlocks, pulseBlocks) << c.bpm << " step " << i;
        EXPECT_NEAR((ons[10].block - ons[2].block) / 8.0, stepBlocks, pulseBlocks / 8.0 + 1.0) << c.bpm;
    }
}

TEST(SequencerGraph, AHostJumpToABarRestartsTheSequenceThere)
{
    SequencerRig rig;
    RisingSteps(rig, 16, 48);
    Sixteenths(rig);
    rig.SetPlain(QRVSequencer::kSeqMode, 2.0f);
    rig.SetPlain(1925, 16.0f);
    rig.SetNorm(QRVSequencer::kAutoPlay, 1.0f);
    rig.Run(1);
    rig.ctx.playing = 1;
    rig.ctx.songPosition = 0.0f;
    rig.Run(static_cast<int>(BlocksPerTicks(120, 120.0) * 5.5));  // steps 0..5
    const std::size_t before = rig.NoteOns().size();
    ASSERT_GE(before, 5u);
    EXPECT_EQ(rig.NoteOns().back().note, 48 + static_cast<int>(before) - 1);
    // The host jumps to the start of the third bar.
    rig.ctx.songPosition = 8.0f;
    rig.Run(static_cast<int>(BlocksPerTicks(120, 120.0) * 2.5));
    const auto ons = rig.NoteOns();
    ASSERT_GE(ons.size(), before + 2);
    EXPECT_EQ(ons[before].note, 48);
    EXPECT_EQ(ons[before + 1].note, 49);
}
