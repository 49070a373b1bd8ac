// Shared helpers of the sequencer: discrete positions, the random step,
// callbacks and the key-slot table.
#include <gtest/gtest.h>

#include "seqcore/SeqTypes.h"

using namespace Korvane::Quirvel;

TEST(SeqTypes, DiscretePositions)
{
    // Each q equals n * v / 32768 cut toward zero: 4 * 8191 gives 0, 4 * 8192 gives 1, and 4 *
    // -32767 gives -3, where a right shift would give -4.
    const struct {
        int n, v, q;
    } cases[] = {{15, 32767, 14}, {99, 32767, 98}, {64, 0, 0}, {4, 8191, 0}, {4, 8192, 1},
                 {2101, 14043, 900}, {4, -32767, -3}, {10, 3277, 1}, {10, 3276, 0}, {10, 3275, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SeqPosition(c.n, c.v), c.q) << c.n << " " << c.v;
}

TEST(SeqTypes, RandomStepIsTheSequencersGenerator)
{
    EXPECT_EQ(SeqRandomNext(0u), 907633515u);
    EXPECT_EQ(SeqRandomNext(1u), 196314165u + 907633515u);
    // Unsigned arithmetic wraps at 2^32, so 0xFFFFFFFF acts as -1 and the multiplier is subtracted
    // from the increment.
    EXPECT_EQ(SeqRandomNext(0xFFFFFFFFu), 907633515u - 196314165u);
}

namespace {
struct Counter {
    int n = 0;
    int Add(int k)
    {
        n += k;
        return n;
    }
};
}  // namespace

TEST(SeqTypes, CallbacksCallTheirMemberAndEmptyOnesDoNothing)
{
    Counter c;
    auto cb = SeqCallback<int(int)>::Member<Counter, &Counter::Add>(&c);
    EXPECT_EQ(cb(3), 3);
    // 7 is 3 + 4: both calls reach the same Counter through the stored pointer.
    EXPECT_EQ(cb(4), 7);
    SeqCallback<int(int)> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty(5), 0);
}

TEST(SeqTypes, KeySlotTableFoldsKeysIntoRange)
{
    KeySlotTable t;
    t[60].slotStep = 3;
    t[200].slotStep = 9;  // 200 & 127 = 72
    EXPECT_EQ(t.slots[72].slotStep, 9);
    t.Unrecord();
    EXPECT_EQ(t.slots[60].slotStep, 255);
    // Moved off its cleared value of 100 first, so that the check after Clear proves a reset.
    t.slots[5].slotVelocity = 30;
    t.Clear();
    EXPECT_EQ(t.slots[5].slotVelocity, 100);
}
