#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "ProcessorRig.h"

using namespace proc_test;

namespace {

using DM = QuirvDestroy<32, 96000>;
using AI = QuirvAudioIn<32, 96000>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// Drive 0 bypasses the folder; with no decimation and the crusher faded out
// the mode passes its input at 2.0 x 0.5 = unity (after the very first
// sample, which gives the initial held value 0).
TEST(Destroy, DefaultSettingsAreUnity)
{
    Rig<DM> rig(OscModeId::Destroy);
    const std::vector<float> in = Sine(1234.0, 0.7, 4800);
    const std::vector<float> out = rig.Run(in);
    EXPECT_EQ(out[0], 0.0f);
    for (std::size_t i = 1; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;
}

// The fold is about 0.8 sin(pi x fold gain x input) (input after the input
// gain 2), mixed with the dry input by the wet amount; drive above 1 folds
// harder, below 1 fades the fold in.
TEST(Destroy, FoldFollowsDrive)
{
    struct Case {
        float drive;
        float amplitude;
    };
    const Case cases[] = {{0.5f, 0.2f}, {1.0f, 0.25f}, {1.0f, 0.5f}, {3.0f, 0.3f}, {20.0f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        SCOPED_TRACE(c.amplitude);
        Rig<DM> rig(OscModeId::Destroy);
        const float drive = rig.SetControl(0, c.drive);
        const float fold = drive > 1.0f ? drive : 1.0f;
        const float wet = drive > 1.0f ? 1.0f : drive;
        const std::vector<float> in = Sine(2000.0, c.amplitude, 9600);
        const std::vector<float> out = rig.Run(in);
        for (std::size_t i = 4800; i < in.size(); ++i) {
            const double x = 2.0 * in[i];
            const double folded = 0.8 * std::sin(kPi * fold * x);
            const double expected = 0.5 * ((folded - x) * wet + x);
            ASSERT_NEAR(out[i], expected, 0.012) << i;
        }
    }
}

// The bounded wrap gives what repeated subtraction or addition of 512 gives,
// and a defined position for inputs no loop could finish.
TEST(Destroy, FoldPositionWrap)
{
    struct Case {
        float p;
        float wrapped;
    };
    const Case cases[] = {
        {0.0f, 0.0f},     {100.5f, 100.5f}, {512.0f, 512.0f}, {513.0f, 1.0f},   {1024.0f, 512.0f},
        {1600.25f, 64.25f}, {-1.0f, 511.0f}, {-512.0f, 0.0f},  {-600.5f, 423.5f}, {kInf, 0.0f},
        {-kInf, 0.0f},    {kNaN, 0.0f},     {3.0e38f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_FLOAT_EQ(fw_dsp::WrapFoldPosition(c.p), c.wrapped);
    }
    for (float p : {1.0e10f, -1.0e10f, 1.0e30f, -1.0e30f, 123456.789f}) {
        SCOPED_TRACE(p);
        const float w = fw_dsp::WrapFoldPosition(p);
        EXPECT_GE(w, 0.0f);
        EXPECT_LE(w, 512.0f);
    }
    // Agreement with the loop where the loop is cheap and exact.
    for (float p = -5000.0f; p < 5000.0f; p += 37.375f) {
        float q = p;
        while (q > 512.0f)
            q -= 512.0f;
        while (q < 0.0f)
            q += 512.0f;
        ASSERT_FLOAT_EQ(fw_dsp::WrapFoldPosition(p), q) << p;
    }
}

// Infinite, not-a-number and huge input at full drive: the block finishes and
// every output sample is finite; the mode keeps working afterwards.
TEST(Destroy, ExtremeInputFinishesAndStaysFinite)
{
    const float extremes[] = {kInf, -kInf, kNaN, 1.0e30f, -1.0e30f, 3.0e38f, 1.0e7f};
    for (float e : extremes) {
        SCOPED_TRACE(e);
        for (std::uint16_t crush : {std::uint16_t{0}, std::uint16_t{65535}}) {
            Rig<DM> rig(OscModeId::Destroy);
            rig.Set(0, 65535);
            rig.Set(1, 30000);
            rig.Set(2, crush);
            rig.Note(60.0f);
            std::vector<float> in(3200, e);
            for (std::size_t i = 1; i < in.size(); i += 2)
                in[i] = 0.25f;
            // A fold loop that hangs would stop here (the test run's timeout).
            const std::vector<float> out = rig.Run(in);
            EXPECT_TRUE(AllFinite(out));
            const std::vector<float> after = rig.Run(Sine(500.0, 0.3, 3200));
            EXPECT_TRUE(AllFinite(after));
        }
    }
}

// Pitches that are zero, negative, infinite or not a number give a finite
// hold period.
TEST(Destroy, ExtremePitchKeepsHoldPeriodFinite)
{
    for (float hz : {0.0f, -10.0f, kInf, kNaN, 1.0e30f, 1.0e-30f}) {
        SCOPED_TRACE(hz);
        Rig<DM> rig(OscModeId::Destroy);
        rig.Set(1, 65535);
        rig.mode->SetPitch(hz, 60.0f);
        const std::vector<float> out = rig.Run(Sine(500.0, 0.3, 3200));
        EXPECT_TRUE(std::isfinite(rig.mode->holdPeriod));
        EXPECT_GE(rig.mode->holdPeriod, 1.0f);
        EXPECT_TRUE(AllFinite(out));
    }
}

// Decimation: with amount 1 the signal is held for 24000/f samples (sampled
// at four times the note frequency); with amount a the period is
// (24000/f - 1) a + 1.
TEST(Destroy, DecimationHoldsForThePeriod)
{
    struct Case {
        float note;
        std::uint16_t amountRaw;
    };
    const Case cases[] = {{69.0f, 65535}, {57.0f, 65535}, {81.0f, 65535}, {45.0f, 40000}, {69.0f, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SCOPED_TRACE(c.amountRaw);
        Rig<DM> rig(OscModeId::Destroy);
        rig.Note(c.note);
        rig.Set(1, c.amountRaw);
        const std::size_t n = 96000;
        const std::vector<float> out = rig.Run(Sine(3111.0, 0.5, n));
        const double amount = rig.Control(1, c.amountRaw);
        const double period = (24000.0 / NoteFrequency(c.note) - 1.0) * amount + 1.0;
        EXPECT_NEAR(rig.mode->holdPeriod, period, period * 1e-4);
        int changes = 0;
        for (std::size_t i = 1; i < n; ++i)
            changes += out[i] != out[i - 1];
        EXPECT_NEAR(changes, n / period, 3.0);
    }
}

// The crusher rounds toward zero onto steps 2/D with an offset 1/D
// (D = 2^bits) and zeroes a dead zone of 2^-bits (2^-8 at 8 bits and below);
// it fades in over the first tenth of its knob.
TEST(Destroy, CrusherLevels)
{
    for (std::uint16_t raw : {std::uint16_t{6554}, std::uint16_t{20000}, std::uint16_t{45000}, std::uint16_t{65535}}) {
        SCOPED_TRACE(raw);
        Rig<DM> rig(OscModeId::Destroy);
        rig.Set(2, raw);
        const std::vector<float> out = rig.Run(Sine(777.0, 0.45, 9600));
        const auto& k = *rig.mode;
        const float bits = rig.Control(2, raw);
        EXPECT_FLOAT_EQ(k.bits, bits);
        EXPECT_FLOAT_EQ(k.crushMix, 1.0f);
        EXPECT_FLOAT_EQ(k.deadZone, bits > 8.0f ? std::exp2(-bits) : 1.0f / 256.0f);
        std::set<float> levels;
        for (std::size_t i = 1; i < out.size(); ++i) {
            const float t = out[i] / 0.5f;
            levels.insert(std::round(t * 1.0e4f));  // (t - m) + m may differ from t by an ulp
            if (t == 0.0f)
                continue;
            // t = (j x step + offset) with j whole.
            const float j = (std::fabs(t) - k.offset) / k.step;
            ASSERT_NEAR(j, std::round(j), 1e-3f) << t;
        }
        // Whole steps within +-0.9 (the input gain doubles the tone) on
        // either side, and zero.
        EXPECT_LE(levels.size(), 2u * (static_cast<std::size_t>(std::exp2(bits) * 0.45f) + 1u) + 1u);
    }
    // 1.36 bits at full scale: D about 2.57.
    Rig<DM> rig(OscModeId::Destroy);
    rig.Set(2, 65535);
    rig.mode->ProcessParams();
    EXPECT_NEAR(rig.mode->halfScale * 2.0f, 2.57f, 0.01f);
    // Half way up the fade: half crushed, half clean.
    Rig<DM> half(OscModeId::Destroy);
    half.Set(2, 3277);
    half.mode->ProcessParams();
    EXPECT_NEAR(half.mode->crushMix, 0.5f, 1e-3f);
}

// Reset jumps the drive smoother to its target and the next pass applies it
// at once; changes after that glide with a 25 ms time constant.
TEST(Destroy, DriveJumpsAfterResetThenGlides)
{
    Rig<DM> rig(OscModeId::Destroy);
    const float d = rig.SetControl(0, 10.0f);
    rig.mode->ProcessParams();
    EXPECT_LT(rig.mode->foldGain, d);
    rig.mode->Reset();
    rig.mode->ProcessParams();
    EXPECT_FLOAT_EQ(rig.mode->foldGain, d);
    EXPECT_FLOAT_EQ(rig.mode->wet, 1.0f);
    const float to = rig.SetControl(0, 20.0f);
    rig.mode->ProcessParams();
    const float fraction = 1.0f - std::exp(-0.0016666667f / 0.025f);
    EXPECT_NEAR(rig.mode->foldGain, d + (to - d) * fraction, 1e-3f);
    // Below 1 the drive is the wet amount at unity fold gain.
    const float low = rig.SetControl(0, 0.4f);
    rig.mode->ProcessParams();
    rig.mode->Reset();
    rig.mode->ProcessParams();
    EXPECT_FLOAT_EQ(rig.mode->foldGain, 1.0f);
    EXPECT_FLOAT_EQ(rig.mode->wet, low);
}

// Oscillator 1's audio input: below the middle of Param1 a clean gain from
// 10^0.6 down to about 0.25 into a soft clipper; from the middle up the
// Destroy chain with an input gain of 0.01 rising to about 0.079.
TEST(AudioInMode, PathAndGainFromParam1)
{
    struct Case {
        std::uint16_t raw;
        bool clean;
        float gain;
    };
    const Case cases[] = {
        {0, true, 3.9810717f},    {16383, true, 1.0f},       {32765, true, 0.25119f},
        {32766, false, 0.01f},    {49150, false, 0.0281838f}, {65535, false, 0.0794328f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Rig<AI> rig(OscModeId::AudioIn);
        rig.Set(0, c.raw);
        EXPECT_EQ(rig.mode->cleanPath, c.clean);
        EXPECT_NEAR(rig.mode->cleanGain, c.gain, c.gain * 1e-3f);
        if (c.clean) {
            // Small signals pass at the clean gain; large ones clip at 1.
            const std::vector<float> out = rig.Run(std::vector<float>(64, 0.001f));
            EXPECT_NEAR(out[40], 0.001f * c.gain, 1e-5f);
            const std::vector<float> loud = rig.Run(std::vector<float>(64, 50.0f));
            EXPECT_FLOAT_EQ(loud[40], 1.0f);
        } else {
            // Drive 10 to 20 folds the scaled input.
            rig.mode->ProcessParams();
            rig.mode->Reset();
            rig.mode->ProcessParams();
            EXPECT_GE(rig.mode->foldGain, 10.0f);
        }
    }
}

TEST(AudioInMode, OwnDescriptorsReachFiveBits)
{
    Rig<AI> rig(OscModeId::AudioIn);
    rig.Set(2, 65535);
    rig.mode->ProcessParams();
    EXPECT_NEAR(rig.mode->bits, 5.0f, 0.01f);
    EXPECT_FLOAT_EQ(rig.mode->outputGain, 1.0f);
    EXPECT_FLOAT_EQ(rig.mode->inputGain, 1.0f);
    Rig<DM> destroy(OscModeId::Destroy);
    EXPECT_FLOAT_EQ(destroy.mode->outputGain, 0.5f);
    EXPECT_FLOAT_EQ(destroy.mode->inputGain, 2.0f);
}

// The external input's gain stage: 10^(dB/20) times the boost (+3 dB on,
// +1 dB off).
TEST(AudioInGainStage, TotalGain)
{
    struct Case {
        std::uint16_t gainRaw;
        std::uint16_t boost;
        float total;
    };
    const Case cases[] = {
        {32766, 0, 1.1220185f},
        {32766, 1, 1.4125376f},
        {0, 0, 0.2511886f * 1.1220185f},
        {65535, 1, 3.9810717f * 1.4125376f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gainRaw);
        SCOPED_TRACE(c.boost);
        AudioIn<32> stage(AudioInGainDescriptors());
        stage.SetParam(0, c.gainRaw);
        stage.SetParam(1, c.boost);
        stage.ApplyParams();
        EXPECT_NEAR(stage.TotalGain(), c.total, c.total * 2e-3f);
        EXPECT_FALSE(stage.IsParamChanged(0));
        float block[32];
        std::fill(block, block + 32, 0.5f);
        stage.Apply(block);
        EXPECT_FLOAT_EQ(block[7], 0.5f * stage.TotalGain());
    }
}
