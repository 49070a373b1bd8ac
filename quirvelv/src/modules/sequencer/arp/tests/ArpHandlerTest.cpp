#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ArpRig.h"

using arptest::ArpRig;
using arptest::Val;

namespace {

struct ModeCase {
    std::string name;
    ArpMode mode;
    int range;
    std::vector<int> notes;  // first notes of successive steps
    int firstCycleEndAt;     // 1-based step whose advance ends the cycle, 0 = none within the list
};

// Keys G, C, E pressed in that order with the mode and range set first.
class ArpModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ArpModes, PlaysTheModeOrderAndEndsTheCycleOnTime)
{
    const ModeCase& c = GetParam();
    ArpRig rig;
    rig.arp.SetModeValue(Val(static_cast<int>(c.mode), 8));
    rig.arp.SetOctaveValue(Val(c.range, 4));
    rig.Key(67, true);
    rig.Key(60, true);
    rig.Key(64, true);

    int cycleEndAt = 0;
    std::vector<int> played;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
        played.push_back(rig.Step());
        if (cycleEndAt == 0 && rig.cycleEnds > 0)
            cycleEndAt = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(played, c.notes);
    EXPECT_EQ(cycleEndAt, c.firstCycleEndAt);
}

INSTANTIATE_TEST_SUITE_P(
    Arpeggiator, ArpModes,
    ::testing::Values(
        ModeCase{"UpOneOctave", ArpMode::Up, 0, {60, 64, 67, 60, 64, 67}, 4},
        ModeCase{"UpTwoOctaves", ArpMode::Up, 1, {60, 64, 67, 72, 76, 79, 60}, 7},
        ModeCase{"DownOneOctave", ArpMode::Down, 0, {67, 64, 60, 67, 64, 60}, 4},
        ModeCase{"DownTwoOctaves", ArpMode::Down, 1, {79, 76, 72, 67, 64, 60, 79}, 7},
        ModeCase{"UpDownOneOctave", ArpMode::UpDown, 0, {60, 64, 67, 64, 60, 64, 67, 64}, 6},
        ModeCase{"UpDownTwoOctaves", ArpMode::UpDown, 1, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}, 12},
        ModeCase{"AsPlayed", ArpMode::AsPlayed, 0, {67, 60, 64, 67, 60, 64}, 4},
        ModeCase{"ChordTwoOctaves", ArpMode::Chord, 1, {60, 72, 60, 72}, 3},
        // The random, pattern and walk orders follow the arpeggiator's own
        // generator from its start state 2519810405 (in pattern mode the
        // octave setting redraws the 16 octave offsets first).
        ModeCase{"Random", ArpMode::Random, 1, {79, 60, 76, 76, 67, 72, 60, 60}, 4},
        ModeCase{"Pattern", ArpMode::Pattern, 0,
                 {67, 60, 60, 60, 67, 64, 64, 60, 67, 64, 67, 60, 60, 60, 67, 60, 67}, 17},
        ModeCase{"Walk", ArpMode::Walk, 1, {60, 64, 60, 64, 64, 60, 64, 60, 64, 67, 67, 64}, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(ArpHandler, ChordStepCarriesEveryHeldKeyWithItsVelocity)
{
    ArpRig rig;
    rig.arp.SetModeValue(Val(7, 8));
    rig.arp.SetOctaveValue(Val(1, 4));
    rig.Key(64, true, 70);
    rig.Key(60, true, 80);
    rig.Key(67, true, 90);
    const step_data_t first = rig.Trigger(4);
    EXPECT_EQ(std::vector<int>(first.notes, first.notes + 6), (std::vector<int>{60, 64, 67, 128, 128, 128}));
    EXPECT_EQ(std::vector<int>(first.velocities, first.velocities + 3), (std::vector<int>{80, 70, 90}));
    const step_data_t second = rig.Trigger(4);
    EXPECT_EQ(std::vector<int>(second.notes, second.notes + 3), (std::vector<int>{72, 76, 79}));
}

TEST(ArpHandler, StepRecordCarriesGateStateReferenceNoteAndStep)
{
    ArpRig rig;
    rig.arp.SetGateValue(32767);  // 99 positions: the last one is gate 99
    rig.Key(62, true, 77);
    rig.Key(60, true, 55);
    const step_data_t s = rig.Trigger(4);
    EXPECT_EQ(s.type, 4);
    EXPECT_EQ(s.notes[0], 60);
    EXPECT_EQ(s.velocities[0], 55);
    EXPECT_EQ(s.refNote, 60);
    EXPECT_EQ(s.gate, 99);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.step, 0);
    EXPECT_EQ(s.lengths[0], 1);

    // A gate-end trigger answers with an empty step of the same gate.
    const step_data_t end = rig.Trigger(5);
    EXPECT_EQ(end.type, 5);
    EXPECT_EQ(end.notes[0], 128);
    EXPECT_EQ(end.gate, 99);
    EXPECT_EQ(end.refNote, 128);

    // Without keys the step is a rest.
    rig.Key(62, false);
    rig.Key(60, false);
    const step_data_t rest = rig.Trigger(4);
    EXPECT_EQ(rest.state, 0);
    EXPECT_EQ(rest.notes[0], 128);
}

TEST(ArpHandler, DisabledArpeggiatorSendsNothingAndLeavesKeysUnconsumed)
{
    ArpRig rig;
    rig.arp.SetEnabled(false);
    const keytrig_data_t k = rig.Key(60, true);
    EXPECT_EQ(k.consumed, 0);
    EXPECT_EQ(rig.arp.KeyCount(), 1);  // the key is still tracked
    rig.Trigger(4);
    EXPECT_TRUE(rig.capture.steps.empty());

    rig.arp.SetEnabled(true);
    EXPECT_EQ(rig.Key(62, true).consumed, 1);
}

TEST(ArpHandler, SixtyFifthKeyAndDuplicatesAreIgnored)
{
    ArpRig rig;
    for (int n = 0; n < 64; ++n)
        rig.Key(n, true);
    EXPECT_EQ(rig.arp.KeyCount(), 64);
    rig.Key(100, true);
    EXPECT_EQ(rig.arp.KeyCount(), 64);
    rig.Key(10, false);
    rig.Key(100, false);  // never added: nothing else changes
    EXPECT_EQ(rig.arp.KeyCount(), 63);

    ArpRig dup;
    dup.Key(60, true);
    dup.Key(60, true);
    EXPECT_EQ(dup.arp.KeyCount(), 1);
}

TEST(ArpHandler, RepeatPlaysEachPositionTwiceAndSurvivesModeChanges)
{
    ArpRig rig;
    rig.arp.SetRepeatValue(32767);
    rig.Key(60, true);
    rig.Key(64, true);
    rig.Key(67, true);
    EXPECT_EQ(rig.Steps(6), (std::vector<int>{60, 60, 64, 64, 67, 67}));

    // Mid-pair mode change: the countdown keeps running, so the position
    // played last (G) plays once more before the new order moves on.
    rig.Step();  // C, first of its pair
    rig.arp.SetModeValue(Val(1, 8));
    EXPECT_EQ(rig.Step(), 60);
    EXPECT_EQ(rig.Step(), 67);

    // Setting "Arp_Repeat" again resets the countdown.
    rig.arp.SetRepeatValue(0);
    EXPECT_EQ(rig.Steps(3), (std::vector<int>{64, 60, 67}));
}

TEST(ArpHandler, KeyInsertedBelowThePositionKeepsTheOrderGoing)
{
    ArpRig rig;
    rig.Key(60, true);
    rig.Key(64, true);
    rig.Key(67, true);
    EXPECT_EQ(rig.Step(), 60);
    EXPECT_EQ(rig.Step(), 64);
    rig.Key(62, true);  // below E: E moves up one place
    EXPECT_EQ(rig.Steps(5), (std::vector<int>{67, 60, 62, 64, 67}));
}

TEST(ArpHandler, KeyRemovedBelowThePositionKeepsTheOrderGoing)
{
    ArpRig rig;
    for (int n : {60, 62, 64, 67})
        rig.Key(n, true);
    EXPECT_EQ(rig.Steps(3), (std::vector<int>{60, 62, 64}));
    rig.Key(60, false);
    EXPECT_EQ(rig.Steps(4), (std::vector<int>{67, 62, 64, 67}));
}

TEST(ArpHandler, UpDownWithOneKeyPlaysItEveryStep)
{
    ArpRig rig;
    rig.arp.SetModeValue(Val(2, 8));
    rig.Key(60, true);
    EXPECT_EQ(rig.Steps(5), (std::vector<int>{60, 60, 60, 60, 60}));
}

TEST(ArpHandler, HoldKeepsReleasedKeysUntilTheNextGesture)
{
    ArpRig rig;
    rig.arp.SetHold(true);
    rig.Key(60, true);
    rig.Key(64, true);
    rig.Key(60, false);
    rig.Key(64, false);
    EXPECT_EQ(rig.arp.KeyCount(), 2);
    EXPECT_EQ(rig.Steps(3), (std::vector<int>{60, 64, 60}));

    rig.Key(70, true);  // all keys were up: the new key replaces the set
    EXPECT_EQ(rig.arp.KeyCount(), 1);
    EXPECT_EQ(rig.arp.SortedKey(0).note, 70);
    rig.Key(72, true);  // same gesture: added
    EXPECT_EQ(rig.arp.KeyCount(), 2);

    // The pedal going up clears the held keys.
    rig.arp.SetHold(false);
    EXPECT_EQ(rig.arp.KeyCount(), 0);
    EXPECT_EQ(rig.Trigger(4).state, 0);
}

TEST(ArpHandler, PatternLengthOf64IsRefused)
{
    ArpRig rig;
    EXPECT_EQ(rig.arp.PatternLength(), 16);
    rig.arp.SetPatternLengthValue(Val(40, 64));
    EXPECT_EQ(rig.arp.PatternLength(), 41);
    rig.arp.SetPatternLengthValue(32767);  // position 63: length 64
    EXPECT_EQ(rig.arp.PatternLength(), 41);
    rig.arp.SetPatternLengthValue(0);
    EXPECT_EQ(rig.arp.PatternLength(), 1);
}

TEST(ArpHandler, SettingsReadTheirPositions)
{
    struct Case {
        int value;
        int mode, range, gate;
    };
    const Case cases[] = {
        {0, 0, 0, 1},
        {32767, 7, 3, 99},
        {16384, 4, 2, 50},
        {-32767, 0, 0, 1},  // negative values stay at the first position
    };
    for (const Case& c : cases) {
        ArpRig rig;
        rig.arp.SetModeValue(c.value);
        rig.arp.SetOctaveValue(c.value);
        rig.arp.SetGateValue(c.value);
        EXPECT_EQ(static_cast<int>(rig.arp.Mode()), c.mode) << c.value;
        EXPECT_EQ(rig.arp.OctaveRange(), c.range) << c.value;
        EXPECT_EQ(rig.arp.Gate(), c.gate) << c.value;
    }
}

TEST(ArpHandler, StartTriggerRestartsTheOrder)
{
    ArpRig rig;
    rig.Key(60, true);
    rig.Key(64, true);
    rig.Key(67, true);
    rig.Steps(2);
    const step_data_t start = rig.Trigger(1);
    EXPECT_EQ(start.type, 1);
    EXPECT_EQ(start.notes[0], 128);
    EXPECT_EQ(rig.Steps(2), (std::vector<int>{60, 64}));

    rig.arp.SetModeValue(Val(1, 8));
    rig.arp.SetOctaveValue(Val(1, 4));
    rig.Trigger(1);
    EXPECT_EQ(rig.Step(), 79);  // down starts at the top key of the top octave
}

TEST(ArpHandler, MutationPassesFollowTheirOwnGenerator)
{
    ArpRig rig;
    rig.Key(60, true);
    rig.Key(64, true);
    rig.Key(67, true);
    ASSERT_EQ(rig.arp.MutationRows(), 3);
    ASSERT_EQ(rig.arp.MutationColumns(), 1);
    const std::uint32_t arpState = rig.arp.RandomState();

    // Expected tables after each pass, from the start state 907633515.
    const int expected[][3] = {{6, 7, 6}, {5, 7, 6}, {5, 7, 7}, {3, 7, 7}, {3, 7, 7}, {7, 7, 3}};
    for (const auto& row : expected) {
        rig.arp.SetMutateValue(1);
        EXPECT_EQ(rig.arp.MutationEntry(0, 0), row[0]);
        EXPECT_EQ(rig.arp.MutationEntry(1, 0), row[1]);
        EXPECT_EQ(rig.arp.MutationEntry(2, 0), row[2]);
    }
    EXPECT_EQ(rig.arp.RandomState(), arpState);  // the key order's generator is untouched
    rig.arp.SetMutateValue(0);                   // a zero write runs no pass
    EXPECT_EQ(rig.arp.MutationEntry(2, 0), 3);

    // Index 7 adds a fifth, index 3 takes 17 semitones off.
    EXPECT_EQ(rig.Steps(3), (std::vector<int>{67, 71, 50}));
}

TEST(ArpHandler, MutatedNotesAreClampedToTheKeyRange)
{
    ArpRig rig;
    rig.Key(2, true);
    rig.Key(126, true);
    // Drive the entries apart until both ends clamp: the pass is random, so
    // run passes until some entry is far from 6, then check the range.
    for (int i = 0; i < 200; ++i)
        rig.arp.SetMutateValue(1);
    for (int i = 0; i < 8; ++i) {
        const int note = rig.Step();
        EXPECT_GE(note, 0);
        EXPECT_LE(note, 127);
    }
    for (int r = 0; r < 2; ++r) {
        EXPECT_GE(rig.arp.MutationEntry(r, 0), 0);
        EXPECT_LE(rig.arp.MutationEntry(r, 0), 12);
    }
}

TEST(ArpHandler, TwoInstancesKeepTheirOwnRandomState)
{
    ArpRig a;
    ArpRig b;
    for (ArpRig* rig : {&a, &b}) {
        rig->arp.SetModeValue(Val(3, 8));
        rig->Key(60, true);
        rig->Key(64, true);
        rig->Key(67, true);
    }
    const std::vector<int> first = a.Steps(8);
    EXPECT_EQ(b.Steps(8), first);
    EXPECT_EQ(first, (std::vector<int>{67, 60, 64, 64, 67, 60, 60, 60}));
    // Running one does not move the other.
    ArpRig c;
    c.arp.SetModeValue(Val(3, 8));
    c.arp.SetOctaveValue(Val(1, 4));
    for (int n : {60, 64, 67})
        c.Key(n, true);
    a.Steps(50);
    EXPECT_EQ(c.Steps(8), (std::vector<int>{79, 60, 76, 76, 67, 72, 60, 60}));
}

TEST(ArpHandler, RemovingTheLastKeyResetsTheOrder)
{
    ArpRig rig;
    rig.arp.SetOctaveValue(Val(1, 4));
    rig.Key(60, true);
    rig.Key(64, true);
    rig.Steps(3);  // C E C+12
    rig.Key(60, false);
    rig.Key(64, false);
    EXPECT_EQ(rig.arp.KeyCount(), 0);
    EXPECT_EQ(rig.arp.Octave(), 0);
    rig.Key(50, true);
    EXPECT_EQ(rig.Step(), 50);
}

TEST(OctRandomizer, MovesOnlyNotesThatStayInRange)
{
    OctRandomizer oct;
    arptest::StepCapture capture;
    Korvane::staff::facets::Cable<step_data_t, 1> cable{{&capture}};
    oct.Connect(&cable, 0);
    oct.SetEnabled(true);

    // Octave moves of the first 40 steps, from the start state 907633515.
    const int expected[40] = {0, 0, 0, 0, -12, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0,   0, 0, 0,
                              0, 0, 0, 0, 0,   0, 0, -24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int chord[6] = {0, 10, 60, 100, 120, 127};
    for (int d : expected) {
        step_data_t s{};
        s.type = 4;
        for (int k = 0; k < 6; ++k)
            s.notes[k] = static_cast<std::uint8_t>(chord[k]);
        oct.Receive(&s, 255);
        const step_data_t& out = capture.steps.back();
        for (int k = 0; k < 6; ++k) {
            const int moved = chord[k] + d;
            const int want = moved >= 0 && moved <= 127 ? moved : chord[k];
            EXPECT_EQ(out.notes[k], want) << "d " << d << " note " << chord[k];
        }
    }

    // Other step types pass unchanged and draw nothing; empty notes stay empty.
    const std::uint32_t state = oct.RandomState();
    step_data_t end{};
    end.type = 5;
    end.notes[0] = 60;
    oct.Receive(&end, 255);
    EXPECT_EQ(capture.steps.back().notes[0], 60);
    EXPECT_EQ(oct.RandomState(), state);
}

TEST(Ratcheter, WritesTheCountOnlyWhileEnabled)
{
    Ratcheter ratcheter;
    arptest::StepCapture capture;
    Korvane::staff::facets::Cable<step_data_t, 1> cable{{&capture}};
    ratcheter.Connect(&cable, 255);

    step_data_t s{};
    ratcheter.Receive(&s, 255);
    EXPECT_EQ(capture.steps.back().ratchets, 0);
    ratcheter.SetEnabled(true);
    ratcheter.Receive(&s, 255);
    EXPECT_EQ(capture.steps.back().ratchets, 1);
    ratcheter.SetRatchetCount(3);
    step_data_t t{};
    ratcheter.Receive(&t, 255);
    EXPECT_EQ(capture.steps.back().ratchets, 3);
    EXPECT_EQ(ratcheter.GetName(), "Ratcheter");
}

}  // namespace
