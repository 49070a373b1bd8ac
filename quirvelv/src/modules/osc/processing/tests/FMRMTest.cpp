#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "ProcessorRig.h"

using namespace proc_test;

namespace {

using FM = QuirvFMRM<32, 96000>;

// Reference reading of a 512-sample wave at a phase in table samples, in
// double precision with linear interpolation.
double WaveAt(const std::int16_t* t, double phase)
{
    phase = std::fmod(phase, 512.0);
    if (phase < 0.0)
        phase += 512.0;
    const int i = static_cast<int>(phase);
    const double f = phase - i;
    return (t[i & 511] * (1.0 - f) + t[(i + 1) & 511] * f) / 32768.0;
}

std::unique_ptr<Rig<FM>> MakeRig(float note, float shape, float index, float amount)
{
    auto rig = std::make_unique<Rig<FM>>(OscModeId::FMRM);
    rig->Note(note);
    rig->SetControl(0, shape);
    rig->SetControl(1, index);
    rig->SetControl(2, amount);
    rig->mode->ProcessParams();
    rig->mode->Reset();
    return rig;
}

}  // namespace

// Index 0 and amount 0: the plain oscillator at 0.75 x 1.25 = 0.9375 of the
// table, at the played pitch, crossfading neighbouring shapes (sine,
// triangle, saw, square).
TEST(FMRM, PlainOscillatorShapes)
{
    struct Case {
        float position;
        int shape1, shape2;
        double w2;
    };
    const Case cases[] = {
        {0.0f, fw_dsp::kBasicWaveSine, fw_dsp::kBasicWaveTriangle, 0.0},
        {1.0f, fw_dsp::kBasicWaveTriangle, fw_dsp::kBasicWaveSaw, 0.0},
        {2.0f, fw_dsp::kBasicWaveSaw, fw_dsp::kBasicWaveSquare, 0.0},
        {2.5f, fw_dsp::kBasicWaveSaw, fw_dsp::kBasicWaveSquare, 0.5},
        {3.0f, fw_dsp::kBasicWaveSquare, fw_dsp::kBasicWaveSquare, 0.0},
        {0.25f, fw_dsp::kBasicWaveSine, fw_dsp::kBasicWaveTriangle, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto rig = MakeRig(69.0f, c.position, 0.0f, 0.0f);
        rig->mode->ProcessParams();
        const int band = 69 / 4;
        ASSERT_EQ(rig->mode->kernel.period[0], fw_dsp::BasicWaveTables[c.shape1][band]);
        ASSERT_EQ(rig->mode->kernel.period[1], fw_dsp::BasicWaveTables[c.shape2][band]);
        const double w2 = rig->mode->weight[1];
        EXPECT_NEAR(w2, c.w2, 1e-3);
        const std::vector<float> out = rig->Run(std::vector<float>(4800, 0.0f));
        const double inc = 440.0 * 512.0 / 96000.0;
        for (std::size_t n = 0; n < out.size(); ++n) {
            const double ph = inc * static_cast<double>(n);
            const double wave = (1.0 - w2) * WaveAt(fw_dsp::BasicWaveTables[c.shape1][band], ph) +
                                w2 * WaveAt(fw_dsp::BasicWaveTables[c.shape2][band], ph);
            // The float phase accumulator drifts by a small fraction of a
            // table sample: allow for it on steep parts of the wave.
            double slope = 0.0;
            for (int shape : {c.shape1, c.shape2})
                slope = std::max(slope, std::fabs(WaveAt(fw_dsp::BasicWaveTables[shape][band], ph + 1.0) -
                                                  WaveAt(fw_dsp::BasicWaveTables[shape][band], ph)));
            ASSERT_NEAR(out[n], 0.9375 * wave, 2e-3 + 0.05 * slope) << n;
        }
    }
}

TEST(FMRM, BandFollowsTheNote)
{
    struct Case {
        float note;
        int band;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{59.0f, 14}, Case{60.0f, 15}, Case{63.9f, 15}, Case{127.0f, 31}}) {
        SCOPED_TRACE(c.note);
        auto rig = MakeRig(c.note, 2.0f, 0.0f, 0.0f);
        rig->mode->ProcessParams();
        EXPECT_EQ(rig->mode->band, c.band);
        EXPECT_EQ(rig->mode->kernel.period[0], fw_dsp::BasicWaveTables[fw_dsp::kBasicWaveSaw][c.band]);
    }
}

