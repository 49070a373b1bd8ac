#include <gtest/gtest.h>

#include <algorithm>

#include "ProcessorRig.h"

using namespace proc_test;

namespace {

using CF = QuirvCombFilter<32, 96000>;

// A comb at note `note` with base frequency f0, feedback fb and damping fd,
// its delay settled on the target.
std::unique_ptr<Rig<CF>> MakeRig(float note, float f0, std::uint16_t fbRaw, std::uint16_t fdRaw = 0)
{
    auto rig = std::make_unique<Rig<CF>>(OscModeId::CombFilter);
    rig->Note(note);
    rig->SetControl(0, f0);
    rig->Set(1, fbRaw);
    rig->Set(2, fdRaw);
    rig->mode->ProcessParams();
    rig->mode->Reset();
    return rig;
}

// Period in samples of the strongest repetition of y[from..] with a lag near
// `guess`, by autocorrelation with parabolic refinement.
double PeriodNear(const std::vector<float>& y, std::size_t from, double guess)
{
    const int lo = std::max(2, static_cast<int>(guess * 0.8));
    const int hi = static_cast<int>(guess * 1.2) + 2;
    const std::size_t n = y.size() - from - static_cast<std::size_t>(hi) - 1;
    auto r = [&](int lag) {
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<double>(y[from + i]) * y[from + i + lag];
        return s;
    };
    int best = lo;
    double bestR = r(lo);
    for (int lag = lo + 1; lag <= hi; ++lag) {
        const double v = r(lag);
        if (v > bestR) {
            bestR = v;
            best = lag;
        }
    }
    const double a = r(best - 1), b = bestR, c = r(best + 1);
    const double den = a - 2.0 * b + c;
    return den != 0.0 ? best + 0.5 * (a - c) / den : best;
}

std::vector<float> Impulse(std::size_t n)
{
    std::vector<float> v(n, 0.0f);
    v[0] = 0.5f;
    return v;
}

}  // namespace

TEST(CombFilter, DcBlockerConstants)
{
    EXPECT_FLOAT_EQ(fw_dsp::CombDCBlockerG, 9.8174773e-05f);
    EXPECT_FLOAT_EQ(fw_dsp::CombDCBlockerScale, 0.99990183f);
    EXPECT_FLOAT_EQ(fw_dsp::CombDCBlockerG, static_cast<float>(kPi / 32000.0));
}

TEST(CombFilter, RangeAndLongestDelayFromTheFirstDescriptor)
{
    Rig<CF> rig(OscModeId::CombFilter);
    EXPECT_FLOAT_EQ(rig.mode->lowest, 24.0f);
    EXPECT_FLOAT_EQ(rig.mode->highest, 2000.0f);
    EXPECT_EQ(rig.mode->maxDelay, 4005);
    EXPECT_EQ(rig.mode->length, 4096);
    EXPECT_NEAR(rig.mode->smoother.step, 3952.0f / 2880.0f, 1e-4f);
}

