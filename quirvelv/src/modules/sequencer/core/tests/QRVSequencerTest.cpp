// The sequencer module's own behaviour, with a recording graph: parameters,
// clock, tempo follow, transport, forwarding, the five models, the dice,
// the MIDI-out and synth-sync rings.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "FakeGraph.h"
#include "seqcore/AutomDestinations.h"
#include "params/ParamNames.h"
#include "seqcore/QRVSequencer.h"

using namespace Korvane::Quirvel;
using Korvane::dsp::EngineMidiQueue;
using Korvane::dsp::ProcessContext;

namespace {

// Runs a real QRVSequencer on a FakeGraph, with 16-frame blocks at 120 BPM. Tests change
// parameters or the context, run a block, then look at the logged calls, the parameter values and
// the selfChanged marks.
struct Fixture : ::testing::Test {
    QRVSequencer seq{"", &FakeGraph::Make};
    // Has to follow seq: the constructor of seq runs FakeGraph::Make, which sets last. The
    // reference stays on this graph even if a test makes further modules.
    FakeGraph& graph = *FakeGraph::last;
    EngineMidiQueue midiOut;
    ProcessContext ctx;
    // Tables shared with the module, which writes lane destinations and lane values into control;
    // tests read them back directly.
    std::int16_t control[178] = {};
    std::int16_t settings[178] = {};

    Fixture()
    {
        seq.SetSharedModels(control, settings, nullptr);
        ctx.numFrames = 16;
        ctx.tempo = 120.0f;
        ctx.midiOut = &midiOut;
    }
    // Init leaves a reset pending that the first block works off with a burst of graph calls.
    // Running that block here and clearing both records lets a test see just the effects of its
    // own actions.
    void Start()
    {
        seq.Init(48000.0f, 16);
        Block();
        graph.calls.clear();
        seq.selfChanged.ClearAll();
    }
    void Block()
    {
        midiOut.Clear();
        Korvane::dsp::RunModule(seq, ctx);
        // The position moves on in beats after the block: 16 / 48000 x 120 / 60 is about 0.00067.
        // It also moves while the host is stopped, so the transport tests set it back to 0 before
        // they start playing.
        ctx.songPosition += ctx.numFrames / 48000.0f * ctx.tempo / 60.0f;
    }
    float Norm(std::uint32_t id) { return seq.GetParameterNormalized(id); }
    float Plain(std::uint32_t id) { return seq.GetParameterValue(id); }
};

std::string Name(QRVSequencer& s, std::uint32_t id) { return s.params[id].name; }

}  // namespace

TEST_F(Fixture, ParameterListHasTheIdsAndNamesOfTheEngine)
{
    // 64 steps of 24 ids, 64 automation steps of 6 ids and 48 global ids: 1536 + 384 + 48 = 1968.
    // Step 63 thus ends at 24 x 63 + 23 = 1535, and its automation at 1536 + 6 x 63 + 5 = 1919.
    ASSERT_EQ(seq.GetParameterCount(), 1968u);
    const struct {
        std::uint32_t id;
        const char* name;
    } rows[] = {{0, "Pitch_S0_I0"},         {23, "Reserved4_S0"},       {1535, "Reserved4_S63"},
                {1536, "Mod_S0_I0"},        {1540, "ModState_S0"},      {1919, "AutomReserved1_S63"},
                {1920, "Seq_Mode"},         {1921, "Tempo"},            {1950, "Dice_Seed"},
                {1955, "Seq_IsRunning"},    {1956, "Seq_CurentStep"},   {1963, "Seq_LaunchDice"},
                {1964, "GUI_Seq_Autom_Dest_0"}, {1967, "GUI_Seq_Autom_Dest_3"}};
    for (const auto& r : rows)
        EXPECT_EQ(Name(seq, r.id), r.name) << r.id;
    // The tempo parameter counts tenths of a BPM, so its range is 30.0 to 240.0.
    EXPECT_EQ(seq.params[1921].low, 300.0f);
    EXPECT_EQ(seq.params[1921].high, 2400.0f);
    EXPECT_EQ(seq.params[1964].high, 47.0f);
    EXPECT_EQ(seq.params[1957].kind, Korvane::dsp::ModuleParam::kRaw);
    // Every local id carries the engine's name of the same id.
    for (std::uint32_t id = 0; id < 1968; ++id) {
        char buffer[256] = {};
        // The comparison uses the length the writer reports, so the name needs no closing zero.
        Korvane::dsp::ParamNameWriter writer{sizeof(buffer), buffer, 0, 1};
        seq.GetParameterName(id, writer);
        ASSERT_EQ(std::string(buffer, writer.length), Korvane::Processor::EngineParameterName(id)) << id;
    }
}

