/*
 * Drives a real-time recorder with hand-made cursor and key records and checks what lands in a
 * fake step model. The fixture arms the recorder on step 0 of pass 1 in a four-step sequence; from
 * there a test moves the cursor, presses and releases keys, and reads back steps, slots and
 * counters. Records are handed over by address, so the recorder can report the step it chose, or a
 * refusal, in the key record itself. The last test pushes a key at a step editor that has no
 * target step.
 */
#include <gtest/gtest.h>

#include "SeqRecordFakes.h"
#include "seqrecord/RealTimeRecorder.h"

namespace {

class RealTimeRecorderFixture : public ::testing::Test {
protected:
    // Model and slot table are set before Arm and the first Cursor call, so both already work on
    // this fixture's objects. Tests that loop over cases arm again for each case.
    void SetUp() override
    {
        rec.stepModel = &model;
        rec.keySlots = &slots;
        rec.Arm();
        Cursor(0, 1, 4);
    }

    // The cursor reports a step begin at step s of pass c.
    void Cursor(int s, int c, int length = 4)
    {
        seqtrig_data_t t;
        t.type = 4;
        t.step = static_cast<std::uint8_t>(s);
        // Step and pass wrap together: step 3 of 4 in pass 1 gives nextStep 0 and nextCycle 2,
        // while step 1 gives nextStep 2 and nextCycle 1.
        t.nextStep = static_cast<std::uint8_t>((s + 1) % length);
        t.cycle = static_cast<std::uint16_t>(c);
        t.nextCycle = static_cast<std::uint16_t>(s == length - 1 ? c + 1 : c);
        t.length = static_cast<std::uint8_t>(length);
        Korvane::staff::facets::Push(rec, &t);
        // The block runs after the push, so that the per-block work sees the new position.
        rec.RunBlock();
    }

    // Pushes one key event and returns the record as the recorder left it. The cursor does not
    // move here, so the event falls on the step set by the last cursor record.
    keytrig_data_t Key(int note, bool down, std::uint8_t velocity = 90)
    {
        keytrig_data_t k;
        k.gate = down ? 1 : 0;
        k.note = static_cast<std::uint8_t>(note);
        k.velocity = velocity;
        // 77 is neither a step of the four-step sequence nor the 255 mark, so finding it again
        // means the field was left alone.
        k.recordedStep = 77;
        Korvane::staff::facets::Push(rec, &k);
        return k;
    }

    // Model and slots are declared before rec, which points to both: members are destroyed in
    // reverse order, so rec goes first.
    FakeStepModel model;
    KeySlotTable slots;
    RealTimeRecorder rec;
};

TEST_F(RealTimeRecorderFixture, LengthCountsHalfStepsFromTheKeysStep)
{
    struct Case {
        const char* name;
        int downStep, downCycle, upStep, upCycle;
        int length;
    };
    // Two half steps count for each step passed, and a release within the same step still gives 1.
    // From step 3 of pass 1 to step 1 of pass 2 are two steps, so 4. From pass 1 to pass 40 are 39
    // * 4 = 156 steps or 312 half steps, which are held at 128.
    const Case cases[] = {
        {"released within its step", 1, 1, 1, 1, 1},
        {"held for exactly one step", 1, 1, 2, 1, 2},
        {"held for three steps", 0, 1, 3, 1, 6},
        {"held across the end of the sequence", 3, 1, 1, 2, 4},
        {"held for many passes", 0, 1, 0, 40, 128},
    };
    for (const Case& c : cases) {
        // Model, slots and recorder all start afresh, or the notes and pass numbers of one case
        // would leak into the next.
        model = FakeStepModel{};
        slots.Clear();
        rec.Arm();
        Cursor(c.downStep, c.downCycle);
        const keytrig_data_t down = Key(60, true, 101);
        EXPECT_EQ(down.recordedStep, c.downStep) << c.name;
        Cursor(c.upStep, c.upCycle);
        Key(60, false);
        const step_t& s = model.steps[c.downStep];
        EXPECT_EQ(s.pitch[0], 60) << c.name;
        EXPECT_EQ(s.velocity[0], 101) << c.name;
        EXPECT_EQ(s.length[0], c.length) << c.name;
        EXPECT_EQ(s.state, 1) << c.name;
        EXPECT_EQ(slots[60].slotStep, 255) << c.name;  // gesture over: free again
        EXPECT_EQ(model.outOfRange, 0) << c.name;
    }
}

TEST_F(RealTimeRecorderFixture, ChordIsInsertedInPitchOrder)
{
    // Keys go down as 67, 60, 64 and come up as 60, 67, 64, so neither order matches the sorted
    // result.
    Key(67, true);
    Key(60, true);
    Key(64, true);
    Key(60, false);
    Key(67, false);
    EXPECT_EQ(slots[60].slotStep, RealTimeRecorder::kSlotDone);  // released, gesture still on
    Key(64, false);
    // 128 marks an empty note slot; the used slots come first, in rising pitch.
    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 64, 67, 128, 128, 128}));
    EXPECT_EQ(rec.heldCount, 0);
    EXPECT_EQ(slots[64].slotStep, 255);
}

