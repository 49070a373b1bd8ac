// Virtual-analog mode: interval, level and pulse-width rules, and pitch and
// band-limiting checked from audio.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelledTestUtil.h"
#include "oscmodelled/ModelledModes.h"

namespace {

using namespace Korvane;
using modelled_test::ModeRig;
using VA = quirvel_main::QuirvVirtualAnalog<32, 96000>;

TEST(VirtualAnalog, IntervalOfTheSaw)
{
    struct Case {
        float param1;
        float semitones;
        float tolerance;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1e-6f},         {0.0f, -24.01f, 1e-4f},   {1.0000458f, 24.01f, 1e-4f},
        {1.0f, 24.01f, 1e-4f},       // saturates slightly inside the range
        {0.5f + 0.25f / 2.05f, 7.01f, 1e-4f},  // d = 0.25 exactly on the fifth
        {0.5f + 0.5f / 2.05f, 12.01f, 1e-3f},  // d = 0.5: the octave
        {0.5f - 0.75f / 2.05f, -19.01f, 1e-3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(modeled::VirtualAnalogEngine::Interval(c.param1), c.semitones, c.tolerance) << c.param1;
}

TEST(VirtualAnalog, PulseAndSawLevelsFollowParam2AndParam3)
{
    struct Case {
        std::uint16_t p2, p3;
        float pulseGain, sawGain;
    };
    // gp = min(8 p2, 1), gs = clamp(8 (1 - p3), 0.02, 1), normalised by the larger.
    const Case cases[] = {
        {0, 32766, 0.0f, 0.5f},          // param2 = 0 silences the pulse
        {65535, 65535, 0.3f, 0.5f * 0.02f},  // param3 = 1 leaves 0.02 of the saw
        {4096, 0, 0.3f * (8.0f * 4096.0f / 65532.0f), 0.5f},
        {65535, 0, 0.3f, 0.5f},
    };
    for (const Case& c : cases) {
        ModeRig<VA> r;
        r.SetNote(60.0f);
        r.SetParams(32766, c.p2, c.p3);
        r.Run(2);
        EXPECT_NEAR(r.mode.engine.previousPulseGain, c.pulseGain, 2e-4f) << c.p2 << " " << c.p3;
        EXPECT_NEAR(r.mode.engine.previousSawGain, c.sawGain, 2e-4f) << c.p2 << " " << c.p3;
    }
}

TEST(VirtualAnalog, PitchFromAudioFollowsTheNoteAndTheInterval)
{
    struct Case {
        float note;
        std::uint16_t p1, p2, p3;
        float semitonesUp;
    };
    const Case cases[] = {
        // Saw only (param2 = 0), triangle shape (param3 = 0).
        {45.0f, 32766, 0, 0, 0.0f},
        {57.0f, 32766, 0, 0, 0.0f},
        {69.0f, 32766, 0, 0, 0.0f},
        {81.0f, 32766, 0, 0, 0.0f},
        {45.0f, 65535, 0, 0, 24.01f},
        {57.0f, 0, 0, 0, -24.01f},
        // Pulse dominant (saw at 0.02): hard sync keeps the master's pitch
        // whatever the slave's offset (param2 0.8: 17.28 semitones).
        {50.0f, 32766, 52426, 65535, 0.0f},
        {62.0f, 32766, 39319, 65535, 0.0f},  // param2 0.6: 1.92 semitones
        {62.0f, 32766, 20000, 65535, 0.0f},
    };
    for (const Case& c : cases) {
        ModeRig<VA> r;
        r.SetNote(c.note);
        r.SetParams(c.p1, c.p2, c.p3);
        const auto y = r.Run(400);
        ASSERT_TRUE(modelled_test::AllFinite(y));
        const double hz = modelled_test::NoteHz(c.note + c.semitonesUp);
        const double expected = 96000.0 / hz;
        const auto est = modelled_test::EstimatePeriod(y, expected, 3200);
        EXPECT_NEAR(est.period, expected, expected * 0.003) << c.note << " " << c.p1;
        EXPECT_GT(est.correlation, 0.9) << c.note << " " << c.p2;
    }
}

TEST(VirtualAnalog, OutputGainAndLevelOfTheSaw)
{
    // Triangle (shape 1) swings +-1/1.2 in the saw oscillator, times the saw
    // gain 0.5 and the mode's gain 1.1.
    ModeRig<VA> r;
    r.SetNote(57.0f);
    r.SetParams(32766, 0, 0);
    const auto y = r.Run(300);
    EXPECT_NEAR(modelled_test::Peak(y, 3200), 0.5 * 1.1 / 1.2, 0.02);

    // Same mode state, one Render without gain versus Process.
    ModeRig<VA> a, b;
    for (auto* m : {&a, &b}) {
        m->SetNote(60.0f);
        m->SetParams(20000, 40000, 30000);
        m->Module().ProcessParams();
    }
    float ya[32], yb[32];
    a.Module().Process(ya, ya);
    b.mode.Render(yb, yb);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(ya[i], 1.1f * yb[i]);
}

TEST(VirtualAnalog, HighNotesForceASquarePulseAndStayBounded)
{
    for (float note : {120.0f, 127.0f}) {  // saw a further 24.01 semitones up
        ModeRig<VA> r;
        r.SetNote(note);
        r.SetParams(65535, 65535, 0);
        const auto y = r.Run(100);
        EXPECT_TRUE(modelled_test::AllFinite(y));
        EXPECT_LT(modelled_test::Peak(y), 3.0);
        EXPECT_EQ(r.mode.engine.saw.pulseWidth, 0.5f) << note;
    }
}

}  // namespace