TEST_F(Fixture, PrepareSendsTheStartSettingsAndTheClockStepIs3333)
{
    seq.Prepare(48000.0f, 16);
    // The clock step is the length of a block in units of 0.1 microseconds, cut to a whole number:
    // 16 x 10000000 / 48000 = 3333.
    EXPECT_EQ(seq.clockStep, 3333u);
    const std::vector<GraphCall> expected = {{"SetSetting", 43, 0}, {"SetSetting", 45, 0}, {"SetSetting", 13, 0},
                                             {"SetSetting", 14, 21845}, {"SetSetting", 46, 0}};
    // Vectors compare in order, so an extra, missing or reordered setting fails as well.
    EXPECT_EQ(graph.Of("SetSetting"), expected);
    EXPECT_TRUE(graph.Has({"PrepareGraph"}));
    EXPECT_TRUE(graph.Has({"InstallTimerCallbacks"}));

    // Other rates and sizes; a rate of 0 gives a clock that stands still
    // instead of a division by zero.
    const struct {
        float rate;
        std::uint32_t block;
        std::uint32_t step;
    } cases[] = {{44100.0f, 16, 3628}, {96000.0f, 32, 3333}, {48000.0f, 1, 208}, {0.0f, 16, 0}};
    for (const auto& c : cases) {
        seq.Prepare(c.rate, c.block);
        EXPECT_EQ(seq.clockStep, c.step) << c.rate;
    }
}

TEST_F(Fixture, ClockAdvancesOncePerBlockAndWraps)
{
    Start();
    const std::uint32_t before = seq.clock;
    Block();
    // Unsigned subtraction gives the right distance even if the clock wraps between the two
    // readings.
    EXPECT_EQ(seq.clock - before, 3333u);
    // 4294966295 + 3333 passes 2^32 by 2332, the value expected after the block.
    seq.clock = 4294967295u - 1000u;
    Block();
    EXPECT_EQ(seq.clock, 2332u);
    // The graph's clock function reads the module's counter itself, so it also sees the wrapped
    // value.
    EXPECT_EQ(FakeGraph::lastInputs.clock(), seq.clock);
}

TEST_F(Fixture, HostTempoIsClampedAndWrittenBack)
{
    Start();
    // The tempo is held between 30 and 240 BPM, and NaN ends at the lower limit. The parameter
    // takes it in tenths and the graph in hundredths: 97.5 becomes 975 and 9750.
    const struct {
        float host;
        float used;
        int syncTempo;
    } cases[] = {{300.0f, 240.0f, 24000}, {20.0f, 30.0f, 3000}, {97.5f, 97.5f, 9750}, {0.0f, 30.0f, 3000},
                 {std::nanf(""), 30.0f, 3000}, {-5.0f, 30.0f, 3000}};
    for (const auto& c : cases) {
        // Going back to 120 makes each row a real change. Without it, 0, NaN and -5 in a row would
        // all stay at 30, and no new tempo would be sent.
        ctx.tempo = 120.0f;
        Block();
        graph.calls.clear();
        seq.selfChanged.ClearAll();
        ctx.tempo = c.host;
        Block();
        EXPECT_FLOAT_EQ(seq.tempo, c.used) << c.host;
        EXPECT_FLOAT_EQ(Plain(QRVSequencer::kTempo), c.used * 10.0f) << c.host;
        EXPECT_TRUE(seq.selfChanged.Test(QRVSequencer::kTempo));
        EXPECT_TRUE(graph.Has({"SetSyncTempo", c.syncTempo})) << c.host;
    }
    // The same tempo again changes nothing.
    graph.calls.clear();
    seq.selfChanged.ClearAll();
    Block();
    EXPECT_TRUE(graph.Of("SetSyncTempo").empty());
    EXPECT_FALSE(seq.selfChanged.Test(QRVSequencer::kTempo));
}

