#include <gtest/gtest.h>

#include "ProcessorRig.h"

using namespace proc_test;

namespace {

using PF = QuirvPhaserFilter<32, 96000>;
using PhaserKernel = fw_dsp::PhaserFilter<32, 96000>;

// Raw value of the stage-count parameter for n sections.
std::uint16_t SectionsRaw(int n)
{
    return static_cast<std::uint16_t>(((n - 2) / 2) * 10923 + 5000 > 65535 ? 65535 : ((n - 2) / 2) * 10923 + 5000);
}

std::unique_ptr<Rig<PF>> MakeRig(int sections, float f, std::uint16_t fbRaw)
{
    auto rig = std::make_unique<Rig<PF>>(OscModeId::PhaserFilter);
    rig->SetControl(0, f);
    rig->Set(1, fbRaw);
    rig->Set(2, SectionsRaw(sections));
    rig->mode->ProcessParams();
    rig->mode->Reset();
    return rig;
}

}  // namespace

TEST(PhaserFilter, SectionCountFromRawValue)
{
    struct Case {
        std::uint16_t raw;
        int sections;
    };
    const Case cases[] = {{0, 2},     {10922, 2}, {10923, 4},  {21844, 4},  {21845, 6},  {32767, 6},
                          {32768, 8}, {43690, 8}, {43691, 10}, {54612, 10}, {54613, 12}, {65535, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(PhaserKernel::SectionsOf(c.raw), c.sections);
        Rig<PF> rig(OscModeId::PhaserFilter);
        rig.Set(2, c.raw);
        rig.mode->ProcessParams();
        EXPECT_EQ(rig.mode->sections, c.sections);
    }
    for (int n = 2; n <= 12; n += 2)
        EXPECT_EQ(PhaserKernel::SectionsOf(SectionsRaw(n)), n);
}

TEST(PhaserFilter, OutputCompensation)
{
    struct Case {
        std::uint16_t raw;
        float c;
    };
    for (const Case& c : {Case{0, 0.533478f}, Case{65535, 0.19428f}}) {
        SCOPED_TRACE(c.raw);
        auto rig = MakeRig(2, 1000.0f, c.raw);
        rig->mode->ProcessParams();
        EXPECT_NEAR(rig->mode->c, c.c, 2e-4f);
    }
}

// Without feedback the output is (x + chain) x c: notches where the chain of
// n allpass sections turns the phase by an odd multiple of 180 degrees, i.e.
// tan(w/2) = T tan((2k+1) pi / 2n) with T = 2 pi f / 192000 (bilinear,
// no prewarping); in between, peaks of 2c.
TEST(PhaserFilter, NotchesFromAudio)
{
    struct Case {
        int sections;
        float f;
    };
    const Case cases[] = {{2, 300.0f}, {2, 3000.0f}, {2, 15000.0f}, {4, 1000.0f}, {6, 800.0f}, {12, 500.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections);
        SCOPED_TRACE(c.f);
        auto probe = MakeRig(c.sections, c.f, 0);
        const double f = probe->mode->frequencySmoother.target;
        const double T = 2.0 * kPi * f / 192000.0;
        for (int k = 0; 2 * k + 1 < c.sections; ++k) {
            const double notch = kRate / kPi * std::atan(T * std::tan((2 * k + 1) * kPi / (2.0 * c.sections)));
            if (notch > 20000.0)
                continue;
            auto rig = MakeRig(c.sections, c.f, 0);
            EXPECT_LT(SineGain(*rig, notch, 0.1), 0.01) << "notch " << k << " at " << notch;
        }
        // Peak where the chain turns the phase by a whole turn (k = 1) or at DC.
        if (c.sections >= 4) {
            const double peak = kRate / kPi * std::atan(T * std::tan(2.0 * kPi / (2.0 * c.sections)));
            auto rig = MakeRig(c.sections, c.f, 0);
            EXPECT_NEAR(SineGain(*rig, peak, 0.1), 2.0 * 0.533478, 0.01);
        }
        auto rig = MakeRig(c.sections, c.f, 0);
        EXPECT_NEAR(SineGain(*rig, 5.0, 0.1, 96000, 96000), 2.0 * 0.533478, 0.01);
    }
}

// Feedback sharpens the peaks: the gain between notches rises above 2c while
// the output stays bounded.
TEST(PhaserFilter, FeedbackStaysBounded)
{
    auto rig = MakeRig(12, 2000.0f, 65535);
    std::vector<float> in = Sine(1234.0, 1.0, 96000);
    for (float& v : in)
        v = v > 0.0f ? 1.0f : -1.0f;
    const std::vector<float> out = rig->Run(in);
    ASSERT_TRUE(AllFinite(out));
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 20.0f);
}

// The first block after a reset uses the targets directly; later changes
// glide (10 ms time constant).
TEST(PhaserFilter, ResetJumpsChangesGlide)
{
    auto rig = MakeRig(4, 500.0f, 0);
    rig->mode->ProcessParams();
    const float w = 6.2831855f * rig->mode->frequencySmoother.target;
    EXPECT_FLOAT_EQ(rig->mode->a, (192000.0f - w) / (192000.0f + w));

    const float from = rig->mode->frequencySmoother.current;
    const float to = rig->SetControl(0, 5000.0f);
    rig->mode->ProcessParams();
    const float fraction = 1.0f - std::exp(-0.0016666667f / 0.01f);
    EXPECT_NEAR(rig->mode->frequencySmoother.current, from + (to - from) * fraction, 0.05f);
    rig->mode->Reset();
    rig->mode->ProcessParams();
    EXPECT_FLOAT_EQ(rig->mode->frequencySmoother.current, to);
}

// A phaser used before any reset (fresh from the bank) still derives its
// coefficient and compensation on the first pass, even with every raw value
// at a setting that equals the smoothers' starting targets.
TEST(PhaserFilter, FreshModeSoundsWithoutReset)
{
    Rig<PF> rig(OscModeId::PhaserFilter);
    const std::vector<float> out = rig.Run(Sine(5.0, 0.5, 9600));
    double energy = 0.0;
    for (float v : out)
        energy += v * v;
    EXPECT_GT(energy, 1.0);
    EXPECT_NEAR(rig.mode->c, 0.533478f, 1e-5f);
}

// A change of section count clears the chain; frequency changes do not.
TEST(PhaserFilter, SectionCountChangeClearsChain)
{
    auto rig = MakeRig(4, 800.0f, 30000);
    rig->Run(Sine(600.0, 0.5, 640));
    ASSERT_NE(rig->mode->previous[3], 0.0f);
    rig->SetControl(0, 1600.0f);
    rig->mode->ProcessParams();
    EXPECT_NE(rig->mode->previous[3], 0.0f);
    rig->Set(2, SectionsRaw(4));
    rig->mode->ProcessParams();
    EXPECT_NE(rig->mode->previous[3], 0.0f);
    rig->Set(2, SectionsRaw(8));
    rig->mode->ProcessParams();
    for (int j = 0; j < PhaserKernel::kMaxSections; ++j)
        EXPECT_EQ(rig->mode->previous[j], 0.0f);
    EXPECT_EQ(rig->mode->previousInput, 0.0f);
}
