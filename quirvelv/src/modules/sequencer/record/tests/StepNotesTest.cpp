/*
 * Checks ApplyStepNoteOp and SortStepNotes on a single step, with no model or recorder involved.
 * The six notes of a step are spread over parallel pitch, velocity and length arrays, so the tests
 * give each index its own velocity and length and then check that these travelled with the pitch.
 * Pitch 128 marks an empty place.
 */
#include <gtest/gtest.h>

#include "SeqRecordFakes.h"
#include "seqrecord/StepNotes.h"

namespace {

// In op the note comes first, the index fourth and the insert flag last. An inserted note ends up
// in pitch order, not at its index: 62 given index 3 in 60, 64, 67 lands at index 1.
struct OpCase {
    const char* name;
    std::vector<int> before;
    StepNoteOp op;
    std::vector<int> after;
};

TEST(StepNotes, InsertAndRemoveKeepPitchVelocityAndLengthTogether)
{
    const OpCase cases[] = {
        {"into empty step", {128, 128, 128, 128, 128, 128}, {60, 90, 3, 0, true}, {60, 128, 128, 128, 128, 128}},
        {"between notes", {60, 64, 67, 128, 128, 128}, {62, 90, 3, 3, true}, {60, 62, 64, 67, 128, 128}},
        {"above all goes to index", {60, 64, 67, 128, 128, 128}, {70, 90, 3, 3, true}, {60, 64, 67, 70, 128, 128}},
        {"full step overwrites the index", {60, 62, 64, 65, 67, 69}, {63, 90, 3, 5, true}, {60, 62, 63, 64, 65, 67}},
        {"index beyond the step does nothing", {60, 62, 128, 128, 128, 128}, {50, 90, 3, 6, true}, {60, 62, 128, 128, 128, 128}},
        {"remove moves later notes down", {60, 62, 64, 128, 128, 128}, {128, 0, 0, 1, false}, {60, 64, 128, 128, 128, 128}},
        {"remove last", {60, 62, 64, 65, 67, 69}, {128, 0, 0, 5, false}, {60, 62, 64, 65, 67, 128}},
    };
    for (const OpCase& c : cases) {
        step_t s;
        for (int i = 0; i < 6; ++i) {
            s.pitch[i] = static_cast<std::uint8_t>(c.before[i]);
            s.velocity[i] = static_cast<std::uint8_t>(10 + i);  // follows its pitch
            s.length[i] = static_cast<std::uint8_t>(20 + i);
        }
        ApplyStepNoteOp(s, c.op);
        EXPECT_EQ(PitchesOf(s), c.after) << c.name;
        for (int i = 0; i < 6; ++i) {
            if (c.op.insert && s.pitch[i] == c.op.note && c.op.index < 6) {
                EXPECT_EQ(s.velocity[i], c.op.velocity) << c.name;
                EXPECT_EQ(s.length[i], c.op.length) << c.name;
            } else if (s.pitch[i] != 128) {
                // A moved note keeps its own velocity and length.
                int from = -1;
                // Looking the pitch up in the starting step works because no case repeats a pitch.
                // In "between notes" 64 moves from index 1 to 2 and must still have velocity 11
                // and length 21.
                for (int j = 0; j < 6; ++j)
                    if (c.before[j] == s.pitch[i])
                        from = j;
                ASSERT_GE(from, 0) << c.name;
                EXPECT_EQ(s.velocity[i], 10 + from) << c.name;
                EXPECT_EQ(s.length[i], 20 + from) << c.name;
            }
        }
    }
    step_t s = StepWith({60, 62, 64, 65, 67, 69});
    ApplyStepNoteOp(s, {128, 0, 0, 0, false});
    EXPECT_EQ(s.pitch[5], 128);
    // The place freed at the end gets velocity 64 and length 1, not a leftover copy of the last
    // note.
    EXPECT_EQ(s.velocity[5], 64);
    EXPECT_EQ(s.length[5], 1);
}

TEST(StepNotes, SortPutsEmptyPitchesLastAndMovesVelocitiesWithPitches)
{
    step_t s;
    // An empty place is 128, one above the highest pitch, so plain ascending order puts it last.
    const int pitches[6] = {128, 60, 128, 50, 70, 128};
    for (int i = 0; i < 6; ++i) {
        s.pitch[i] = static_cast<std::uint8_t>(pitches[i]);
        s.velocity[i] = static_cast<std::uint8_t>(i + 1);
        s.length[i] = static_cast<std::uint8_t>(i + 11);
    }
    SortStepNotes(s);
    EXPECT_EQ(PitchesOf(s), (std::vector<int>{50, 60, 70, 128, 128, 128}));
    // The partition around the last element leaves the empty notes in this
    // order: the velocities show which one went where.
    EXPECT_EQ(std::vector<int>(s.velocity, s.velocity + 6), (std::vector<int>{4, 2, 5, 1, 3, 6}));
    EXPECT_EQ(std::vector<int>(s.length, s.length + 6), (std::vector<int>{14, 12, 15, 11, 13, 16}));

    // Covers both ends of the pitch range and a repeated pitch, which must stay twice.
    step_t sorted = StepWith({127, 0, 64, 64, 1, 126});
    SortStepNotes(sorted);
    EXPECT_EQ(PitchesOf(sorted), (std::vector<int>{0, 1, 64, 64, 126, 127}));
}

}  // namespace