TEST_F(Fixture, ResetPendingResendsSettingsAndRunState)
{
    seq.Init(48000.0f, 16);
    EXPECT_EQ(seq.paramDirty, 1);
    // Drops what Init itself sent, so that the counts below come from the block alone. The 35
    // equals the number of ids from 1920 to 1954, up to Seq_IsRunning at 1955.
    graph.calls.clear();
    Block();
    EXPECT_EQ(seq.paramDirty, 0);
    // All 35 sequence parameters, then the four GUI destinations.
    EXPECT_EQ(graph.Of("SetSeqParam").size(), 35u + 4u);
    EXPECT_TRUE(graph.Has({"SetEditParam", 12, 0}));
    EXPECT_TRUE(graph.Has({"SetSetting", 13, 0}));
    EXPECT_TRUE(graph.Has({"SetSetting", 43, 0}));
    EXPECT_TRUE(graph.Has({"RecordOff"}));
    EXPECT_TRUE(graph.Has({"SetPlay", 0}));
    // "Tempo" at its default (30.0) is the bottom of its range.
    EXPECT_TRUE(graph.Has({"SetSeqParam", 1, 0}));
}

// A reset (a preset load, a panic) releases every voice: the graph lets go
// of its keys with them, and restarts its timers.
TEST_F(Fixture, ResetLetsGoOfTheKeysTheGraphHolds)
{
    Start();
    seq.Reset(false);
    EXPECT_TRUE(graph.Has({"ReleaseKeys"}));
    EXPECT_TRUE(graph.Has({"ResetTimers"}));
}

TEST_F(Fixture, ParametersForwardedBeforeAKeyAreNotForwardedAgain)
{
    seq.Init(48000.0f, 16);
    graph.calls.clear();
    // The container takes the reset first, before handing over a key.
    seq.paramDirty = 0;
    // The flag is cleared before the parameters are forwarded, so the key finds the graph up to
    // date and the block has nothing to repeat. A second round would make 78 calls instead of 39.
    seq.RefreshParameters();
    keytrig_data_t k;
    k.gate = 1;
    k.note = 60;
    seq.KeyInput(k);
    Block();
    EXPECT_EQ(graph.Of("SetSeqParam").size(), 35u + 4u);
    // The rest of the reset still happens in the block.
    EXPECT_TRUE(graph.Has({"SetPlay", 0}));
    // Later changes are forwarded as usual.
    graph.calls.clear();
    seq.SetParameterValue(1922, 3.0f);
    Block();
    EXPECT_EQ(graph.Of("SetSeqParam").size(), 1u);
}

TEST_F(Fixture, SequenceParametersAreForwardedAsSixteenBitValues)
{
    Start();
    // Whole-number parameters are scaled as offset from the lowest value x 32767 / range, with
    // half the range added first for rounding. The tempo row aims at the middle of slot 900 of
    // 2101 values, so float error cannot tip it into a neighbouring one.
    const struct {
        std::uint32_t id;
        float normalized;
        int value;
    } cases[] = {
        {1922, 1.0f, 32767},                   // Seq_TimeDiv at its top
        {1922, 0.0f, 0},                       //   and bottom
        {1923, 1.0f, 32767},                   // Seq_Gate
        {1925, 0.5f, 16644},                   // Seq_Length 33: (32 x 32767 + 31) / 63
        {1938, 1.0f, 32767},                   // Seq_Autom_Val_0 (bipolar)
        {1938, 0.0f, -32768},
        {1921, 900.5f / 2101.0f, 14043},       // Tempo 120.0: (900 x 32767 + 1050) / 2100
        {1949, 0.5f, 16384},                   // Spice: round(0.5 x 32767)
    };
    for (const auto& c : cases) {
        graph.calls.clear();
        seq.SetParameterNormalized(c.id, c.normalized);
        Block();
        EXPECT_TRUE(graph.Has({"SetSeqParam", static_cast<int>(c.id - 1920), c.value}))
            << c.id << " " << c.normalized << " got " << (graph.Of("SetSeqParam").empty() ? 0 : graph.Of("SetSeqParam")[0].b);
    }
}

