// The analog filter model measured from its audio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FilterTestUtil.h"
#include "filter/QuirvelVCF.h"
#include "filter/VCFCurves.h"

namespace Korvane::Processor {
namespace {

using namespace test;

double TableCutoff(bool v49, float c) { return v49 ? vcf::CutoffHz49(c) : vcf::CutoffHz37(c); }

constexpr float kImpulse = 0.01f;  // small enough for the nonlinear parts to stay near linear

TEST(QuirvelVCF, ParametersInTheirLayout)
{
    QuirvelVCF f;
    const char* names[] = {"Cutoff", "Resonance", "FilterMode", "NoiseOn", "QV49ModeOn"};
    ASSERT_EQ(f.GetParameterCount(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        char buffer[64] = {};
        dsp::ParamNameWriter writer{sizeof(buffer), buffer};
        f.GetParameterName(i, writer);
        EXPECT_EQ(std::string(buffer), std::string("QuirvelVCF_") + names[i]);
        EXPECT_EQ(f.GetParameterNormalized(i), 0.0f) << i;
    }
    EXPECT_EQ(f.maxInputs, 2u);
    EXPECT_EQ(f.maxOutputs, 1u);
    // Cutoff and resonance map 0..1 linearly onto 0..100; the mode has three steps.
    f.SetParameterNormalized(QuirvelVCF::kCutoff, 0.25f);
    EXPECT_FLOAT_EQ(f.GetParameterValue(QuirvelVCF::kCutoff), 25.0f);
    f.SetParameterNormalized(QuirvelVCF::kFilterMode, 1.0f);
    EXPECT_FLOAT_EQ(f.GetParameterValue(QuirvelVCF::kFilterMode), 2.0f);
}

TEST(QuirvelVCF, VariantSetsCapacitorLeakAndCutoffTable)
{
    for (bool v49 : {false, true}) {
        auto f = MakeFilter({v49, 1.0f});
        dsp::ProcessContext context;
        f->ProcessParams(context);
        EXPECT_EQ(f->Is49Variant(), v49);
        const double c = v49 ? 2.2e-11 : 4.7e-11;
        EXPECT_NEAR(f->GetCapacitor(), c, 1e-15);
        EXPECT_NEAR(f->GetLeak(), 1.0 / std::sqrt(1.0 / (96000.0 * 96000.0 * 802352960.0 * c * c) + 1.0), 1e-6);
        // Full cutoff reads the last pair of the variant's table.
        EXPECT_FLOAT_EQ(f->GetCutoffHz(), v49 ? 26861.0f : 25950.0f);
    }
}

// The measured -3 dB point of the lowpass rises with the cutoff and lies
// near the table's cutoff frequency, in both variants.
TEST(QuirvelVCF, LowpassCutoffCurveIsMonotoneAndFollowsTheTable)
{
    for (bool v49 : {false, true}) {
        double previous = 0.0;
        for (float c : {0.35f, 0.45f, 0.55f, 0.65f, 0.75f, 0.85f}) {
            auto f = MakeFilter({v49, c});
            const auto h = Render(*f, Impulse(65536, kImpulse));
            const double fc = TableCutoff(v49, c);
            const double measured = Minus3dBFrequency(h, fc / 8.0, kImpulse);
            EXPECT_GT(measured, previous) << "v49 " << v49 << " cutoff " << c;
            EXPECT_NEAR(measured / fc, 1.0, 0.1) << "v49 " << v49 << " cutoff " << c;
            previous = measured;
        }
    }
}

// Lowpass passes below and stops above the cutoff, highpass the other way
// round, bandpass peaks at the cutoff.
struct ShapeCase {
    bool v49;
    float mode;
    float cutoff;
};

TEST(QuirvelVCF, ModesShapeTheSpectrum)
{
    const ShapeCase cases[] = {
        {false, 0, 0.5f}, {false, 1, 0.5f}, {false, 2, 0.5f}, {false, 0, 0.7f}, {false, 1, 0.7f}, {false, 2, 0.7f},
        {true, 0, 0.5f},  {true, 1, 0.5f},  {true, 2, 0.5f},  {true, 0, 0.7f},  {true, 1, 0.7f},  {true, 2, 0.7f},
    };
    for (const auto& c : cases) {
        auto f = MakeFilter({c.v49, c.cutoff, 0.0f, c.mode});
        const auto h = Render(*f, Impulse(65536, kImpulse));
        const double fc = TableCutoff(c.v49, c.cutoff);
        const double low = ToDb(MagnitudeAt(h, fc / 8.0, kImpulse));
        const double mid = ToDb(MagnitudeAt(h, fc, kImpulse));
        const double high = ToDb(MagnitudeAt(h, fc * 4.0, kImpulse));
        const std::string what = "v49 " + std::to_string(c.v49) + " mode " + std::to_string(c.mode) + " cutoff " +
                                 std::to_string(c.cutoff);
        if (c.mode == 0) {
            EXPECT_GT(low - high, 20.0) << what;
        } else if (c.mode == 2) {
            EXPECT_GT(high - low, 30.0) << what;
        } else {
            EXPECT_GT(mid - low, 12.0) << what;
            EXPECT_GT(mid - high, 6.0) << what;
        }
    }
}

// The lowpass peak grows with the resonance and sits at the cutoff.
TEST(QuirvelVCF, ResonancePeakGrowsWithResonanceAtTheCutoff)
{
    for (bool v49 : {false, true}) {
        double previousPeak = -100.0;
        const double fc = TableCutoff(v49, 0.6f);
        for (float a : {0.0f, 0.5f, 0.8f, 0.9f}) {
            auto f = MakeFilter({v49, 0.6f, a});
            const auto h = Render(*f, Impulse(65536, kImpulse));
            double peak = 0.0;
            const double at = PeakFrequency(h, fc / 8.0, fc * 4.0, kImpulse, &peak);
            const double peakDb = ToDb(peak / MagnitudeAt(h, fc / 8.0, kImpulse));
            EXPECT_GT(peakDb, previousPeak + 2.0) << "v49 " << v49 << " resonance " << a;
            if (a >= 0.8f) {
                EXPECT_GT(peakDb, 12.0) << "v49 " << v49 << " resonance " << a;
                EXPECT_NEAR(at / fc, 1.0, 0.06) << "v49 " << v49 << " resonance " << a;
            }
            previousPeak = peakDb;
        }
    }
}

// Above its resonance threshold the filter rings on by itself at the cutoff
// frequency; below it an impulse dies away.
struct OscillationCase {
    bool v49;
    float cutoff;
    float resonance;
    bool sustains;
};

TEST(QuirvelVCF, SelfOscillatesAboveTheThresholdAtTheCutoffPitch)
{
    const OscillationCase cases[] = {
        {false, 0.4f, 1.0f, true},   {false, 0.6f, 1.0f, true},  {false, 0.8f, 1.0f, true},
        {false, 0.6f, 0.95f, false}, {false, 0.6f, 0.5f, false},
        {true, 0.4f, 0.98f, true},   {true, 0.6f, 1.0f, true},   {true, 0.8f, 1.0f, true},
        {true, 0.6f, 0.9f, false},   {true, 0.6f, 0.5f, false},
    };
    for (const auto& c : cases) {
        auto f = MakeFilter({c.v49, c.cutoff, c.resonance});
        const auto y = Render(*f, Impulse(96000, 0.05f));
        const double tail = Rms(y, 86000, 96000);
        const std::string what = "v49 " + std::to_string(c.v49) + " cutoff " + std::to_string(c.cutoff) +
                                 " resonance " + std::to_string(c.resonance);
        if (c.sustains) {
            EXPECT_GT(tail, 0.1) << what;
            EXPECT_NEAR(ZeroCrossingFrequency(y, 48000) / TableCutoff(c.v49, c.cutoff), 1.0, 0.07) << what;
        } else {
            EXPECT_LT(tail, 1e-3) << what;
        }
        EXPECT_TRUE(AllFinite(y)) << what;
    }
}

// At resonance 0.98 and above a reset alone starts the oscillation: the
// state gets a kick, so silent input still rings.
TEST(QuirvelVCF, ResetKickStartsOscillationFromSilenceInEveryMode)
{
    for (float mode : {0.0f, 1.0f, 2.0f}) {
        auto f = MakeFilter({false, 0.6f, 1.0f, mode});
        dsp::ProcessContext context;
        f->ProcessParams(context);  // reads the mode
        f->Reset(true);             // kick into the integrator that mode uses
        const auto y = Render(*f, std::vector<float>(48000, 0.0f));
        EXPECT_GT(Rms(y, 38000, 48000), 0.05) << mode;
    }
    auto quiet = MakeFilter({false, 0.6f, 0.97f});
    EXPECT_EQ(Rms(Render(*quiet, std::vector<float>(9600, 0.0f)), 0, 9600), 0.0);
}

// A constant input leaves no constant output: the 2 Hz DC blocker removes it.
TEST(QuirvelVCF, DCBlockerRemovesAConstantInput)
{
    for (bool v49 : {false, true}) {
        for (float mode : {0.0f, 1.0f, 2.0f}) {
            auto f = MakeFilter({v49, 0.5f, 0.0f, mode});
            const auto y = Render(*f, std::vector<float>(3 * 96000, 0.3f));
            double mean = 0.0;
            for (std::size_t i = y.size() - 9600; i < y.size(); ++i)
                mean += y[i];
            mean /= 9600.0;
            // What remains is the rounding floor of the blocker (about -75 dB).
            EXPECT_LT(std::fabs(mean), 5e-4) << "v49 " << v49 << " mode " << mode;
        }
    }
    // In the lowpass the step first comes through, then decays.
    auto f = MakeFilter({false, 0.5f});
    const auto y = Render(*f, std::vector<float>(96000, 0.3f));
    EXPECT_GT(std::fabs(y[960]), 0.1);
    EXPECT_LT(std::fabs(y[95999]), 0.01 * std::fabs(y[960]));
}

TEST(QuirvelVCF, NoiseDrivesTheFilterOnlyWhenSwitchedOn)
{
    for (bool v49 : {false, true}) {
        auto on = MakeFilter({v49, 0.7f, 0.0f, 1.0f, true});
        EXPECT_GT(Rms(Render(*on, std::vector<float>(9600, 0.0f)), 4800, 9600), 1e-6) << v49;
        auto off = MakeFilter({v49, 0.7f, 0.0f, 1.0f, false});
        EXPECT_EQ(Rms(Render(*off, std::vector<float>(9600, 0.0f)), 0, 9600), 0.0) << v49;
    }
}

TEST(QuirvelVCF, ModeOutsideItsStepsGivesSilence)
{
    auto f = MakeFilter({false, 0.5f});
    f->SetParameterValue(QuirvelVCF::kFilterMode, 7.0f);
    const auto y = Render(*f, Sine(9600, 500.0f, 0.5f));
    EXPECT_EQ(f->GetFilterMode(), 7);
    EXPECT_EQ(Rms(y, 0, y.size()), 0.0);
}

TEST(QuirvelVCF, Variant37IgnoresTheModulationInputAnd49FollowsIt)
{
    const auto x = Sine(19200, 2000.0f, 0.3f);
    const std::vector<float> none(x.size(), 0.0f);
    const std::vector<float> up(x.size(), 0.2f);
    const std::vector<float> down(x.size(), -0.2f);

    auto a = MakeFilter({false, 0.5f});
    auto b = MakeFilter({false, 0.5f});
    EXPECT_EQ(Render(*a, x, &none), Render(*b, x, &up));

    // 49: opening the cutoff by modulation lets the 2 kHz tone through,
    // closing it removes it.
    double level[3];
    const std::vector<float>* mods[3] = {&down, &none, &up};
    for (int i = 0; i < 3; ++i) {
        auto f = MakeFilter({true, 0.5f});
        level[i] = Rms(Render(*f, x, mods[i]), 9600, 19200);
    }
    EXPECT_LT(level[0] * 4.0, level[1]);
    EXPECT_LT(level[1] * 2.0, level[2]);
}

TEST(QuirvelVCF, BlocksLongerThanPreparedRunInPieces)
{
    // Same signal in 32-sample blocks and in 100-sample blocks through a
    // filter prepared for 32: identical audio, nothing written out of place.
    const auto x = Sine(3200, 700.0f, 0.4f);
    auto a = MakeFilter({true, 0.6f, 0.5f});
    auto b = MakeFilter({true, 0.6f, 0.5f});
    EXPECT_EQ(Render(*a, x, nullptr, 32), Render(*b, x, nullptr, 100));
}

// Settings far outside the parameter ranges and non-finite input must never
// put NaN or infinity into the voice mix; the filter clears its state and
// plays again once the settings are sane.
struct ExtremeCase {
    const char* what;
    float cutoff;
    float resonance;
    float inputScale;
    bool nanInput;
};

TEST(QuirvelVCF, ExtremeSettingsNeverEscapeAsNaNAndTheFilterRecovers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ExtremeCase cases[] = {
        {"negative damping", 1.0f, 60.0f, 0.5f, false},
        {"huge negative resonance", 0.5f, -1e6f, 0.5f, false},
        {"huge resonance", 0.7f, 1e6f, 0.5f, false},
        {"NaN settings", nan, nan, 0.5f, false},
        {"huge cutoff", 1e9f, 1.0f, 0.5f, false},
        {"huge input", 0.5f, 1.0f, 1e30f, false},
        {"NaN input", 0.5f, 0.5f, 0.5f, true},
    };
    for (bool v49 : {false, true}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (v49 ? " 49" : " 37");
            auto f = MakeFilter({v49, 0.5f});
            f->SetParameterNormalized(QuirvelVCF::kCutoff, c.cutoff);
            f->SetParameterNormalized(QuirvelVCF::kResonance, c.resonance);
            auto x = Sine(9600, 300.0f, c.inputScale);
            if (c.nanInput)
                x[100] = nan;
            const auto y = Render(*f, x);
            EXPECT_TRUE(AllFinite(y)) << what;

            // Sane values again, then the voice's next note (a hard reset
            // re-reads every parameter, also after a NaN was stored).
            f->SetParameterNormalized(QuirvelVCF::kCutoff, 0.6f);
            f->SetParameterNormalized(QuirvelVCF::kResonance, 0.0f);
            f->Reset(true);
            const auto after = Render(*f, Sine(19200, 300.0f, 0.5f));
            EXPECT_TRUE(AllFinite(after)) << what;
            EXPECT_GT(Rms(after, 9600, 19200), 0.05) << what;
        }
    }
}

TEST(QuirvelVCF, BlownUpSolveIsDetectedAndCleared)
{
    // A strongly negative resonance coefficient makes the node solve unstable.
    auto f = MakeFilter({true, 0.5f, 3.0f});
    const auto y = Render(*f, Sine(9600, 300.0f, 0.5f));
    EXPECT_GT(f->GetRecoveryCount(), 0u);
    EXPECT_TRUE(AllFinite(y));
    for (float v : y)
        EXPECT_LE(std::fabs(v), 10.0f);
}

}  // namespace
}  // namespace Korvane::Processor
