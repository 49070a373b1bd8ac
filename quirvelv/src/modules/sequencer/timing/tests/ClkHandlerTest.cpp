/*
 * Checks how ClkHandler turns step data and tick requests into labelled waits. The StepTiming
 * cases call the arithmetic directly; the later tests use a loop in which a trigger goes from the
 * handler to StepSource, the step data come back to the handler and then leave to StepSink. This
 * happens inside Push, so the changed trigger can be read straight afterwards. Tests that walk
 * through steps send a start (type 1) first and then type 0 requests, which return a label and the
 * ticks to wait.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "seqtiming/ClkHandler.h"

using Korvane::staff::facets::Cable;
using Korvane::staff::facets::IModuleBase;
using Korvane::staff::facets::ModuleBase;
using Korvane::staff::facets::Push;

namespace {

// Times are in ticks. The first five numbers are inputs and the rest are expected results; subOn
// and subOff belong to the repeats before the last one and are compared only when ratchets is
// above 0.
struct TimingCase {
    const char* name;
    std::uint8_t timeDiv;
    std::uint8_t swing;
    std::uint8_t swingPhase;
    std::uint8_t gate;
    std::uint8_t ratchets;
    std::uint16_t stepTicks;
    std::uint16_t subOn;
    std::uint16_t subOff;
    std::uint16_t lastOn;
    std::uint16_t lastOff;
};

class StepTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(StepTiming, ComputesOnAndOffTimes)
{
    const TimingCase& c = GetParam();
    ClkHandler clk;
    clk.timeDiv = c.timeDiv;
    clk.swing = c.swing;
    clk.swingPhase = c.swingPhase;
    clk.ComputeStepTiming(c.gate, c.ratchets);
    EXPECT_EQ(clk.stepTicks, c.stepTicks);
    if (c.ratchets > 0) {
        EXPECT_EQ(clk.subOn, c.subOn);
        EXPECT_EQ(clk.subOff, c.subOff);
    }
    EXPECT_EQ(clk.lastOn, c.lastOn);
    EXPECT_EQ(clk.lastOff, c.lastOff);
    EXPECT_EQ(clk.repeatReload, c.ratchets + 1);
    EXPECT_EQ(clk.repeatCount, c.ratchets + 1);
    // Phase 1 gives the long step of a swing pair and 0 the short one. The computation flips it,
    // so computing one step twice would swap the pair.
    EXPECT_EQ(clk.swingPhase, c.swingPhase ^ 1);
    // The waits of one step add up to the step.
    EXPECT_EQ(c.ratchets * (clk.subOn + clk.subOff) + clk.lastOn + clk.lastOff, clk.stepTicks);
}

// With swing 75, two steps of 120 ticks share their 240 as 180 and 60. Gate 100 still leaves a gap
// of 3, hence 117 + 3. With one ratchet, gate 5 is raised to 16, which makes 9 of each 60-tick
// half.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepTiming,
    ::testing::Values(
        // name, div, swing, phase, gate, ratchets, step, subOn, subOff, lastOn, lastOff
        TimingCase{"sixteenth_gate50", 10, 50, 1, 50, 0, 120, 0, 0, 60, 60},
        TimingCase{"swing75_long", 10, 75, 1, 50, 0, 180, 0, 0, 90, 90},
        TimingCase{"swing75_short", 10, 75, 0, 50, 0, 60, 0, 0, 30, 30},
        TimingCase{"gate100_is_99_gap_min3", 10, 50, 1, 100, 0, 120, 0, 0, 117, 3},
        TimingCase{"gate5_on6", 10, 50, 1, 5, 0, 120, 0, 0, 6, 114},
        TimingCase{"gate5_ratchet_raised_to_16", 10, 50, 1, 5, 1, 120, 9, 51, 9, 51},
        TimingCase{"div14_swing75_long", 14, 75, 1, 50, 0, 60, 0, 0, 30, 30},
        TimingCase{"div14_swing75_short", 14, 75, 0, 50, 0, 20, 0, 0, 10, 10},
        TimingCase{"two_ratchets_gate50", 10, 50, 1, 50, 2, 120, 19, 21, 19, 21},
        TimingCase{"dotted_half", 0, 50, 1, 50, 0, 1440, 0, 0, 720, 720},
        TimingCase{"gate1_on_min3", 13, 50, 1, 1, 0, 60, 0, 0, 3, 57}),
    [](const ::testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

TEST(ClkHandler, TimeDivisionTable)
{
    // A quarter note is 480 ticks, so index 10, a sixteenth, is 120 and index 0 is 1440, three
    // quarters. Indexes past the last entry give 0.
    const std::uint16_t expected[] = {1440, 960, 720, 640, 480, 360, 320, 240, 180, 160, 120, 90, 80, 60, 40};
    for (std::uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(ClkHandler::TicksPerStep(i), expected[i]) << i;
    EXPECT_EQ(ClkHandler::TicksPerStep(15), 0);
    EXPECT_EQ(ClkHandler::TicksPerStep(255), 0);
}

// Answers every trigger with step data of a fixed gate and ratchet count, as
// the cursor path or the arpeggiator does.
class StepSource : public ModuleBase<StepSource, seqtrig_data_t>, public ModuleBase<StepSource, step_data_t> {
public:
    static constexpr std::string_view kName = "StepSource";
    using StepPort = ModuleBase<StepSource, step_data_t>;

    // Runs while the clock handler is still forwarding the trigger, so the step data, with the
    // trigger's type copied in, reach the handler before its own push is finished.
    void Handle(seqtrig_data_t* t) override
    {
        step_data_t s{};
        s.type = t->type;
        s.gate = gate;
        s.ratchets = ratchets;
        // The port has to be named: the class has two ModuleBase bases, and a plain Forward would
        // be ambiguous.
        StepPort::Forward(&s);
    }
    using StepPort::Handle;

    std::uint8_t gate = 50;
    std::uint8_t ratchets = 0;
};

// Collects the step data leaving the clock handler.
class StepSink : public ModuleBase<StepSink, step_data_t> {
public:
    static constexpr std::string_view kName = "StepSink";
    void Handle(step_data_t* s) override { types.push_back(s->type); }
    std::vector<std::uint8_t> types;
};

struct ClkFixture {
    ClkHandler clk;
    StepSource source;
    StepSink sink;
    Cable<seqtrig_data_t, 1> toSource{{&source}};
    Cable<step_data_t, 1> back{{static_cast<IModuleBase<step_data_t>*>(&clk)}};
    Cable<step_data_t, 1> out{{&sink}};

    ClkFixture()
    {
        static_cast<IModuleBase<seqtrig_data_t>&>(clk).Connect(&toSource, 255);
        static_cast<IModuleBase<step_data_t>&>(source).Connect(&back, 255);
        static_cast<IModuleBase<step_data_t>&>(clk).Connect(&out, 255);
    }

    // Pushes a trigger of the type and returns it as it came back.
    seqtrig_data_t Trigger(std::uint8_t type)
    {
        seqtrig_data_t t{0, 0, 0, 0, 0, 0, 0};
        t.type = type;
        Push(clk, &t);
        return t;
    }
};

struct SequenceCase {
    const char* name;
    std::uint8_t ratchets;
    std::vector<std::uint8_t> types;
    std::vector<std::uint16_t> waits;
};

class StepSequence : public ::testing::TestWithParam<SequenceCase> {};

// A start, then tick requests: the labels and waits of two whole steps.
TEST_P(StepSequence, LabelsTicksAndReturnsWaits)
{
    const SequenceCase& c = GetParam();
    ClkFixture f;
    f.source.ratchets = c.ratchets;
    f.Trigger(1);
    std::vector<std::uint8_t> types;
    std::vector<std::uint16_t> waits;
    for (std::size_t i = 0; i < c.types.size(); ++i) {
        const seqtrig_data_t t = f.Trigger(0);
        types.push_back(t.type);
        waits.push_back(t.wait);
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(waits, c.waits);
    // Every trigger's step data went on to the note side.
    EXPECT_EQ(f.sink.types.size(), c.types.size() + 1);
}

// With two ratchets the step is three gates: 4 begins the step, 7 ends a gate inside it, 6 begins
// a repeat and 5 ends the last gate. The waits 19 and 21, taken three times, make 120.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepSequence,
    ::testing::Values(SequenceCase{"plain", 0, {4, 5, 4, 5}, {60, 60, 60, 60}},
                      SequenceCase{"two_ratchets",
                                   2,
                                   {4, 7, 6, 7, 6, 5, 4, 7},
                                   {19, 21, 19, 21, 19, 21, 19, 21}}),
    [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.name); });

// Sums the waits of each step (a step ends with its gate-ends trigger).
std::vector<std::uint32_t> StepLengths(ClkFixture& f, int steps)
{
    std::vector<std::uint32_t> lengths;
    std::uint32_t acc = 0;
    while (static_cast<int>(lengths.size()) < steps) {
        const seqtrig_data_t t = f.Trigger(0);
        acc += t.wait;
        if (t.type == 5) {
            lengths.push_back(acc);
            acc = 0;
        }
    }
    return lengths;
}

TEST(ClkHandler, SwingAlternatesLongFirstAfterStart)
{
    ClkFixture f;
    f.clk.swing = 75;
    f.clk.swingPhase = 0;  // a start resets the pairing
    f.Trigger(1);
    // Phase 0 alone would begin with the short step of 60; beginning with 180 shows that the start
    // set the phase back.
    EXPECT_EQ(StepLengths(f, 4), (std::vector<std::uint32_t>{180, 60, 180, 60}));
}

TEST(ClkHandler, PendingSwingWaitsForTheNextPair)
{
    ClkFixture f;
    f.Trigger(1);
    EXPECT_EQ(StepLengths(f, 1), (std::vector<std::uint32_t>{120}));
    // Set in the middle of a pair: the second step of the pair keeps swing 50.
    f.clk.pendingSwing = 75;
    // The first 120 completes the pair at the old swing. Then the new value is taken over,
    // pendingSwing goes back to 0, and the next pair is 180 and 60.
    EXPECT_EQ(StepLengths(f, 3), (std::vector<std::uint32_t>{120, 180, 60}));
    EXPECT_EQ(f.clk.pendingSwing, 0);
    EXPECT_EQ(f.clk.swing, 75);
}

TEST(ClkHandler, RepositionRecomputesWithoutResettingSwingPairing)
{
    ClkFixture f;
    f.clk.swing = 75;
    f.Trigger(1);               // long step timing ready
    EXPECT_EQ(f.clk.stepTicks, 180);
    f.Trigger(2);               // re-position: computes the next (short) step
    // Had the re-position reset the pairing as a start does, this would be 180 again.
    EXPECT_EQ(f.clk.stepTicks, 60);
    EXPECT_EQ(f.clk.timingReady, 1);
    const seqtrig_data_t t = f.Trigger(0);
    EXPECT_EQ(t.type, 4);
    EXPECT_EQ(t.wait, 30);      // the re-positioned step is not computed again
    EXPECT_EQ(f.clk.timingReady, 0);
}

TEST(ClkHandler, OtherTriggerTypesPassUnlabelled)
{
    ClkFixture f;
    // Preset so that the test can see waitOut copied into the trigger's wait even for a type that
    // gets no label.
    f.clk.waitOut = 42;
    const seqtrig_data_t t = f.Trigger(3);
    EXPECT_EQ(t.type, 3);
    EXPECT_EQ(t.wait, 42);
    EXPECT_EQ(f.clk.GetName(), "ClkHandler");
}

}  // namespace