// A host write to a step's automation sets that step's state to 1, and the module marks the state
// as its own change. This holds even when the write is a 0 to the state itself, as in the first
// case.
TEST_F(Fixture, AutomationFromTheHostMarksItsStep)
{
    Start();
    seq.SetParameterNormalized(1540 + 6 * 5, 0.0f);  // "ModState_S5" to 0
    Block();
    EXPECT_FLOAT_EQ(Norm(1540 + 30), 1.0f);
    EXPECT_TRUE(seq.selfChanged.Test(1540 + 30));
    // Id 1580 is value 2 of step 7; the state of the same step is 1540 + 42 = 1582.
    seq.SetParameterNormalized(1536 + 6 * 7 + 2, 0.75f);  // "Mod_S7_I2"
    Block();
    EXPECT_FLOAT_EQ(Norm(1540 + 42), 1.0f);
    // Step 1 was not written, so its state carries no mark.
    EXPECT_FALSE(seq.selfChanged.Test(1540 + 6));
}

TEST_F(Fixture, LaneDestinationsKeepCodeAndIndexInStep)
{
    Start();
    // Each lane keeps its destination twice, as a table index for the GUI (1965) and as a code
    // (1927). A write to either must update the other: index 6 gives code 4109 here.
    seq.SetParameterValue(1965, 6.0f);  // GUI destination of lane 1
    Block();
    // The code is stored as a signed 16-bit value spread over 0 to 1, hence the shift by 32768
    // before the division by 65535.
    EXPECT_FLOAT_EQ(Norm(1927), (4109.0f + 32768.0f) / 65535.0f);
    EXPECT_EQ(control[167], 4109);
    EXPECT_TRUE(seq.selfChanged.Test(1927));
    EXPECT_TRUE(graph.Has({"SetSeqParam", 7, 4109}));

    graph.calls.clear();
    // 0x1011 has no index, so the GUI side falls back to 0.
    seq.SetParameterNormalized(1927, (0x1011 + 32768.0f) / 65535.0f);  // a code outside the table
    Block();
    EXPECT_FLOAT_EQ(Plain(1965), 0.0f);

    // The two conversions are inverses over the whole table.
    for (int i = 1; i <= kAutomDestinations; ++i)
        EXPECT_EQ(AutomIndexOfCode(AutomCodeOfIndex(i)), i);
    // 0 stands for no code. Index 48 is one past the 47 entries and gets the same answer instead
    // of a read beyond the table.
    EXPECT_EQ(AutomCodeOfIndex(0), 0);
    EXPECT_EQ(AutomCodeOfIndex(48), 0);
}

TEST_F(Fixture, HostTransportDrivesTheGraphWithAutoPlay)
{
    // Set before Start, so the reset block already works with auto play and its calls are cleared
    // with the rest.
    seq.SetParameterNormalized(QRVSequencer::kAutoPlay, 1.0f);
    Start();
    ctx.playing = 1;
    ctx.songPosition = 0.0f;
    Block();
    // Start, then the bar at 0: located twice at 0.
    const auto syncs = graph.Of("SyncToHost");
    // The first block yields two transport events. The start event comes from the change to
    // playing; the bar comes from the range starting one sample before 0, where floor gives -1 and
    // the first bar is -1 + 1 = 0. Each of them locates the graph.
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].b, 1);
    EXPECT_FLOAT_EQ(syncs[0].x, 0.0f);
    EXPECT_FLOAT_EQ(syncs[1].x, 0.0f);
    EXPECT_FLOAT_EQ(Norm(QRVSequencer::kIsRunning), 1.0f);

    graph.calls.clear();
    // Going from playing to stopped gives one stop event, which must also bring the run parameter
    // back to 0.
    ctx.playing = 0;
    Block();
    EXPECT_TRUE(graph.Has({"HostStop"}));
    EXPECT_FLOAT_EQ(Norm(QRVSequencer::kIsRunning), 0.0f);
}

