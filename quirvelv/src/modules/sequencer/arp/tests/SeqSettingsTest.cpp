// The graph's settings, edits, commands and recorder callbacks acting on a
// whole task graph with recording models.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ArpRig.h"
#include "seqcore/QRV_Seq.h"

namespace {

using namespace Korvane::Quirvel;
// The value at the centre of a position, as the arpeggiator's tests set it.
using arptest::Val;

// Stores the latest value per index and a log of the writes made through Set, so a test can check
// the current state or ask Wrote about a value that a later write replaced. The store wraps at 64
// entries while the log keeps the index as given.
template <class E>
struct RecordingModel : Korvane::staff::app::model::IModel<E, short> {
    short values[64] = {};
    std::vector<std::pair<int, short>> writes;
    void Set(E index, short v) override
    {
        writes.emplace_back(static_cast<int>(index), v);
        values[static_cast<int>(index) & 63] = v;
    }
    short Get(E index) override { return values[static_cast<int>(index) & 63]; }
    bool Wrote(int index, short v) const
    {
        for (const auto& w : writes)
            if (w.first == index && w.second == v)
                return true;
        return false;
    }
};

// Copies records in and hands out pointers into its own array, so a test can fill the steps
// directly and the graph reads those same entries.
struct StepStore : StepModel {
    step_t steps[64];
    void Set(eStepIdx i, const step_t* s) override { steps[static_cast<int>(i) & 63] = *s; }
    const step_t* Get(eStepIdx i) override { return &steps[static_cast<int>(i) & 63]; }
};

struct AutomStore : AutomModel {
    autom_t lanes[64];
    void Set(eAutomIdx i, const autom_t* a) override { lanes[static_cast<int>(i) & 63] = *a; }
    const autom_t* Get(eAutomIdx i) override { return &lanes[static_cast<int>(i) & 63]; }
};

// The graph is declared last because it receives pointers to the members above it: they are
// constructed before it and destroyed after it. The callbacks hold the rig's address as well, so a
// rig must stay where it was constructed.
struct GraphRig {
    QRV_Seq::EmulatedTimer timeBase;
    QRV_Seq::ManualTimer tickTimer;
    DummyPin pins[5];
    IPin* inputPins[2] = {&pins[0], &pins[1]};
    IPin* outputPins[3] = {&pins[2], &pins[3], &pins[4]};
    RecordingModel<eEditParams> edit;
    RecordingModel<eCommands> command;
    RecordingModel<eSeqParams> seqParams;
    StepStore steps;
    AutomStore autom;
    std::uint32_t clock = 0;
    std::vector<int> synthTypes;
    QRV_Seq graph;

    static QRV_Seq::Inputs MakeInputs(GraphRig* r)
    {
        QRV_Seq::Inputs in;
        // The lambdas capture nothing and reach the rig through the context pointer, which is the
        // r given beside them.
        in.clock = ClockFn(r, [](void* o) { return static_cast<GraphRig*>(o)->clock; });
        in.midiOut = MidiOutFn(r, [](void*, std::uint8_t, std::uint8_t, std::uint8_t) {});
        in.synthSync = SynthSyncFn(r, [](void* o, sync_trig_data_t* s) {
            static_cast<GraphRig*>(o)->synthTypes.push_back(s->type);
        });
        in.timeBase = &r->timeBase;
        in.tickTimer = &r->tickTimer;
        in.stepModel = &r->steps;
        in.seqModel = &r->seqParams;
        in.automModel = &r->autom;
        in.commandModel = &r->command;
        in.editModel = &r->edit;
        in.inputPins = r->inputPins;
        in.outputPins = r->outputPins;
        return in;
    }

    // Preparation writes to the models, so the logs already hold entries when a test body starts.
    GraphRig() : graph(MakeInputs(this))
    {
        timeBase.SetSampleRate(48000.0);
        graph.PrepareGraph();
        graph.InstallTimerCallbacks();
    }

