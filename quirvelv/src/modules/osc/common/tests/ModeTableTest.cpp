/*
 * Checks how a raw 16-bit type value becomes an oscillator type, and how that type leads to a mode
 * with its gain, parameter count and descriptor rows. Slot 0 stands for oscillator 1 with 24
 * types, slot 1 for oscillator 2 with 30. Expected results are written out as case tables, backed
 * by sweeps over the raw values, types and modes that compare the lookup functions with one
 * another. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "osccommon/OscModeTable.h"

using namespace Korvane::quirvel_main;

TEST(OscTypeIndex, RawValueBoundaries)
{
    struct Case {
        std::uint16_t v;
        int osc1;
        int osc2;
    };
    // The values sit in pairs on both sides of a step, so an offset wrong by a little shows up.
    // For oscillator 2, 30 x 45874 + 14 = 1376234 is below 21 x 65536 = 1376256 and gives 20,
    // while 45875 gives 1376264 and so 21. For oscillator 1, a bare 24 x 62805 = 1507320 would
    // fall short of 23 x 65536 = 1507328, so its expected 23 also depends on rounding.
    const Case cases[] = {
        {0, 0, 0},
        {2730, 0, 1},
        {2731, 1, 1},
        {2184, 0, 0},  // (30 v + 14) >> 16 stays 0 up to 2184
        {2185, 0, 1},
        {45874, 16, 20},
        {45875, 16, 21},
        {62804, 22, 28},
        {62805, 23, 28},
        {65534, 23, 29},
        {65535, 23, 29},
    };
    // The function that takes a slot must agree with the two per-oscillator functions.
    for (const Case& c : cases) {
        EXPECT_EQ(Osc1TypeIndex(c.v), c.osc1) << c.v;
        EXPECT_EQ(Osc2TypeIndex(c.v), c.osc2) << c.v;
        EXPECT_EQ(OscTypeIndex(0, c.v), c.osc1) << c.v;
        EXPECT_EQ(OscTypeIndex(1, c.v), c.osc2) << c.v;
    }
}

// Every raw value gives an index in range, indices never go down as the value
// rises, and every type of each slot is reachable.
TEST(OscTypeIndex, CoversEveryTypeMonotonically)
{
    for (int slot = 0; slot < 2; ++slot) {
        std::set<int> seen;
        int last = 0;
        // The counter is wider than the raw value because a 16-bit one would wrap from 65535 to 0
        // and the loop would never end.
        for (std::uint32_t v = 0; v <= 65535; ++v) {
            const int t = OscTypeIndex(slot, static_cast<std::uint16_t>(v));
            // Starting `last` at 0 makes this reject negative indices too. ASSERT leaves the test
            // at the first failure instead of reporting thousands of values.
            ASSERT_GE(t, last) << v;
            ASSERT_LT(t, OscTypeCount(slot)) << v;
            last = t;
            seen.insert(t);
        }
        // With each index already known to lie in 0 to count - 1, a set of count members means no
        // type is skipped.
        EXPECT_EQ(static_cast<int>(seen.size()), OscTypeCount(slot));
    }
}

// Out-of-range input goes to the nearer end, NaN goes to 0, and fractions are cut off rather than
// rounded: 65534.99 gives 65534.
TEST(OscTypeIndex, ValuesOutsideTheRawRangeAreClamped)
{
    struct Case {
        double v;
        std::uint16_t raw;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-1.0, 0},
        {-1e30, 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {0.0, 0},
        {1234.9, 1234},
        {65534.99, 65534},
        {65535.0, 65535},
        {70000.0, 65535},
        {std::numeric_limits<double>::infinity(), 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampRawTypeValue(c.v), c.raw) << c.v;
    EXPECT_EQ(Osc1TypeIndex(ClampRawTypeValue(std::nan(""))), 0);
    EXPECT_EQ(Osc2TypeIndex(ClampRawTypeValue(1e12)), 29);
}

// OscNextType returns the current type when nothing is to change. In slot 1 a type of 21 or more
// is taken only when the `gated` flag is true; otherwise the current type stays, as with raw
// 65535, which asks for 29 but leaves 4 in place.
TEST(OscTypeIndex, NextTypeSwitchesOnlyOnChangeAndGatesOsc2HighTypes)
{
    struct Case {
        int slot;
        std::uint16_t v;
        int current;
        bool gated;
        int next;
    };
    const Case cases[] = {
        {0, 0, OscInitialTypeIndex(0), false, 0},   // first pass switches
        {1, 0, OscInitialTypeIndex(1), false, 0},
        {0, 65535, 5, false, 23},                   // oscillator 1 is never gated
        {1, 45874, 3, false, 20},
        {1, 45875, 20, false, 20},                  // refused without the flag
        {1, 45875, 20, true, 21},
        {1, 65535, 4, false, 4},
        {1, 65535, 4, true, 29},
        {1, 45875, OscInitialTypeIndex(1), false, OscInitialTypeIndex(1)},
        {0, 2731, 1, false, 1},                     // same type: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(OscNextType(c.slot, c.v, c.current, c.gated), c.next)
            << "slot " << c.slot << " v " << c.v << " current " << c.current;
    // Each initial index is one past the slot's last type (23 and 29), so it differs from any type
    // a raw value can give and the first accepted value counts as a change.
    EXPECT_EQ(OscInitialTypeIndex(0), 24);
    EXPECT_EQ(OscInitialTypeIndex(1), 30);
}

// OscModeId::Count is the answer for "no mode": it is expected for -1 and for any index past the
// slot's last type, which includes the initial indices 24 and 30.
TEST(OscModeTable, TypesSelectTheirModes)
{
    struct Case {
        int type;
        OscModeId osc1;
        OscModeId osc2;
    };
    const Case cases[] = {
        {0, OscModeId::BasicWaves, OscModeId::BasicWaves},
        {2, OscModeId::Harmo, OscModeId::Harmo},
        {7, OscModeId::Formants, OscModeId::Formants},
        {8, OscModeId::Speech, OscModeId::Chords},
        {11, OscModeId::Bass, OscModeId::Noise},
        {14, OscModeId::AudioIn, OscModeId::Harm},
        {15, OscModeId::Wavetable, OscModeId::FMRM},
        {16, OscModeId::Sample, OscModeId::MultiModeFilter},
        {17, OscModeId::GrainCloud, OscModeId::SurgeonFilter},
        {20, OscModeId::GrainSkan, OscModeId::Destroy},
        {21, OscModeId::GrainParticle, OscModeId::Wavetable},
        {23, OscModeId::GrainRaster, OscModeId::GrainCloud},
        {24, OscModeId::Count, OscModeId::GrainHit},
        {29, OscModeId::Count, OscModeId::GrainRaster},
        {30, OscModeId::Count, OscModeId::Count},
        {-1, OscModeId::Count, OscModeId::Count},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OscModeOfType(0, c.type), c.osc1) << c.type;
        EXPECT_EQ(OscModeOfType(1, c.type), c.osc2) << c.type;
    }
    // Oscillator 2's types 21 to 29 are the same kinds as oscillator 1's 15 to 23.
    for (int t = 15; t <= 23; ++t)
        EXPECT_EQ(OscModeOfType(1, t + 6), OscModeOfType(0, t)) << t;
}

// The cases must stay in OscModeId order, because the expected row is a running sum of the
// parameter counts before it. The first sixteen modes have 3 parameters each, so Sample starts at
// row 48 and, with its 4, GrainCloud at row 52. Gains are compared exactly, without a tolerance.
TEST(OscModeTable, GainsParameterCountsAndRows)
{
    struct Case {
        OscModeId id;
        float gain;
        int params;
    };
    const Case cases[] = {
        {OscModeId::BasicWaves, 0.451f, 3},       {OscModeId::SuperWave, 0.451f, 3},
        {OscModeId::SawX, 1.1133541f, 3},         {OscModeId::Bass, 1.330852f, 3},
        {OscModeId::Harm, 1.045878f, 3},          {OscModeId::VirtualAnalog, 1.1f, 3},
        {OscModeId::Waveshaper, 0.975f, 3},       {OscModeId::Modal, 1.5848f, 3},
        {OscModeId::Formants, 1.43616f, 3},       {OscModeId::Chords, 1.185f, 3},
        {OscModeId::TwoOpFM, 0.83f, 3},           {OscModeId::Speech, 1.059375f, 3},
        {OscModeId::Karplus, 2.1318f, 3},         {OscModeId::Noise, 4.32563f, 3},
        {OscModeId::Harmo, 2.56f, 3},             {OscModeId::Wavetable, 1.8f, 3},
        {OscModeId::Sample, 2.0f, 4},             {OscModeId::GrainCloud, 2.0f, 4},
        {OscModeId::GrainHit, 2.1185081f, 4},     {OscModeId::GrainFrozen, 2.825075f, 3},
        {OscModeId::GrainSkan, 2.0f, 5},          {OscModeId::GrainParticle, 3.990524f, 5},
        {OscModeId::GrainLick, 2.377004f, 4},     {OscModeId::GrainRaster, 1.415892f, 5},
        {OscModeId::FMRM, 1.25f, 3},              {OscModeId::Destroy, 0.5f, 3},
        {OscModeId::SurgeonFilter, 1.0f, 4},      {OscModeId::MultiModeFilter, 1.0f, 3},
        {OscModeId::CombFilter, 1.2589254f, 5},   {OscModeId::PhaserFilter, 1.0f, 3},
        {OscModeId::AudioIn, 1.0f, 3},
    };
    // A mode added without a case here stops the test before the row sums are checked.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kOscModeCount));
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(OscModeGain(c.id), c.gain) << OscModeInfoOf(c.id).className;
        EXPECT_EQ(OscModeParamCount(c.id), c.params) << OscModeInfoOf(c.id).className;
        // Rows follow each other in mode order without gaps.
        EXPECT_EQ(OscModeDescriptorRow(c.id), row) << OscModeInfoOf(c.id).className;
        row += c.params;
    }
    // The sum after the last mode must equal the whole table size, so no rows are left over at the
    // end.
    EXPECT_EQ(row, kOscDescriptorRows);
}

// A slot offers exactly the modes its type column names.
TEST(OscModeTable, SlotOfferingsMatchTheTypeColumns)
{
    for (int slot = 0; slot < 2; ++slot) {
        std::set<OscModeId> column;
        for (int t = 0; t < OscTypeCount(slot); ++t)
            column.insert(OscModeOfType(slot, t));
        // The set drops duplicates, so its size falls below the type count when two types of a
        // slot name the same mode.
        EXPECT_EQ(static_cast<int>(column.size()), OscTypeCount(slot)) << "a mode appears twice in slot " << slot;
        for (int m = 0; m < kOscModeCount; ++m) {
            const OscModeId id = static_cast<OscModeId>(m);
            // Checked in both directions: a mode in the column must be offered, and a mode missing
            // from it must be refused.
            EXPECT_EQ(OscModeInSlot(id, slot), column.count(id) == 1) << OscModeInfoOf(id).className << " slot " << slot;
        }
    }
    // Fixed expectations that do not depend on the column lookup: Chords belongs to oscillator 2
    // only, AudioIn to oscillator 1 only.
    EXPECT_FALSE(OscModeInSlot(OscModeId::Chords, 0));
    EXPECT_FALSE(OscModeInSlot(OscModeId::AudioIn, 1));
}