TEST_F(Fixture, WithoutAutoPlayTheRunParameterStartsTheGraph)
{
    Start();
    seq.SetParameterNormalized(QRVSequencer::kIsRunning, 1.0f);
    Block();
    EXPECT_TRUE(graph.Has({"SetPlay", 1}));
    ctx.playing = 1;
    ctx.songPosition = 0.0f;
    // The graph is already running through the parameter, so the host's start must send no further
    // SetPlay. It brings no position either, which leaves the bar as the single sync.
    graph.calls.clear();
    Block();
    EXPECT_TRUE(graph.Of("SetPlay").empty());
    // Host bars still re-position.
    EXPECT_EQ(graph.Of("SyncToHost").size(), 1u);
}

TEST_F(Fixture, CurrentStepIsReportedWithoutMark)
{
    Start();
    // The step is reported as step / 63. A negative step reads as 0, the same as the first step.
    const struct {
        int step;
        float normalized;
    } cases[] = {{-1, 0.0f}, {0, 0.0f}, {63, 1.0f}, {21, 21.0f / 63.0f}};
    for (const auto& c : cases) {
        graph.currentStep = c.step;
        Block();
        EXPECT_FLOAT_EQ(Norm(QRVSequencer::kCurrentStep), c.normalized) << c.step;
        EXPECT_FALSE(seq.selfChanged.Test(QRVSequencer::kCurrentStep));
    }
}

TEST_F(Fixture, MidiOutLeavesAtMost256PerBlock)
{
    Start();
    const auto& out = FakeGraph::lastInputs.midiOut;
    for (int i = 0; i < 600; ++i)
        out(0xF8, static_cast<std::uint8_t>(i & 0x7F), 0);
    EXPECT_EQ(seq.midiRing.Size(), 512u);  // the ring holds 512, the rest is dropped
    Block();
    // Of 600 messages the ring keeps the first 512, which leave as 256, 256 and 0. Event 5 still
    // carries data byte 5, so the oldest go first and in order.
    ASSERT_EQ(midiOut.count, 256u);
    EXPECT_EQ(midiOut.events[0].message[0], 0xF8);
    EXPECT_EQ(midiOut.events[5].message[1], 5);
    Block();
    EXPECT_EQ(midiOut.count, 256u);
    Block();
    EXPECT_EQ(midiOut.count, 0u);
    // The three bytes sit in the upper half with the status lowest: 0xF2 from bit 32, 0x12 from
    // bit 40 and 0x34 from bit 48. The lower 32 bits stay 0.
    EXPECT_EQ(QRVSequencer::PackMidi(0xF2, 0x12, 0x34), 0x003412F200000000ull);
}

TEST_F(Fixture, SynthSyncRecordsCarryTheTempoIntoTheClockRing)
{
    Start();
    ctx.tempo = 97.53f;
    Block();
    sync_trig_data_t r;
    r.type = 7;
    r.flags = 1;
    r.position = 23;
    r.songPos = 5;
    FakeGraph::lastInputs.synthSync(&r);
    // The tempo is written into the caller's record in hundredths of a BPM, so r itself changes.
    // In the clock event, position arrives as period and songPos as ratio.
    EXPECT_EQ(r.tempo, 9753u);
    ClockEvent e;
    ASSERT_TRUE(seq.clockRing.Pop(e));
    EXPECT_EQ(e.kind, 7);
    EXPECT_EQ(e.flags, 1);
    EXPECT_EQ(e.tempo, 9753u);
    EXPECT_EQ(e.period, 23u);
    EXPECT_EQ(e.ratio, 5);
    // The ring holds 128 events, so 72 of these 200 are dropped and the call still returns.
    for (int i = 0; i < 200; ++i)
        FakeGraph::lastInputs.synthSync(&r);
    int n = 0;
    while (seq.clockRing.Pop(e))
        ++n;
    EXPECT_EQ(n, 128);
}

