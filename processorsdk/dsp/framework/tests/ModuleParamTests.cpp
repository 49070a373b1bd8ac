/*
 * Builds ModuleParam records directly and checks the fields their constructors leave, the
 * conversion between normalized and plain values, and the cache that holds both forms of one
 * value. A setter stores one form and marks it newer; the getter of the other form converts on
 * demand and marks both valid, so many tests store through one side and read through the other.
 * Later tests follow that cached state, the mapping object and the write counter through copies,
 * moves and assignments.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "framework/ModuleParam.h"

using Korvane::dsp::ModuleParam;

namespace {

TEST(ModuleParam, RawConstructionDefaults)
{
    ModuleParam p("Raw");
    EXPECT_EQ(p.name, "Raw");
    EXPECT_EQ(p.kind, ModuleParam::kRaw);
    EXPECT_EQ(p.stepCount, 2.0f);
    EXPECT_EQ(p.step, 1.0f);
    EXPECT_EQ(p.low, 0.0f);
    EXPECT_EQ(p.high, 1.0f);
    EXPECT_EQ(p.normalizedValue, 0.0f);
    EXPECT_EQ(p.plainValue, 0.0f);
    // The constructor leaves both cached forms usable, so a first read of either has nothing to
    // convert.
    EXPECT_EQ(p.state, ModuleParam::kBothValid);
    EXPECT_EQ(p.mapping.min, 0.0f);
    EXPECT_EQ(p.mapping.max, 1.0f);
    EXPECT_EQ(p.mapping.minDecimals, -1);
    EXPECT_EQ(p.mapping.maxDecimals, -1);
    EXPECT_FALSE(p.mapping.normalized);
    EXPECT_FALSE(p.mapping.inverted);
    EXPECT_NE(p.mapping.activeMapping, nullptr);
}

TEST(ModuleParam, RawPlainValueIsNotClamped)
{
    ModuleParam p("Raw");
    p.SetPlainValue(1.7f);
    // 1.7 lies above the default high of 1 and still comes back unchanged: for a raw record the
    // two forms are the same number, and low and high do not limit it.
    EXPECT_EQ(p.GetNormalizedValue(), 1.7f);
    EXPECT_EQ(p.state, ModuleParam::kBothValid);
}

TEST(ModuleParam, SteppedAscending)
{
    // With four arguments the second is a step count, followed by the first value and the
    // increment. Here the steps are 0, 1, 2 and 3, so high is 0 + (4 - 1) * 1 = 3.
    ModuleParam p("Steps", 4, 0.0f, 1.0f);
    EXPECT_EQ(p.kind, ModuleParam::kStepped);
    EXPECT_EQ(p.low, 0.0f);
    EXPECT_EQ(p.high, 3.0f);
    EXPECT_EQ(p.plainValue, 0.0f);
    // Normalized to plain splits the range into four equal bins: 0.3 * 4 = 1.2 falls in bin 1.
    EXPECT_EQ(p.NormalizedToValue(0.3f), 1.0f);
    // 1.0 * 4 would select a fifth step, so the index has to be held at the last one.
    EXPECT_EQ(p.NormalizedToValue(1.0f), 3.0f);
    p.SetPlainValue(2.0f);
    // The way back divides the step index by count - 1, not by count, so that the last step lands
    // exactly on 1.0.
    EXPECT_EQ(p.GetNormalizedValue(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(p.normalizedValue, 0.6666667f);
    EXPECT_EQ(p.state, ModuleParam::kBothValid);
}

TEST(ModuleParam, SteppedDescending)
{
    // A negative increment makes the first value the highest: the steps are 10, 5 and 0, yet low
    // and high stay in ascending order. Normalized 0 belongs to the first step, which is plain 10.
    ModuleParam p("Down", 3, 10.0f, -5.0f);
    EXPECT_EQ(p.low, 0.0f);
    EXPECT_EQ(p.high, 10.0f);
    EXPECT_EQ(p.plainValue, 10.0f);
    EXPECT_EQ(p.GetNormalizedValue(), 0.0f);
    // 0.5 * 3 = 1.5 selects step 1, and 10 - 5 = 5.
    EXPECT_EQ(p.NormalizedToValue(0.5f), 5.0f);
    EXPECT_EQ(p.NormalizedToValue(1.0f), 0.0f);
    EXPECT_EQ(p.NormalizedToValue(0.0f), 10.0f);
    // Plain to normalized for a descending parameter counts from the top.
    p.SetPlainValue(0.0f);
    EXPECT_EQ(p.GetNormalizedValue(), 1.0f);
}

TEST(ModuleParam, SteppedRoundTripAndBins)
{
    // Every step converts to its normalized position and back to itself, and
    // every normalized value inside bin i selects step i.
    ModuleParam p("Sel", 5, -2.0f, 1.0f);
    for (int i = 0; i < 5; ++i) {
        p.SetPlainValue(-2.0f + static_cast<float>(i));
        // Step i sits at i / 4 but is looked up in five bins. For i = 3 that is 0.75 * 5 = 3.75,
        // still step 3, and i = 4 relies on the limit at the top.
        const float n = p.GetNormalizedValue();
        EXPECT_EQ(p.NormalizedToValue(n), -2.0f + static_cast<float>(i)) << i;
        const float binMid = (static_cast<float>(i) + 0.5f) / 5.0f;
        EXPECT_EQ(p.NormalizedToValue(binMid), -2.0f + static_cast<float>(i)) << i;
    }
    // Only the top end is limited: a negative normalized value lies beyond
    // the first step.
    EXPECT_EQ(p.NormalizedToValue(2.0f), 2.0f);
    // -0.2 * 5 gives index -1, one increment below the first value: -2 - 1 = -3.
    EXPECT_EQ(p.NormalizedToValue(-0.2f), -3.0f);
}

TEST(ModuleParam, MappedConstructionAndConversion)
{
    // The fifth argument selects the mapped constructor. The second is then the mapping type,
    // which is stored in kind, and the next two are the range.
    ModuleParam p("Freq", 1, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(p.kind, 1u);
    EXPECT_EQ(p.low, -1.0f);
    EXPECT_EQ(p.high, 1.0f);
    EXPECT_EQ(p.plainValue, -1.0f);
    EXPECT_EQ(p.normalizedValue, 0.0f);
    // Linear over a range of width 2: -1 + 0.75 * 2 = 0.5.
    EXPECT_EQ(p.NormalizedToValue(0.75f), 0.5f);
    // Out-of-range input is clamped on both paths.
    EXPECT_EQ(p.NormalizedToValue(1.5f), 1.0f);
    p.SetPlainValue(5.0f);
    EXPECT_EQ(p.GetNormalizedValue(), 1.0f);
}

TEST(ModuleParam, MappedKindZeroUsesUnitRange)
{
    // Type 0 leaves the mapping on 0 to 1 and keeps the given range only in low and high.
    // Conversions therefore ignore 2 and 4, although the initial plain value is taken from low.
    ModuleParam p("K0", 0, 2.0f, 4.0f, 1.0f);
    EXPECT_EQ(p.mapping.min, 0.0f);
    EXPECT_EQ(p.mapping.max, 1.0f);
    EXPECT_EQ(p.low, 2.0f);
    EXPECT_EQ(p.high, 4.0f);
    EXPECT_EQ(p.plainValue, 2.0f);
    EXPECT_EQ(p.NormalizedToValue(0.25f), 0.25f);
}

TEST(ModuleParam, MasterVolumeCurve)
{
    ModuleParam p("MasterVolume", 7, -70.0f, 6.0f, 2.0f);
    // The curve is S-shaped over a width of 76. A quarter of the way in it has covered one eighth,
    // 2 * 0.25 * 0.25, which gives -70 + 9.5 = -60.5.
    EXPECT_NEAR(p.NormalizedToValue(0.25f), -60.5f, 1e-4f);
    EXPECT_NEAR(p.NormalizedToValue(0.5f), -32.0f, 1e-4f);
    // The upper half mirrors the lower one: 7/8 of 76 is 66.5, and -70 + 66.5 = -3.5.
    EXPECT_NEAR(p.NormalizedToValue(0.75f), -3.5f, 1e-4f);
}

TEST(ModuleParam, InvertedMappingReportsComplement)
{
    ModuleParam p("Inv", 1, 0.0f, 10.0f, 1.0f);
    // The flag is set after construction, so both directions must read it at the time they
    // convert.
    p.mapping.inverted = true;
    p.SetPlainValue(2.5f);
    EXPECT_FLOAT_EQ(p.GetNormalizedValue(), 0.75f);
    p.SetPlainValue(20.0f);
    // Clamping comes before the complement: 20 is held at 10, which is normalized 1, and 1 - 1 =
    // 0.
    EXPECT_EQ(p.GetNormalizedValue(), 0.0f);
    EXPECT_FLOAT_EQ(p.NormalizedToValue(0.75f), 2.5f);
}

TEST(ModuleParam, UnknownMappingTypeThrows)
{
    // The constructor itself has to throw, so no record with an unknown mapping type comes into
    // being. The type of the exception is left open.
    EXPECT_ANY_THROW(ModuleParam("Bad", 17, 0.0f, 1.0f, 1.0f));
}

// The three-state cache: each row is an event sequence and the state and
// values it must leave.
TEST(ModuleParam, ThreeStateCache)
{
    ModuleParam p("Steps", 4, 0.0f, 1.0f);

    p.SetNormalizedValue(0.5f);
    EXPECT_EQ(p.state, ModuleParam::kNormalizedNewer);
    EXPECT_EQ(p.plainValue, 0.0f) << "the plain value stays stale until read";
    EXPECT_EQ(p.GetNormalizedValue(), 0.5f);
    EXPECT_EQ(p.state, ModuleParam::kNormalizedNewer) << "reading the newer form converts nothing";

    // This read does the pending conversion: 0.5 * 4 = 2 selects step 2.
    EXPECT_EQ(p.GetPlainValue(), 2.0f);
    EXPECT_EQ(p.state, ModuleParam::kBothValid);
    // A second read finds both valid and converts nothing: tamper with the
    // normalized value to prove the cached plain value is returned.
    p.normalizedValue = 0.0f;
    EXPECT_EQ(p.GetPlainValue(), 2.0f);
    EXPECT_EQ(p.state, ModuleParam::kBothValid);

    p.SetPlainValue(3.0f);
    EXPECT_EQ(p.state, ModuleParam::kPlainNewer);
    EXPECT_EQ(p.GetPlainValue(), 3.0f);
    EXPECT_EQ(p.state, ModuleParam::kPlainNewer);
    EXPECT_EQ(p.GetNormalizedValue(), 1.0f);
    EXPECT_EQ(p.state, ModuleParam::kBothValid);

    // Plain set then normalized set without a read: the plain value is
    // recomputed from the normalized one.
    p.SetPlainValue(1.0f);
    p.SetNormalizedValue(0.0f);
    EXPECT_EQ(p.state, ModuleParam::kNormalizedNewer);
    EXPECT_EQ(p.GetPlainValue(), 0.0f);
    EXPECT_EQ(p.state, ModuleParam::kBothValid);
}

TEST(ModuleParam, CopyDuplicatesMappingAndValues)
{
    ModuleParam p("MasterVolume", 7, -70.0f, 6.0f, 2.0f);
    p.SetNormalizedValue(0.25f);
    // The copy is taken while the plain value is stale, so it must carry the state too and do the
    // conversion later through its own mapping.
    ModuleParam q(p);
    EXPECT_EQ(q.name, "MasterVolume");
    EXPECT_EQ(q.state, ModuleParam::kNormalizedNewer);
    EXPECT_EQ(q.normalizedValue, 0.25f);
    EXPECT_NE(q.mapping.activeMapping, p.mapping.activeMapping) << "copy owns its own mapping object";
    EXPECT_NEAR(q.GetPlainValue(), -60.5f, 1e-4f);

    ModuleParam r("Other");
    // Assignment onto a raw record has to replace kind, range and mapping together, or the last
    // conversion would still be raw.
    r = p;
    EXPECT_EQ(r.name, "MasterVolume");
    EXPECT_EQ(r.kind, 7u);
    EXPECT_EQ(r.low, -70.0f);
    EXPECT_NEAR(r.NormalizedToValue(0.5f), -32.0f, 1e-4f);
}

TEST(ModuleParam, MovedFromHasEmptyNameAndLinearMapping)
{
    ModuleParam p("MasterVolume", 7, -70.0f, 6.0f, 2.0f);
    p.SetNormalizedValue(0.5f);
    ModuleParam q(std::move(p));
    EXPECT_EQ(q.name, "MasterVolume");
    EXPECT_NEAR(q.GetPlainValue(), -32.0f, 1e-4f);

    EXPECT_TRUE(p.name.empty());
    // A moved-from record falls back to the linear mapping and stays usable for conversion, but
    // its kind still says 7 and no longer describes the mapping it holds.
    EXPECT_EQ(p.mapping.mapping.GetAlternative(), Korvane::MappingTools::PotardMappingVariant::kLinear);
    ASSERT_NE(p.mapping.activeMapping, nullptr);
    EXPECT_EQ(p.mapping.activeMapping->Map(0.3f), 0.3f);
    EXPECT_EQ(p.kind, 7u) << "the other fields keep their values";
    EXPECT_EQ(p.normalizedValue, 0.5f);

    ModuleParam r("Target");
    r = std::move(q);
    EXPECT_EQ(r.name, "MasterVolume");
    EXPECT_TRUE(q.name.empty());
    EXPECT_NEAR(r.NormalizedToValue(0.75f), -3.5f, 1e-4f);
}

}  // namespace

namespace {

TEST(ModuleParam, SingleStepParameterNeverDividesByZero)
{
    ModuleParam one("One", 1, 5.0f, 1.0f);
    EXPECT_EQ(one.low, 5.0f);
    EXPECT_EQ(one.high, 5.0f);
    one.SetPlainValue(5.0f);
    // With one step, count - 1 is 0, and dividing index 0 by it would give NaN. The result must be
    // 0 instead.
    EXPECT_EQ(one.GetNormalizedValue(), 0.0f);
    EXPECT_EQ(one.NormalizedToValue(1.0f), 5.0f);
}

}  // namespace

namespace {

// Every store into a record moves the counter it was given, by one; a read
// that brings the other cached form up to date stores no value and leaves
// it; copies and moved records count nowhere until they are given a
// counter, and an assigned record keeps counting into its own.
TEST(ModuleParam, EveryStoreMovesTheWriteCounter)
{
    // Each row runs on a fresh record, and moves is the exact number of counts it may add. The
    // lambdas capture nothing, so they convert to plain function pointers.
    const struct {
        const char* what;
        void (*act)(ModuleParam& p, ModuleParam& other);
        std::uint32_t moves;
    } steps[] = {
        {"normalized setter", [](ModuleParam& p, ModuleParam&) { p.SetNormalizedValue(0.25f); }, 1},
        {"plain setter", [](ModuleParam& p, ModuleParam&) { p.SetPlainValue(3.0f); }, 1},
        {"the same plain value again", [](ModuleParam& p, ModuleParam&) { p.SetPlainValue(3.0f); }, 1},
        {"copy assignment", [](ModuleParam& p, ModuleParam& other) { p = other; }, 1},
        {"move assignment", [](ModuleParam& p, ModuleParam& other) { p = std::move(other); }, 1},
        {"normalized read", [](ModuleParam& p, ModuleParam&) { (void)p.GetNormalizedValue(); }, 0},
        {"plain read after a normalized store",
         [](ModuleParam& p, ModuleParam&) {
             p.SetNormalizedValue(0.5f);
             (void)p.GetPlainValue();
             // The plain value is already up to date here, so only the one store above counts.
             p.RefreshPlainForCompare();
         },
         1},
        {"no counter any more",
         [](ModuleParam& p, ModuleParam&) {
             // After detaching, a store must no longer reach the old counter.
             p.CountWritesIn(nullptr);
             p.SetNormalizedValue(0.75f);
         },
         0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Starting from 7 tells adding one apart from writing one. The record keeps the address,
        // so the counter is declared first and outlives it.
        std::uint32_t counter = 7;
        ModuleParam p("Steps", 8, 0.0f, 1.0f);
        p.CountWritesIn(&counter);
        EXPECT_EQ(p.WriteCounter(), &counter);
        ModuleParam other("Other", 8, 0.0f, 1.0f);
        other.SetPlainValue(6.0f);
        step.act(p, other);
        EXPECT_EQ(counter, 7u + step.moves);
    }

    std::uint32_t counter = 0;
    ModuleParam p("Raw");
    p.CountWritesIn(&counter);
    ModuleParam copy(p);
    ModuleParam moved(std::move(p));
    EXPECT_EQ(copy.WriteCounter(), nullptr);
    EXPECT_EQ(moved.WriteCounter(), nullptr);
    copy.SetNormalizedValue(0.1f);
    moved.SetPlainValue(0.2f);
    EXPECT_EQ(counter, 0u);
    // The moved-from record kept its counter. Assignment takes the values of copy but not its null
    // counter pointer, and itself counts as one store.
    p = copy;
    EXPECT_EQ(p.WriteCounter(), &counter);
    EXPECT_EQ(counter, 1u);
}

}  // namespace
