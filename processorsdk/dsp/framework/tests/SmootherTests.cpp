/*
 * Checks how the smoothers approach a target: the one-pole and ramped low-pass forms, the
 * constant-speed form and the kernels' linear ramp. The low-pass and constant-speed smoothers need
 * sampleRate set and UpdateCoefficients called before a target is followed, while the kernel ramp
 * takes its rate and length as template arguments. Several tests copy a smoother after SetTarget,
 * then drive one copy with Next and the other with ProcessBlock, so both forms start from the same
 * state. EXPECT_EQ on a float marks arithmetic that must match to the bit; a tolerance marks
 * places where the rounding may differ.
 */
#include <cmath>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Smoothers.h"

namespace {

// Declared here, not through a using-directive: the test program also sees
// the kernels' single-precision smoothers of the same names.
using Korvane::dsp::SmootherInterpLPF;
using Korvane::dsp::SmootherLPF;
using Korvane::dsp::SmootherSRL;

SmootherLPF MakeLPF(double time, double rate)
{
    SmootherLPF s(time);
    // The rate is a plain field, so coefficients derived from it stay stale until
    // UpdateCoefficients runs.
    s.sampleRate = rate;
    s.UpdateCoefficients();
    return s;
}

TEST(SmootherLPF, Coefficients)
{
    SmootherLPF s = MakeLPF(0.005, 48000.0);
    // 0.005 s at 48 kHz is 240 samples, and e is the share of the distance left after one tick.
    // After 240 ticks e^-5, about 0.67 %, remains.
    const double e = std::exp(-5.0 / 240.0);
    EXPECT_EQ(s.coef, 1.0 - e);
    EXPECT_EQ(s.invCoef, 1.0 / (1.0 - e));
    EXPECT_NEAR(e, 0.979382, 1e-6);
    EXPECT_NEAR(s.coef, 0.020618, 1e-6);
    EXPECT_NEAR(s.decay4, std::pow(e, 4), 1e-15);
    EXPECT_EQ(s.snapThreshold, 1e-12);

    // With one tick per 16 samples the exponent becomes -80/240, so a single tick covers about
    // 0.2835 of the distance.
    s.ticksPerUpdate = 16;
    s.UpdateCoefficients();
    EXPECT_EQ(s.coef, 1.0 - std::exp(-5.0 * 16 / 240.0));
}

TEST(SmootherLPF, NextFollowsTheOnePoleRecursion)
{
    SmootherLPF s = MakeLPF(0.005, 48000.0);
    s.SetTarget(1.0f);
    EXPECT_EQ(s.snapThreshold, 1e-12);
    double ref = 0.0;
    for (int i = 0; i < 240; ++i) {
        // The reference accumulates in double and is narrowed only for the comparison. The check
        // of current after the loop would fail if the state itself were rounded to float.
        ref += (1.0 - ref) * s.coef;
        ASSERT_EQ(s.Next(), static_cast<float>(ref)) << i;
    }
    EXPECT_EQ(s.current, ref);
    EXPECT_NEAR(1.0 - s.current, std::exp(-5.0), 1e-9) << "all but e^-5 of the distance in `time`";
    EXPECT_NEAR(1.0 - s.current, 0.0067, 1e-4);
}

TEST(SmootherLPF, SetTargetWithPresentTargetKeepsThreshold)
{
    SmootherLPF s = MakeLPF(0.005, 48000.0);
    // The threshold is 1e-12 of the target's size, but no less than 1e-20: here the product would
    // be 1e-21, so the floor applies, while a target of 4 gives 4e-12.
    s.SetTarget(1e-9f);
    EXPECT_EQ(s.snapThreshold, 1e-20);
    s.SetTarget(4.0f);
    EXPECT_EQ(s.snapThreshold, 4e-12);
    // A planted value shows whether the threshold is recomputed: repeating the target must leave
    // 0.5 alone instead of restoring 4e-12.
    s.snapThreshold = 0.5;
    s.SetTarget(4.0f);
    EXPECT_EQ(s.snapThreshold, 0.5);
    // A NaN accepted as target would enter current through the recursion and never leave it.
    s.SetTarget(std::nanf(""));
    EXPECT_EQ(s.target, 4.0) << "an unordered comparison counts as equal";
}

TEST(SmootherLPF, SnapsExactlyOntoTheTarget)
{
    SmootherLPF s = MakeLPF(0.001, 48000.0);
    s.SetTarget(0.5f);
    int ticks = 0;
    // At 48 samples the distance shrinks by e^(-5/48) per tick, so twelve decades take about 265
    // ticks. The cap only ends the loop if the smoother never lands.
    while (s.current != s.target && ticks < 100000) {
        s.Next();
        ++ticks;
    }
    EXPECT_LT(ticks, 100000);
    EXPECT_EQ(s.current, 0.5);
    // Prefilled with a value off the target, so a sample the block form failed to write cannot
    // pass.
    std::vector<float> block(8, -1.0f);
    s.ProcessBlock(block.data(), 8);
    for (float v : block)
        EXPECT_EQ(v, 0.5f);
}

TEST(SmootherLPF, BlockEqualsTicks)
{
    // Several starts, including one that snaps inside the block.
    struct Case {
        float from, to;
        // The last case's 0.0001 s is 4.8 samples, which brings the value within 3e-12 of its
        // target at about tick 27, in the middle of the second block of 16.
        double time;
    } cases[] = {{0.0f, 1.0f, 0.005}, {1.0f, -0.25f, 0.01}, {0.3f, 0.3000001f, 0.005}, {-2.0f, 3.0f, 0.0001}};
    for (const Case& c : cases) {
        SmootherLPF a = MakeLPF(c.time, 48000.0);
        a.ResetTo(c.from);
        a.SetTarget(c.to);
        SmootherLPF b = a;
        std::vector<float> block(64);
        for (int rep = 0; rep < 4; ++rep) {
            b.ProcessBlock(block.data(), 16);
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(block[k], a.Next(), 1e-6f * std::fabs(c.to - c.from) + 1e-30f) << k;
            // Comparing the state after every block catches drift that would otherwise be carried
            // into the next one.
            EXPECT_NEAR(b.current, a.current, 1e-9);
        }
    }
}

TEST(SmootherLPF, BlockIsTheClosedForm)
{
    SmootherLPF s = MakeLPF(0.005, 48000.0);
    s.ResetTo(0.0f);
    s.SetTarget(1.0f);
    std::vector<float> block(16);
    s.ProcessBlock(block.data(), 16);
    const double e = 1.0 - s.coef;
    const double d0 = -1.0;
    // The lanes hold the signed distance from the target after 1, 2, 3 and 4 ticks. Multiplying
    // all of them by decay4 moves each lane on by four samples.
    double d[4] = {d0 * e, d0 * e * e, d0 * e * e * e, d0 * s.decay4};
    for (int k = 0; k < 16; k += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(block[k + lane], static_cast<float>(1.0 + d[lane]));
            d[lane] *= s.decay4;
        }
    }
    // The loop multiplies once more than needed, leaving d[3] at decay4^5. Dividing returns it to
    // decay4^4, the distance at sample 16, and the rounding of that division is part of the exact
    // value expected.
    EXPECT_EQ(s.current, 1.0 + d[3] / s.decay4);
}