    void Key(int note, bool down)
    {
        keytrig_data_t k{};
        k.gate = down ? 1 : 0;
        k.note = static_cast<std::uint8_t>(note);
        k.velocity = down ? 100 : 0;
        graph.Handle(&k);
    }
};

TEST(SeqSettings, SequenceParametersReadTheirPositions)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSeqParam(2, 32767);
    EXPECT_EQ(g.clkHandler.timeDiv, 14);  // a thirty-second triplet
    g.SetSeqParam(3, 32767);
    EXPECT_EQ(g.seqDataFiller.seqGate, 99);  // never 100
    EXPECT_EQ(g.arpHandler.Gate(), 99);
    // Length is the position plus one: 0 gives 1 step and full scale, position 63, gives 64.
    g.SetSeqParam(5, 0);
    EXPECT_EQ(g.seqCursorHandler.length, 1);
    g.SetSeqParam(5, 32767);
    EXPECT_EQ(g.seqCursorHandler.length, 64);
    g.SetSeqParam(4, 32767);
    EXPECT_EQ(g.clkHandler.swing, 75);
    g.SetSeqParam(4, 0);
    EXPECT_EQ(g.clkHandler.swing, 50);
    g.SetSeqParam(1, 32767);
    EXPECT_EQ(g.syncHandler.tempo, 24000);
    EXPECT_TRUE(rig.edit.Wrote(28, 32767));
}

TEST(SeqSettings, ArpeggiatorAndSpiceSettingsReachTheirTasks)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSeqParam(22, Val(2, 8));
    // The octave range takes its position as it is, 3 for position 3, while the pattern length
    // below counts from one, so position 7 gives 8.
    g.SetSeqParam(23, Val(3, 4));
    g.SetSeqParam(24, Val(7, 64));
    g.SetSeqParam(25, 1);
    g.SetSeqParam(26, 1);
    g.SetSeqParam(27, 1);
    g.SetSeqParam(29, 32767);
    // The seed value 1 appears in both 16-bit halves of the dice seed: 1 + 65536 = 65537.
    g.SetSeqParam(30, 1);
    EXPECT_EQ(g.arpHandler.Mode(), ArpMode::UpDown);
    EXPECT_EQ(g.arpHandler.OctaveRange(), 3);
    EXPECT_EQ(g.arpHandler.PatternLength(), 8);
    EXPECT_TRUE(g.arpHandler.Repeat());
    EXPECT_TRUE(g.ratcheter.Enabled());
    EXPECT_TRUE(g.octRandomizer.Enabled());
    EXPECT_EQ(g.spiceDice.PitchSpice(), 255);
    EXPECT_EQ(g.spiceDice.DiceSeed(), 65537u);
    g.SetSeqParam(26, 0);
    EXPECT_FALSE(g.ratcheter.Enabled());
}

TEST(SeqSettings, SequenceModesSwitchTheirTasks)
{
    struct Case {
        int mode;
        bool arp, fill, convert;
        int keyRole;
    };
    // The mode reads like two switches: 1 adds the arpeggiator, 2 adds the filling of sequence
    // data, and 3 has both plus convert. Row 0 is a real change, because preparation leaves
    // fillEnabled at 1 and mode 0 has to turn it off.
    const Case cases[] = {
        {0, false, false, false, 0},
        {1, true, false, false, 0},
        {2, false, true, false, 2},  // player stopped: keys transpose
        {3, true, true, true, 2},
    };
    for (const Case& c : cases) {
        GraphRig rig;
        QRV_Seq& g = rig.graph;
        g.SetSeqParam(0, Val(c.mode, 4));
        EXPECT_EQ(g.seqMode, c.mode);
        EXPECT_EQ(g.arpHandler.Enabled(), c.arp) << c.mode;
        EXPECT_EQ(g.seqDataFiller.fillEnabled != 0, c.fill) << c.mode;
        EXPECT_EQ(g.seqArpAdapter.convert != 0, c.convert) << c.mode;
        EXPECT_EQ(g.transposer.keyRole, c.keyRole) << c.mode;
        EXPECT_EQ(g.seqCursorHandler.reportCycle != 0, c.mode >= 2) << c.mode;
    }
    GraphRig rig;
    rig.graph.SetSeqParam(0, 0);
    EXPECT_TRUE(rig.command.Wrote(0, 32767));
}

