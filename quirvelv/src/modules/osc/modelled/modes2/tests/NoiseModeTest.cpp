/*
 * Checks the noise mode from its integer kernel up to its float output. NoiseCore is first probed
 * alone, through the codes its parameter setters leave and through its static conversions, and
 * then whole renders are compared. Random numbers come from a generator shared between instances,
 * so a test that compares renders must store a seed first and finish one render before it starts
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ModelledTestUtil.h"
#include "oscmodelled/ModeledEngine.h"
#include "oscmodes2/ModelledModes2.h"
#include "oscmodes2/SharedRandom.h"

namespace {

using namespace modelled_test;
using Korvane::fw_dsp::NoiseCore;
using Korvane::fw_dsp::NoiseRandom;
using Korvane::quirvel_main::QuirvNoise;
using NoiseRig = ModeRig<QuirvNoise<32, 96000>>;

struct Param1Case {
    std::uint16_t raw;
    int lowPass, mix, rate, jitter, duty, highPass;
};

TEST(NoiseMode, Param1SpreadsOverTheSixControls)
{
    // The rows sit at the ends of the raw range and on both sides of the joins at one third and
    // two thirds. Across a join a code moves by at most 3, for instance sourceMix from 16381 to
    // 16384.
    const Param1Case cases[] = {
        {0, 32767, 0, 27689, 7864, 8094, 29163},
        {21845, 32767, 0, 32766, 0, 32765, 8848},
        {21846, 32767, 0, 32767, 0, 32767, 8847},
        {43689, 32767, 16381, 32767, 0, 26213, 8847},
        {43690, 32767, 16384, 32767, 0, 26214, 8847},
        {65535, 22937, 32767, 32767, 0, 32766, 27522},
    };
    for (const auto& c : cases) {
        NoiseCore core;
        core.SetParam1(c.raw);
        EXPECT_EQ(core.c.lowPassCode, c.lowPass) << c.raw;
        EXPECT_EQ(core.c.sourceMix, c.mix) << c.raw;
        EXPECT_EQ(core.c.gateRateCode, c.rate) << c.raw;
        EXPECT_EQ(core.c.gateJitter, c.jitter) << c.raw;
        EXPECT_EQ(core.c.gateDuty, c.duty) << c.raw;
        EXPECT_EQ(core.c.highPassCode, c.highPass) << c.raw;
    }
}

TEST(NoiseMode, FilterCornersGateRatesAndHoldLengths)
{
    struct { int code; double hz; } corners[] = {{32767, 21500.0}, {29163, 9295.0}, {27522, 6346.0}, {22937, 2184.0}, {0, 10.5}};
    for (const auto& c : corners)
        EXPECT_NEAR(NoiseCore::CodeFrequency(c.code) / c.hz, 1.0, 0.005) << c.code;

    // At 96000 samples per second 1 kHz is 96 samples, and 96000 / 604 = 158.9 is cut to 158. With
    // jitter 0 the random argument must have no influence; with full jitter at the lowest rate
    // code the period must still be at least one sample.
    EXPECT_EQ(NoiseCore::GatePeriod(32767, 0, 12345), 96);   // 1 kHz without jitter
    EXPECT_EQ(NoiseCore::GatePeriod(27689, 0, 0), 158);      // about 604 Hz
    EXPECT_NE(NoiseCore::GatePeriod(27689, 7864, 32767), NoiseCore::GatePeriod(27689, 7864, -32768));
    EXPECT_GE(NoiseCore::GatePeriod(0, 32767, -32768), 1);

    EXPECT_EQ(NoiseCore::HoldLength(32767), 4);
    EXPECT_EQ(NoiseCore::HoldLength(0), 1200);

    NoiseCore core;
    // 45592 / 2 = 22796 is the ceiling: the full-scale raw value gives the same amount.
    core.SetParam3(45592);
    EXPECT_EQ(core.c.toneAmount, 22796);
    core.SetParam3(65535);
    EXPECT_EQ(core.c.toneAmount, 22796);
    core.SetParam3(0);
    EXPECT_EQ(core.c.toneAmount, 0);
}

// Renders `blocks` blocks from a fixed state of the shared generator.
std::vector<float> RenderFrom(std::uint32_t seed, std::uint16_t p1, std::uint16_t p2, std::uint16_t p3, float note,
                              int blocks)
{
    // Stored before the rig exists, so that draws made while it is built or set up also start from
    // the seed.
    NoiseRandom::Store(seed);
    NoiseRig rig;
    rig.SetParams(p1, p2, p3);
    rig.SetNote(note);
    rig.Module().Trigger(true);
    return rig.Run(blocks);
}

TEST(NoiseMode, ToneAmountZeroHasNoToneAndFullAmountFollowsThePitch)
{
    const auto a = RenderFrom(777u, 0, 0, 0, 45.0f, 50);
    const auto b = RenderFrom(777u, 0, 0, 0, 81.0f, 50);
    EXPECT_EQ(a, b);
    // Rules out that a and b are equal merely because both are silent.
    EXPECT_GT(Rms(a), 0.0);

    const auto c = RenderFrom(777u, 0, 0, 65535, 45.0f, 50);
    const auto d = RenderFrom(777u, 0, 0, 65535, 81.0f, 50);
    EXPECT_NE(c, d);
}

TEST(NoiseMode, ToneAloneShowsItsPitch)
{
    // Full tone share (0.7) and the two-square source, whose gate runs at
    // 1 kHz: the tone dominates and sets the period.
    const float notes[] = {57.0f, 69.0f};
    for (float note : notes) {
        const auto y = RenderFrom(1u, 0, 0, 0, note, 10);
        const auto t = RenderFrom(1u, 0, 0, 32768, note, 200);
        const double expected = kRate / NoteHz(note);
        const auto est = EstimatePeriod(t, expected, 20 * kBlock);
        EXPECT_NEAR(est.period / expected, 1.0, 0.01) << note;
        (void)y;
    }
}

TEST(NoiseMode, OutputIsTheKernelTimesItsGain)
{
    // The reference drives the kernel by hand, with 440 Hz for note 69. It must be complete before
    // RenderFrom stores the seed again, since both draw from the same generator.
    NoiseRandom::Store(4242u);
    NoiseCore core;
    core.SetParam1(30000);
    core.SetParam2(20000);
    core.SetParam3(40000);
    core.SetPitch(440.0f);
    core.Trigger(true);
    std::vector<std::int16_t> ref(32 * 20);
    for (int b = 0; b < 20; ++b)
        core.Render(ref.data() + b * 32);

    const auto y = RenderFrom(4242u, 30000, 20000, 40000, 69.0f, 20);
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_FLOAT_EQ(y[i], static_cast<float>(ref[i]) * Korvane::modeled::kQ15ToFloat * 4.32563f) << i;
}

TEST(NoiseMode, ExtremesStayFiniteAndBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float hz[] = {nan, inf, -inf, -100.0f, 0.0f, 1e7f};
    const std::uint16_t corners[] = {0, 21845, 43690, 65535};
    for (float f : hz)
        for (std::uint16_t p1 : corners)
            for (std::uint16_t p3 : {std::uint16_t{0}, std::uint16_t{65535}}) {
                NoiseRig rig;
                rig.SetParams(p1, 65535, p3);
                // The pitch goes in as Hz, past the rig's note conversion, so that NaN, infinities
                // and negative values reach the mode.
                rig.Module().SetPitch(f, 60.0f);
                const auto y = rig.Run(40);
                EXPECT_TRUE(AllFinite(y));
                // 4.32563 is the output gain on a full-scale sample; the factor 1.0001 leaves room
                // for float rounding.
                EXPECT_LE(Peak(y), 4.32563 * 1.0001);
            }
}

}  // namespace