TEST_F(Fixture, DiceDrawFollowsTheMersenneTwisterAndReachesTheGraph)
{
    Start();
    seq.ReseedDice(1234u);
    std::mt19937 reference(1234u);
    // 32768 divides 2^32 evenly, so the expected draw is the plain remainder of the first output.
    // It reaches the graph as parameter 30, which is id 1950 less 1920.
    const std::uint32_t expected = reference() % 32768u;
    seq.SetParameterNormalized(QRVSequencer::kLaunchDice, 1.0f);
    Block();
    EXPECT_TRUE(graph.Has({"SetSeqParam", 30, static_cast<int>(expected)}));
    EXPECT_FLOAT_EQ(Norm(QRVSequencer::kDiceSeed), expected / 32767.0f);
    EXPECT_TRUE(seq.selfChanged.Test(QRVSequencer::kDiceSeed));
    EXPECT_TRUE(seq.diceLaunched);

    // A range that does not divide 2^32 rejects the top draws: 0..2 with a
    // known generator gives x mod 3 of the first accepted output.
    seq.ReseedDice(99u);
    seq.dice.SetRange(0, 2);
    std::mt19937 ref3(99u);
    std::uint32_t x = ref3();
    // 4294967295 / 3 is 1431655765, a quotient that only x = 4294967295 reaches. Rejecting that
    // one output leaves a count divisible by 3, so 0, 1 and 2 are equally likely.
    while (x / 3u >= 4294967295u / 3u)
        x = ref3();
    EXPECT_EQ(seq.DrawDice(), static_cast<std::int32_t>(x % 3u));
}

TEST_F(Fixture, EachPrepareTakesANewSeedFromTheSystem)
{
    QRVSequencer other{"", &FakeGraph::Make};
    seq.Prepare(48000.0f, 16);
    other.Prepare(48000.0f, 16);
    std::int32_t a[4], b[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = seq.DrawDice();
        b[i] = other.DrawDice();
    }
    // Fails only if all four pairs match, so a single equal draw by chance is harmless.
    EXPECT_FALSE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]);
    // Without a prepare, the start seed 5489 gives the same draws.
    QRVSequencer fresh1{"", &FakeGraph::Make}, fresh2{"", &FakeGraph::Make};
    EXPECT_EQ(fresh1.DrawDice(), fresh2.DrawDice());
}

TEST_F(Fixture, StepModelSkipsBytesOutsideTheirRange)
{
    Start();
    // The module implements five models with Set and Get of their own; the reference selects the
    // step model.
    StepModel& model = seq;
    // Only note 0 is filled in. The other notes keep the record's defaults, which is why pitch[1]
    // reads 128 below.
    step_t s;
    s.pitch[0] = 60;
    s.velocity[0] = 90;
    s.length[0] = 3;
    s.gate = 70;
    s.state = 1;
    model.Set(StepIdx(5), &s);
    const step_t* r = model.Get(StepIdx(5));
    EXPECT_EQ(r->pitch[0], 60);
    EXPECT_EQ(r->pitch[1], 128);
    EXPECT_EQ(r->velocity[0], 90);
    EXPECT_EQ(r->length[0], 3);
    EXPECT_EQ(r->gate, 70);
    EXPECT_EQ(r->state, 1);
    // Within a step's 24 ids the gate stands at 18, the same as its byte offset in step_t: 24 x 5
    // + 18 = 138.
    EXPECT_TRUE(seq.selfChanged.Test(24 * 5 + 18));

    for (std::uint8_t bad : {std::uint8_t{0}, std::uint8_t{100}}) {
        // Works on a copy of what Get points to, so the bad bytes reach the module through Set
        // alone.
        step_t t = *model.Get(StepIdx(5));
        t.gate = bad;
        t.length[2] = 0;
        t.pitch[3] = 200;
        model.Set(StepIdx(5), &t);
        // Each bad byte is skipped on its own and the stored value stays: gate 70, length 1 and
        // pitch 128, while the rest of the record is still taken.
        EXPECT_EQ(model.Get(StepIdx(5))->gate, 70) << int(bad);
        EXPECT_EQ(model.Get(StepIdx(5))->length[2], 1);
        EXPECT_EQ(model.Get(StepIdx(5))->pitch[3], 128);
    }
}