TEST(SeqSettings, LeavingTheArpeggiatorForTheSequenceStopsTheClock)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetPlay(true);
    ASSERT_NE(g.syncHandler.running, 0);
    g.SetSeqParam(0, Val(1, 4));  // 0 -> 1: the clock keeps running
    EXPECT_NE(g.syncHandler.running, 0);
    g.SetSeqParam(0, Val(2, 4));  // 1 -> 2: stopped
    EXPECT_EQ(g.syncHandler.running, 0);
}

TEST(SeqSettings, ArpeggiatorKeysAreClearedInSequenceModeAndByThePedal)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSeqParam(0, Val(1, 4));
    g.SetEditParam(32, 1);  // pedal down: hold
    EXPECT_TRUE(g.arpHandler.Hold());
    EXPECT_EQ(g.waitRelease, 1);
    rig.Key(60, true);
    rig.Key(60, false);
    EXPECT_EQ(g.arpHandler.KeyCount(), 1);
    g.SetEditParam(32, 0);  // pedal up: the held keys go
    EXPECT_EQ(g.arpHandler.KeyCount(), 0);
    EXPECT_EQ(g.waitRelease, 0);

    rig.Key(64, true);
    EXPECT_EQ(g.arpHandler.KeyCount(), 1);
    // Key 64 is still down here: the mode change drops it without waiting for a release.
    g.SetSeqParam(0, Val(2, 4));
    EXPECT_EQ(g.arpHandler.KeyCount(), 0);
}

TEST(SeqSettings, TransposeCommandMovesStoredNotesWithinTheKeyRange)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    // Row 0 holds the edge cases: 127 is the top note, 128 marks an empty slot and 0 is a real
    // note that can move up to 1. Row 2 lies past the length of 2 and must stay as it is.
    const std::uint8_t notes[3][4] = {{60, 127, 128, 0}, {10, 20, 30, 40}, {50, 51, 52, 53}};
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 4; ++k)
            rig.steps.steps[s].pitch[k] = notes[s][k];
    // "Seq_Length" 2, as the sequence model hands it out: offset binary
    // of position 1 of 0..63 (-32768 + 65535 / 63, rounded).
    rig.seqParams.values[5] = -31728;

    g.DoCommand(16, 19661);  // up
    EXPECT_EQ(rig.steps.steps[0].pitch[0], 61);
    EXPECT_EQ(rig.steps.steps[0].pitch[1], 127);  // stays
    EXPECT_EQ(rig.steps.steps[0].pitch[2], 128);  // empty stays empty
    EXPECT_EQ(rig.steps.steps[0].pitch[3], 1);
    EXPECT_EQ(rig.steps.steps[1].pitch[3], 41);
    EXPECT_EQ(rig.steps.steps[2].pitch[0], 50);  // beyond the length
    EXPECT_EQ(g.editingFlag, 0);

    // The move up left 1 here. Putting 0 back makes the move down meet the lower bound; from 1 it
    // would reach 0 by an ordinary step and the check would not cover the limit.
    rig.steps.steps[0].pitch[3] = 0;
    g.DoCommand(16, 0);  // down
    EXPECT_EQ(rig.steps.steps[0].pitch[0], 60);
    EXPECT_EQ(rig.steps.steps[0].pitch[3], 0);  // stays
}