// Only changes of the input move the phase: a constant input sounds like
// silence; a moving input at index > 0 modulates; at index 0 it does not.
TEST(FMRM, PhaseModulationByInputChanges)
{
    auto silent = MakeRig(60.0f, 0.0f, 5.0f, 0.0f);
    auto constant = MakeRig(60.0f, 0.0f, 5.0f, 0.0f);
    const std::vector<float> a = silent->Run(std::vector<float>(3200, 0.0f));
    std::vector<float> dc(3200, 0.6f);
    dc[0] = 0.0f;  // one step at the start, then constant
    const std::vector<float> b = constant->Run(dc);
    // The single step shifts the phase by 5 x 0.6 cycles = a whole cycle
    // plus 0: after it the two agree again.
    for (std::size_t i = 2; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 2e-3f) << i;

    auto modulated = MakeRig(60.0f, 0.0f, 5.0f, 0.0f);
    const std::vector<float> c = modulated->Run(Sine(170.0, 0.5, 3200));
    double diff = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff += std::fabs(a[i] - c[i]);
    EXPECT_GT(diff / a.size(), 0.1);

    auto unmodulated = MakeRig(60.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<float> d = unmodulated->Run(Sine(170.0, 0.5, 3200));
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], d[i], 1e-6f) << i;
}

// Ring amount: crossfade 0.75 a into the saturated product, make-up gain
// 1 + 0.75 a x 0.41253754. With a silent input the ring path is silent and
// the dry part remains: c x (1 - 0.75 a) x make-up.
TEST(FMRM, RingAmountWithSilentInput)
{
    for (float amount : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(amount);
        auto rig = MakeRig(69.0f, 0.0f, 0.0f, amount);
        auto plain = MakeRig(69.0f, 0.0f, 0.0f, 0.0f);
        const double a = rig->mode->amount;
        EXPECT_NEAR(rig->mode->kernel.outputGain, 1.0 + 0.75 * a * 0.41253754, 1e-6);
        const std::vector<float> y = rig->Run(std::vector<float>(960, 0.0f));
        const std::vector<float> p = plain->Run(std::vector<float>(960, 0.0f));
        const double scale = (1.0 - 0.75 * a) * (1.0 + 0.75 * a * 0.41253754);
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], p[i] * scale, 1e-5) << i;
    }
    auto full = MakeRig(69.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR((1.0 - 0.75 * full->mode->amount) * full->mode->kernel.outputGain, 0.25 * 1.309, 2e-3);
}

// With the full ring amount and a loud input the product saturates: the
// output never exceeds the ring path's ceiling 0.5691161 x make-up x 1.25
// plus the dry quarter.
TEST(FMRM, RingPathSaturates)
{
    auto rig = MakeRig(57.0f, 3.0f, 0.0f, 1.0f);
    const std::vector<float> y = rig->Run(Sine(300.0, 50.0, 9600));
    ASSERT_TRUE(AllFinite(y));
    const double a = rig->mode->amount;
    const double bound = ((0.5691161 + 0.75) * 0.75 * a + 0.75 * (1.0 - 0.75 * a)) *
                         rig->mode->kernel.outputGain * 1.25;
    for (float v : y)
        ASSERT_LE(std::fabs(v), bound + 1e-4);
}

// The oscillator runs freely: note-ons do not restart it; Reset returns
// both readers to the start phase.
TEST(FMRM, FreeRunningAndStartPhase)
{
    auto rig = MakeRig(69.0f, 0.0f, 0.0f, 0.0f);
    rig->mode->SetPhase(0.25f);
    rig->Run(std::vector<float>(100, 0.0f));
    const float before = rig->mode->kernel.phase[0];
    rig->mode->Trigger(true);
    EXPECT_EQ(rig->mode->kernel.phase[0], before);
    rig->mode->Reset();
    EXPECT_FLOAT_EQ(rig->mode->kernel.phase[0], 128.0f);
    EXPECT_FLOAT_EQ(rig->mode->kernel.phase[1], 128.0f);
}

TEST(FMRM, NonFinitePitchOrInputStaysFinite)
{
    for (float hz : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        auto rig = MakeRig(69.0f, 1.5f, 10.0f, 1.0f);
        rig->mode->SetPitch(hz, 69.0f);
        EXPECT_TRUE(AllFinite(rig->Run(Sine(300.0, 0.5, 3200))));
    }
    auto rig = MakeRig(69.0f, 1.5f, 10.0f, 1.0f);
    std::vector<float> in(3200, std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < in.size(); i += 3)
        in[i] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(AllFinite(rig->Run(in)));
    EXPECT_TRUE(AllFinite(rig->Run(Sine(300.0, 0.5, 3200))));
}