TEST_F(Fixture, AutomationModelHalvesOnTheWayOutAndTheLastLaneDecidesTheState)
{
    Start();
    AutomModel& model = seq;
    // Full scale goes in as 1.0 and -1.0 but reads back as 16383 and -16383, half of 32767 with
    // the fraction cut. A record that is read and written back therefore does not keep its values.
    autom_t a;
    a.values[0] = 32767;
    a.values[1] = -32768;
    a.values[2] = 16384;
    a.lanes = 0x0F;
    model.Set(AutomIdx(3), &a);
    EXPECT_FLOAT_EQ(Plain(1536 + 18), 1.0f);
    EXPECT_FLOAT_EQ(Plain(1536 + 19), -1.0f);
    const autom_t* r = model.Get(AutomIdx(3));
    EXPECT_EQ(r->values[0], 16383);
    EXPECT_EQ(r->values[1], -16383);
    EXPECT_EQ(r->lanes & 0x0F, 0x0F);

    // A step has one state for its four lanes, and bit 3 decides it. 0x01 has bit 0 set but not
    // bit 3, so the state becomes 0 and the four lanes read back as off.
    a.lanes = 0x01;
    model.Set(AutomIdx(3), &a);
    EXPECT_FLOAT_EQ(Norm(1536 + 18 + 4), 0.0f);
    EXPECT_EQ(model.Get(AutomIdx(3))->lanes & 0x0F, 0);
}

TEST_F(Fixture, SequenceModelReadsOffsetBinaryAndWritesItsTargets)
{
    Start();
    SeqModel& model = seq;
    seq.SetParameterValue(QRVSequencer::kTempo, 300.0f);
    // This model spreads the range over the full signed 16 bits, from -32768 to 32767. The values
    // forwarded to the graph differ: there the lowest tempo is sent as 0.
    EXPECT_EQ(model.Get(SeqCode(1)), -32768);
    seq.SetParameterValue(QRVSequencer::kTempo, 2400.0f);
    EXPECT_EQ(model.Get(SeqCode(1)), 32767);

    model.Set(SeqCode(7), 0x101A);
    EXPECT_FLOAT_EQ(Plain(1965), 13.0f);
    EXPECT_EQ(control[167], 0x101A);
    EXPECT_TRUE(graph.Has({"SetSeqParam", 7, 0x101A}));
    const float destBefore = Norm(1927);
    // A code outside the table clears the GUI index but leaves the stored destination parameter as
    // it was.
    model.Set(SeqCode(7), 0x1011);
    EXPECT_FLOAT_EQ(Plain(1965), 0.0f);
    EXPECT_FLOAT_EQ(Norm(1927), destBefore);

    model.Set(SeqCode(19), -1234);  // lane value: control table only
    // Lane values lie four entries after the lane destinations: lane 1 has its destination at 167
    // and its value at 171.
    EXPECT_EQ(control[171], -1234);

    model.Set(SeqCode(30), 16000);
    EXPECT_FLOAT_EQ(Norm(1950), 16000.0f / 32767.0f);

    model.Set(SeqCode(10), 32767);
    EXPECT_FLOAT_EQ(Norm(1930), 1.0f);
    model.Set(SeqCode(10), 0);
    EXPECT_FLOAT_EQ(Norm(1930), 0.0f);
    EXPECT_TRUE(seq.selfChanged.Test(1930));

    // An index whose change flag lies beyond the sequencer's block is refused
    // and writes nothing; reading it answers 0.
    const size_t callsBefore = graph.calls.size();
    // Code 48 would be id 1968, one past the last. The throw has to come before any write or graph
    // call, which the unchanged call count confirms.
    EXPECT_THROW(model.Set(SeqCode(48), 100), std::out_of_range);
    EXPECT_EQ(graph.calls.size(), callsBefore);
    EXPECT_EQ(model.Get(SeqCode(48)), 0);
}