TEST(SeqSettings, StepRecordingEndsPastTheLastStep)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSeqParam(5, Val(3, 64));  // length 4
    g.StartRecord(false);
    EXPECT_EQ(g.stepRecorder.armed, 1);
    EXPECT_EQ(rig.edit.values[13], 16384);
    EXPECT_EQ(g.seqCursorHandler.current, 0);
    EXPECT_EQ(g.seqCursorHandler.nextStep, 1);

    EXPECT_TRUE(g.OnStepAdvanced(3));
    // The step is scaled to 0..32767 in 64 parts, with 32 added to round to nearest: (98301 + 32)
    // / 64 = 1536, where plain division would give 1535.
    EXPECT_EQ(rig.edit.values[15], (3 * 32767 + 32) / 64);
    EXPECT_EQ(g.seqCursorHandler.current, 3);
    EXPECT_EQ(g.seqCursorHandler.nextStep, 0);
    EXPECT_EQ(g.automRecorder.currentStep, 3);

    // Step 4 equals the length, so the call returns false, disarms the recorder and parks the
    // cursor at -1, the value for no current step.
    EXPECT_FALSE(g.OnStepAdvanced(4));
    EXPECT_EQ(rig.edit.values[13], 0);
    EXPECT_EQ(g.stepRecorder.armed, 0);
    EXPECT_EQ(g.seqCursorHandler.current, -1);
}

TEST(SeqSettings, HostSyncAtTheStartOnlyLocatesAndStarts)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSetting(13, 8192);  // the host is the clock source, as with auto-play
    ASSERT_EQ(g.syncHandler.syncSource, 1);
    g.SyncToHost(0.0f, 120.0f, true);
    // Type 3 is the locate and type 1 the start, and comparing whole vectors also fixes their
    // order.
    const std::vector<int> atStart = rig.synthTypes;
    EXPECT_EQ(atStart, (std::vector<int>{3, 1}));

    rig.synthTypes.clear();
    g.SyncToHost(8.0f, 120.0f, true);  // pause, locate, continue: only the locate reaches the voices
    EXPECT_EQ(rig.synthTypes, (std::vector<int>{3}));
}

TEST(SeqSettings, RecorderEventsAndAutomationGoToTheModels)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    // 4109 is 0x100D, entry 6 of the automation destination table. Lane 1 lands on sequence
    // parameter 7 because the lane destinations begin at parameter 6 (1926 - 1920).
    g.OnRecorderEvent(AutomRecorder::PackEvent(2, 1, 4109));
    EXPECT_TRUE(rig.seqParams.Wrote(7, 4109));
    g.OnRecorderEvent(AutomRecorder::PackEvent(6, 3, 1000));
    EXPECT_TRUE(rig.seqParams.Wrote(13, 1000));
    // Index 2 is stored as a position among 0..3 over full scale: 2 x 32767 / 3, rounded, is
    // 21845.
    g.OnRecorderEvent(AutomRecorder::PackEvent(5, 2));
    EXPECT_TRUE(rig.command.Wrote(12, 21845));
    g.OnRecorderEvent(AutomRecorder::PackEvent(4, 0));
    EXPECT_TRUE(rig.command.Wrote(13, 1));
    g.OnRecorderEvent(AutomRecorder::PackEvent(1, -1));
    EXPECT_TRUE(rig.command.Wrote(14, 1));
    EXPECT_TRUE(rig.edit.Wrote(13, 0));

    g.OnAutomationOut(autom_out_t{4109, 500, 2});
    EXPECT_TRUE(rig.seqParams.Wrote(20, 500));
}

