/*
 * Checks how a sequence trigger is turned into a step record, and how stored steps are tidied.
 * Triggers of type 1, 2 and 4 bring the notes of the step along with the automation of that step
 * and the next; the other types pass on only type and step. Both fake models log their use, which
 * lets the tests check for reads out of range and for needless writes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SeqRecordFakes.h"
#include "seqrecord/SeqDataFiller.h"

namespace {

// Collects what leaves through a step cable.
struct FillerStepSink final : Korvane::staff::facets::ModuleBase<FillerStepSink, step_data_t> {
    static constexpr std::string_view kName = "FillerStepSink";
    void Handle(step_data_t* s) override { got.push_back(*s); }
    std::vector<step_data_t> got;
};

class SeqDataFillerFixture : public ::testing::Test {
protected:
    // Filling is switched on here because the tests expect records by default; the cases for the
    // closed path turn it off themselves.
    void SetUp() override
    {
        filler.stepModel = &steps;
        filler.automModel = &autom;
        filler.fillEnabled = 1;
        cable.Attach(0, &sink);
        static_cast<SeqDataFiller::StepPort&>(filler).Connect(&cable, 255);
    }

    // The next step matters only for triggers that carry data, where it selects the second
    // automation record.
    void Trigger(int type, int step, int next = 0)
    {
        seqtrig_data_t t;
        t.type = static_cast<std::uint8_t>(type);
        t.step = static_cast<std::uint8_t>(step);
        t.nextStep = static_cast<std::uint8_t>(next);
        Korvane::staff::facets::Push(filler, &t);
    }

    FakeStepModel steps;
    FakeAutomModel autom;
    SeqDataFiller filler;
    FillerStepSink sink;
    Korvane::staff::facets::Cable<step_data_t, 1> cable;
};

TEST_F(SeqDataFillerFixture, StepTriggersCarryTheStepAndBothAutomationRecords)
{
    // Steps 3 and 4 get different values in different lanes, so a mix-up of the two automation
    // records would show. Bit 0 of lanes goes with values[0], bit 2 with values[2].
    steps.steps[3] = StepWith({60, 64});
    steps.steps[3].velocity[1] = 33;
    steps.steps[3].length[1] = 4;
    steps.steps[3].gate = 80;
    steps.steps[3].reserved[2] = 9;
    autom.records[3].values[0] = 1000;
    autom.records[3].lanes = 0x01;
    autom.records[4].values[2] = -500;
    autom.records[4].lanes = 0x04;

    for (int type : {1, 2, 4}) {
        sink.got.clear();
        Trigger(type, 3, 4);
        ASSERT_EQ(sink.got.size(), 1u) << type;
        const step_data_t& d = sink.got[0];
        EXPECT_EQ(d.type, type);
        EXPECT_EQ(d.step, 3);
        EXPECT_EQ(d.notes[0], 60);
        EXPECT_EQ(d.notes[1], 64);
        EXPECT_EQ(d.notes[2], 128);
        EXPECT_EQ(d.velocities[1], 33);
        EXPECT_EQ(d.lengths[1], 4);
        EXPECT_EQ(d.state, 1);
        EXPECT_EQ(d.reserved[2], 9);
        EXPECT_EQ(d.gate, 50);  // the sequence gate, not the step's 80
        EXPECT_EQ(d.autom.values[0], 1000);
        EXPECT_EQ(d.autom.lanes, 0x01);
        EXPECT_EQ(d.nextAutom.values[2], -500);
        EXPECT_EQ(d.nextAutom.lanes, 0x04);
        EXPECT_EQ(d.refNote, 128);
    }
    // With the sequence gate changed, the record follows it, while the step still stores 80.
    filler.seqGate = 99;
    sink.got.clear();
    Trigger(4, 3, 4);
    EXPECT_EQ(sink.got.at(0).gate, 99);
}

TEST_F(SeqDataFillerFixture, OtherTriggersCarryOnlyTypeAndStep)
{
    // The step does hold a note, so the 128 below shows that it was not copied.
    steps.steps[5] = StepWith({70});
    for (int type : {0, 3, 5, 6, 7}) {
        sink.got.clear();
        Trigger(type, 5, 6);
        ASSERT_EQ(sink.got.size(), 1u) << type;
        const step_data_t& d = sink.got[0];
        EXPECT_EQ(d.type, type);
        EXPECT_EQ(d.step, 5);
        EXPECT_EQ(d.notes[0], 128) << type;
        EXPECT_EQ(d.state, 0);
        EXPECT_EQ(d.gate, 50);
        EXPECT_EQ(d.autom.lanes, 0);
    }
}

TEST_F(SeqDataFillerFixture, NothingIsSentForStepsOutsideTheSequenceOrWhileOff)
{
    struct Case {
        const char* name;
        int type, step;
        bool enabled;
    };
    // The model has steps 0 to 63, so 64 is the first one outside. With the path off even a stop
    // is held back.
    const Case cases[] = {
        {"step 200", 4, 200, true},
        {"no step yet", 1, 255, true},
        {"step 64 is beyond the model", 4, 64, true},
        {"path off", 4, 3, false},
        {"path off, stop", 3, 3, false},
    };
    for (const Case& c : cases) {
        sink.got.clear();
        filler.fillEnabled = c.enabled ? 1 : 0;
        Trigger(c.type, c.step, 0);
        EXPECT_TRUE(sink.got.empty()) << c.name;
    }
    // The sink alone could not tell a refused step from one that was read and then dropped; these
    // counters show that no model was asked.
    EXPECT_EQ(steps.outOfRange, 0);
    EXPECT_EQ(autom.outOfRange, 0);
}

TEST_F(SeqDataFillerFixture, NormalizeStepsEmptiesRestsAndStepsBeyondTheLength)
{
    // The pitch depends on the step, 40 for step 0 and 55 for step 15, so a step that is kept can
    // be told from one that was moved.
    for (int s = 0; s < 64; ++s) {
        steps.steps[s] = StepWith({40 + s % 20}, 1);
        autom.records[s].values[0] = 100;
        autom.records[s].values[1] = 200;
        autom.records[s].values[2] = 300;
        autom.records[s].values[3] = 400;
        // 0x35 is 0011 0101. Lanes 1 and 3 are off, so their 200 and 400 are stale and must become
        // 0, while 100 and 300 stay.
        autom.records[s].lanes = 0x35;  // lanes 0 and 2, plus bits the models keep
    }
    steps.steps[2].state = 0;  // a rest with a stale note
    filler.NormalizeSteps(16);

    EXPECT_EQ(steps.steps[0].pitch[0], 40);
    EXPECT_EQ(steps.steps[2].pitch[0], 128);
    EXPECT_EQ(steps.steps[15].pitch[0], 55);
    EXPECT_EQ(autom.records[15].values[0], 100);
    EXPECT_EQ(autom.records[15].values[1], 0);
    EXPECT_EQ(autom.records[15].values[2], 300);
    EXPECT_EQ(autom.records[15].values[3], 0);
    for (int s = 16; s < 64; ++s) {
        EXPECT_EQ(steps.steps[s].pitch[0], 128) << s;
        EXPECT_EQ(steps.steps[s].state, 0) << s;
        EXPECT_EQ(autom.records[s].values[0], 0) << s;
        EXPECT_EQ(autom.records[s].values[2], 0) << s;
        // Clearing the four lane bits turns 0x35 into 0x30; the upper bits survive past the
        // length.
        EXPECT_EQ(autom.records[s].lanes, 0x30) << s;
    }

    // Length 0 puts even step 0 beyond the end. Its lanes are expected to be 0 here, not the 0x30
    // seen above.
    filler.NormalizeSteps(0);
    EXPECT_EQ(steps.steps[0].pitch[0], 128);
    EXPECT_EQ(autom.records[0].lanes, 0);
    EXPECT_EQ(steps.outOfRange + autom.outOfRange, 0);
}

// What is already clean is not written again: each write of the models is
// an edit the host hears of.
TEST_F(SeqDataFillerFixture, NormalizeStepsWritesOnlyWhatChanges)
{
    steps.steps[1] = StepWith({62});
    // Only the pitch is set and the state stays 0, so a check of the state alone would miss this
    // step.
    steps.steps[20].pitch[0] = 70;  // past the length
    filler.NormalizeSteps(16);
    // Step 1 lies within the length and needs no change, so it must not appear in the list.
    EXPECT_EQ(steps.writes, std::vector<int>{20});
    steps.writes.clear();
    // A second run over tidy data finds nothing to do, so calling it again causes no further
    // edits.
    filler.NormalizeSteps(16);
    EXPECT_TRUE(steps.writes.empty());
}

}  // namespace