TEST_F(Fixture, EditModelTurnsThePlayStateIntoRunAndKeyPlayback)
{
    Start();
    EditModel& model = seq;
    // The values are thirds of 32767, rounded: 10922 is one third, 21845 two thirds. One third
    // means running and the full value key playback; 0 and two thirds switch both off. The order
    // of the rows also shows that each state takes back what the one before it set.
    const struct {
        short v;
        float running;
        float keyPlayback;
    } cases[] = {{10922, 1.0f, 0.0f}, {32767, 0.0f, 1.0f}, {21845, 0.0f, 0.0f}, {0, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        model.Set(EditCode(12), c.v);
        EXPECT_FLOAT_EQ(Norm(QRVSequencer::kIsRunning), c.running) << c.v;
        EXPECT_FLOAT_EQ(Norm(QRVSequencer::kKeyPlayback), c.keyPlayback) << c.v;
        EXPECT_TRUE(graph.Has({"SetEditParam", 12, c.v}));
    }
    EXPECT_EQ(model.Get(EditCode(12)), 0);
}

TEST_F(Fixture, CommandsAndSustainReachTheGraph)
{
    Start();
    // Both calls enter through CommandInput and the code decides the way: 32 goes on as an edit
    // parameter, 0 as a command.
    seq.CommandInput({32, 16000});
    EXPECT_TRUE(graph.Has({"SetEditParam", 32, 16000}));
    seq.CommandInput({0, 5});
    EXPECT_TRUE(graph.Has({"DoCommand", 0, 5}));
    EXPECT_EQ(static_cast<CommandModel&>(seq).Get(CommandCode(3)), 0);
}

TEST_F(Fixture, KeysAbove127NeverReachTheGraph)
{
    Start();
    // The graph would take any key it is given, so consumed staying 0 shows that note 200 was
    // stopped before it got there.
    graph.takeKeys = true;
    keytrig_data_t k;
    k.gate = 1;
    k.note = 200;
    seq.KeyInput(k);
    EXPECT_EQ(k.consumed, 0);
    EXPECT_TRUE(graph.Of("KeyInput").empty());
    k.note = 60;
    seq.KeyInput(k);
    EXPECT_EQ(k.consumed, 1);
}

TEST_F(Fixture, RecordSwitchesAndReRecordAtBarsInModeTwo)
{
    Start();
    seq.SetParameterNormalized(QRVSequencer::kRecord, 1.0f);
    seq.SetParameterNormalized(QRVSequencer::kRecordOverdub, 1.0f);
    // Both switches are set before the block runs, so the one StartRecord call already carries the
    // overdub flag.
    Block();
    EXPECT_TRUE(graph.Has({"StartRecord", 1}));
    seq.SetParameterValue(QRVSequencer::kSeqMode, 2.0f);
    ctx.playing = 1;
    // The earlier blocks moved the position on, and only a block that starts at 0 contains this
    // bar.
    ctx.songPosition = 0.0f;
    graph.calls.clear();
    Block();
    EXPECT_EQ(graph.Of("StartRecord").size(), 1u);  // the bar at 0
    seq.SetParameterNormalized(QRVSequencer::kRecord, 0.0f);
    Block();
    EXPECT_TRUE(graph.Has({"RecordOff"}));
}