// The resonance follows f0 x (played frequency / 130.8128 Hz), clamped to
// 24..2000 Hz. The loop's period is the whole-sample delay plus the phase
// delay of its lowpass and allpass, which the correction subtracts from the
// delay: measured from the ringing of an impulse.
TEST(CombFilter, TuningFromAudio)
{
    struct Case {
        float note;
        float f0;
        double tuned;  // expected resonance in Hz
    };
    const Case cases[] = {
        {48.0f, 200.0f, 200.0},  {60.0f, 200.0f, 400.0},   {36.0f, 200.0f, 100.0},
        {48.0f, 1500.0f, 1500.0}, {55.0f, 1000.0f, 1000.0 * std::pow(2.0, 7.0 / 12.0)},
        {84.0f, 1500.0f, 2000.0}, {0.0f, 30.0f, 24.0},     {48.0f, 2000.0f, 2000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SCOPED_TRACE(c.f0);
        auto rig = MakeRig(c.note, c.f0, 60000);
        const float f0 = rig->mode->f0;
        const double expected = std::clamp(static_cast<double>(f0) * c.tuned / c.f0, 24.0, 2000.0);
        EXPECT_NEAR(rig->mode->tuned, expected, expected * 1e-3);
        EXPECT_NEAR(rig->mode->TargetDelay(), kRate / rig->mode->tuned + rig->mode->correction, 1e-3);
        EXPECT_LT(rig->mode->correction, -1.0f);  // the allpass alone delays by about 1.3 samples

        const std::vector<float> y = rig->Run(Impulse(96000));
        const double period = PeriodNear(y, 2000, kRate / expected);
        const double loop = std::floor(rig->mode->TargetDelay()) - rig->mode->correction;
        EXPECT_NEAR(period, loop, 0.05);
        // In tune to within the whole-sample step of the delay.
        EXPECT_NEAR(period, kRate / expected, 1.0);
    }
}

// Feedback 0: the input passes the damping lowpass and the DC blocker,
// scaled by c = 0.7924731 and the output gain 1.2589254.
TEST(CombFilter, NoFeedbackIsNearUnity)
{
    for (double hz : {200.0, 1000.0, 3000.0}) {
        SCOPED_TRACE(hz);
        auto rig = MakeRig(48.0f, 300.0f, 0);
        EXPECT_FLOAT_EQ(rig->mode->compensation, 0.7924731f);
        const double g2 = std::tan(22000.0 * kPi / kRate);
        const double lowpass = 1.0 / std::sqrt(1.0 + std::pow(std::tan(kPi * hz / kRate) / g2, 2.0));
        EXPECT_NEAR(SineGain(*rig, hz, 0.1), 0.7924731 * 1.2589254 * lowpass, 0.004);
    }
}

TEST(CombFilter, FeedbackCompensation)
{
    struct Case {
        std::uint16_t raw;
    };
    for (std::uint16_t raw : {std::uint16_t{0}, std::uint16_t{20000}, std::uint16_t{50000}, std::uint16_t{65535}}) {
        SCOPED_TRACE(raw);
        auto rig = MakeRig(48.0f, 300.0f, raw);
        const double fb = rig->mode->fb;
        EXPECT_NEAR(fb, rig->Control(1, raw), 1e-6);
        EXPECT_NEAR(rig->mode->compensation,
                    ((1.0263376 - 1.2355663 * fb) * fb - 0.43062046) * fb + 0.7924731, 1e-5);
    }
    auto top = MakeRig(48.0f, 300.0f, 65535);
    EXPECT_NEAR(top->mode->fb, 0.99, 0.001);
}

// After a reset the comb reads only what it wrote since: whatever another
// mode left in the shared work buffer is never heard, and for the first D
// samples the output holds no delayed signal.
TEST(CombFilter, StaleBufferIsNeverHeard)
{
    auto dirty = MakeRig(48.0f, 500.0f, 65000);
    auto clean = MakeRig(48.0f, 500.0f, 65000);
    std::fill(dirty->work.get(), dirty->work.get() + 4096, 0.9f);
    const int D = static_cast<int>(clean->mode->CurrentDelay());
    ASSERT_GT(D, 150);
    const std::vector<float> in = Sine(700.0, 0.3, 4000);
    const std::vector<float> a = dirty->Run(in);
    const std::vector<float> b = clean->Run(in);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;

    // Feedback 0 against full feedback: identical (up to the compensation)
    // until the first echo arrives.
    auto dry = MakeRig(48.0f, 500.0f, 0);
    const std::vector<float> c = dry->Run(in);
    const float ca = clean->mode->compensation, cc = dry->mode->compensation;
    for (int i = 0; i < D; ++i)
        ASSERT_NEAR(b[i] / ca, c[i] / cc, 1e-5f) << i;
    double diff = 0.0;
    for (int i = D; i < D + 200; ++i)
        diff += std::fabs(b[i] / ca - c[i] / cc);
    EXPECT_GT(diff, 1.0);
}

// High feedback with no damping rings for a long time, but the line never
// leaves -1..1 and the output stays finite.
TEST(CombFilter, LineStaysWithinUnitAtHighFeedback)
{
    auto rig = MakeRig(60.0f, 100.0f, 65535, 0);
    std::vector<float> in = Sine(200.0, 1.0, 96000);
    for (float& v : in)
        v = v > 0.0f ? 3.0f : -3.0f;
    const std::vector<float> out = rig->Run(in);
    EXPECT_TRUE(AllFinite(out));
    for (int i = 0; i < 4096; ++i)
        ASSERT_LE(std::fabs(rig->work[i]), 1.0f);
    // Still ringing half a second after the input stops.
    const std::vector<float> tail = rig->Run(std::vector<float>(48000, 0.0f));
    double energy = 0.0;
    for (std::size_t i = tail.size() - 4800; i < tail.size(); ++i)
        energy += tail[i] * tail[i];
    EXPECT_GT(energy, 1e-6);
}

// Retuning glides the delay at most R/2880 samples per sample.
TEST(CombFilter, RetuningGlides)
{
    auto rig = MakeRig(48.0f, 100.0f, 30000);
    const float start = rig->mode->CurrentDelay();
    rig->SetControl(0, 1000.0f);
    rig->Run(std::vector<float>(32, 0.0f));
    const float step = 3952.0f / 2880.0f;
    EXPECT_NEAR(rig->mode->CurrentDelay(), start - 32.0f * step, 0.01f);
    rig->Run(std::vector<float>(4096, 0.0f));
    EXPECT_FLOAT_EQ(rig->mode->CurrentDelay(), rig->mode->TargetDelay());
}

// Selecting the mode (SelectTables -> Init) restarts the line on the next
// pass and jumps the delay to the last target.
TEST(CombFilter, SelectingTheModeRestartsTheLine)
{
    auto rig = MakeRig(48.0f, 300.0f, 60000);
    rig->Run(Sine(400.0, 0.5, 2000));
    ASSERT_GT(rig->mode->filled, 0);
    const float target = rig->mode->TargetDelay();
    rig->mode->SelectTables();
    rig->mode->ProcessParams();
    EXPECT_EQ(rig->mode->filled, 0);
    EXPECT_EQ(rig->mode->writeIndex, 0);
    EXPECT_FLOAT_EQ(rig->mode->CurrentDelay(), target);
}

// Pitches that are not numbers or infinite must not reach the delay length.
TEST(CombFilter, NonFinitePitchKeepsOutputFinite)
{
    for (float hz : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f}) {
        SCOPED_TRACE(hz);
        auto rig = MakeRig(48.0f, 300.0f, 60000);
        rig->mode->SetPitch(hz, 60.0f);
        const std::vector<float> out = rig->Run(Sine(300.0, 0.5, 9600));
        EXPECT_TRUE(AllFinite(out));
        EXPECT_GE(rig->mode->tuned, 24.0f);
        EXPECT_LE(rig->mode->tuned, 2000.0f);
    }
}
