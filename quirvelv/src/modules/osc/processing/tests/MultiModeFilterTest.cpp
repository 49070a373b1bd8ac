#include <gtest/gtest.h>

#include <algorithm>
#include <complex>

#include "ProcessorRig.h"

using namespace proc_test;

namespace {

using MM = QuirvMultiModeFilter<32, 96000>;
using MultiModeKernel = fw_dsp::MultiModeFilter<32, 96000>;

std::unique_ptr<Rig<MM>> MakeRig(std::uint16_t selection)
{
    auto rig = std::make_unique<Rig<MM>>(OscModeId::MultiModeFilter);
    rig->Set(2, selection);
    return rig;
}

}  // namespace

// Selection raw value -> selection index, stored canonical value, filter.
TEST(MultiModeFilter, SelectionTable)
{
    struct Case {
        std::uint16_t raw;
        int selection;
        std::uint16_t canonical;
        int filterIndex;
        bool stateVariable;
        int response;
        int stages;
    };
    const Case cases[] = {
        {0, 0, 10082, 2, true, MultiModeKernel::kLowpass, 3},
        {4681, 0, 10082, 2, true, MultiModeKernel::kLowpass, 3},
        {4682, 1, 5041, 1, true, MultiModeKernel::kLowpass, 2},
        {11702, 2, 0, 0, true, MultiModeKernel::kLowpass, 1},
        {14044, 3, 60494, 12, false, MultiModeKernel::kLowpass, 1},
        {21064, 4, 65535, 13, false, MultiModeKernel::kLowpass, 1},
        {23406, 5, 15123, 3, true, MultiModeKernel::kHighpass, 1},
        {30426, 6, 20165, 4, true, MultiModeKernel::kHighpass, 2},
        {35108, 7, 25206, 5, true, MultiModeKernel::kHighpass, 3},
        {39789, 8, 30247, 6, true, MultiModeKernel::kBandpass, 1},
        {44470, 9, 35288, 7, true, MultiModeKernel::kBandpass, 2},
        {49151, 10, 40329, 8, true, MultiModeKernel::kBandpass, 3},
        {53832, 11, 45370, 9, true, MultiModeKernel::kNotch, 1},
        {58513, 12, 50412, 10, true, MultiModeKernel::kNotch, 2},
        {60854, 13, 55453, 11, true, MultiModeKernel::kNotch, 3},
        {65535, 13, 55453, 11, true, MultiModeKernel::kNotch, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(MultiModeKernel::SelectionOf(c.raw), c.selection);
        auto rig = MakeRig(c.raw);
        rig->mode->ProcessParams();
        EXPECT_EQ(rig->mode->GetParam(2), c.canonical);
        EXPECT_EQ(rig->mode->lastSelection, c.selection);
        EXPECT_EQ(rig->mode->filterIndex, c.filterIndex);
        EXPECT_EQ(rig->mode->stateVariable, c.stateVariable);
        if (c.stateVariable) {
            EXPECT_EQ(rig->mode->response, c.response);
            EXPECT_EQ(rig->mode->stages, c.stages);
        }
    }
}

TEST(MultiModeFilter, FirstPassAfterResetParamsIsThreeStageLowpassAt20HzQHalf)
{
    Rig<MM> rig(OscModeId::MultiModeFilter);
    rig.mode->ProcessParams();
    EXPECT_EQ(rig.mode->filterIndex, 2);
    EXPECT_EQ(rig.mode->stages, 3);
    EXPECT_FLOAT_EQ(rig.mode->fc, 20.0f);
    EXPECT_FLOAT_EQ(rig.mode->q, 0.5f);
    EXPECT_FLOAT_EQ(rig.mode->k, 2.0f);
}

// A new selection clears the states; re-sending a value of the same selection
// changes nothing (no clear, the raw value stays as sent).
TEST(MultiModeFilter, OnlyANewSelectionClearsStates)
{
    auto rig = MakeRig(0);
    rig->SetControl(0, 500.0f);
    rig->Run(Sine(300.0, 0.5, 640));
    ASSERT_NE(rig->mode->ic1[0], 0.0f);

    rig->Set(2, 4000);  // still selection 0
    rig->mode->ProcessParams();
    EXPECT_NE(rig->mode->ic1[0], 0.0f);
    EXPECT_EQ(rig->mode->GetParam(2), 4000);
    EXPECT_FALSE(rig->mode->IsParamChanged(2));

    rig->Set(2, 4682);  // selection 1
    rig->mode->ProcessParams();
    EXPECT_EQ(rig->mode->ic1[0], 0.0f);
    EXPECT_EQ(rig->mode->ic2[0], 0.0f);
    EXPECT_EQ(rig->mode->GetParam(2), 5041);
}

// Gain at the cutoff and in the pass band, measured from audio. At the cutoff
// each state-variable stage gives Q (lowpass, highpass, bandpass) or 0
// (notch); the one-pole lowpass gives 1/sqrt(2).
TEST(MultiModeFilter, GainAtCutoffAndPassBand)
{
    struct Case {
        const char* name;
        std::uint16_t selection;
        float fc;
        float q;
        double probeRatio;  // probe frequency / fc
        int qPower;         // expected gain = Q^qPower (notch: 0 -> gain 0)
        bool unity;         // expected gain 1 (pass band)
    };
    const Case cases[] = {
        {"lp1 at fc", 10000, 1000.0f, 0.7071f, 1.0, 1, false},
        {"lp1 Q4 at fc", 10000, 2000.0f, 4.0f, 1.0, 1, false},
        {"lp2 at fc", 4682, 1000.0f, 2.0f, 1.0, 2, false},
        {"lp3 at fc", 0, 3000.0f, 1.5f, 1.0, 3, false},
        {"hp1 at fc", 23406, 1000.0f, 2.0f, 1.0, 1, false},
        {"hp3 at fc", 35000, 500.0f, 1.2f, 1.0, 3, false},
        {"bp1 at fc", 40000, 1000.0f, 3.0f, 1.0, 1, false},
        {"bp2 at fc", 42131, 2000.0f, 1.5f, 1.0, 2, false},
        {"lp1 pass", 10000, 5000.0f, 0.7071f, 0.02, 0, true},
        {"lp3 pass", 0, 5000.0f, 0.7071f, 0.02, 0, true},
        {"hp1 pass", 23406, 200.0f, 0.7071f, 50.0, 0, true},
        {"hp2 pass", 32000, 200.0f, 0.7071f, 50.0, 0, true},
        {"notch1 pass low", 53000, 2000.0f, 0.7071f, 0.02, 0, true},
        {"notch2 pass high", 56174, 500.0f, 0.7071f, 20.0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = MakeRig(c.selection);
        const float fc = rig->SetControl(0, c.fc);
        const float q = rig->SetControl(1, c.q);
        // A small level keeps the saturating integrators in their linear range.
        const double gain = SineGain(*rig, fc * c.probeRatio, 0.001);
        const double expected = c.unity ? 1.0 : std::pow(static_cast<double>(q), c.qPower);
        EXPECT_NEAR(gain, expected, 0.02 * expected + 0.002);
    }
}

TEST(MultiModeFilter, NotchCancelsAtCutoff)
{
    for (std::uint16_t selection : {std::uint16_t{53000}, std::uint16_t{56174}, std::uint16_t{65535}}) {
        SCOPED_TRACE(selection);
        auto rig = MakeRig(selection);
        const float fc = rig->SetControl(0, 1000.0f);
        rig->SetControl(1, 0.7071f);
        EXPECT_LT(SineGain(*rig, fc, 0.02), 0.01);
    }
}

// Stopband slope per octave: 12 dB per state-variable stage, 6 dB for the
// one-pole filters.
TEST(MultiModeFilter, Slopes)
{
    struct Case {
        const char* name;
        std::uint16_t selection;
        float fc;
        double f1, f2;  // probe an octave apart in the stop band
        double slopeDb;
    };
    const Case cases[] = {
        {"lp1", 10000, 200.0f, 2000.0, 4000.0, -12.0},
        {"lp2", 4682, 200.0f, 2000.0, 4000.0, -24.0},
        {"lp3", 0, 200.0f, 2000.0, 4000.0, -36.0},
        {"hp1", 23406, 8000.0f, 1000.0, 500.0, -12.0},
        {"hp2", 32000, 8000.0f, 1000.0, 500.0, -24.0},
        {"hp3", 35000, 8000.0f, 1000.0, 500.0, -36.0},
        {"one-pole lp", 16383, 100.0f, 2000.0, 4000.0, -6.0},
        {"one-pole hp", 18725, 8000.0f, 200.0, 100.0, -6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig1 = MakeRig(c.selection);
        rig1->SetControl(0, c.fc);
        rig1->SetControl(1, 0.7071f);
        auto rig2 = MakeRig(c.selection);
        rig2->SetControl(0, c.fc);
        rig2->SetControl(1, 0.7071f);
        const double g1 = SineGain(*rig1, c.f1, 0.02);
        const double g2 = SineGain(*rig2, c.f2, 0.02);
        EXPECT_NEAR(Db(g2 / g1), c.slopeDb, 0.6);
    }
}

// The one-pole lowpass is prewarped (1/sqrt(2) at the cutoff); the one-pole
// highpass is not: its response is that of c = 96000 / (pi fc).
TEST(MultiModeFilter, OnePoleResponses)
{
    for (float fc : {100.0f, 1000.0f, 10000.0f}) {
        SCOPED_TRACE(fc);
        auto lp = MakeRig(16383);
        const float f = lp->SetControl(0, fc);
        EXPECT_NEAR(SineGain(*lp, f, 0.02), std::sqrt(0.5), 0.01);

        auto hp = MakeRig(18725);
        hp->SetControl(0, fc);
        hp->mode->ProcessParams();
        const double c = 30557.748 / hp->mode->fc;
        for (double probe : {0.5 * f, 1.0 * f, 3.0 * f}) {
            hp = MakeRig(18725);
            hp->SetControl(0, fc);
            const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * probe / kRate);
            const double expected = std::abs(c * (1.0 - z1) / ((c + 1.0) + (1.0 - c) * z1));
            EXPECT_NEAR(SineGain(*hp, probe, 0.02), expected, 0.01 * expected + 0.001);
        }
    }
}

// The ends of the cutoff range: raw 0 is 20 Hz, full scale slightly above
// 20000 Hz; the lowpass gives Q (0.5) at either.
TEST(MultiModeFilter, CutoffRangeEnds)
{
    struct Case {
        std::uint16_t raw;
        float fc;
    };
    // Full scale reads a fraction of 1.0000458, which the exponential curve
    // lifts a few hertz above 20000.
    for (const Case& c : {Case{0, 20.0f}, Case{65535, 20006.0f}}) {
        SCOPED_TRACE(c.raw);
        auto rig = MakeRig(10000);
        rig->Set(0, c.raw);
        rig->Set(1, 0);
        rig->mode->ProcessParams();
        EXPECT_NEAR(rig->mode->fc, c.fc, c.fc * 5e-4);
        const double gain = SineGain(*rig, rig->mode->fc, 0.02, 96000, 48000);
        EXPECT_NEAR(gain, 0.5, 0.01);
    }
    auto rig = MakeRig(10000);
    rig->Set(0, 65535);
    rig->mode->ProcessParams();
    EXPECT_NEAR(rig->mode->a2 / rig->mode->a1, 0.767, 0.001);  // g = tan(0.6545)
}

// Integrator states saturate softly within -1..1: a three-stage filter at
// Q 15 driven hard at its cutoff stays bounded, as does every selection.
TEST(MultiModeFilter, HardDriveStaysBounded)
{
    for (std::uint16_t selection : {std::uint16_t{0}, std::uint16_t{4682}, std::uint16_t{35000},
                                    std::uint16_t{46812}, std::uint16_t{65535}, std::uint16_t{16383}}) {
        SCOPED_TRACE(selection);
        auto rig = MakeRig(selection);
        const float fc = rig->SetControl(0, 1000.0f);
        rig->Set(1, 65535);
        std::vector<float> in = Sine(fc, 4.0, 48000);
        for (float& v : in)
            v = v > 0.0f ? 4.0f : -4.0f;
        const std::vector<float> out = rig->Run(in);
        ASSERT_TRUE(AllFinite(out));
        for (float v : out)
            ASSERT_LT(std::fabs(v), 64.0f);
        for (int j = 0; j < 3; ++j) {
            EXPECT_LE(std::fabs(rig->mode->ic1[j]), 1.0f);
            EXPECT_LE(std::fabs(rig->mode->ic2[j]), 1.0f);
        }
    }
}

// A cutoff or resonance change recomputes coefficients only; Reset clears the
// states and keeps coefficients and selection.
TEST(MultiModeFilter, SweepsKeepStatesResetClearsThem)
{
    auto rig = MakeRig(0);
    rig->SetControl(0, 800.0f);
    rig->Run(Sine(500.0, 0.5, 640));
    const float before = rig->mode->ic2[2];
    ASSERT_NE(before, 0.0f);
    const float a1 = rig->mode->a1;
    rig->SetControl(0, 1600.0f);
    rig->mode->ProcessParams();
    EXPECT_EQ(rig->mode->ic2[2], before);
    EXPECT_NE(rig->mode->a1, a1);

    const float a1Now = rig->mode->a1;
    rig->mode->Reset();
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(rig->mode->ic1[j], 0.0f);
        EXPECT_EQ(rig->mode->ic2[j], 0.0f);
    }
    EXPECT_EQ(rig->mode->a1, a1Now);
    EXPECT_EQ(rig->mode->filterIndex, 2);
}