TEST_F(RealTimeRecorderFixture, SeventhNoteReplacesTheNearestNoteNotBeingRecorded)
{
    struct Case {
        const char* name;
        int alsoHeld;  // a key of the step being recorded in the same gesture, -1 none
        std::vector<int> expected;
    };
    // Key 63 is one away from both 62 and 64. The tie takes 62, unless 62 is itself held, and then
    // 64 goes.
    const Case cases[] = {
        {"nearest on equal distance is the lower", -1, {60, 63, 64, 66, 68, 70}},
        {"the nearest is being recorded", 62, {60, 62, 63, 66, 68, 70}},
    };
    for (const Case& c : cases) {
        slots.Clear();
        slots.overdub = 1;  // keep the step's notes
        rec.Arm();
        model.steps[0] = StepWith({60, 62, 64, 66, 68, 70});
        // 62 is already among the six notes, so holding it needs no slot of its own; it only
        // protects the one it has.
        if (c.alsoHeld >= 0)
            Key(c.alsoHeld, true);
        Key(63, true);
        Key(63, false);
        // Checked while the other key is still down: being held is enough to protect its note.
        EXPECT_EQ(PitchesOf(model.steps[0]), c.expected) << c.name;
        if (c.alsoHeld >= 0)
            Key(c.alsoHeld, false);
    }
}

TEST_F(RealTimeRecorderFixture, ReplaceModeClearsPassedStepsButNotTheGesturesStart)
{
    for (int s = 0; s < 4; ++s)
        model.steps[s] = StepWith({40 + s});
    Cursor(2, 1);
    Key(60, true);                       // the gesture starts at step 2: cleared, then recorded
    Cursor(3, 1);
    Cursor(0, 2);
    Cursor(1, 2);
    Cursor(2, 2);                        // back at the start, next pass
    EXPECT_EQ(model.steps[2].pitch[0], 128);  // still empty: the key is written on release
    Key(60, false);

    EXPECT_EQ(model.steps[0].pitch[0], 128);
    EXPECT_EQ(model.steps[1].pitch[0], 128);
    EXPECT_EQ(model.steps[3].pitch[0], 128);
    EXPECT_EQ(PitchesOf(model.steps[2]), (std::vector<int>{60, 128, 128, 128, 128, 128}));
    // One full pass of four steps at two half steps each.
    EXPECT_EQ(model.steps[2].length[0], 8);
}