TEST(SmootherInterpLPF, OneRampStepBehavesAsLPF)
{
    // A ramp of one step arrives on the first tick, so the one-pole part sees the full target at
    // once.
    SmootherInterpLPF a(0.005, 1);
    a.sampleRate = 48000.0;
    a.UpdateCoefficients();
    SmootherLPF b = MakeLPF(0.005, 48000.0);
    a.ResetTo(0.2f);
    b.ResetTo(0.2f);
    a.SetTarget(0.9f);
    b.SetTarget(0.9f);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(a.Next(), b.Next()) << i;
    std::vector<float> x(16), y(16);
    // The new target arrives in mid-glide, so the block forms must also agree from a state that is
    // not at rest.
    a.SetTarget(-0.4f);
    b.SetTarget(-0.4f);
    a.ProcessBlock(x.data(), 16);
    b.ProcessBlock(y.data(), 16);
    EXPECT_EQ(x, y);
}

TEST(SmootherInterpLPF, RampThenGlide)
{
    SmootherInterpLPF s(0.003, 32);
    s.sampleRate = 96000.0;
    s.UpdateCoefficients();
    s.ResetTo(0.0f);
    s.SetTarget(1.0f);
    EXPECT_EQ(s.rampCounter, 0);
    // 1/32 is exact in binary, so 32 additions reach exactly 1.0.
    EXPECT_EQ(s.rampIncrement, 1.0 / 32.0);
    SmootherInterpLPF t = s;
    for (int i = 0; i < 32; ++i)
        t.Next();
    EXPECT_EQ(t.rampValue, 1.0) << "the ramp arrives after rampSteps ticks";
    EXPECT_LT(t.current, 1.0) << "the one-pole part lags behind";

    // The block form: the ramp runs to the end of the block.
    SmootherInterpLPF u = s;
    // The block is as long as the ramp. Only then does ramping to the block's end give the same
    // slope as 32 single ticks.
    std::vector<float> block(32);
    s.ProcessBlock(block.data(), 32);
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(block[k], u.Next(), 1e-6f) << k;
    EXPECT_EQ(s.rampValue, 1.0);
    EXPECT_NEAR(s.current, u.current, 1e-9);
    // Afterwards both glide on to the target.
    s.ProcessBlock(block.data(), 32);
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(block[k], u.Next(), 1e-6f) << k;
}

