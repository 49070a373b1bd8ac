/*
 * Exercises the mapping curves through their public interface: building them by name or numeric
 * code, evaluating them singly or in blocks, and converting and formatting values through
 * MappingHolder. The factory functions return a PotardMappingVariant, whose Get gives the curve to
 * call. A holder keeps such a variant plus a pointer to the active curve, and the copy and move
 * tests check that this pointer follows its own holder. Case tables drive the parameterized tests,
 * while single tests cover exceptions, NaN, clamping and ownership.
 */
#include "basictools/math/mapping/MappingTools.h"
#include "basictools/math/mapping/ValueText.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Korvane::MappingTools;

namespace {

// Returns an empty string when nothing is thrown, so a missing exception fails the prefix checks
// of the callers. An exception of another type is not caught here and fails the test by itself.
std::string ThrownText(const std::string& name)
{
    try {
        MakePotardMappingFromName(name);
    } catch (const Korvane::CException& e) {
        return e.what();
    }
    return "";
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    // compare cuts the range at the end of s, so a text shorter than the prefix is simply unequal.
    // Whatever follows the prefix is not checked.
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
struct NameCase {
    const char* text;
    int alternative;
    // First number in the parentheses. A plain X counts as order 1, and kinds that take no
    // parameters report 0.
    float order;
    // Second number in the parentheses, 0 when the name gives none. The one-argument
    // MakePotardMapping differs: it uses 0.5.
    float center;
};

class MappingFromName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MappingFromName, BuildsKindWithParameters)
{
    const NameCase& c = GetParam();
    PotardMappingVariant v = MakePotardMappingFromName(c.text);
    EXPECT_EQ(v.GetAlternative(), c.alternative) << c.text;
    EXPECT_FLOAT_EQ(v.Get()->GetOrder(), c.order) << c.text;
    EXPECT_FLOAT_EQ(v.Get()->GetCenter(), c.center) << c.text;
}

// PotA has no kind of its own: it must come out as the exponential with a fixed order.
INSTANTIATE_TEST_SUITE_P(
    Names, MappingFromName,
    ::testing::Values(
        NameCase{"X", PotardMappingVariant::kPolynomial, 1.0f, 0.0f},
        NameCase{"X(3)", PotardMappingVariant::kPolynomial, 3.0f, 0.0f},
        NameCase{"InvX(2.5)", PotardMappingVariant::kInvPolynomial, 2.5f, 0.0f},
        NameCase{"Exp(3)", PotardMappingVariant::kExponential, 3.0f, 0.0f},
        NameCase{"BipolarExp(4.5)", PotardMappingVariant::kBipolarExp, 4.5f, 0.0f},
        NameCase{"BipolarX(2)", PotardMappingVariant::kBipolarPolynomial, 2.0f, 0.0f},
        NameCase{"BipolarVariableCenterInvPow(2,0.3)", PotardMappingVariant::kBipolarVariableCenterInvPow, 2.0f, 0.3f},
        NameCase{"linear", PotardMappingVariant::kLinear, 0.0f, 0.0f},
        NameCase{"reverse", PotardMappingVariant::kReverse, 0.0f, 0.0f},
        NameCase{"Harmonic(8)", PotardMappingVariant::kHarmonic, 8.0f, 0.0f},
        NameCase{"PiecewiseLinear(0.2)", PotardMappingVariant::kPiecewiseLinear, 0.2f, 0.0f},
        NameCase{"Inverse(2,10)", PotardMappingVariant::kInverse, 2.0f, 10.0f},
        NameCase{"StToFreq(20,121)", PotardMappingVariant::kSemiToneToFreq, 20.0f, 121.0f},
        NameCase{"PotA", PotardMappingVariant::kExponential, 4.429489f, 0.0f},
        NameCase{"EnveloppeTime", PotardMappingVariant::kEnveloppeTime, 0.0f, 0.0f},
        NameCase{"MixerTime", PotardMappingVariant::kMixerTime, 0.0f, 0.0f},
        NameCase{"VuMeter", PotardMappingVariant::kVuMeter, 0.0f, 0.0f},
        // fixed curves do not read their parameters
        NameCase{"VuMeter(abc)", PotardMappingVariant::kVuMeter, 0.0f, 0.0f},
        // leading blanks skipped, trailing text ignored
        NameCase{"X( 2abc)", PotardMappingVariant::kPolynomial, 2.0f, 0.0f}));

TEST(MappingFromName, MalformedNumberGivesExactText)
{
    EXPECT_TRUE(StartsWith(ThrownText("X(abc)"),
                           "Not well formed mapping tag X(abc) - Expected: Type(Order,Center), where order is a float "
                           "and type can be X,InvX,Exp,BipolarExp,BipolarX("))
        << ThrownText("X(abc)");
    // The first number is good here, so this shows that the second one is checked as well.
    EXPECT_TRUE(StartsWith(ThrownText("BipolarVariableCenterInvPow(2,zz)"), "Not well formed mapping tag "));
    // 1e999 is well formed but too large for a float; it must be refused, not read as infinity.
    EXPECT_TRUE(StartsWith(ThrownText("X(1e999)"), "Not well formed mapping tag "));
}

TEST(MappingFromName, UnknownTypeNamesWholeText)
{
    // The message repeats the parameters too, not just the type name.
    EXPECT_TRUE(StartsWith(ThrownText("Foo(2)"), "Potard Mapping not found Foo(2)("));
    // names are case-sensitive
    EXPECT_TRUE(StartsWith(ThrownText("Linear"), "Potard Mapping not found Linear("));
}

TEST(MakePotardMapping, UnknownCodeThrows)
{
    try {
        // The result is dropped because only the exception matters. FAIL records a failure and
        // leaves the test, so reaching it means the code was accepted.
        MakePotardMapping(17, 1.0f);
        FAIL() << "no exception";
    } catch (const Korvane::CException& e) {
        EXPECT_TRUE(StartsWith(e.what(), "Potard Mapping not found.(")) << e.what();
    }
}

TEST(MakePotardMapping, OneArgumentFormUsesCenterHalf)
{
    // code 16: q = 0.5 - 1; code 15: hi = 0.5
    PotardMappingVariant st = MakePotardMapping(16, 440.0f);
    EXPECT_FLOAT_EQ(st.Get()->GetCenter(), 0.5f);
    // Map computes order * 2^(x * (center - 1) / 12), here 440 * 2^(-0.5 / 12), about 427.47.
    EXPECT_FLOAT_EQ(st.Get()->Map(1.0f), 440.0f * std::exp2(-0.5f / 12.0f));
    PotardMappingVariant inv = MakePotardMapping(15, 0.25f);
    EXPECT_FLOAT_EQ(inv.Get()->GetCenter(), 0.5f);
}

// ---------------------------------------------------------------------------
// Curves
// ---------------------------------------------------------------------------
struct CurveCase {
    const char* name;
    float x;
    // Expected Map(x), and also the input from which Unmap must find x again, so a case has to lie
    // where the curve can be inverted.
    float mapped;
};

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, MapAndUnmapAgree)
{
    const CurveCase& c = GetParam();
    PotardMappingVariant v = MakePotardMappingFromName(c.name);
    // The tolerance grows with results above 1: for 20480 it is about 2. Unmap returns a position
    // from 0 to 1, so a fixed tolerance is enough there.
    EXPECT_NEAR(v.Get()->Map(c.x), c.mapped, 1e-4f * std::max(1.0f, std::fabs(c.mapped))) << c.name;
    EXPECT_NEAR(v.Get()->Unmap(c.mapped), c.x, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveValues,
    ::testing::Values(
        CurveCase{"linear", 0.3f, 0.3f},
        CurveCase{"reverse", 0.3f, 0.7f},
        CurveCase{"X(3)", 0.5f, 0.125f},
        CurveCase{"InvX(2)", 0.5f, 0.75f},
        CurveCase{"Exp(3)", 1.0f, 1.0f},
        CurveCase{"Exp(3)", 0.5f, (std::exp(1.5f) - 1.0f) / (std::exp(3.0f) - 1.0f)},
        CurveCase{"BipolarExp(4.5)", 0.5f, 0.5f},
        CurveCase{"BipolarExp(4.5)", 1.0f, 1.0f},
        CurveCase{"BipolarExp(4.5)", 0.0f, 0.0f},
        CurveCase{"BipolarX(2)", 0.75f, 0.625f},
        CurveCase{"BipolarX(2)", 0.25f, 0.375f},
        CurveCase{"BipolarVariableCenterInvPow(2,0.5)", 0.25f, 0.125f},
        CurveCase{"BipolarVariableCenterInvPow(2,0.5)", 0.75f, 0.875f},
        CurveCase{"PotA", 1.0f, 1.0f},
        CurveCase{"PotA", 0.5f, 0.098431f},
        CurveCase{"Harmonic(8)", 0.0f, 0.125f},
        CurveCase{"Harmonic(8)", 0.5f, 1.0f},
        CurveCase{"Harmonic(8)", 1.0f, 8.0f},
        CurveCase{"Harmonic(8)", 0.75f, 4.5f},
        CurveCase{"PiecewiseLinear(0.2)", 0.75f, 0.2f},
        CurveCase{"PiecewiseLinear(0.2)", 0.375f, 0.1f},
        CurveCase{"PiecewiseLinear(0.2)", 0.875f, 0.6f},
        CurveCase{"Inverse(2,10)", 0.0f, 1.0f},
        CurveCase{"Inverse(2,10)", 1.0f, 0.0f},
        CurveCase{"StToFreq(20,121)", 0.0f, 20.0f},
        CurveCase{"StToFreq(20,121)", 1.0f, 20480.0f},
        CurveCase{"StToFreq(20,121)", 0.1f, 40.0f},
        CurveCase{"EnveloppeTime", 0.05f, 0.00027507564f},
        CurveCase{"EnveloppeTime", 0.975f, 0.5f * (0.68578857f + 1.0f)},
        CurveCase{"MixerTime", 1.0f / 9.0f, 0.0014065391f},
        CurveCase{"MixerTime", 0.5f, 0.5f * (0.019222703f + 0.038420729f)}));

TEST(Curves, TimeTablesClampAndRejectNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EnveloppeTimeMapping env;
    // NaN would slip through plain range comparisons and could end up as a table index, so both
    // directions must turn it into 0.
    EXPECT_EQ(env.Map(nan), 0.0f);
    EXPECT_EQ(env.Map(-1.0f), 0.0f);
    EXPECT_EQ(env.Map(2.0f), 1.0f);
    EXPECT_EQ(env.Unmap(nan), 0.0f);
    EXPECT_EQ(env.Unmap(5.0f), 1.0f);
    MixerTimeMapping mix;
    EXPECT_EQ(mix.Map(nan), 0.0f);
    EXPECT_EQ(mix.Map(-0.5f), 0.0f);
    EXPECT_EQ(mix.Unmap(-0.5f), 0.0f);
    EXPECT_EQ(mix.Unmap(1.5f), 1.0f);
    // just below 1 stays inside the table
    EXPECT_NEAR(mix.Unmap(0.9999f), 1.0f, 1e-3f);
}

TEST(Curves, VuMeter)
{
    VuMeterMapping vu;
    // Map is a switch that gives 1 at full input and 0 at 0.99, while Unmap below is a continuous
    // scale. The two are not inverses, so this kind cannot join the CurveValues cases.
    EXPECT_EQ(vu.Map(1.0f), 1.0f);
    EXPECT_EQ(vu.Map(0.99f), 0.0f);
    // v = 0: L = 1, D = 0 -> first row: 1 - 1 = 0
    EXPECT_NEAR(vu.Unmap(0.0f), 0.0f, 1e-6f);
    // v = 0.5: L = 10^-1.5 = 0.0316 -> third row: 1 - (0.3 * -1.5 + 0.75) = 0.7
    EXPECT_NEAR(vu.Unmap(0.5f), 0.7f, 1e-4f);
    // far below the scale
    EXPECT_EQ(vu.Unmap(2.0f), 1.0f);
}

TEST(Curves, InverseRangeChecks)
{
    try {
        // The bounds are in the right order, so only the zero check can throw. The 2 to 1 case
        // below has both bounds positive, so only the order check can.
        InversePotardMapping(-1.0f, 1.0f);
        FAIL();
    } catch (const Korvane::CException& e) {
        EXPECT_TRUE(StartsWith(e.what(), "Inverse Mapping range should not cross 0 value(")) << e.what();
    }
    try {
        InversePotardMapping(2.0f, 1.0f);
        FAIL();
    } catch (const Korvane::CException& e) {
        EXPECT_TRUE(StartsWith(e.what(), "Max value must be bigger than min value(")) << e.what();
    }
    // A range wholly below zero is valid, since it neither contains zero nor runs backwards.
    EXPECT_NO_THROW(InversePotardMapping(-10.0f, -2.0f));
}

TEST(Curves, StToFreqIsAbsoluteWithCenter)
{
    PotardMappingVariant v = MakePotardMappingFromName("StToFreq(20,121)");
    // Absolute means that Map returns the final value, here a frequency, which a holder must not
    // scale to its own range.
    EXPECT_TRUE(v.Get()->IsAbsolute());
    EXPECT_FLOAT_EQ(v.Get()->GetCenter(), 121.0f);
}

// ---------------------------------------------------------------------------
// User table
// ---------------------------------------------------------------------------
TEST(TableMapping, MapsAndUnmaps)
{
    TablePotardMapping t({0.0f, 1.0f, 4.0f});
    // One element more is stored than was passed in, so the size of GetTable is not the count of
    // the user's values.
    EXPECT_EQ(t.GetTable().size(), 4u);
    // Three values make two segments: 0.75 * 2 = 1.5, halfway between 1 and 4, which is 2.5.
    EXPECT_FLOAT_EQ(t.Map(0.75f), 2.5f);
    EXPECT_FLOAT_EQ(t.Map(1.0f), 4.0f);
    EXPECT_FLOAT_EQ(t.Map(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(t.Unmap(4.0f), 1.0f);
    // 0.5 is halfway through the first of two segments, so the position is 0.5 / 2 = 0.25.
    EXPECT_FLOAT_EQ(t.Unmap(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(t.Unmap(-3.0f), 0.0f);
    // The ends differ: below the first value Unmap gives 0, but above the last it gives infinity.
    // A caller that needs a position from 0 to 1 must clamp, as MappingHolder does.
    EXPECT_TRUE(std::isinf(t.Unmap(5.0f)));
    EXPECT_FLOAT_EQ(t.GetMinValue(), 0.0f);
    EXPECT_FLOAT_EQ(t.GetMaxValue(), 4.0f);
    EXPECT_TRUE(t.IsAbsolute());
}

TEST(TableMapping, RejectsBadTables)
{
    // Gives the text of the std::invalid_argument, or an empty string if the table was accepted.
    // Table errors use this standard type, not CException, and are compared whole.
    auto text = [](std::vector<float> v) -> std::string {
        try {
            TablePotardMapping t(std::move(v));
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(text({}), "TablePotardMapping: empty table.");
    // Equal neighbours count as not increasing; a flat segment would have no single position for
    // Unmap to return.
    EXPECT_EQ(text({0.0f, 1.0f, 1.0f}), "TablePotardMapping: table is not striclty increasing.");
    EXPECT_EQ(text({2.0f, 1.0f}), "TablePotardMapping: table is not striclty increasing.");
}

TEST(TableMapping, OutOfRangeInputStaysInsideTable)
{
    TablePotardMapping t({0.0f, 1.0f, 4.0f});
    EXPECT_FLOAT_EQ(t.Map(3.0f), 4.0f);
    // Below the range only a finite result is required; no particular value is promised.
    EXPECT_TRUE(std::isfinite(t.Map(-2.0f)));
}

TEST(TableMapping, HolderClampsAboveLastValueToOne)
{
    // The table is declared before the holder because the variant only points to it. Locals are
    // destroyed in reverse order, so the table outlives the holder.
    TablePotardMapping t({0.0f, 1.0f, 4.0f});
    MappingHolder h(0.0f, 1.0f, 1, 1.0f);
    h.SetMapping(PotardMappingVariant(&t));
    EXPECT_TRUE(h.normalized);
    // The table itself returns infinity for 10; the holder turns that into 1.
    EXPECT_FLOAT_EQ(h.ToNormalized(10.0f), 1.0f);
    // 2.5 lies outside the holder's 0 to 1 range, which shows that the range is not applied to a
    // table.
    EXPECT_FLOAT_EQ(h.ToPlain(0.75f), 2.5f);
}

// ---------------------------------------------------------------------------
// Block forms
// ---------------------------------------------------------------------------
TEST(MapBlock, VectorFormsFollowScalarMap)
{
    const char* names[] = {"reverse", "X(3)", "InvX(2)", "Exp(3)", "Exp(-4)", "BipolarExp(4.5)",
                           "BipolarX(2)", "BipolarVariableCenterInvPow(2,0.3)", "PotA", "EnveloppeTime",
                           "MixerTime", "VuMeter", "Harmonic(8)"};
    for (const char* name : names) {
        PotardMappingVariant v = MakePotardMappingFromName(name);
        // The block is aligned to 16 bytes, the size of one group of four floats, and holds two
        // whole groups.
        alignas(16) float block[8];
        for (int i = 0; i < 8; ++i)
            block[i] = static_cast<float>(i) / 7.0f;
        v.Get()->MapBlock(block, 8);
        for (int i = 0; i < 8; ++i) {
            // MapBlock has overwritten its input, so the position is computed again from the
            // index.
            const float expected = v.Get()->Map(static_cast<float>(i) / 7.0f);
            // The block forms may use approximate exp and log, so they are compared with a
            // tolerance, relative above 1.
            EXPECT_NEAR(block[i], expected, 2e-5f * std::max(1.0f, std::fabs(expected))) << name << " at " << i;
        }
    }
}

TEST(MapBlock, PassThroughKindsAndPartialGroups)
{
    alignas(16) float block[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    // This kind leaves a block unchanged, unlike its scalar Map, which would turn 0.3 into 0.3 /
    // 0.75 * 0.3 = 0.12.
    PiecewiseLinearPotardMapping(0.3f).MapBlock(block, 6);
    EXPECT_FLOAT_EQ(block[2], 0.3f);
    ReversePotardMapping().MapBlock(block, 6);
    EXPECT_FLOAT_EQ(block[0], 0.9f);
    // only whole groups of four are processed
    EXPECT_FLOAT_EQ(block[4], 0.5f);
    // This is the telling element: reversed it would be 0.4, whereas 0.5 reverses to itself.
    EXPECT_FLOAT_EQ(block[5], 0.6f);
}

TEST(MapBlock, PowerOfZeroBaseIsZero)
{
    alignas(16) float block[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    PolynomialPotardMapping(2.0f).MapBlock(block, 4);
    // Zero must come out exactly, without the tolerance allowed to the other values, because the
    // logarithm of 0 is not finite and needs its own path.
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_NEAR(block[2], 1.0f, 1e-6f);
    EXPECT_NEAR(block[3], 0.25f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Holder
// ---------------------------------------------------------------------------
TEST(MappingHolder, ConstructorDefaults)
{
    MappingHolder h(-70.0f, 6.0f, 7, 2.0f);
    // A negative count lets FormatValueText choose the decimals from the size of the value.
    EXPECT_EQ(h.minDecimals, -1);
    EXPECT_EQ(h.maxDecimals, -1);
    EXPECT_FALSE(h.inverted);
    EXPECT_FALSE(h.normalized);
    EXPECT_EQ(h.activeMapping, h.mapping.Get());
    // Code 7 with order 2 bends around the centre 0.5: 0.25 maps to 0.125, and -70 + 76 * 0.125 =
    // -60.5.
    EXPECT_FLOAT_EQ(h.ToPlain(0.25f), -60.5f);
    EXPECT_FLOAT_EQ(h.ToPlain(0.5f), -32.0f);
    EXPECT_FLOAT_EQ(h.ToPlain(0.75f), -3.5f);
    EXPECT_FLOAT_EQ(h.ToNormalized(-3.5f), 0.75f);
}

TEST(MappingHolder, CodeZeroForcesUnitRange)
{
    // Code 0 ignores the range passed in; code 1 in the other tests keeps it.
    MappingHolder h(5.0f, 50.0f, 0, 1.0f);
    EXPECT_EQ(h.min, 0.0f);
    EXPECT_EQ(h.max, 1.0f);
}

struct HolderCase {
    // min may be larger than max, which describes a range that runs downwards.
    float min, max;
    bool inverted;
    // plain may lie outside the range; normalized is then the end to which it clamps.
    float plain, normalized;
};

class HolderLinear : public ::testing::TestWithParam<HolderCase> {};

TEST_P(HolderLinear, Converts)
{
    const HolderCase& c = GetParam();
    MappingHolder h(c.min, c.max, 1, 1.0f);
    h.inverted = c.inverted;
    EXPECT_FLOAT_EQ(h.ToNormalized(c.plain), c.normalized);
    // An outside value does not survive the round trip: 20 in 0 to 10 becomes 1 and comes back as
    // 10. The bounds are sorted first because std::clamp requires the lower one first, and one
    // case runs from 10 to 0.
    EXPECT_FLOAT_EQ(h.ToPlain(c.normalized), std::clamp(c.plain, std::min(c.min, c.max), std::max(c.min, c.max)));
}

// In the downward range, 2.5 gives (2.5 - 10) / (0 - 10) = 0.75. Inverting swaps the ends, so 10
// gives 0 and 0 gives 1.
INSTANTIATE_TEST_SUITE_P(Holder, HolderLinear,
                         ::testing::Values(HolderCase{10.0f, 0.0f, false, 2.5f, 0.75f},
                                           HolderCase{0.0f, 10.0f, true, 10.0f, 0.0f},
                                           HolderCase{0.0f, 10.0f, true, 0.0f, 1.0f},
                                           HolderCase{0.0f, 10.0f, false, 20.0f, 1.0f},
                                           HolderCase{0.0f, 10.0f, false, -5.0f, 0.0f},
                                           HolderCase{30.0f, 240.0f, false, 135.0f, 0.5f}));

TEST(MappingHolder, NaNAndEmptyRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MappingHolder h(2.0f, 8.0f, 1, 1.0f);
    EXPECT_EQ(h.ToNormalized(nan), 0.0f);  // NaN clamps to the lower bound
    EXPECT_EQ(h.ToPlain(nan), 2.0f);
    h.inverted = true;
    EXPECT_EQ(h.ToPlain(0.0f), 8.0f);
    MappingHolder flat(3.0f, 3.0f, 1, 1.0f);
    // A range of zero width must give 0, not the NaN of 0 / 0.
    EXPECT_EQ(flat.ToNormalized(3.0f), 0.0f);
    // an absolute mapping returning NaN is still clamped to 0
    MappingHolder st(0.0f, 1.0f, 16, 20.0f);
    // Undoing the exponential for -1 needs the logarithm of a negative number, which is where the
    // NaN comes from.
    EXPECT_EQ(st.ToNormalized(-1.0f), 0.0f);
}

TEST(MappingHolder, AbsoluteMappingIsNotScaled)
{
    MappingHolder h(0.0f, 1.0f, 1, 1.0f);
    h.SetMapping(MakePotardMappingFromName("StToFreq(20,121)"));
    h.min = 100.0f;
    h.max = 200.0f;
    EXPECT_TRUE(h.normalized);
    // 20480 is far outside 100 to 200, so neither scaling nor clamping to the range takes place.
    EXPECT_FLOAT_EQ(h.ToPlain(1.0f), 20480.0f);
    EXPECT_NEAR(h.ToNormalized(40.0f), 0.1f, 1e-5f);
}

TEST(MappingHolder, CopyRebindsToOwnStorage)
{
    MappingHolder a(0.0f, 100.0f, 2, 2.0f);
    a.minDecimals = 1;
    a.maxDecimals = 3;
    a.inverted = true;
    MappingHolder b(a);
    // The pointer must lead into the copy's own variant. One copied from the source would dangle
    // once the source is destroyed.
    EXPECT_EQ(b.activeMapping, b.mapping.Get());
    EXPECT_NE(b.activeMapping, a.activeMapping);
    EXPECT_EQ(b.minDecimals, 1);
    EXPECT_EQ(b.maxDecimals, 3);
    EXPECT_TRUE(b.inverted);
    EXPECT_FLOAT_EQ(b.ToPlain(0.5f), a.ToPlain(0.5f));

    // The target starts out linear with another range, so the assignment has to replace existing
    // state and rebind the pointer.
    MappingHolder c(0.0f, 1.0f, 1, 1.0f);
    c = a;
    EXPECT_EQ(c.activeMapping, c.mapping.Get());
    EXPECT_FLOAT_EQ(c.ToPlain(0.25f), a.ToPlain(0.25f));
}

TEST(MappingHolder, MoveLeavesSourceLinear)
{
    MappingHolder a(0.0f, 1.0f, 16, 20.0f);
    MappingHolder b(0.0f, 1.0f, 1, 1.0f);
    b = std::move(a);
    EXPECT_TRUE(b.normalized);
    EXPECT_EQ(b.activeMapping, b.mapping.Get());
    // The source stays usable after the move: it falls back to the linear curve, and its flag and
    // pointer are reset to match.
    EXPECT_EQ(a.mapping.GetAlternative(), PotardMappingVariant::kLinear);
    EXPECT_FALSE(a.normalized);
    EXPECT_EQ(a.activeMapping, a.mapping.Get());
    MappingHolder& same = b;  // through a reference, as a caller's self-move happens
    b = std::move(same);      // self-assignment changes nothing
    // Since a move resets its source, a self-move without its own check would lose the curve and
    // clear this flag.
    EXPECT_TRUE(b.normalized);
}

TEST(PotardMappingVariant, ExternalMappingIsNotOwned)
{
    TablePotardMapping t({1.0f, 2.0f});
    {
        PotardMappingVariant v(&t);
        // Copying the variant copies the pointer, not the table, so both lead to the same object.
        PotardMappingVariant copy(v);
        EXPECT_EQ(copy.Get(), &t);
        EXPECT_EQ(copy.GetAlternative(), PotardMappingVariant::kExternal);
    }
    // still usable after the variants are gone
    EXPECT_FLOAT_EQ(t.Map(0.5f), 1.5f);
}

TEST(ValueText, FormatValueTextChoosesDecimalsByMagnitude)
{
    struct Case
    {
        double value;
        // A negative precision asks for the automatic choice, which gives 50 one decimal and 500
        // none.
        int precision;
        const char* text;
    };
    // -2.5 and 12.25 are exact ties and show halves going away from zero. The small negatives show
    // that no minus sign is left in front of a zero.
    for (const Case& c : {Case{0.0003, -1, "0.00"}, Case{0.5, -1, "0.500"}, Case{5, -1, "5.00"}, Case{50, -1, "50.0"},
                          Case{500, -1, "500"}, Case{-0.0004, -1, "0.00"}, Case{-0.004, 2, "0.00"},
                          Case{2.345, 2, "2.35"}, Case{-2.5, 0, "-3"}, Case{12.25, 1, "12.3"}})
        EXPECT_EQ(FormatValueText(c.value, c.precision), c.text) << c.value << " / " << c.precision;
}

// The holder's display texts: the main and the fine precision, and the
// two-precision form, which drops the fine digits only when they are all
// zeros.
TEST(ValueText, HolderFormatsWithItsPrecisions)
{
    struct Case
    {
        // These go into minDecimals and maxDecimals; the fine count may be equal to or below the
        // main one.
        int main, fine, mode;
        float value;
        const char* text;
    };
    // With 1 and 3 decimals, 1.5 is first 1.500 and loses its two zeros, while 1.250 keeps all its
    // digits because the 5 is among the last two. When the fine count is not larger, the main
    // count is used alone and its zeros stay, as in 1.250 for 3 and 1.
    const Case cases[] = {
        {1, 3, MappingHolder::kMainPrecision, 1.25f, "1.3"},
        {1, 3, MappingHolder::kFinePrecision, 1.25f, "1.250"},
        {1, 3, MappingHolder::kTwoPrecisions, 1.25f, "1.250"},
        {1, 3, MappingHolder::kTwoPrecisions, 1.5f, "1.5"},
        {0, 2, MappingHolder::kTwoPrecisions, 2.0f, "2"},
        {0, 2, MappingHolder::kTwoPrecisions, 2.5f, "2.50"},
        {2, 2, MappingHolder::kTwoPrecisions, 1.25f, "1.25"},
        {3, 1, MappingHolder::kTwoPrecisions, 1.25f, "1.250"},
        {-1, -1, MappingHolder::kTwoPrecisions, 5.0f, "5.00"},
    };
    for (const Case& c : cases) {
        MappingHolder holder(0.0f, 10.0f, 1, 1.0f);
        holder.minDecimals = c.main;
        holder.maxDecimals = c.fine;
        // Starting with other text shows that FormatValue replaces the string and does not append
        // to it.
        std::string text = "old";
        holder.FormatValue(text, c.value, c.mode);
        EXPECT_EQ(text, c.text) << c.main << "/" << c.fine << " mode " << c.mode << " " << c.value;
    }
}