TEST_F(RealTimeRecorderFixture, PrepareSkipsStepsBehindTheGestureAndRepeats)
{
    struct Case {
        const char* name;
        int lastPrepared, step;
        bool fromKey, clears;
    };
    // The sequence has four steps, so 3 to 0 is a move forward and 0 to 3 a move back. A repeat of
    // the same step is prepared only for a key.
    const Case cases[] = {
        {"first step of a gesture", 255, 0, true, true},
        {"next step", 1, 2, false, true},
        {"wrap from the last step", 3, 0, false, true},
        {"going back", 2, 1, false, false},
        {"back from the first to the last step", 0, 3, false, false},
        {"back from the last step", 3, 2, false, false},
        {"same step from the per-block run", 2, 2, false, false},
        {"same step from a key", 2, 2, true, true},
    };
    for (const Case& c : cases) {
        // A fresh model has no writes yet, so WroteStep answers for this call of Prepare alone.
        model = FakeStepModel{};
        rec.Arm();
        // The gesture is faked by setting the fields directly, with no key pushed. That has to
        // follow Arm, which puts the recorder back at its start.
        rec.heldCount = 1;
        rec.firstCycle = rec.cycle;  // replace mode clears whatever it prepares
        rec.lastPrepared = static_cast<std::uint8_t>(c.lastPrepared);
        rec.Prepare(c.step, c.fromKey);
        EXPECT_EQ(model.WroteStep(c.step), c.clears) << c.name;
        EXPECT_EQ(rec.lastPrepared, c.clears ? c.step : c.lastPrepared) << c.name;
    }
    rec.heldCount = 0;  // no gesture: nothing is prepared
    model = FakeStepModel{};
    rec.Prepare(1, true);
    EXPECT_TRUE(model.writes.empty());
    // The last case left 2 here and nothing has armed since, so it is Prepare that returns the
    // mark to 255 when no key is held.
    EXPECT_EQ(rec.lastPrepared, 255);
}

TEST_F(RealTimeRecorderFixture, OverdubKeepsTheOtherNotesOfPassedSteps)
{
    slots.overdub = 1;
    model.steps[0] = StepWith({48});
    model.steps[1] = StepWith({50});
    Key(60, true);
    // The held key passes step 1, which replace mode would clear; here its 50 has to survive.
    Cursor(1, 1);
    Key(60, false);
    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{48, 60, 128, 128, 128, 128}));
    EXPECT_EQ(model.steps[1].pitch[0], 50);
}

TEST_F(RealTimeRecorderFixture, KeysThatCannotBeRecordedAreMarked)
{
    // This key stays down through the whole test, so the second press meets a slot already in use
    // and must not raise heldCount.
    Key(60, true);
    const keytrig_data_t again = Key(60, true);  // pressed twice quickly
    EXPECT_EQ(again.recordedStep, 255);
    EXPECT_EQ(rec.heldCount, 1);

    const keytrig_data_t strayUp = Key(61, false);  // never went down here
    EXPECT_EQ(strayUp.recordedStep, 255);

    rec.busy = 1;
    EXPECT_EQ(Key(62, true).recordedStep, 255);
    rec.busy = 0;

    rec.Disarm();
    EXPECT_EQ(Key(63, true).recordedStep, 77);  // not armed: untouched
}

TEST_F(RealTimeRecorderFixture, CursorCopyTakesTheStepAsNextOnAStart)
{
    seqtrig_data_t t;
    t.type = 1;
    t.step = 0;
    t.nextStep = 1;
    t.cycle = 1;
    t.nextCycle = 1;
    t.length = 8;
    Korvane::staff::facets::Push(rec, &t);
    // The start record says nextStep 1, yet the copy holds 0: step 0 is announced but has still to
    // begin. The step begin further down is copied as it stands.
    EXPECT_EQ(rec.nextStep, 0);
    EXPECT_EQ(rec.length, 8);
    t.type = 4;
    t.step = 3;
    t.nextStep = 4;
    t.cycle = 2;
    t.nextCycle = 3;
    Korvane::staff::facets::Push(rec, &t);
    EXPECT_EQ(rec.currentStep, 3);
    EXPECT_EQ(rec.nextStep, 4);
    EXPECT_EQ(rec.nextCycle, 3);
}

TEST(StepEditor, LeavesKeysUntouchedWithoutATargetStep)
{
    FakeStepModel model;
    StepEditor editor;
    // Only the model is set; the editor's target step keeps its default, which counts as none.
    editor.stepModel = &model;
    keytrig_data_t k;
    k.gate = 1;
    k.note = 60;
    k.recordedStep = 77;
    Korvane::staff::facets::Push(editor, &k);
    EXPECT_EQ(k.recordedStep, 77);
    EXPECT_TRUE(model.writes.empty());
    EXPECT_EQ(editor.GetName(), "StepEditor");
}

}  // namespace