TEST(SmootherInterpLPF, SetCurrentAndTarget)
{
    SmootherInterpLPF s(0.003, 8);
    s.SetCurrentAndTarget(0.5f, 0.5f);
    EXPECT_EQ(s.current, 0.5);
    EXPECT_EQ(s.rampValue, 0.5);
    EXPECT_EQ(s.target, 0.5);
    // A finished ramp rests at rampSteps - 1, here 7. Unequal values instead start a ramp at
    // counter 0 with a step of (2 - 0) / 8 = 0.25.
    EXPECT_EQ(s.rampCounter, 7);
    EXPECT_EQ(s.rampIncrement, 0.0);
    s.SetCurrentAndTarget(0.0f, 2.0f);
    EXPECT_EQ(s.target, 2.0);
    EXPECT_EQ(s.rampCounter, 0);
    EXPECT_EQ(s.rampIncrement, 0.25);
    EXPECT_EQ(s.snapThreshold, 2e-12);
}

TEST(SmootherSRL, ConstantSpeed)
{
    SmootherSRL s(1.0f, 1.0f);
    s.sampleRate = 4.0f;
    s.UpdateCoefficients();
    EXPECT_EQ(s.maxStep, 0.25f);
    s.SetTarget(0.6f);
    SmootherSRL b = s;
    // Steps of 1 / (1 s x 4 Hz) = 0.25; the third would reach 0.75 and is cut to the target.
    const float expected[] = {0.25f, 0.5f, 0.6f, 0.6f};
    for (float v : expected)
        EXPECT_EQ(s.Next(), v);
    float block[4];
    b.ProcessBlock(block, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(block[k], expected[k]);
    EXPECT_EQ(b.current, 0.6f);

    // Downwards, and a block that cannot reach the target.
    b.SetTarget(-1.0f);
    b.ProcessBlock(block, 4);
    const float down[] = {0.35f, 0.1f, -0.15f, -0.4f};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(block[k], down[k]);
    EXPECT_EQ(b.current, block[3]);
}

TEST(SmootherSRL, UpsamplerFade)
{
    // 20 ms across 1.0 at 48 kHz.
    SmootherSRL s(0.02f, 1.0f);
    s.sampleRate = 48000.0f;
    s.UpdateCoefficients();
    // 0.02f is slightly below 0.02. The product is formed from that value in double and narrowed
    // last, which the exact comparison depends on.
    EXPECT_EQ(s.maxStep, static_cast<float>(1.0 / (0.019999999552965164 * 48000.0)));
    s.SetTarget(1.0f);
    int ticks = 0;
    while (s.Next() != 1.0f)
        ++ticks;
    // ticks leaves out the call that returned 1.0f, hence the + 1. Float steps add up rounding, so
    // the arrival may be one off 0.02 x 48000 = 960.
    EXPECT_NEAR(ticks + 1, 960, 1);
}

TEST(FwSmootherInterp, ReachesTargetOnTheNthTick)
{
    Korvane::fw_dsp::SmootherInterp<float, 48000, 16> s;
    s.ResetTo(0.0f);
    EXPECT_TRUE(s.IsSettled());
    s.SetTarget(1.6f);
    EXPECT_FALSE(s.IsSettled());
    for (int i = 1; i < 16; ++i) {
        const float v = s.Next();
        EXPECT_NE(v, 1.6f) << i;
        EXPECT_NEAR(v, 0.1f * i, 1e-5f);
    }
    EXPECT_EQ(s.Next(), 1.6f);
    EXPECT_TRUE(s.IsSettled());
    EXPECT_EQ(s.Next(), 1.6f);

    s.SetCurrentAndTarget(0.5f, 0.5f);
    // At rest this counter equals the full step count, unlike SmootherInterpLPF, which rests one
    // below it.
    EXPECT_EQ(s.counter, 16);
    EXPECT_EQ(s.increment, 0.0f);  // the finished ramp's step goes
    EXPECT_EQ(s.Next(), 0.5f);
}

// A new ramp is one of the kernel smoothers, starts just above 0 with its
// ramp not begun, and lands on its target 0 at the end of its first ramp;
// a first target starts the ramp from there.
TEST(FwSmootherInterp, NewRampStartsJustAboveZero)
{
    using Ramp = Korvane::fw_dsp::SmootherInterp<float, 96000, 32>;
    static_assert(std::is_base_of_v<Korvane::fw_dsp::Smoother<float, 96000>, Ramp>);
    Ramp fresh;
    EXPECT_EQ(fresh.target, 0.0f);
    EXPECT_EQ(fresh.current, 1e-12f);
    EXPECT_EQ(fresh.counter, 0);
    EXPECT_EQ(fresh.increment, 0.0f);
    EXPECT_FALSE(fresh.IsSettled());
    // The step is 0 while the counter still runs, so 31 calls repeat the start value and the 32nd
    // lands on the target.
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(fresh.Next(), 1e-12f) << i;
    EXPECT_EQ(fresh.Next(), 0.0f);

    Ramp first;
    first.SetTarget(0.5f);
    EXPECT_FLOAT_EQ(first.increment, (0.5f - 1e-12f) / 32.0f);
    for (int i = 1; i < 32; ++i)
        first.Next();
    EXPECT_EQ(first.Next(), 0.5f);
}

// The block form lays a running ramp into the smoother's own block, each
// value exactly current + increment x (k + 1), then holds on the target; a
// new smoother's block is clear, and a target set twice before a block ramps
// from the present value.
TEST(FwSmootherInterp, BlockFormFillsItsOwnRampBlock)
{
    using Ramp = Korvane::fw_dsp::SmootherInterp<float, 96000, 32>;
    Ramp s;
    for (float v : s.ramp)
        EXPECT_EQ(v, 0.0f);
    s.ResetTo(0.25f);
    s.SetTarget(0.9f);
    // The first target is replaced before any tick, so the step is (-0.7 - 0.25) / 32, about
    // -0.0297.
    s.SetTarget(-0.7f);
    const float start = s.current;
    const float step = s.increment;
    EXPECT_FLOAT_EQ(step, (-0.7f - 0.25f) / 32.0f);
    const float* block = s.ProcessBlock();
    EXPECT_EQ(block, s.ramp);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(block[k], start + step * static_cast<float>(k + 1)) << k;
    // current takes the last computed sample, which rounding may leave just off -0.7f; the next
    // block then holds the target exactly.
    EXPECT_EQ(s.current, block[31]);

    float out[32];
    s.ProcessBlock(out);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(out[k], -0.7f) << k;
    // Writing to a caller's buffer refreshes the smoother's own block too: its first sample was
    // about 0.22 before.
    EXPECT_EQ(s.ramp[0], -0.7f);
}

// A time of zero, below zero or NaN is an immediate jump in every form: the
// first value already sits on the target, never moves away from it and is
// never NaN.
TEST(SmootherTimes, ZeroNegativeAndNaNTimesJump)
{
    // Put into the decay formula, -0.02 s would give e^(5/960), above 1, and drive the value away
    // from its target; 0 would divide by zero.
    const double times[] = {0.0, -0.02, -1.0e9, std::nan("")};
    for (double time : times) {
        SmootherLPF lpf = MakeLPF(time, 48000.0);
        lpf.ResetTo(0.0f);
        lpf.SetTarget(1.0f);
        EXPECT_EQ(lpf.Next(), 1.0f) << time;
        lpf.SetTarget(-0.5f);
        std::vector<float> block(8, 9.0f);
        lpf.ProcessBlock(block.data(), 8);
        for (float v : block)
            EXPECT_EQ(v, -0.5f) << time;

        // One ramp step, because a longer ramp would itself delay the arrival past the first tick.
        SmootherInterpLPF interp(time, 1);
        interp.sampleRate = 48000.0;
        interp.UpdateCoefficients();
        interp.ResetTo(0.0f);
        interp.SetTarget(1.0f);
        EXPECT_EQ(interp.Next(), 1.0f) << time;

        SmootherSRL srl(static_cast<float>(time), 1.0f);
        srl.sampleRate = 48000.0f;
        srl.UpdateCoefficients();
        srl.ResetTo(0.0f);
        srl.SetTarget(1.0f);
        EXPECT_EQ(srl.Next(), 1.0f) << time;
        // The block still holds -0.5 from the low-pass check, so stale samples cannot pass for -1.
        srl.SetTarget(-1.0f);
        srl.ProcessBlock(block.data(), 8);
        for (float v : block)
            EXPECT_EQ(v, -1.0f) << time;
    }
}

}  // namespace
