/*
 * Drives a StepRecorder with timed key presses and releases and checks the steps it writes, the
 * key slots it updates and the step number it moves to. Key sets the fake clock and pushes one key
 * record through the recorder, which writes to the fake model and reports each advance to a
 * callback that stands in for the graph. Time moves just when a test changes now, so the release
 * timeout has to be run by hand. Some tests skip the keys and call AddNote or FinishKey directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SeqRecordFakes.h"
#include "seqrecord/StepRecorder.h"

namespace {

constexpr std::uint32_t kMs = 10'000;  // clock units per millisecond

class StepRecorderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec.stepModel = &model;
        rec.keySlots = &slots;
        // The recorder reads the time through this callback, so assigning now is all a test does
        // to let time pass.
        rec.clock = Korvane::Quirvel::ClockFn(this, [](void* o) { return static_cast<StepRecorderFixture*>(o)->now; });
        rec.stepAdvanced = StepRecorder::StepAdvancedFn(this, [](void* o, int s) {
            auto* f = static_cast<StepRecorderFixture*>(o);
            f->advanced.push_back(s);
            // s is the step being moved to, not the one just finished: with length 2 the recording
            // ends when step 1 is done and s is 2.
            if (s >= f->length) {
                // What the graph does at the end of the sequence.
                f->slots.Unrecord();
                f->rec.Disarm();
                return false;
            }
            return true;
        });
        rec.Arm();
    }

    keytrig_data_t Key(int note, bool down, std::uint32_t at, std::uint8_t velocity = 90)
    {
        now = at;
        keytrig_data_t k;
        k.gate = down ? 1 : 0;
        k.note = static_cast<std::uint8_t>(note);
        k.velocity = velocity;
        // 77 is neither a step (0..63) nor the 255 of a rejected key, so a test can tell a record
        // the recorder left alone from one it answered.
        k.recordedStep = 77;
        Korvane::staff::facets::Push(rec, &k);
        return k;
    }

    FakeStepModel model;
    KeySlotTable slots;
    StepRecorder rec;
    std::uint32_t now = 0;
    int length = 64;
    std::vector<int> advanced;
};

TEST_F(StepRecorderFixture, ChordGoesIntoOneStepSortedAndRecorderMovesOn)
{
    Key(67, true, 100 * kMs);
    Key(60, true, 101 * kMs);
    Key(64, true, 102 * kMs);
    EXPECT_EQ(rec.chordGate, 1);
    Key(60, false, 300 * kMs);
    Key(67, false, 301 * kMs);
    // The step is finished by the last key to go up, and that record already carries the new step
    // number.
    const keytrig_data_t last = Key(64, false, 302 * kMs);

    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 64, 67, 128, 128, 128}));
    EXPECT_EQ(model.steps[0].state, 1);
    EXPECT_EQ(model.steps[0].length[0], 1);
    EXPECT_EQ(model.steps[0].velocity[0], 90);
    EXPECT_EQ(rec.recStep, 1);
    EXPECT_EQ(last.recordedStep, 1);
    EXPECT_EQ(advanced, (std::vector<int>{1}));
    EXPECT_EQ(rec.downCount, 0);
    EXPECT_EQ(slots[60].slotStep, 255);
}

TEST_F(StepRecorderFixture, SeventhKeyOfAFullChordIsNotRecordedWithoutOverdub)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Key(60 + i, true, (100 + i) * kMs).recordedStep, 0);
    const keytrig_data_t seventh = Key(72, true, 107 * kMs);
    EXPECT_EQ(seventh.recordedStep, 255);
    EXPECT_EQ(slots[72].slotStep, 255);
    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 61, 62, 63, 64, 65}));
}

TEST_F(StepRecorderFixture, OverdubReplacesTheNearestNoteWhoseKeyIsNotHeld)
{
    struct Case {
        const char* name;
        std::vector<int> heldKeys;  // keys recorded and still held
        int key;
        std::vector<int> expected;
    };
    // Distance is counted in pitch. For key 63, 62 and 64 are both 1 away and 62 goes; if both are
    // held, 60 and 66 are next at 3 away and 60 goes. The new note takes the place of the old one
    // without sorting, hence 63 before 62 in that case.
    const Case cases[] = {
        {"equal distance: the lower goes", {}, 63, {60, 63, 64, 66, 68, 70}},
        {"nearest is held: the next nearest goes", {62}, 63, {60, 62, 63, 66, 68, 70}},
        {"both neighbours held: the lower of the next pair goes", {62, 64}, 63, {63, 62, 64, 66, 68, 70}},
        {"far below", {}, 10, {10, 62, 64, 66, 68, 70}},
        {"every note held: the last candidate goes", {60, 62, 64, 66, 68, 70}, 63, {60, 62, 64, 66, 63, 70}},
    };
    for (const Case& c : cases) {
        rec.Arm();
        slots.overdub = 1;
        // Written straight into the array, so the step is full again for each case and AddNote has
        // to replace a note.
        model.steps[0] = StepWith({60, 62, 64, 66, 68, 70});
        for (int k : c.heldKeys)
            slots[k].slotStep = 0;
        EXPECT_TRUE(rec.AddNote(0, c.key, 99)) << c.name;
        EXPECT_EQ(PitchesOf(model.steps[0]), c.expected) << c.name;
    }
}

TEST_F(StepRecorderFixture, LegatoPressMovesTheLaterKeyToTheNextStep)
{
    Key(60, true, 100 * kMs);          // C
    Key(62, true, 120 * kMs);          // D, 20 ms later: no chord
    EXPECT_EQ(rec.chordGate, 0);
    // D was pressed too late for a chord, yet it was first put into step 0 with C. The release of
    // C shows that D belongs to the next step, so D is taken out of step 0 and its slot is pointed
    // at step 1.
    const keytrig_data_t upC = Key(60, false, 122 * kMs);  // C released 2 ms after D

    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 128, 128, 128, 128, 128}));
    EXPECT_EQ(model.steps[0].length[0], 1);
    EXPECT_EQ(model.steps[1].pitch[0], 62);
    EXPECT_EQ(slots[62].slotStep, 1);
    EXPECT_EQ(rec.recStep, 1);
    EXPECT_EQ(upC.recordedStep, 1);
    EXPECT_EQ(advanced, (std::vector<int>{1}));

    Key(62, false, 400 * kMs);         // releasing D finishes D's step
    EXPECT_EQ(PitchesOf(model.steps[1]), (std::vector<int>{62, 128, 128, 128, 128, 128}));
    EXPECT_EQ(model.steps[1].length[0], 1);
    EXPECT_EQ(model.steps[1].state, 1);
    EXPECT_EQ(rec.recStep, 2);
    EXPECT_EQ(advanced, (std::vector<int>{1, 2}));
}

// The model holds 64 steps: nothing the recorder does reaches step 64.
TEST_F(StepRecorderFixture, NeverAddressesStepSixtyFourOrBeyond)
{
    struct Case {
        const char* name;
        bool legato;           // a legato move while the last step is recorded
        bool endsRecording;    // the graph stops the recording at 64
    };
    const Case cases[] = {
        {"legato at step 63", true, true},
        {"legato at step 63, recording not stopped", true, false},
        {"plain step 63, recording not stopped", false, false},
    };
    for (const Case& c : cases) {
        // Clears the steps, the write log and the outOfRange counter for each case. The recorder's
        // pointer stays valid because the same object is assigned to.
        model = FakeStepModel{};
        advanced.clear();
        // With 1000 the callback returns true at 64, so the recorder itself has to stop there.
        length = c.endsRecording ? 64 : 1000;
        rec.Arm();
        rec.recStep = 63;

        Key(60, true, 1000 * kMs);
        if (c.legato) {
            Key(62, true, 1020 * kMs);
            Key(60, false, 1022 * kMs);   // would move D to step 64
            Key(62, false, 1300 * kMs);
            // There is no step to move D to, so it stays beside C in step 63.
            EXPECT_EQ(PitchesOf(model.steps[63]), (std::vector<int>{60, 62, 128, 128, 128, 128})) << c.name;
        } else {
            Key(60, false, 1300 * kMs);
            EXPECT_EQ(model.steps[63].pitch[0], 60) << c.name;
        }
        EXPECT_EQ(advanced, (std::vector<int>{64})) << c.name;
        EXPECT_EQ(rec.recStep, 64) << c.name;

        // Keys after the last step are not recorded, and the step number
        // does not run on.
        rec.armed = 1;
        const keytrig_data_t late = Key(64, true, 2000 * kMs);
        EXPECT_EQ(late.recordedStep, 255) << c.name;
        Key(64, false, 2100 * kMs);
        // The release of an unrecorded key normally moves the recorder on by one step; at 64 it
        // must not, whether the key was pressed late (64) or not at all (65).
        Key(65, false, 2200 * kMs);
        EXPECT_LE(rec.recStep, 64) << c.name;
        rec.RunReleaseTimeout();
        EXPECT_EQ(model.outOfRange, 0) << c.name;
        for (int w : model.writes)
            EXPECT_LT(w, 64) << c.name;
    }
}

TEST_F(StepRecorderFixture, FinishKeyLengthCountsHalfSteps)
{
    struct Case {
        int slotStep, recStep, extra, length;
    };
    // The length is twice the steps passed plus extra: from step 0 to 2 with extra 1 it is 2 * 2 +
    // 1 = 5. A result above 128 or below zero becomes 1, so 63 * 2 + 2 = 128 is kept while 129 is
    // not.
    const Case cases[] = {
        {0, 0, 1, 1},     // released within its own step
        {0, 2, 1, 5},     // held across two step advances
        {3, 3, 2, 2},     // settled by the release timeout
        {0, 63, 2, 128},
        {0, 63, 3, 1},    // above 128
        {5, 3, 1, 1},     // negative
    };
    for (const Case& c : cases) {
        rec.Arm();
        // The slot is filled by hand as if key 48 had been recorded with velocity 80. Its third
        // value, 2, gives the note's place in the step, which is why index 2 is checked below.
        slots[48] = KeySlot{static_cast<std::uint8_t>(c.slotStep), 80, 2};
        rec.recStep = static_cast<std::uint8_t>(c.recStep);
        rec.FinishKey(48, c.extra);
        const step_t& s = model.steps[c.slotStep];
        EXPECT_EQ(s.pitch[2], 48);
        EXPECT_EQ(s.velocity[2], 80);
        EXPECT_EQ(s.length[2], c.length) << c.slotStep << " " << c.recStep << " " << c.extra;
        EXPECT_EQ(s.state, 1);
        EXPECT_EQ(slots[48].slotStep, 255);
        EXPECT_EQ(rec.touchedSteps, std::uint64_t{1} << c.slotStep);
    }
    rec.Arm();
    model.writes.clear();
    // The last case left the slot of key 48 at 255, so there is no step to finish.
    rec.FinishKey(48, 1);  // not recorded: nothing
    EXPECT_TRUE(model.writes.empty());
}

TEST_F(StepRecorderFixture, KeyReleasedFromAHeldChordIsTakenOutAfterTheTimeout)
{
    Key(60, true, 100 * kMs);
    Key(64, true, 101 * kMs);
    Key(67, true, 102 * kMs);
    // With other keys of the chord still down, the release does not remove the note at once;
    // RunReleaseTimeout decides that later.
    Key(64, false, 110 * kMs);
    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 64, 67, 128, 128, 128}));

    now = 140 * kMs;  // 30 ms after the release: not yet
    rec.RunReleaseTimeout();
    EXPECT_EQ(model.steps[0].pitch[1], 64);

    now = 170 * kMs;  // 60 ms after the release
    rec.RunReleaseTimeout();
    // The note is blanked where it stands, so 67 keeps index 2 while its key is still held. The
    // gap closes when the chord is finished.
    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 128, 67, 128, 128, 128}));
    EXPECT_EQ(slots[64].slotStep, 255);
    EXPECT_EQ(slots[64].slotFlags & kSlotReleased, 0);

    Key(60, false, 300 * kMs);
    Key(67, false, 301 * kMs);
    EXPECT_EQ(PitchesOf(model.steps[0]), (std::vector<int>{60, 67, 128, 128, 128, 128}));
    EXPECT_EQ(rec.recStep, 1);
}

TEST_F(StepRecorderFixture, ReleaseOfAnUnrecordedKeyMovesOnWithoutWritingTheStep)
{
    model.steps[0] = StepWith({50});
    model.writes.clear();
    // There was no press before this release, so it acts as a skip: step 0 keeps its 50 and the
    // recorder goes to step 1.
    const keytrig_data_t up = Key(70, false, 100 * kMs);
    EXPECT_EQ(rec.recStep, 1);
    EXPECT_EQ(advanced, (std::vector<int>{1}));
    EXPECT_FALSE(model.WroteStep(0));
    EXPECT_EQ(up.recordedStep, 77);  // not recorded: left alone
}

TEST_F(StepRecorderFixture, NotArmedLeavesKeysUntouched)
{
    rec.Disarm();
    const keytrig_data_t k = Key(60, true, 100 * kMs);
    EXPECT_EQ(k.recordedStep, 77);
    EXPECT_TRUE(model.writes.empty());
}

TEST_F(StepRecorderFixture, RecordingEndsAtTheSequenceLength)
{
    length = 2;
    for (int i = 0; i < 3; ++i) {
        Key(60 + i, true, (100 + 100 * i) * kMs);
        Key(60 + i, false, (150 + 100 * i) * kMs);
    }
    EXPECT_EQ(advanced, (std::vector<int>{1, 2}));
    EXPECT_EQ(rec.armed, 0);
    EXPECT_EQ(model.steps[0].pitch[0], 60);
    EXPECT_EQ(model.steps[1].pitch[0], 61);
    // The third key comes after the callback has disarmed the recorder, so step 2 still has its
    // default empty pitch.
    EXPECT_EQ(model.steps[2].pitch[0], 128);
}

}  // namespace
