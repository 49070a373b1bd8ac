// The filter screens' arithmetic as tables: the dB axis and its adaptive
// top, curve points, drags, and every filter model's response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreenMath.h"

namespace FilterScreenMathTest {
namespace {

using namespace Korvane::JuceKorvaneLib::FilterScreenMath;
using Korvane::MappingTools::MappingHolder;


// Checks the filter screens' free functions with plain numbers, without building a screen. Most
// response tests wrap one model in a lambda that fixes its settings, and Eval runs it on a
// one-point grid to give a single output value. Expected values are either literals or the model's
// formula worked out again inside the test. Some functions change what they are given: Cluster
// sets the axis, DragDistance moves its flag and anchor, and SimplifyCurve refills its vectors.
// The checks in those tests therefore depend on the order of the calls.
template <class F>
float Eval(float f, F&& fn)
{
    // The output starts at 0, so a model that returns without writing reads as a flat 0.
    Values freqs{f}, out{0.0f};
    fn(freqs, out);
    return out[0];
}

TEST(FilterScreenAxis, RangeRequestsAreRefusedWhenEmptyOrTheDefault)
{
    struct Range
    {
        float min, max;
    };
    struct Case
    {
        Range before;
        float min, max;
        bool applied;
        Range after;
    };
    // Each row starts from its own range. A refused request must leave that range as it was: in
    // the second row -80 to 60 is a valid range, yet the top stays at 73.
    const Case cases[] = {
        {{-80, 60}, -80, 73, true, {-80, 73}},
        {{-80, 73}, -80, 60, false, {-80, 73}},  // the default request is ignored
        {{-80, 73}, -80, 64, true, {-80, 64}},
        {{-80, 60}, 10, 10, false, {-80, 60}},
        {{-80, 60}, 20, -20, false, {-80, 60}},
        {{-80, 60}, -20, 20, true, {-20, 20}},
    };
    for (const Case& c : cases) {
        MappingHolder a = LinearScale(c.before.min, c.before.max);
        EXPECT_EQ(RequestDbRange(a, c.min, c.max), c.applied) << c.min << " " << c.max;
        EXPECT_EQ(a.min, c.after.min);
        EXPECT_EQ(a.max, c.after.max);
        // The mapping must follow the new limits as well as the min and max fields. For -80 to 73
        // the midpoint -3.5 has to map to 0.5.
        EXPECT_FLOAT_EQ(a.ToNormalized(c.after.min), 0.0f);
        EXPECT_FLOAT_EQ(a.ToNormalized((c.after.min + c.after.max) / 2.0f), 0.5f);
    }
}

TEST(FilterScreenAxis, TheAdaptiveTopFollowsThePeakAboveTheConfiguredTop)
{
    // The top is the highest value plus 3 dB, but not below the configured top: 70 gives 73, while
    // 57 only reaches 60. An empty curve has no peak and gives the configured top back.
    EXPECT_FLOAT_EQ(AdaptiveTop({-3.0f, 70.0f, 12.0f}, 60.0f), 73.0f);
    EXPECT_FLOAT_EQ(AdaptiveTop({-3.0f, 57.0f}, 60.0f), 60.0f);
    EXPECT_FLOAT_EQ(AdaptiveTop({61.0f}, 60.0f), 64.0f);
    EXPECT_FLOAT_EQ(AdaptiveTop({}, 60.0f), 60.0f);
}

TEST(FilterScreenAxis, ValuesOutsideTheAxisLeaveTheScreen)
{
    const MappingHolder a = LinearScale(-80.0f, 60.0f);
    struct Case
    {
        float value, y;
    };
    // The height of 140 px over a span of 140 dB makes one pixel per dB, counted up from the
    // bottom, so 0 dB lies at 80. Outside the axis the position is no longer proportional: -81
    // goes to -10, not -1, and 61 goes to 150, not 141. Minus infinity, which a perfect notch
    // yields, also gets a finite position.
    const Case cases[] = {{-81.0f, -10.0f}, {61.0f, 150.0f}, {-80.0f, 0.0f}, {60.0f, 140.0f}, {0.0f, 80.0f},
                          {-std::numeric_limits<float>::infinity(), -10.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PointY(c.value, a, 140.0f), c.y) << c.value;
}

TEST(FilterScreenAxis, TheGridHasTwoLogSpacedPointsPerPixel)
{
    const auto scale = Korvane::MappingTools::FrequencyScale::FromRange(20.0, 20000.0);
    // Three pixels give six points over three decades, so each step is half a decade and the even
    // indices fall on 20, 200 and 2000 Hz.
    const Values f = GridFrequencies(scale, 3);
    ASSERT_EQ(f.size(), 6u);
    EXPECT_NEAR(f[0], 20.0f, 1e-3f);
    EXPECT_NEAR(f[2], 200.0f, 1e-2f);
    EXPECT_NEAR(f[4], 2000.0f, 0.1f);
    EXPECT_LT(f[5], 20000.0f);  // one step short of the top
    // A screen without width gets an empty grid.
    EXPECT_TRUE(GridFrequencies(scale, 0).empty());
}

TEST(FilterScreenAxis, GradientAlphaIsRoundedAndLimited)
{
    EXPECT_EQ(GradientAlpha(0.4f), 102);
    // 0.3 x 255 is 76.5 in floats: the half goes to the even neighbour.
    EXPECT_EQ(GradientAlpha(0.3f), 76);
    EXPECT_EQ(GradientAlpha(0.0f), 0);
    // Values outside 0 to 1 stop at the ends and do not wrap round.
    EXPECT_EQ(GradientAlpha(-0.5f), 0);
    EXPECT_EQ(GradientAlpha(1.0f), 255);
    EXPECT_EQ(GradientAlpha(2.0f), 255);
}

TEST(FilterScreenCurve, TheDrawnLineKeepsWithinTheToleranceOfEveryPoint)
{
    // Both vectors are reused by all the calls below, so SimplifyCurve has to discard what an
    // earlier curve left in them.
    std::vector<uint32_t> keep;
    std::vector<std::pair<uint32_t, uint32_t>> stack;
    // The line through the kept points, at index i.
    auto drawn = [&](const Values& y, uint32_t i) {
        // Starting at 1 keeps keep[k - 1] valid. The search has no bound of its own: it ends
        // because the last kept index is not below i.
        std::size_t k = 1;
        while (keep[k] < i)
            ++k;
        const uint32_t a = keep[k - 1], b = keep[k];
        return y[a] + (y[b] - y[a]) * static_cast<float>(i - a) / static_cast<float>(b - a);
    };
    struct Case
    {
        const char* name;
        Values y;
        std::vector<float> levels;
    };
    // The bend falls smoothly from 100 to 0, the wiggle swings between 10 and 90 about every 21
    // points, and the steps jump at 300 and 500.
    Values line(800), bend(800), wiggle(800), steps(800);
    for (std::size_t i = 0; i < 800; ++i) {
        const float x = static_cast<float>(i);
        line[i] = 3.0f + 0.1f * x;
        bend[i] = 100.0f / (1.0f + std::exp((x - 400.0f) / 30.0f));
        wiggle[i] = 50.0f + 40.0f * std::sin(x * 0.3f);
        steps[i] = i < 300 ? -10.0f : (i < 500 ? 210.0f : 30.0f);
    }
    // The bend never reaches 200, so that level asks for no extra points there; it does cross 30,
    // near index 425.
    const Case cases[] = {{"line", line, {}}, {"bend", bend, {30.0f, 200.0f}}, {"wiggle", wiggle, {30.0f}},
                          {"steps", steps, {30.0f, 200.0f}}};
    for (const Case& c : cases) {
        SimplifyCurve(c.y, kCurveTolerance, c.levels, keep, stack);
        // The lambda above reads keep[0] and keep[1], so a shorter result has to end the test
        // here.
        ASSERT_GE(keep.size(), 2u) << c.name;
        EXPECT_EQ(keep.front(), 0u) << c.name;
        EXPECT_EQ(keep.back(), 799u) << c.name;
        // Strictly rising indices also keep b - a in the lambda from being zero.
        for (std::size_t k = 1; k < keep.size(); ++k)
            ASSERT_LT(keep[k - 1], keep[k]) << c.name;
        for (uint32_t i = 0; i < 800; ++i)
            ASSERT_LE(std::abs(drawn(c.y, i) - c.y[i]), kCurveTolerance) << c.name << " " << i;
        // both sides of a crossing of a level are kept
        for (float level : c.levels)
            for (uint32_t i = 1; i < 800; ++i)
                if ((c.y[i - 1] < level) != (c.y[i] < level)) {
                    // A value equal to the level counts as not below it. The fall from 210 to 30
                    // thus crosses 200 but not 30, and 499 and 500 are required on account of 200
                    // alone.
                    EXPECT_NE(std::find(keep.begin(), keep.end(), i - 1), keep.end()) << c.name << " " << i;
                    EXPECT_NE(std::find(keep.begin(), keep.end(), i), keep.end()) << c.name << " " << i;
                }
    }
    // a straight line needs its two ends only; a step its corners
    SimplifyCurve(line, kCurveTolerance, {}, keep, stack);
    EXPECT_EQ(keep.size(), 2u);
    SimplifyCurve(steps, kCurveTolerance, {}, keep, stack);
    // Each jump keeps the last point before it and the first one after it: 299 and 300, then 499
    // and 500.
    EXPECT_EQ(keep, (std::vector<uint32_t>{0, 299, 300, 499, 500, 799}));
    // The six indices of the previous call are still in keep, so an empty curve must clear them.
    SimplifyCurve({}, kCurveTolerance, {}, keep, stack);
    EXPECT_TRUE(keep.empty());
}

TEST(FilterScreenDrag, FifteenPixelsAreADeadZoneAnd750TheFullScale)
{
    // The flag and the anchor carry the drag from one call to the next, so these checks cannot be
    // reordered.
    bool active = false;
    int anchor = 100;
    EXPECT_EQ(DragDistance(active, anchor, 115), 0);
    EXPECT_FALSE(active);
    // The anchor must still be 100 here. Had the first call moved it to 115, this position would
    // be 30 px away and would start the drag.
    EXPECT_EQ(DragDistance(active, anchor, 85), 0);
    EXPECT_FALSE(active);
    EXPECT_EQ(DragDistance(active, anchor, 116), 0);  // passing the threshold applies nothing
    EXPECT_TRUE(active);
    EXPECT_EQ(anchor, 116);
    // The distance counts from 116, where the threshold was passed, so the 16 px spent getting
    // there are not applied. The anchor moves along again, so a call reports only the movement
    // since the last one.
    EXPECT_EQ(DragDistance(active, anchor, 866), 750);
    EXPECT_EQ(anchor, 866);
    // The distance divided by 750 is added to the normalised value: 75 px takes 0.2 to 0.3. From
    // 0.5, -750 px would give -0.5, and the result stops at 0.
    EXPECT_FLOAT_EQ(DraggedValue(0.0f, 750), 1.0f);
    EXPECT_FLOAT_EQ(DraggedValue(0.5f, 375), 1.0f);
    EXPECT_FLOAT_EQ(DraggedValue(0.5f, -750), 0.0f);
    EXPECT_FLOAT_EQ(DraggedValue(0.2f, 75), 0.3f);
}

// ---------------------------------------------------------------- responses

TEST(FilterScreenResponse, StateVariableModes)
{
    const float fc = 1000.0f, R = 0.5f;
    // The damping runs from about 2 at R = 0 down to 0.036 at R = 1, so it does not reach zero and
    // the peak stays finite. Here it is about 1.018, which puts the band-pass at -0.16 dB at fc.
    const float k = (1.0f - R) * 1.9636412f + 0.036358833f;
    auto svf = [&](float f, bool bp, float morph) {
        return Eval(f, [&](const Values& x, Values& o) { SvfMorph(x, o, fc, R, bp, morph); });
    };
    // band-pass: 1 / k^2 at fc
    EXPECT_NEAR(svf(fc, true, 0.0f), 10.0f * std::log10(1.0f / (k * k)), 1e-4f);
    // low-pass: flat far below, -80 dB two decades above
    EXPECT_NEAR(svf(10.0f, false, 0.0f), 0.0f, 0.01f);
    EXPECT_NEAR(svf(100000.0f, false, 0.0f), -80.0f, 0.1f);
    // notch: no signal at fc, flat far away
    EXPECT_TRUE(std::isinf(svf(fc, false, 0.5f)) && svf(fc, false, 0.5f) < 0.0f);
    // -6.02 dB is a gain of one half: the flat parts of the notch lie 6 dB below those of the
    // low-pass and the high-pass.
    EXPECT_NEAR(svf(10.0f, false, 0.5f), -6.02f, 0.05f);
    // high-pass: the mirror of the low-pass
    EXPECT_NEAR(svf(100000.0f, false, 1.0f), 0.0f, 0.01f);
    EXPECT_NEAR(svf(10.0f, false, 1.0f), -80.0f, 0.1f);
}

TEST(FilterScreenResponse, SurgicalCornersAndSteepness)
{
    const float fc = 1000.0f;
    auto s = [&](float f, int mode, float width) {
        return Eval(f, [&](const Values& x, Values& o) { Surgeon(x, o, fc, mode, width); });
    };
    // At the corner the power is one half, or -3.01 dB, and the tenfold slope makes that -30.103.
    EXPECT_NEAR(s(fc, 0, 0.5f), -30.103f, 1e-3f);
    EXPECT_NEAR(s(fc, 1, 0.5f), -30.103f, 1e-3f);
    // ten times a fourth-order slope: an octave above fc is 100 log10(1 / 17)
    EXPECT_NEAR(s(2.0f * fc, 0, 0.5f), 100.0f * std::log10(1.0f / 17.0f), 1e-2f);
    // notch with width 50: corners one octave either side
    EXPECT_NEAR(s(fc / 2.0f, 2, 50.0f), -30.103f, 1e-2f);
    EXPECT_NEAR(s(fc * 2.0f, 2, 50.0f), -30.103f, 1e-2f);
    // The centre is an octave from both corners, so each side contributes 1 / 17, about -123 dB.
    // The sides are not added: 2 / 17 would give about -93 dB.
    EXPECT_NEAR(s(fc, 2, 50.0f), 100.0f * std::log10(1.0f / 17.0f), 1e-2f);
    // band-pass: the product, near 0 dB at fc
    EXPECT_NEAR(s(fc, 3, 50.0f), 100.0f * std::log10(16.0f / 17.0f * 16.0f / 17.0f), 1e-2f);
    EXPECT_EQ(s(fc, 7, 50.0f), 0.0f);  // unknown mode leaves zeros
}

TEST(FilterScreenResponse, ClusterCentresAndClampedCount)
{
    const float fc = 1000.0f, Q = 4.0f;
    // The calls below share this axis and Cluster writes its range into it, so each check of
    // axis.min or axis.max reads what the latest call left.
    MappingHolder axis = LinearScale(kDefaultDbMin, kDefaultDbMax);
    auto at = [&](float f, int mode, float spread, int count) {
        return Eval(f, [&](const Values& x, Values& o) {
            Cluster(x, o, fc, mode, spread, count, Q, Q, Q, Q, 0.057564627f, axis);
        });
    };
    // three band-passes with spread 1 peak at fc / 3, fc and 3 fc at 10 log10(Q)
    for (float c : {fc / 3.0f, fc, 3.0f * fc})
        EXPECT_NEAR(at(c, 2, 1.0f, 3), 10.0f * std::log10(Q), 1e-3f) << c;
    // This is close to the geometric middle of fc / 3 and fc. A dip of at least 3 dB shows that
    // the peaks stay apart.
    EXPECT_LT(at(fc / 1.7f, 2, 1.0f, 3), 10.0f * std::log10(Q) - 3.0f);
    EXPECT_EQ(axis.min, -20.0f);
    EXPECT_EQ(axis.max, 20.0f);
    // notches with spread 0 coincide: their dB values add up
    const float one = at(1.2f * fc, 6, 0.0f, 1), three = at(1.2f * fc, 6, 0.0f, 3);
    EXPECT_NEAR(three, 3.0f * one, 1e-3f);
    EXPECT_EQ(axis.min, -60.0f);
    // at a peak's centre the gain offset is (A^2 - 1) h, A being the gain of
    // 9 or 18 dB as a factor
    EXPECT_NEAR(at(fc, 0, 0.0f, 1), (std::pow(10.0f, 9.0f / 20.0f) - 1.0f) * 1.05f, 1e-4f);
    EXPECT_NEAR(at(fc, 1, 0.0f, 1), (std::pow(10.0f, 18.0f / 20.0f) - 1.0f) * 0.6f, 1e-4f);
    EXPECT_EQ(axis.min, -1.0f);
    // The two centre values above, about 1.909 and 4.166, both fit into this range.
    EXPECT_EQ(axis.max, 5.0f);
    // a count above five is read as five
    for (float f : {200.0f, 1000.0f, 4321.0f})
        EXPECT_EQ(at(f, 2, 1.0f, 9), at(f, 2, 1.0f, 5)) << f;
    EXPECT_EQ(ClusterSpreadTable(9).size(), 5u);
    // The comparison is exact, so the table has to hold the four-digit constant and not -1 / 3.
    EXPECT_EQ(ClusterSpreadTable(4)[1], -0.3333f);
}

TEST(FilterScreenResponse, DriveFundamentalAndHarmonics)
{
    EXPECT_NEAR(RageFeedback(0.0f), 0.009999f, 1e-6f);
    EXPECT_NEAR(RageFeedback(1.0f), 3.8615f, 1e-4f);
    EXPECT_NEAR(RageFeedback(0.3174603f / 0.984127f), 0.5877f, 1e-4f);
    const float k = 0.009999f;
    // The denominator of the response, with o the square of the frequency ratio. At o = 1 it is
    // 15.92, the number used at fc below.
    auto D = [k](float o) { return (2.0f * o * (o - 6.0f) + k + 2.0f) * k + std::pow(o + 1.0f, 4.0f); };
    auto rage = [](float f, float fc, float drive) {
        return Eval(f, [&](const Values& x, Values& o) { Rage(x, o, fc, 0.0f, drive); });
    };
    // R = 0: about -9.5 dB at fc without drive
    EXPECT_NEAR(rage(1000.0f, 1000.0f, 0.001f), 10.0f * std::log10(1.7857f / 15.92f), 0.01f);
    // fc 1000 Hz: harmonics 2 to 10
    const float drive = 0.9f, G = (std::exp(8.0f * drive) - 1.0f) * 0.000335575198f;
    // G grows from 0 without drive to 1 at full drive; at 0.9 it is about 0.449.
    for (float f : {1500.0f, 3000.0f, 9000.0f}) {
        // Powers are summed and turned into dB only at the end. The fundamental has weight 1, and
        // harmonic m is the same curve centred on m x 1000 Hz with weight 0.3^(m - 1) G, so the
        // second harmonic gets about 0.135.
        double t = 1.7857 / D(f * f / 1e6f);
        for (int m = 2; m <= 10; ++m)
            t += std::pow(0.3, m - 1) * G * 1.7857 / D(std::pow(f / (static_cast<float>(m) * 1000.0f), 2.0f));
        EXPECT_NEAR(rage(f, 1000.0f, drive), 10.0 * std::log10(t), 1e-3) << f;
    }
    // above 10 kHz no harmonics: the drive changes nothing
    EXPECT_FLOAT_EQ(rage(15000.0f, 12000.0f, 0.99f), rage(15000.0f, 12000.0f, 0.001f));
}

TEST(FilterScreenResponse, ReverbShelfAndCombs)
{
    EXPECT_FLOAT_EQ(ReverbShelfDepth(1.0f), 0.0f);
    // The depth is the same at 0.875 as at 0.2, so it has already reached its limit there.
    EXPECT_FLOAT_EQ(ReverbShelfDepth(0.875f), 0.8f);
    EXPECT_FLOAT_EQ(ReverbShelfDepth(0.2f), 0.8f);
    // damping 1: no shelf, undamped combs z^-D (1 - z^-1) / (1 - z^-1)
    const double lengths[] = {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};
    for (float f : {100.0f, 1234.0f, 9000.0f}) {
        const double w = f * 0.00014247585;
        // Eight unit phasors are added, and dividing by 8 makes 0 dB the level at which they all
        // align. The scaled lengths are not rounded: 1557 x 32 / 2000 stays 24.912.
        std::complex<double> sum = 0.0;
        for (double L : lengths)
            sum += std::polar(1.0, -L * 32.0 / 2000.0 * w);
        const float v = Eval(f, [&](const Values& x, Values& o) { Reverb(x, o, 2000.0f, 0.5f, 1.0f, 0.0f); });
        EXPECT_NEAR(v, 20.0 * std::log10(std::abs(sum) / 8.0), 1e-3) << f;
        // The sum above is written for damping 1 only, so this damped setting is just checked for
        // a finite value.
        EXPECT_TRUE(std::isfinite(Eval(f, [&](const Values& x, Values& o) { Reverb(x, o, 2000.0f, 0.5f, 0.3f, 0.8f); })));
    }
}

TEST(FilterScreenResponse, CombTeethAndTheMissingFrequency)
{
    auto comb = [](float f, float F, float g, bool ff) {
        return Eval(f, [&](const Values& x, Values& o) { Comb(x, o, F, g, ff); });
    };
    // full gain with a quality: 0.99, finite peaks of 40 dB on the teeth
    EXPECT_NEAR(comb(400.0f, 200.0f, 0.99f, false), 40.0f, 0.01f);
    // On a tooth the feed-forward comb adds in phase: (1 + 0.5)^2 = 2.25, or 3.52 dB.
    EXPECT_NEAR(comb(200.0f, 200.0f, 0.5f, true), 10.0f * std::log10(2.25f), 1e-4f);
    // 300 Hz lies midway between two teeth, where the feedback comb gives the inverse, -3.52 dB.
    EXPECT_NEAR(comb(300.0f, 200.0f, 0.5f, false), 10.0f * std::log10(1.0f / 2.25f), 1e-4f);
    // no frequency yet: flat
    for (float f : {20.0f, 1000.0f, 19000.0f})
        EXPECT_EQ(comb(f, 0.0f, 0.5f, false), 0.0f);
}

TEST(FilterScreenResponse, PhaserNotchAndPeaks)
{
    auto ph = [](float f, int stages) { return Eval(f, [&](const Values& x, Values& o) { Phaser(x, o, 1000.0f, stages); }); };
    const float peak = 10.0f * std::log10(2.0f) - 2.98969984f;
    EXPECT_NEAR(peak, 0.0206f, 1e-3f);
    // Only a bound is checked, as the dB value of a near-total cancellation depends on rounding.
    EXPECT_LT(ph(1000.0f, 2), -60.0f);
    EXPECT_NEAR(ph(20.0f, 2), peak, 0.01f);
    // 19 kHz is only 19 times the notch frequency, while 20 Hz is 50 times below it, hence the
    // wider tolerance.
    EXPECT_NEAR(ph(19000.0f, 2), peak, 0.05f);
    for (float f : {20.0f, 1000.0f, 5000.0f})
        EXPECT_FLOAT_EQ(ph(f, 0), peak);
}

TEST(FilterScreenResponse, FormantVowelMixAndZeroShift)
{
    auto fm = [](float f, float shift, float q, float vowel) {
        return Eval(f, [&](const Values& x, Values& o) { Formant(x, o, shift, q, vowel); });
    };
    // vowel 3.6: rows 3 and 4 with a = 0.6
    const float F3[] = {400, 800, 2600, 2800}, F4[] = {202, 1400, 2200, 3800};
    const float A3[] = {0, -10, -12, -12}, A4[] = {0, -12, -19, -20};
    const float B3[] = {40, 80, 100, 120}, B4[] = {40, 60, 100, 120};
    // 1160 Hz is exactly the second formant: 800 + 600 x 0.6.
    for (float f : {300.0f, 1160.0f, 2500.0f}) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float F = F3[k] + (F4[k] - F3[k]) * 0.6f;
            // The levels are mixed in dB before they become factors: the second is -10 - 2 x 0.6 =
            // -11.2 dB, or about 0.275.
            const float gain = std::pow(10.0f, (A3[k] + (A4[k] - A3[k]) * 0.6f) * 0.05f);
            // The 2 is the q argument passed below. For the second formant the bandwidth is 68 Hz
            // and Q about 34.
            const float Q = 2.0f * F / (B3[k] + (B4[k] - B3[k]) * 0.6f);
            const float x = f / F;
            // Magnitudes are added here, not powers. At x = 1 the term reduces to the gain alone.
            sum += gain * x / (Q * std::sqrt(x * x / (Q * Q) + std::pow(1.0f - x * x, 2.0f)));
        }
        EXPECT_NEAR(fm(f, 1.0f, 2.0f, 3.6f), 20.0f * std::log10(sum) + 15.0f, 1e-3f) << f;
    }
    // no frequency shift yet: flat
    for (float f : {20.0f, 700.0f})
        EXPECT_EQ(fm(f, 0.0f, 2.0f, 3.6f), 0.0f);
    // A quality of 0 would turn the formula above into 0 / 0.
    EXPECT_TRUE(std::isfinite(fm(700.0f, 1.0f, 0.0f, 1.0f)));
}

TEST(FilterScreenResponse, BiquadFamiliesAndSlopes)
{
    const float fc = 1000.0f, Q = 2.0f;
    auto bq = [&](float f, int type, int family, int slope) {
        return Eval(f, [&](const Values& x, Values& o) { Biquad(x, o, fc, type, family, slope, Q, Q); });
    };
    // At twice fc, D is 4 / 4 + 9 = 10, so the plain low-pass below comes to -10 dB and its
    // doubled form to -20 dB.
    const float w = 2.0f, D = w * w / (Q * Q) + std::pow(1.0f - w * w, 2.0f);
    EXPECT_NEAR(bq(2000.0f, 1, 0, 0), 10.0f * std::log10(1.0f / D), 1e-4f);
    EXPECT_NEAR(bq(2000.0f, 2, 0, 1), 20.0f * std::log10(1.0f / D), 1e-4f);  // 24 dB: doubled
    EXPECT_NEAR(bq(2000.0f, 7, 1, 2), 30.0f * std::log10(16.0f / D), 1e-4f);
    EXPECT_NEAR(bq(2000.0f, 8, 2, 0), 10.0f * std::log10(4.0f / (Q * D)), 1e-4f);
    EXPECT_NEAR(bq(2000.0f, 11, 3, 0), 10.0f * std::log10(9.0f / D), 1e-4f);
    // Q has no say in a first-order section: a second-order low-pass with Q = 2 would be at +6 dB
    // here.
    EXPECT_NEAR(bq(1000.0f, 0, 3, 0), 10.0f * std::log10(0.5f), 1e-4f);  // first order
    EXPECT_NEAR(bq(1000.0f, 4, 3, 0), 10.0f * std::log10(0.5f), 1e-4f);
    // all-pass phase, folded into the range of atan
    const float h = 0.5f / Q, g = 1.0f - 0.25f;
    // This family yields radians, not dB: h / g is 1 / 3, which gives about -0.644.
    EXPECT_NEAR(bq(500.0f, 14, 4, 0), -2.0f * std::atan(h / g), 1e-5f);
    for (float f : {100.0f, 999.0f, 5000.0f})
        EXPECT_LE(std::fabs(bq(f, 16, 4, 2)), 3.1416f) << f;
}

TEST(FilterScreenResponse, RippleSampleRatesAndNormalisedDelay)
{
    struct Case
    {
        float fc, fs;
    };
    // The rate is constant up to 1000 Hz and from 2000 Hz on, and 1500 Hz gets the middle of 48000
    // and 192000.
    const Case cases[] = {{200.0f, 48000.0f}, {1000.0f, 48000.0f}, {1500.0f, 120000.0f}, {2000.0f, 192000.0f},
                          {9000.0f, 192000.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RippleSampleRate(c.fc), c.fs) << c.fc;
    const auto scale = Korvane::MappingTools::FrequencyScale::FromRange(20.0, 20000.0);
    const Values freqs = GridFrequencies(scale, 200);
    Values out(freqs.size(), 0.0f);
    Ripple(freqs, out, 1500.0f, 4.0f);
    float top = 0.0f;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        // The small negative margin leaves room for rounding.
        EXPECT_GE(v, -1e-6f);
        top = std::max(top, v);
    }
    EXPECT_FLOAT_EQ(top, 1.0f);
    // a degenerate section with no delay anywhere: flat, not 0 / 0
    Values flat(freqs.size(), 0.0f);
    // The buffer is already zero, so this holds whether Ripple writes zeros or leaves it
    // untouched.
    Ripple(freqs, flat, 1500.0f, 0.0f);
    for (float v : flat)
        ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace FilterScreenMathTest