TEST(SeqSettings, ClockAndTransportSettings)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSetting(15, static_cast<std::int16_t>(Val(1, 7)));
    EXPECT_EQ(g.syncJackOut.autoRelease, 1);
    EXPECT_EQ(g.syncHandler.outputSpacing, 240);
    EXPECT_EQ(g.syncHandler.clockOutType, 1);
    g.SetSetting(15, 32767);  // the last of the seven positions
    EXPECT_EQ(g.syncJackOut.autoRelease, 0);
    EXPECT_EQ(g.syncHandler.outputSpacing, 1920);
    EXPECT_EQ(g.syncHandler.clockOutType, 6);
    g.SetSetting(13, static_cast<std::int16_t>(Val(3, 5)));
    EXPECT_EQ(g.syncHandler.syncSource, 3);
    // The fifth position is not stored as source 4: it gives source 0 and sets externalOnly
    // instead.
    g.SetSetting(13, 32767);
    EXPECT_EQ(g.syncHandler.syncSource, 0);
    EXPECT_EQ(g.syncHandler.externalOnly, 1);
    g.SetSetting(43, 0);
    EXPECT_EQ(g.player.ignoreExternal, 1);
    g.SetSetting(43, 1);
    EXPECT_EQ(g.player.ignoreExternal, 0);
    g.SetSetting(45, 1);
    g.SetSetting(46, 1);
    EXPECT_EQ(g.syncHandler.transportSend, 1);
    EXPECT_EQ(g.syncHandler.clockSend, 1);
    g.SetSetting(39, 32767);
    EXPECT_EQ(g.countInFlag, 1);
}

TEST(SeqSettings, PrepareSetsTheClockUnitTempoAndReferenceNote)
{
    GraphRig rig;
    // The test body calls nothing that changes the graph, so these values come from the rig's
    // constructor. At 48 kHz a divisor of 24 gives 240,000,000 / 48000 / 24, about 208.3 ticks per
    // sample.
    EXPECT_EQ(rig.timeBase.Divisor(), 24);
    EXPECT_EQ(rig.graph.syncHandler.tempo, 12000);
    EXPECT_EQ(rig.graph.transposer.referenceNote, 60);
    // Reference note 60 of 0..127, stretched to full scale: 60 x 32767 / 127 = 15480.
    EXPECT_TRUE(rig.edit.Wrote(33, 15480));
    EXPECT_EQ(rig.graph.seqDataFiller.fillEnabled, 1);
    EXPECT_EQ(rig.graph.automPlayer.outputEnabled, 1);
}

TEST(SeqSettings, LengthChangeWhilePlayingWaitsForTheCommit)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSeqParam(5, Val(15, 64));  // 16 while stopped: at once
    ASSERT_EQ(g.seqCursorHandler.length, 16);
    g.player.playState = Player::kPlaying;
    g.SetSeqParam(5, Val(7, 64));
    EXPECT_EQ(g.seqCursorHandler.length, 16);
    EXPECT_NE(g.updater.pendingMarks & Updater::kMarkLength, 0);
    // The new length waits behind its mark until this call, which applies 8 and clears the mark.
    g.CommitPending();
    EXPECT_EQ(g.seqCursorHandler.length, 8);
    EXPECT_EQ(g.updater.pendingMarks, 0);
}

TEST(SeqSettings, PlayStatesReportAndClearTheArpeggiator)
{
    GraphRig rig;
    QRV_Seq& g = rig.graph;
    g.SetSeqParam(0, Val(1, 4));
    rig.Key(60, true);  // the first arpeggiator key starts the transport from the keyboard
    ASSERT_EQ(g.syncHandler.keyboardStart, 1);
    // Edit parameter 12 carries play states 0..3 in steps of 32767 / 3: stopped 0, running 10922,
    // paused 21845, started from the keyboard 32767. kPlaying gives two of these, depending on
    // keyboardStart.
    g.OnPlayState(Player::kPlaying);
    EXPECT_EQ(rig.edit.values[12], 32767);
    // The flag is cleared by hand so that the same call now reports an ordinary run.
    g.syncHandler.keyboardStart = 0;
    g.OnPlayState(Player::kPlaying);
    EXPECT_EQ(rig.edit.values[12], 10922);
    EXPECT_EQ(g.stepEditor.playing, 1);
    g.OnPlayState(Player::kPaused);
    EXPECT_EQ(rig.edit.values[12], 21845);
    // Key 60 is not released in this test, so its removal comes from the reported play states and
    // not from a key-up.
    g.OnPlayState(Player::kStopped);
    EXPECT_EQ(rig.edit.values[12], 0);
    EXPECT_EQ(g.arpHandler.KeyCount(), 0);
    EXPECT_EQ(g.stepEditor.playing, 0);
}

}  // namespace
