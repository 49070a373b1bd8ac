#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "mapping/Saturate.h"
#include "mapping/FastExp.h"
#include "mapping/IIRDesign.h"
#include "mapping/LogLinExp_tr.h"
#include "mapping/Mappings.h"
#include "mapping/ShippedMappings.h"

using namespace Korvane;
using namespace Korvane::fw_dsp;

namespace {

// The shipped instances are built by the compiler, not at start-up.
static_assert(shipped::kExpMapping_7_1.scale > 0.0f);
static_assert(FastExp2(0.0f) == 1.0f);

struct ExpCase
{
    float x;
    float expected;
};

TEST(FastExp2, ExactAndEdgeValues)
{
    const ExpCase cases[] = {
        {0.0f, 1.0f}, {-1.0f, 0.5f}, {1.0f, 2.0f}, {3.0f, 8.0f}, {-126.0f, 0.0f}, {-127.0f, 0.0f},
        {-1000.0f, 0.0f}, {-std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FastExp2(c.x), c.expected) << "x=" << c.x;
    EXPECT_EQ(FastExp2(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_NEAR(FastExp2(-125.5f), 1.66e-38f, 0.01e-38f);
}

TEST(FastExp2, StaysCloseToTheExactExponential)
{
    for (float x = -20.0f; x <= 20.0f; x += 0.037f) {
        const float exact = std::exp2(x);
        EXPECT_NEAR(FastExp2(x) / exact, 1.0f, 1.5e-3f) << "x=" << x;
    }
    EXPECT_EQ(FastExp(1.0f), FastExp2(1.0f * 1.442695f));
}

TEST(ExponentialMapping, ScaleUsesTheFastExponential)
{
    EXPECT_FLOAT_EQ(shipped::kExpMapping_7_1.scale, 0.000826099596f);
    EXPECT_EQ(shipped::kExpMapping_7_1.scale, 1.0f / (FastExp(7.1f) - 1.0f));
    // The exact exponential would give a different scale.
    EXPECT_GT(std::fabs(shipped::kExpMapping_7_1.scale - 0.000825786f), 2e-7f);
}

TEST(ExponentialMapping, EndPointsAndInverseForEveryShippedCurve)
{
    const ExponentialMapping* all[] = {
        &shipped::kExpMapping_m4_5, &shipped::kExpMapping_m4, &shipped::kExpMapping_m3, &shipped::kExpMapping_m2_5,
        &shipped::kExpMapping_m1, &shipped::kExpMapping_1, &shipped::kExpMapping_2_15, &shipped::kExpMapping_2_2,
        &shipped::kExpMapping_2_5, &shipped::kExpMapping_2_6, &shipped::kExpMapping_3, &shipped::kExpMapping_3_5,
        &shipped::kExpMapping_4, &shipped::kExpMapping_4_6, &shipped::kExpMapping_5, &shipped::kExpMapping_6,
        &shipped::kExpMapping_6_1, &shipped::kExpMapping_7, &shipped::kExpMapping_7_1, &shipped::kExpMapping_8_23,
        &shipped::kExpMapping_9_75,
    };
    for (const ExponentialMapping* m : all) {
        const IMapping& im = *m;
        EXPECT_EQ(im.Map(0.0f), 0.0f) << "k=" << m->k;
        EXPECT_NEAR(im.Map(1.0f), 1.0f, 1.2e-7f) << "k=" << m->k;
        // Convex for positive k, concave for negative k.
        if (m->k > 0)
            EXPECT_LT(im.Map(0.5f), 0.5f);
        else
            EXPECT_GT(im.Map(0.5f), 0.5f);
        for (float x : {0.1f, 0.37f, 0.8f})
            EXPECT_NEAR(im.Unmap(im.Map(x)), x, 2e-3f) << "k=" << m->k << " x=" << x;
    }
}

TEST(BipolarExpMapping, SymmetricAboutTheCentre)
{
    for (const BipolarExpMapping* m : {&shipped::kBipolarExpMapping_m2, &shipped::kBipolarExpMapping_4_5}) {
        const IMapping& im = *m;
        EXPECT_EQ(im.Map(0.5f), 0.5f);
        EXPECT_NEAR(im.Map(0.0f), 0.0f, 1e-7f);
        EXPECT_NEAR(im.Map(1.0f), 1.0f, 1e-7f);
        for (float x : {0.1f, 0.3f, 0.45f})
            EXPECT_NEAR(im.Map(x) + im.Map(1.0f - x), 1.0f, 1e-6f);
        for (float x : {0.05f, 0.3f, 0.7f, 0.95f})
            EXPECT_NEAR(im.Unmap(im.Map(x)), x, 2e-3f) << "x=" << x;
    }
}

TEST(PolynomialNMapping, PowersAndNonPositiveOrders)
{
    const IMapping& p3 = shipped::kPolynomialMapping_3;
    EXPECT_EQ(p3.Map(0.5f), 0.125f);
    EXPECT_FLOAT_EQ(p3.Unmap(0.125f), 0.5f);
    EXPECT_EQ(static_cast<const IMapping&>(shipped::kPolynomialMapping_2).Map(0.5f), 0.25f);
    EXPECT_EQ(static_cast<const IMapping&>(shipped::kPolynomialMapping_4).Map(0.5f), 0.0625f);
    const PolynomialNMapping zero{0}, negative{-3};
    for (float x : {0.0f, 0.3f, 1.0f}) {
        EXPECT_EQ(zero.Map(x), 1.0f);
        EXPECT_EQ(negative.Map(x), 1.0f);
    }
}

struct MapCase
{
    const char* what;
    const IMapping* m;
    float x;
    float expected;
    float tolerance;
};

TEST(Mappings, TellingValues)
{
    const auto& tp = shipped::kTwoPartMapping_0_902778;
    const MapCase cases[] = {
        {"abs 0.25", &shipped::kAbsLinearMapping, 0.25f, 0.5f, 0.0f},
        {"abs 0.75", &shipped::kAbsLinearMapping, 0.75f, 0.5f, 0.0f},
        {"abs 0.5", &shipped::kAbsLinearMapping, 0.5f, 0.0f, 0.0f},
        {"abs 0", &shipped::kAbsLinearMapping, 0.0f, 1.0f, 0.0f},
        {"abs 1", &shipped::kAbsLinearMapping, 1.0f, 1.0f, 0.0f},
        {"twopart at break", &tp, 0.5f, 0.902777791f, 0.0f},
        {"twopart below", &tp, 0.25f, 0.902777791f * 0.5f, 1e-7f},
        {"twopart top", &tp, 1.0f, 1.0f, 1e-7f},
        {"scan 0.3", &shipped::kGrainScanMapping, 0.3f, 0.3f, 0.0f},
        {"scan 0.5", &shipped::kGrainScanMapping, 0.5f, 0.5f, 0.0f},
        {"scan 0.75", &shipped::kGrainScanMapping, 0.75f, 1.0f, 0.0f},
        {"scan 1", &shipped::kGrainScanMapping, 1.0f, 5.0f, 0.0f},
        {"hit 0", &shipped::kGrainHitEnvFactorMapping, 0.0f, 0.1f, 0.0f},
        {"hit 0.4", &shipped::kGrainHitEnvFactorMapping, 0.4f, -0.028f, 1e-7f},
        {"hit 0.5", &shipped::kGrainHitEnvFactorMapping, 0.5f, 0.0f, 0.0f},
        {"trapeze 0.15", &shipped::kTrapezeCurvedMapping_0_3, 0.15f, 0.125f, 1e-6f},
        {"trapeze 0.5", &shipped::kTrapezeCurvedMapping_0_3, 0.5f, 1.0f, 0.0f},
        {"trapeze 0.85", &shipped::kTrapezeCurvedMapping_0_3, 0.85f, 0.125f, 1e-6f},
        {"slope 0.1", &shipped::kSlopeMapping_0_2, 0.1f, 0.0f, 0.0f},
        {"slope 0.5", &shipped::kSlopeMapping_0_2, 0.5f, 0.5f, 1e-7f},
        {"slope 0.9", &shipped::kSlopeMapping_0_2, 0.9f, 1.0f, 0.0f},
        {"linear", &shipped::kLinear, 0.3f, 0.3f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.m->Map(c.x), c.expected, c.tolerance) << c.what;
    // NaN takes the first branch of the scan and trapeze curves.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(static_cast<const IMapping&>(shipped::kGrainScanMapping).Map(nan)));
}

TEST(TwoPartMapping, BreakPointBranches)
{
    const IMapping& m = shipped::kTwoPartMapping_0_0832569;
    EXPECT_EQ(m.Map(0.5f), 0.0832569376f);    // upper branch at breakX
    EXPECT_EQ(m.Unmap(0.0832569376f), 0.5f);  // lower branch at breakY
    for (float x : {0.1f, 0.4f, 0.6f, 0.95f})
        EXPECT_NEAR(m.Unmap(m.Map(x)), x, 1e-6f);
}

TEST(ParamRange, DerivedFieldsAndMappedParam)
{
    constexpr ParamRange bpm = MakeParamRange(30.0f, 240.0f);
    EXPECT_EQ(bpm.span, 210.0f);
    EXPECT_EQ(bpm.offset, 30.0f);
    EXPECT_NEAR(bpm.invSpan, 0.0047619f, 1e-8f);
    constexpr ParamRange down = MakeParamRange(10.0f, 2.0f);
    EXPECT_EQ(down.span, -8.0f);
    EXPECT_EQ(down.invSpan, -0.125f);
    EXPECT_EQ(down.normMin, 0.0f);
    EXPECT_EQ(down.normMax, 1.0f);

    MappedParam slots[3];
    for (const auto& s : slots) {
        EXPECT_EQ(s.mapping, &kLinearMapping);
        EXPECT_EQ(s.range, &kUnitRange);
        EXPECT_EQ(s.value, 0);
        EXPECT_EQ(s.ToPlain(0.7f), 0.7f);
    }
    slots[1].range = &bpm;
    EXPECT_EQ(slots[1].ToPlain(0.5f), 135.0f);
    EXPECT_FLOAT_EQ(slots[1].ToNormalized(135.0f), 0.5f);
    MappedParam down2(&shipped::kPolynomialMapping_2, &down, 7);
    EXPECT_EQ(down2.ToPlain(0.5f), 10.0f - 8.0f * 0.25f);
}

TEST(LogLinExp_tr, CurveAndFactor)
{
    LogLinExp_tr fresh;
    EXPECT_EQ(fresh.curve, 0.0f);
    EXPECT_EQ(fresh.factor, 1.0f);
    EXPECT_EQ(fresh.Apply(0.37f), 0.37f);

    LogLinExp_tr t;
    t.SetCurve(2.0f);
    EXPECT_EQ(t.factor, 1.0f / (std::exp(2.0f) - 1.0f));
    EXPECT_EQ(t.Apply(0.0f), 0.0f);
    EXPECT_NEAR(t.Apply(1.0f), 1.0f, 1e-4f);
    EXPECT_LT(t.Apply(0.5f), 0.5f);
    t.SetCurve(-3.0f);
    EXPECT_GT(t.Apply(0.5f), 0.5f);
    t.SetCurve(0.0f);
    EXPECT_EQ(t.factor, 1.0f);
    EXPECT_EQ(t.Apply(0.61f), 0.61f);

    t.SetCurve(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(t.curve));
    EXPECT_EQ(t.factor, 1.0f);
    EXPECT_EQ(t.Apply(0.25f), 0.25f);
}

TEST(IIRDesign, ConstructorCopiesTheRecord)
{
    const Korvane::dsp::IIRDesign d(0.5f, {2.0f, 1.5f}, {-0.1f, 0.2f, -0.3f, 0.4f}, 4, 2);
    EXPECT_EQ(d.gain, 0.5f);
    EXPECT_EQ(d.numerators.size(), 2u);
    EXPECT_EQ(d.denominatorPairs[3], 0.4f);
    EXPECT_EQ(d.mode, 4);
    EXPECT_EQ(d.sectionCount, 2);
}

} // namespace

// Conversions to 16-bit words saturate: out-of-range values land on the ends,
// NaN gives 0, in-range values truncate toward zero like a cast.
TEST(Saturate, SixteenBitConversionsNeverLeaveTheirRange)
{
    using Korvane::fw_dsp::SaturateToInt16;
    using Korvane::fw_dsp::SaturateToUInt16;
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::int16_t signedWord;
        std::uint16_t unsignedWord;
    } cases[] = {
        {0.0f, 0, 0},
        {1.00087f * 32767.0f, 32767, 32795},  // a cycle output slightly above 1.0
        {32767.9f, 32767, 32767},
        {-32768.5f, -32768, 0},
        {-1.7f, -1, 0},
        {1.7f, 1, 1},
        {65535.5f, 32767, 65535},
        {1.0e30f, 32767, 65535},
        {-1.0e30f, -32768, 0},
        {inf, 32767, 65535},
        {-inf, -32768, 0},
        {std::nanf(""), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaturateToInt16(c.value), c.signedWord) << c.value;
        EXPECT_EQ(SaturateToUInt16(c.value), c.unsignedWord) << c.value;
    }
}
