/*
 * Sends single step records through the dice stage and compares what comes out with fixed numbers.
 * The seed fills tables C and D, the spice value sets how strongly they act, and the step number
 * picks the entry, so seed and spice are set before a step is pushed. The rig starts with seed 1,
 * and the step numbers in the case tables belong to that seed's entries. The stage also remembers
 * the last step that began, so push order matters where a rig is reused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ArpRig.h"
#include "seqarp/SpiceDice.h"

namespace {

namespace facets = Korvane::staff::facets;

struct SpiceRig {
    SpiceDice spice;
    arptest::StepCapture capture;
    facets::Cable<step_data_t, 1> cable{{&capture}};

    SpiceRig()
    {
        spice.Connect(&cable, 255);
        spice.SetEnabled(true);
        spice.SetDiceSeedValue(1);
    }

    // Depends on the stage sending one record for each it receives, rests included, because back()
    // needs a captured record and must not return an older one.
    step_data_t Push(step_data_t s)
    {
        spice.Receive(&s, 255);
        return capture.steps.back();
    }
};

// Fills at most six note slots; the others keep the record's defaults, where 128 means no note.
// Type 4 marks a step that begins.
step_data_t BeginStep(int step, std::vector<int> notes, int gate = 50, int velocity = 100)
{
    step_data_t s{};
    s.type = 4;
    s.step = static_cast<std::uint8_t>(step);
    s.state = 1;
    s.gate = static_cast<std::uint8_t>(gate);
    for (std::size_t k = 0; k < notes.size() && k < 6; ++k) {
        s.notes[k] = static_cast<std::uint8_t>(notes[k]);
        s.velocities[k] = static_cast<std::uint8_t>(velocity);
    }
    return s;
}

TEST(SpiceDice, SeedDerivesTheDiceTablesFromItsGenerator)
{
    SpiceDice spice;
    spice.SetDiceSeedValue(1);
    EXPECT_EQ(spice.DiceSeed(), 65537u);
    const int c[8] = {25, 0, 121, 95, 41, 52, 119, 75};
    const int d[8] = {23, 128, 120, 98, 18, 50, 52, 93};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(spice.TableC(i), c[i]) << i;
        EXPECT_EQ(spice.TableD(i), d[i]) << i;
    }
    for (int i = 0; i < 64; ++i) {
        EXPECT_LE(spice.TableC(i), 128);
        EXPECT_LE(spice.TableD(i), 128);
    }
    // The 16-bit value is sign-extended before it is spread over 32 bits.
    spice.SetDiceSeedValue(-1);
    // -1 becomes 0xFFFFFFFF, and adding that shifted left by 16 gives 0xFFFEFFFF in 32 bits.
    // Without the sign extension, 0xFFFF would give 0xFFFFFFFF.
    EXPECT_EQ(spice.DiceSeed(), 0xFFFEFFFFu);
}

TEST(SpiceDice, WithoutSpiceOnlyTheGateIsRescaled)
{
    struct Case {
        int gate;
        int expected;
    };
    const Case cases[] = {{100, 99}, {99, 99}, {50, 50}, {1, 1}, {16, 16}};
    for (const Case& c : cases) {
        SpiceRig rig;
        rig.spice.SetSpiceValue(0);
        const step_data_t out = rig.Push(BeginStep(3, {60, 64}, c.gate, 90));
        EXPECT_EQ(out.gate, c.expected) << c.gate;
        EXPECT_EQ(out.spiceValue, 0);
        EXPECT_EQ(out.state, 1);
        EXPECT_EQ(out.notes[0], 60);
        EXPECT_EQ(out.notes[1], 64);
        EXPECT_EQ(out.velocities[0], 90);
        EXPECT_EQ(out.ratchets, 0);
    }
}

TEST(SpiceDice, FullGateSpiceFollowsTheDiceTable)
{
    // Seed value 1, full spice, gate 50: table C of the step picks a rest,
    // a ratchet or a new gate.
    struct Case {
        int step;
        int state, ratchets, gate;
        int spiceValue;
    };
    const Case cases[] = {
        {1, 0, 0, 50, 0},           // C 0: a rest
        {2, 1, 1, 50, 0},           // C 121: a ratchet at gate 50
        {0, 1, 0, 3, -30679},       // C 25: gate 3; (3 - 50) x 32767 / 50 x 255 / 256
        {4, 1, 0, 35, -9791},       // C 41
        {5, 1, 0, 57, 4569},        // C 52
        {3, 1, 0, 142, 32767},      // C 95: the change saturates instead of wrapping negative
    };
    for (const Case& c : cases) {
        SpiceRig rig;
        rig.spice.SetSpiceValue(32767);
        ASSERT_EQ(rig.spice.GateSpice(), 255);
        const step_data_t out = rig.Push(BeginStep(c.step, {60}));
        EXPECT_EQ(out.state, c.state) << c.step;
        EXPECT_EQ(out.ratchets, c.ratchets) << c.step;
        EXPECT_EQ(out.gate, c.gate) << c.step;
        EXPECT_EQ(out.spiceValue, c.spiceValue) << c.step;
    }
}

TEST(SpiceDice, SpiceValueNeverWrapsAroundSixteenBits)
{
    struct Case {
        int newGate, oldGate, scale;
        int expected;
    };
    // With an old gate of 50 the change is 32767 / 50 per gate unit, then times (255 - scale) /
    // 256: 51 gives 655 x 255 / 256 = 652. Scale 0 therefore keeps nearly the whole change.
    const Case cases[] = {
        {51, 50, 0, 652},
        {50, 50, 0, 0},
        {49, 50, 0, -652},
        {142, 50, 0, 32767},   // 60055 before saturation
        {160, 1, 0, 32767},    // the largest change up
        {1, 100, 0, -32768},   // the largest change down
        {60, 50, 255, 0},      // a full scale leaves nothing
        {100, 50, 128, 16255}, // (32767 x 127) / 256
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpiceDice::SpiceValue(c.newGate, c.oldGate, c.scale), c.expected)
            << c.newGate << " from " << c.oldGate;
}

TEST(SpiceDice, OctaveJumpClampsNotesAndMovesVelocities)
{
    struct Case {
        int step;
        std::vector<int> notes;
        std::vector<int> expected;
    };
    // Step 1 also becomes a rest, since its C is 0, so the notes move even in a record whose state
    // is 0. Notes stop at the ends of the range: 5 - 12 gives 0 and 120 + 12 gives 127.
    const Case cases[] = {
        {1, {5, 60, 127}, {0, 48, 115}},   // D far above C: an octave down
        {8, {0, 60, 120}, {12, 72, 127}},  // C far above D: an octave up
        {3, {60, 64}, {60, 64}},           // no jump
    };
    for (const Case& c : cases) {
        SpiceRig rig;
        rig.spice.SetSpiceValue(32767);
        const step_data_t out = rig.Push(BeginStep(c.step, c.notes));
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(out.notes[k], c.expected[k]) << "step " << c.step << " note " << k;
    }

    // Step 3: D 98 gives a variation of +33 on twice the velocity.
    SpiceRig rig;
    rig.spice.SetSpiceValue(32767);
    // (2 x 100 + 33) / 2 = 116, rounded down.
    EXPECT_EQ(rig.Push(BeginStep(3, {60}, 50, 100)).velocities[0], 116);
}

TEST(SpiceDice, VelocitiesStayInsideTheKeyRange)
{
    for (int seed : {1, 2, 77, -5}) {
        SpiceRig rig;
        rig.spice.SetDiceSeedValue(seed);
        rig.spice.SetSpiceValue(32767);
        for (int step = 0; step < 64; ++step)
            for (int velocity : {1, 2, 64, 126, 127}) {
                // A result of 0 must not occur, as MIDI reads a note-on with velocity 0 as a
                // release.
                const step_data_t out = rig.Push(BeginStep(step, {60}, 50, velocity));
                EXPECT_GE(out.velocities[0], 1);
                EXPECT_LE(out.velocities[0], 127);
            }
    }
}

TEST(SpiceDice, EmptyFirstNoteLeavesNotesButNotTheGate)
{
    SpiceRig rig;
    rig.spice.SetSpiceValue(32767);
    // With no notes given, slot 0 stays at 128, and this makes the stage skip the notes and
    // velocities behind it.
    step_data_t s = BeginStep(8, {});
    s.notes[1] = 60;  // behind the empty first note: untouched
    s.velocities[1] = 100;
    const step_data_t out = rig.Push(s);
    EXPECT_EQ(out.notes[0], 128);
    EXPECT_EQ(out.notes[1], 60);
    EXPECT_EQ(out.velocities[1], 100);
    EXPECT_EQ(out.gate, 114);  // C 81 at full gate spice
}

TEST(SpiceDice, StartAndRepositionUseTheLastStepThatBegan)
{
    SpiceRig rig;
    rig.spice.SetSpiceValue(32767);
    rig.Push(BeginStep(5, {60}));
    EXPECT_EQ(rig.spice.Position(), 5);
    for (int type : {1, 2}) {
        // The record's own step field stays 0. Gate 57 comes from the remembered step 5 (C 52);
        // step 0 would have given 3.
        step_data_t s{};
        s.type = static_cast<std::uint8_t>(type);
        s.state = 1;
        s.gate = 50;
        s.notes[0] = 60;
        s.velocities[0] = 100;
        const step_data_t out = rig.Push(s);
        EXPECT_EQ(out.gate, 57) << type;  // the gate of step 5
        EXPECT_EQ(out.notes[0], 60) << type;
        EXPECT_EQ(out.velocities[0], 100) << type;
    }
    // Gate-end and repeat records and rests pass unchanged.
    for (int type : {5, 6, 7}) {
        // Gate 100 is a sensitive probe: even the change from 100 to 99 must not happen to these
        // types.
        step_data_t s{};
        s.type = static_cast<std::uint8_t>(type);
        s.state = 1;
        s.gate = 100;
        EXPECT_EQ(rig.Push(s).gate, 100) << type;
    }
    // An incoming rest does not count as a step that began, so the position stays 5 and does not
    // become 2.
    step_data_t rest = BeginStep(2, {60});
    rest.state = 0;
    EXPECT_EQ(rig.Push(rest).gate, 50);
    EXPECT_EQ(rig.spice.Position(), 5);
}

TEST(SpiceDice, SameSeedAndSpiceRepeatOnEveryPass)
{
    auto pass = [](SpiceRig& rig) {
        std::vector<int> out;
        for (int step = 0; step < 64; ++step) {
            const step_data_t s = rig.Push(BeginStep(step, {40, 60, 80}, 50, 100));
            out.insert(out.end(), {s.notes[0], s.notes[1], s.notes[2], s.velocities[0], s.gate, s.state,
                                   s.ratchets, s.spiceValue});
        }
        return out;
    };
    SpiceRig a;
    a.spice.SetDiceSeedValue(1234);
    a.spice.SetSpiceValue(20000);
    const std::vector<int> first = pass(a);
    // A second pass on the same rig matches, so nothing carried over from the first 64 steps
    // affects the result.
    EXPECT_EQ(pass(a), first);

    SpiceRig b;
    b.spice.SetDiceSeedValue(1234);
    b.spice.SetSpiceValue(20000);
    EXPECT_EQ(pass(b), first);

    b.spice.SetDiceSeedValue(1235);
    EXPECT_NE(pass(b), first);
}

TEST(SpiceDice, DisabledStagePassesStepsUnchanged)
{
    SpiceRig rig;
    // Enabled, step 1 at this seed and spice would come out as a rest with note 48, so an
    // unchanged record shows that the stage is bypassed.
    rig.spice.SetEnabled(false);
    rig.spice.SetSpiceValue(32767);
    const step_data_t out = rig.Push(BeginStep(1, {60}, 100));
    EXPECT_EQ(out.gate, 100);
    EXPECT_EQ(out.state, 1);
    EXPECT_EQ(out.notes[0], 60);
}

}  // namespace
