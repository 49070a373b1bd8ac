/*
 * Checks the attack-hold-release envelope and the three kinds of value smoother: slew-rate,
 * low-pass and linear ramp. The envelope tests write raw inputs, start a note and count ticks
 * until the state changes, comparing with times that MappedOf derives from the input's own
 * descriptor. The smoother tests set a time, a current value and a target, then step with Next or
 * fill a block with InterpBlock. Many comparisons are exact on purpose, because a smoother has to
 * land on its target and not merely come near it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/Smoothers.h"
#include "modsources/QuirvAHRParaEnv.h"
#include "modsources/ValueSmoothers.h"
#include "ModSourceTestUtil.h"

using namespace Korvane;
using AHR = quirvel_main::QuirvAHRParaEnv<3000>;
using H = quirvel_main::QuirvAHREnvParams;
using modsource_test::Start;
using modsource_test::Write;

namespace {

// Gives the plain value of a raw input by way of the envelope's own descriptor, so the expected
// times follow if the descriptor's range changes.
float MappedOf(int input, std::uint32_t raw)
{
    return H::DefaultDescriptors()[input].ToPlain(raw * fw_dsp::kRawToUnit);
}

struct AHRCase {
    std::uint32_t attack, release;
};

TEST(AHRTiming, AttackLastsAThirdAndReleaseTwiceTheMappedValue)
{
    const AHRCase cases[] = {{20000, 20000}, {40000, 30000}, {52000, 10000}};
    for (const auto& c : cases) {
        AHR env;
        Start(env);
        Write(env, {{H::kAttack, c.attack}, {H::kRelease, c.release}});
        // 3000 is the tick rate. A mapped value of 0.3 would mean 3000 x 0.3 / 3 = 300 attack
        // ticks, and the same value for the release 3000 x 2 x 0.3 = 1800.
        const double attackTicks = 3000.0 * MappedOf(H::kAttack, c.attack) / 3.0;
        const double releaseTicks = 3000.0 * 2.0 * MappedOf(H::kRelease, c.release);
        env.NoteStart();
        int ticks = 0;
        while (env.State() == H::kStateAttack) {
            env.Tick();
            ++ticks;
        }
        EXPECT_NEAR(ticks, attackTicks, 1.0 + attackTicks * 1e-3) << c.attack;
        EXPECT_EQ(env.Output(), 1.0f);
        // Hold has no length of its own: the output stays at exactly 1 until NoteEnd.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(env.Tick(), 1.0f);
        env.NoteEnd();
        ticks = 0;
        while (env.State() == H::kStateRelease) {
            env.Tick();
            ++ticks;
        }
        EXPECT_NEAR(ticks, releaseTicks, 1.0 + releaseTicks * 1e-3) << c.release;
        EXPECT_EQ(env.Output(), 0.0f);
        EXPECT_EQ(env.State(), H::kStateIdle);
    }
}

TEST(AHRTiming, AttackZeroIsFullAfterTheFirstTick)
{
    AHR env;
    Start(env);
    Write(env, {{H::kAttack, 0}});
    // With a step of one half, a single tick takes the attack all the way to full output and into
    // the hold.
    EXPECT_FLOAT_EQ(env.AttackStep(), 0.5f);
    env.NoteStart();
    EXPECT_EQ(env.Tick(), 1.0f);
    EXPECT_EQ(env.State(), H::kStateHold);
}

TEST(AHRTiming, ReleaseDuringTheAttackFirstRisesThenFalls)
{
    AHR env;
    Start(env);
    Write(env, {{H::kAttack, 40000}, {H::kRelease, 20000}});
    env.NoteStart();
    for (int i = 0; i < 20; ++i)
        env.Tick();
    const float atRelease = env.Output();
    // The note must end well before the peak, otherwise there would be no rise left to observe
    // during the release.
    ASSERT_LT(atRelease, 0.5f);
    env.NoteEnd();
    float peak = atRelease;
    float prev = atRelease;
    bool falling = false;
    while (env.State() == H::kStateRelease) {
        const float v = env.Tick();
        // Once the output has fallen, each later tick must fall strictly: an equal value also
        // takes the else branch and fails. Before that, any number of rising or level ticks is
        // accepted.
        if (v < prev)
            falling = true;
        else
            EXPECT_FALSE(falling) << "rose again after falling";
        peak = std::max(peak, v);
        prev = v;
    }
    // The ticks need not hit the peak itself, so it is only required to within 0.01, whereas the
    // end must be exactly 0.
    EXPECT_NEAR(peak, 1.0f, 1e-2f);
    EXPECT_EQ(env.Output(), 0.0f);
}

// Kill works in the middle of an attack, and it resets the position as well as the output.
TEST(AHRTiming, KillSilences)
{
    AHR env;
    Start(env);
    env.NoteStart();
    env.Tick();
    env.Kill();
    EXPECT_EQ(env.Tick(), 0.0f);
    EXPECT_EQ(env.Position(), 0.0f);
}

TEST(SmootherSRL, StepFromTimeAndRange)
{
    // The last number is the samples covered by one step: 96000 / 32 is 3000 steps per second, so
    // a and b get the same step, about 0.0333 for 0.01 s. A range of 2 doubles the step, since
    // twice the distance has to be crossed in the same time.
    fw_dsp::SmootherSRL<float, 3000, 1> a;
    fw_dsp::SmootherSRL<float, 96000, 32> b;
    fw_dsp::SmootherSRL<float, 96000, 1> c(2.0f);
    a.SetTime(0.01f);
    b.SetTime(0.01f);
    c.SetTime(0.01f);
    EXPECT_FLOAT_EQ(a.step, (1.0f / 3000.0f) / 0.01f);
    EXPECT_FLOAT_EQ(b.step, a.step);
    EXPECT_FLOAT_EQ(c.step, (1.0f / 96000.0f) / 0.01f * 2.0f);
}

TEST(SmootherSRL, CrossesTheRangeInItsTimeAndLandsExactly)
{
    fw_dsp::SmootherSRL<float, 3000, 1> s;
    s.SetTime(0.01f);  // 30 ticks per unit
    s.ResetTo(0.0f);
    s.SetTarget(1.0f);
    int ticks = 0;
    while (s.Next() != 1.0f && ticks < 100)
        ++ticks;
    // The tick that lands ends the loop before it is counted, hence the added 1.
    EXPECT_NEAR(ticks + 1, 30, 1);
    // A change smaller than one step lands on the next tick.
    s.SetTarget(1.0f - 0.5f * s.step);
    EXPECT_EQ(s.Next(), 1.0f - 0.5f * s.step);
    s.SetTarget(-1.0f);
    // The target is now far away, so the move is limited to one full step down.
    EXPECT_FLOAT_EQ(s.Next(), 1.0f - 0.5f * s.step - s.step);
}

TEST(SmootherLPF, CoefficientsAndTimeConstant)
{
    fw_dsp::SmootherLPF<float, 96000, 1> a;
    fw_dsp::SmootherLPF<float, 96000, 32> b;
    a.SetTime(0.01f);
    b.SetTime(0.01f);
    // The constant is 5 / 96000, and the 32-sample version is 32 times that. The set time
    // therefore spans five time constants: after 960 steps, or 0.01 s, the value stands at 1 -
    // e^-5, about 0.993.
    EXPECT_FLOAT_EQ(a.coef, 1.0f - std::exp(-5.2083335e-5f / 0.01f));
    EXPECT_FLOAT_EQ(b.coef, 1.0f - std::exp(-0.0016666667f / 0.01f));
    a.ResetTo(0.0f);
    a.SetTarget(1.0f);
    for (int i = 0; i < 960; ++i)
        a.Next();
    EXPECT_NEAR(a.current, 1.0f - std::exp(-5.0f), 1e-3f);
}

TEST(SmootherLPF, SnapsExactlyOntoZero)
{
    fw_dsp::SmootherLPF<float, 96000, 32> s;
    s.SetTime(0.001f);
    s.ResetTo(1.0f);
    s.SetTarget(0.0f);
    EXPECT_FLOAT_EQ(s.threshold, 1e-20f);
    // Each step leaves e^-1.667, about 0.19, of the value, so it passes the 1e-20 threshold after
    // about 28 steps. The loop ends only on an exact zero.
    int ticks = 0;
    while (s.Next() != 0.0f && ticks < 100000)
        ++ticks;
    EXPECT_LT(ticks, 100000);
    EXPECT_EQ(s.current, 0.0f);
}

// A zero, negative or NaN time is an immediate jump: the smoothers never step
// away from their target, and the low-pass one always lands on it.
TEST(SmootherTimes, NonPositiveTimesJumpAndGlidesEnd)
{
    // NaN is listed separately from the negative time because it compares false with everything,
    // so a plain test for t <= 0 would not catch it.
    for (float t : {0.0f, -0.5f, std::nanf("")}) {
        fw_dsp::SmootherSRL<float, 3000, 1> srl;
        srl.SetTime(t);
        srl.SetCurrentAndTarget(0.0f, 0.75f);
        EXPECT_EQ(srl.Next(), 0.75f) << t;
        fw_dsp::SmootherLPF<float, 96000, 32> lpf;
        lpf.SetTime(t);
        lpf.SetCurrentAndTarget(0.0f, 0.75f);
        EXPECT_EQ(lpf.Next(), 0.75f) << t;
    }
    fw_dsp::SmootherLPF<float, 96000, 32> glide;
    glide.SetTime(0.05f);
    glide.SetCurrentAndTarget(0.0f, 1.0f);
    int steps = 0;
    // This covers a target other than zero: each step leaves about 0.967 of the gap, and the loop
    // still ends only when both values are exactly equal.
    while (glide.current != glide.target && steps < 100000) {
        glide.Next();
        ++steps;
    }
    EXPECT_LT(steps, 100000);
}

// Every smoother of the voice is built with target 0 and its value a hair
// above it, so the first step of a fresh slew-rate smoother lands on the
// target; a fresh linear ramp has not begun and lands on its 32nd step.
TEST(SmootherStart, FreshSmoothersStartJustAboveTheirZeroTarget)
{
    fw_dsp::SmootherSRL<float, 96000, 32> srlBlock;
    fw_dsp::SmootherSRL<float, 3000, 1> srlTick;
    fw_dsp::SmootherSRL<float, 96000, 1> srlSample;
    fw_dsp::SmootherLPF<float, 96000, 32> lpfBlock;
    fw_dsp::SmootherLPF<float, 96000, 1> lpfSample;
    fw_dsp::SmootherInterp<float, 96000, 32> interp;
    // The element type fixes the rate at 96000, so the 3000-rate smoother cannot join the array
    // and is checked by itself below.
    const fw_dsp::Smoother<float, 96000>* kernels[] = {&srlBlock, &srlSample, &lpfBlock, &lpfSample};
    for (const auto* k : kernels) {
        EXPECT_EQ(k->target, 0.0f);
        EXPECT_EQ(k->current, 1e-12f);
    }
    EXPECT_EQ(srlTick.target, 0.0f);
    EXPECT_EQ(srlTick.current, 1e-12f);
    EXPECT_EQ(srlTick.range, 1.0f);
    EXPECT_EQ(interp.target, 0.0f);
    EXPECT_EQ(interp.current, 1e-12f);

    // The step becomes about 0.0067, far more than the 1e-12 left to cover, so the next step
    // lands.
    srlBlock.SetTime(0.05f);
    EXPECT_EQ(srlBlock.Next(), 0.0f);
    for (int step = 1; step < 32; ++step)
        EXPECT_EQ(interp.Next(), 1e-12f) << step;
    EXPECT_EQ(interp.Next(), 0.0f);
}

TEST(SmootherInterp, BlockRampsAcrossOneBlockThenHolds)
{
    fw_dsp::SmootherInterp<float, 96000, 32> s;
    s.ResetTo(0.0f);
    s.SetTarget(3.2f);
    float out[32];
    fw_dsp::InterpBlock(s, out);
    // 3.2 over 32 samples is 0.1 each. The first output is already one step along and the last one
    // is the target. In the second block the comparison is exact, so no rounding from the ramp may
    // remain.
    for (int k = 0; k < 32; ++k)
        EXPECT_FLOAT_EQ(out[k], 0.1f * static_cast<float>(k + 1));
    EXPECT_FLOAT_EQ(s.current, out[31]);
    fw_dsp::InterpBlock(s, out);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(out[k], 3.2f);
}

TEST(SmootherInterp, SecondTargetRestartsFromTheCurrentValue)
{
    fw_dsp::SmootherInterp<float, 96000, 32> s;
    s.ResetTo(0.0f);
    s.SetTarget(32.0f);
    for (int i = 0; i < 8; ++i)
        s.Next();
    EXPECT_FLOAT_EQ(s.current, 8.0f);
    // A new target starts a full ramp of 32 steps, not the 24 left of the old one: from 8 down to
    // 0 the step is -0.25.
    s.SetTarget(0.0f);
    float out[32];
    fw_dsp::InterpBlock(s, out);
    EXPECT_FLOAT_EQ(out[0], 8.0f - 0.25f);
    EXPECT_NEAR(out[31], 0.0f, 1e-5f);
}

}  // namespace
