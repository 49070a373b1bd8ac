/*
 * Checks the dice generator against a reference std::mt19937: its fixed start seed, reseeding
 * through a supplied function, and the bounds of its draws. CountingSource acts as that function,
 * so a test can both choose the seed and count how often it is asked for. In the default range a
 * draw is one generator output modulo 32768, so dice and reference stay in step as long as each
 * draw is matched by one reference output.
 */
#include <gtest/gtest.h>

#include <random>

#include "seqcore/DiceLauncher.h"

namespace {

struct CountingSource {
    int calls = 0;
    std::uint32_t seed = 0;
    static std::uint32_t Next(void* self)
    {
        auto* s = static_cast<CountingSource*>(self);
        ++s->calls;
        return s->seed;
    }
};

TEST(DiceLauncher, StartsFromTheFixedSeed)
{
    DiceLauncher dice;
    // The twister's first output from 5489 is 3499211612; modulo 32768: 15196.
    EXPECT_EQ(dice.Draw(), 15196);
    std::mt19937 reference(5489u);
    // Skips the output that the first draw above has used, so that both generators stand at their
    // second.
    reference();
    EXPECT_EQ(dice.Draw(), static_cast<std::int16_t>(reference() % 32768u));
}

TEST(DiceLauncher, ReseedTakesOneSeedFromTheSourcePerCall)
{
    CountingSource source{0, 42u};
    DiceLauncher dice;
    dice.SetSeedSource(&CountingSource::Next, &source);
    dice.ReseedFromSource();
    EXPECT_EQ(source.calls, 1);
    std::mt19937 reference(42u);
    EXPECT_EQ(dice.Draw(), static_cast<std::int16_t>(reference() % 32768u));
    EXPECT_EQ(source.calls, 1);  // draws never touch the seed source
}

TEST(DiceLauncher, InstancesSeededByTheSystemDiffer)
{
    DiceLauncher a;
    DiceLauncher b;
    a.ReseedFromSource();
    b.ReseedFromSource();
    // One differing pair is enough, so a chance match in a single draw does not fail the test.
    bool differ = false;
    for (int i = 0; i < 8 && !differ; ++i)
        differ = a.Draw() != b.Draw();
    EXPECT_TRUE(differ);
}

TEST(DiceLauncher, DrawsStayInsideTheRange)
{
    struct Case {
        std::int16_t low, high;
    };
    // {100, 100} holds a single value, and {-32768, 32767} has 65536 values, a count that does not
    // fit in 16 bits.
    const Case cases[] = {{0, 32767}, {-5, 5}, {100, 100}, {-32768, 32767}, {0, 2}};
    for (const Case& c : cases) {
        DiceLauncher dice;
        dice.SetRange(c.low, c.high);
        for (int i = 0; i < 500; ++i) {
            const int v = dice.Draw();
            EXPECT_GE(v, c.low);
            EXPECT_LE(v, c.high);
        }
    }
    DiceLauncher inverted;
    inverted.SetRange(10, 5);  // refused
    EXPECT_EQ(inverted.Low(), 0);
    EXPECT_EQ(inverted.High(), 32767);
}

}  // namespace
