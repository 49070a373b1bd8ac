/*
 * Checks the Karplus mode: the mapping from raw parameters to controls, the delay before the
 * pluck, pitch including the lowest notes, decay after release, and behaviour with extreme input
 * or without a work buffer. The audio cases set parameters and pitch first, then trigger, then run
 * blocks, since the string sounds only after a trigger. Many figures count blocks of 32 samples
 * and allow for the silent blocks that follow the trigger.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ModelledTestUtil.h"
#include "oscmodes2/ModelledModes2.h"

namespace {

using namespace modelled_test;
using Korvane::fw_dsp::KarplusStrongCore;
using Korvane::quirvel_main::QuirvKarplus;
using KarplusRig = ModeRig<QuirvKarplus<32, 96000>>;

struct ControlCase {
    int param;
    std::uint16_t raw;
    int control;
    int expected;
};

TEST(KarplusString, DerivedControlsFollowTheParameterFormulas)
{
    // Each formula is checked at both ends of the raw range, so a wrong slope or offset shows. The
    // expected values are fractions of 32767: 6553 is about 0.2 and 9831 about 0.3.
    const ControlCase cases[] = {
        {0, 0, KarplusStrongCore::kX, 6553},     {0, 65535, KarplusStrongCore::kX, 32766},
        {0, 0, KarplusStrongCore::kV, 32767},    {0, 65535, KarplusStrongCore::kV, 9831},
        {1, 0, KarplusStrongCore::kA, 13106},    {1, 65535, KarplusStrongCore::kA, 24574},
        {1, 0, KarplusStrongCore::kW, 8191},     {1, 65535, KarplusStrongCore::kW, 19659},
        {2, 0, KarplusStrongCore::kK, 13106},    {2, 65535, KarplusStrongCore::kK, 32766},
        {2, 0, KarplusStrongCore::kY, 8191},     {2, 65535, KarplusStrongCore::kY, 32766},
    };
    for (const auto& c : cases) {
        // A new core for each case keeps one parameter's result from depending on an earlier one.
        KarplusStrongCore core;
        if (c.param == 0)
            core.SetParam1(c.raw);
        else if (c.param == 1)
            core.SetParam2(c.raw);
        else
            core.SetParam3(c.raw);
        EXPECT_EQ(core.controls[c.control], c.expected) << "param " << c.param << " raw " << c.raw;
    }
}

TEST(KarplusString, TriggerGivesSeventeenSilentBlocksThenThePluck)
{
    KarplusRig rig;
    rig.SetParams(0, 32768, 65535);
    rig.SetNote(57.0f);
    rig.Module().Trigger(true);
    const auto y = rig.Run(40);
    EXPECT_EQ(Peak(std::vector<float>(y.begin(), y.begin() + 17 * kBlock)), 0.0);
    // The string's output is its delay line read back, so the pluck shows
    // one period (about 14 blocks at 220 Hz) after the exciter starts.
    EXPECT_GT(Peak(std::vector<float>(y.begin() + 17 * kBlock, y.begin() + 33 * kBlock)), 0.01);
    // The output stays within the converted 16-bit range times the gain.
    EXPECT_LE(Peak(y), 16384.0 / 32767.0 * 2.1318 + 1e-4);
}

// Pitch of the ringing string, measured after the pluck with the brightest
// loop filter, so the filter adds next to no delay to the loop.
TEST(KarplusString, NotesPlayAtTheirPitch)
{
    const float notes[] = {30.0f, 45.0f, 57.0f, 69.0f, 81.0f};
    for (float note : notes) {
        KarplusRig rig;
        rig.SetParams(0, 32768, 65535);
        rig.SetNote(note);
        rig.Module().Trigger(true);
        const auto y = rig.Run(400);
        const double expected = kRate / NoteHz(note);
        // Skipping 40 blocks passes the 17 silent ones and the first part of the pluck.
        const auto est = EstimatePeriod(y, expected, 40 * kBlock);
        EXPECT_NEAR(est.period / expected, 1.0, 0.01) << "note " << note;
        EXPECT_GT(est.correlation, 0.9) << "note " << note;
    }
}

// The string's ring holds 4,096 samples at 96 kHz; the lowest notes need a
// longer delay, so they are raised to the lowest frequency whose delay fits
// and all play at that true pitch instead of a wrapped one.
TEST(KarplusString, LowestNotesPlayAtTheLowestFrequencyThatFitsTheRing)
{
    const double lowest = KarplusStrongCore::kLowestFrequency;
    // The ring sets the limit at 96000 / 4096 = 23.44 Hz. Note 18 is 23.12 Hz and must be raised,
    // while note 18.25 is 23.46 Hz and keeps its own pitch, so these two cases sit on either side
    // of the border.
    ASSERT_LT(96000.0 / lowest, 4096.0);
    struct { float note; double hz; } cases[] = {
        {0.0f, lowest}, {10.0f, lowest}, {18.0f, lowest}, {18.25f, NoteHz(18.25)}, {19.0f, NoteHz(19.0)},
    };
    for (const auto& c : cases) {
        KarplusRig rig;
        rig.SetParams(65535, 32768, 65535);
        rig.SetNote(c.note);
        EXPECT_NEAR(rig.mode.core.frequency, c.hz, 1e-3) << c.note;
        rig.Module().Trigger(true);
        const auto y = rig.Run(1400);
        const double expected = kRate / c.hz;
        // The lowest notes have periods of nearly 4,096 samples, so the run is long: 1400 blocks
        // less the 300 skipped leave 35,200 samples, between eight and nine periods.
        const auto est = EstimatePeriod(y, expected, 300 * kBlock);
        EXPECT_NEAR(est.period / expected, 1.0, 0.01) << "note " << c.note;
        EXPECT_GT(est.correlation, 0.8) << "note " << c.note;
    }
}

TEST(KarplusString, ReleaseLeavesTheStringDecayingAndDecaySetsItsLength)
{
    // Plucks a string, releases it after 60 blocks and returns two levels: the RMS of the first
    // 100 blocks after release, and that of the last 100 of the 400 that follow.
    auto tail = [](std::uint16_t p3) {
        KarplusRig rig;
        rig.SetParams(65535, 32768, p3);
        rig.SetNote(57.0f);
        rig.Module().Trigger(true);
        rig.Run(60);
        rig.Module().Trigger(false);
        const auto a = rig.Run(100);
        const auto b = rig.Run(400);
        return std::pair<double, double>(Rms(a), Rms(std::vector<float>(b.end() - 100 * kBlock, b.end())));
    };
    const auto shortDecay = tail(0);
    const auto longDecay = tail(65535);
    // The short decay is compared with its own early level, the long one with the short one's late
    // level, so the test shows both that the string fades and that the third parameter lengthens
    // the fade.
    EXPECT_LT(shortDecay.second, shortDecay.first * 0.3);
    EXPECT_GT(longDecay.second, shortDecay.second * 3.0);
}

TEST(KarplusString, ExtremePitchAndParametersStayFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair is the frequency and note number given to SetPitch. With two values for the first
    // two parameters together and two for the third, 20 combinations run, each on a new rig.
    const std::pair<float, float> pitches[] = {{nan, nan}, {inf, 127.0f}, {0.0f, 0.0f}, {-5.0f, 60.0f}, {1e9f, 1e9f}};
    const std::uint16_t corners[] = {0, 65535};
    for (const auto& p : pitches)
        for (std::uint16_t a : corners)
            for (std::uint16_t c : corners) {
                KarplusRig rig;
                rig.SetParams(a, a, c);
                rig.Module().SetPitch(p.first, p.second);
                rig.Module().Trigger(true);
                const auto y = rig.Run(60);
                EXPECT_TRUE(AllFinite(y));
                // 0.51 leaves a little room above the half-scale output of 16384 / 32767 times the
                // gain.
                EXPECT_LE(Peak(y), 2.1318 * 0.51);
            }
}

TEST(KarplusString, NoWorkBufferRendersSilence)
{
    QuirvKarplus<32, 96000> mode(nullptr);
    IQuirvModule& m = mode;
    m.ResetParams();
    m.Trigger(true);
    float y[32];
    // 30 blocks run well past the 17 that are silent after any trigger, so the silence checked
    // here is not just that delay.
    for (int b = 0; b < 30; ++b) {
        m.ProcessParams();
        m.Process(y, y);
        for (float v : y)
            ASSERT_EQ(v, 0.0f);
    }
}

}  // namespace
