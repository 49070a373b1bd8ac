#include <gtest/gtest.h>

#include "ProcessorRig.h"

using namespace proc_test;

namespace {

using SF = QuirvSurgeonFilter<32, 96000>;
using SurgeonKernel = fw_dsp::SurgeonFilter<32, 96000>;

constexpr std::uint16_t kLowpassRaw = 8000;
constexpr std::uint16_t kBandpassRaw = 24000;
constexpr std::uint16_t kHighpassRaw = 40000;
constexpr std::uint16_t kNotchRaw = 60000;

// A rig with the centre jumped straight to its value (no glide).
std::unique_ptr<Rig<SF>> MakeRig(std::uint16_t response, float centre, float width)
{
    auto rig = std::make_unique<Rig<SF>>(OscModeId::SurgeonFilter);
    rig->Set(2, response);
    rig->mode->ProcessParams();
    rig->SetControl(0, centre);
    const int widthRow = SurgeonKernel::ResponseOf(response) == SurgeonKernel::kBandpass ? 3 : 1;
    rig->Set(1, RawFor(rig->rows[widthRow], width));
    rig->mode->ProcessParams();
    rig->mode->Reset();
    rig->mode->ProcessParams();
    return rig;
}

// Gain of one second-order Butterworth lowpass section at f for corner fc,
// as the bilinear transform with prewarping at fc gives it.
double ButterworthLow(double f, double fc)
{
    const double r = std::tan(kPi * f / kRate) / std::tan(kPi * fc / kRate);
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}
double ButterworthHigh(double f, double fc)
{
    const double r = std::tan(kPi * fc / kRate) / std::tan(kPi * f / kRate);
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

}  // namespace

TEST(SurgeonFilter, ResponseFromRawValue)
{
    struct Case {
        std::uint16_t raw;
        int response;
        bool low, high, band, longChains;
    };
    const Case cases[] = {
        {0, SurgeonKernel::kLowpass, true, false, false, true},
        {16383, SurgeonKernel::kLowpass, true, false, false, true},
        {16384, SurgeonKernel::kBandpass, true, false, true, false},
        {32767, SurgeonKernel::kBandpass, true, false, true, false},
        {32768, SurgeonKernel::kHighpass, false, true, false, true},
        {49151, SurgeonKernel::kHighpass, false, true, false, true},
        {49152, SurgeonKernel::kNotch, true, true, false, false},
        {65535, SurgeonKernel::kNotch, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Rig<SF> rig(OscModeId::SurgeonFilter);
        rig.Set(2, c.raw);
        rig.mode->ProcessParams();
        EXPECT_EQ(rig.mode->response, c.response);
        EXPECT_EQ(rig.mode->lowOn, c.low);
        EXPECT_EQ(rig.mode->highOn, c.high);
        EXPECT_EQ(rig.mode->bandpass, c.band);
        EXPECT_EQ(rig.mode->longChains, c.longChains);
    }
}

// Steepness measured from audio: lowpass and highpass are ten Butterworth
// sections (-30 dB at the cutoff, 120 dB per octave), bandpass and notch six
// per side around edges a width in octaves from the centre.
TEST(SurgeonFilter, ResponsesFromAudio)
{
    struct Case {
        const char* name;
        std::uint16_t response;
        float centre;
        float width;
        double probe;
        int lowSections;   // lowpass sections at the low edge in the path
        int highSections;  // highpass sections at the high edge in the path
    };
    const Case cases[] = {
        {"lp at fc", kLowpassRaw, 1000.0f, 0.5f, 1000.0, 10, 0},
        {"lp pass", kLowpassRaw, 1000.0f, 0.5f, 250.0, 10, 0},
        {"lp half octave above", kLowpassRaw, 1000.0f, 0.5f, 1414.0, 10, 0},
        {"hp at fc", kHighpassRaw, 2000.0f, 0.5f, 2000.0, 0, 10},
        {"hp pass", kHighpassRaw, 2000.0f, 0.5f, 8000.0, 0, 10},
        {"hp half octave below", kHighpassRaw, 2000.0f, 0.5f, 1414.0, 0, 10},
        {"bp centre", kBandpassRaw, 1000.0f, 2.0f, 1000.0, 6, 6},
        {"bp upper edge", kBandpassRaw, 1000.0f, 2.0f, 4000.0, 6, 6},
        {"bp lower edge", kBandpassRaw, 1000.0f, 2.0f, 250.0, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = MakeRig(c.response, c.centre, c.width);
        const double f1 = rig->mode->lowEdge;
        const double f2 = rig->mode->highEdge;
        double expected = 1.0;
        if (c.lowSections > 0)
            expected *= std::pow(ButterworthLow(c.probe, f1), c.lowSections);
        if (c.highSections > 0)
            expected *= std::pow(ButterworthHigh(c.probe, f2), c.highSections);
        const double gain = SineGain(*rig, c.probe, 0.1);
        EXPECT_NEAR(Db(gain), Db(expected), 0.3);
    }
}

TEST(SurgeonFilter, CutoffAndSlopeFigures)
{
    auto lp = MakeRig(kLowpassRaw, 1000.0f, 0.5f);
    const double fc = lp->mode->lowEdge;
    EXPECT_NEAR(Db(SineGain(*lp, fc, 0.1)), -30.1, 0.3);
    // One octave above the cutoff: 10 sections of 1/sqrt(17), about -123 dB.
    EXPECT_LT(Db(SineGain(*lp, 2.0 * fc, 0.1)), -100.0);
}

// Edges: bandpass c * 2^+-w with w 1.4..4, notch c * 2^-+w with w 0.1..1,
// both clamped to 20..20000 Hz.
TEST(SurgeonFilter, EdgesAndWidthRanges)
{
    struct Case {
        const char* name;
        std::uint16_t response;
        std::uint16_t centreRaw;
        std::uint16_t widthRaw;
        double width;
        bool lowIsUpper;  // the lowpass edge lies above the centre
    };
    const Case cases[] = {
        {"bp narrowest", kBandpassRaw, 30000, 0, 1.4, true},
        {"bp widest", kBandpassRaw, 30000, 65535, 4.0, true},
        {"notch narrowest", kNotchRaw, 30000, 0, 0.1, false},
        {"notch widest", kNotchRaw, 30000, 65535, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<SF> rig(OscModeId::SurgeonFilter);
        rig.Set(0, c.centreRaw);
        rig.Set(1, c.widthRaw);
        rig.Set(2, c.response);
        rig.mode->ProcessParams();
        rig.mode->Reset();
        rig.mode->ProcessParams();
        EXPECT_NEAR(rig.mode->width, c.width, 1e-3);
        const double centre = rig.mode->f;
        const double up = centre * std::exp2(rig.mode->width);
        const double down = centre * std::exp2(-rig.mode->width);
        EXPECT_NEAR(rig.mode->lowEdge, c.lowIsUpper ? up : down, 1e-3 * centre);
        EXPECT_NEAR(rig.mode->highEdge, c.lowIsUpper ? down : up, 1e-3 * centre);
    }

    // At the top of the range the upper edge stays at 20000 Hz while the
    // other follows the width; at the bottom the lower edge stays at 20 Hz.
    Rig<SF> top(OscModeId::SurgeonFilter);
    top.Set(0, 65535);
    top.Set(1, 65535);
    top.Set(2, kNotchRaw);
    top.mode->ProcessParams();
    top.mode->Reset();
    top.mode->ProcessParams();
    EXPECT_FLOAT_EQ(top.mode->highEdge, 20000.0f);
    EXPECT_NEAR(top.mode->lowEdge, top.mode->f * 0.5f, 1.0f);

    Rig<SF> bottom(OscModeId::SurgeonFilter);
    bottom.Set(0, 0);
    bottom.Set(1, 65535);
    bottom.Set(2, kBandpassRaw);
    bottom.mode->ProcessParams();
    bottom.mode->Reset();
    bottom.mode->ProcessParams();
    EXPECT_FLOAT_EQ(bottom.mode->highEdge, 20.0f);
    EXPECT_NEAR(bottom.mode->lowEdge, 20.0f * 16.0f, 0.05f);
}

TEST(SurgeonFilter, NotchCutsTheCentreAndPassesFarAway)
{
    auto rig = MakeRig(kNotchRaw, 1000.0f, 1.0f);
    const double centre = rig->mode->f;
    EXPECT_LT(Db(SineGain(*rig, centre, 0.1)), -50.0);
    rig = MakeRig(kNotchRaw, 1000.0f, 1.0f);
    EXPECT_NEAR(Db(SineGain(*rig, centre / 16.0, 0.1)), 0.0, 0.3);
    rig = MakeRig(kNotchRaw, 1000.0f, 1.0f);
    EXPECT_NEAR(Db(SineGain(*rig, centre * 16.0, 0.1)), 0.0, 0.3);
}

// The centre glides: one block covers 1 - exp(-1/36) of a jump; a reset lands
// the edges on the target on the next pass, even with no parameter change.
TEST(SurgeonFilter, CentreGlidesAndResetLandsOnTarget)
{
    auto rig = MakeRig(kLowpassRaw, 500.0f, 0.5f);
    const float from = rig->mode->lowEdge;
    const float to = rig->SetControl(0, 4000.0f);
    rig->mode->ProcessParams();
    const float fraction = 1.0f - std::exp(-0.0016666667f / 0.06f);
    EXPECT_NEAR(rig->mode->lowEdge, from + (to - from) * fraction, 0.01f);
    rig->mode->ProcessParams();
    EXPECT_LT(rig->mode->lowEdge, to * 0.99f);

    rig->mode->Reset();
    rig->mode->ProcessParams();
    EXPECT_FLOAT_EQ(rig->mode->lowEdge, to);
    // Settled: further passes change nothing.
    const float a1 = rig->mode->low.a1;
    rig->mode->ProcessParams();
    EXPECT_EQ(rig->mode->low.a1, a1);
}

// A response change clears every section; width changes never do.
TEST(SurgeonFilter, ResponseChangeClearsSections)
{
    auto rig = MakeRig(kNotchRaw, 1000.0f, 0.5f);
    rig->Run(Sine(700.0, 0.5, 320));
    ASSERT_NE(rig->mode->state.state[SurgeonKernel::kLowZ1][0], 0.0f);
    rig->Set(1, 30000);
    rig->mode->ProcessParams();
    EXPECT_NE(rig->mode->state.state[SurgeonKernel::kLowZ1][0], 0.0f);
    rig->Set(2, kNotchRaw + 10);  // same response
    rig->mode->ProcessParams();
    EXPECT_NE(rig->mode->state.state[SurgeonKernel::kLowZ1][0], 0.0f);
    rig->Set(2, kLowpassRaw);
    rig->mode->ProcessParams();
    EXPECT_EQ(rig->mode->state.state[SurgeonKernel::kLowZ1][0], 0.0f);
    EXPECT_EQ(rig->mode->state.state[SurgeonKernel::kHighZ2][5], 0.0f);
}
