/*
 * Checks the Harmo mode through its module calls: pitch, trigger fades, loss of partials at high
 * notes, limits under bad input, and the effect of the ensemble. Most cases drive a fresh ModeRig
 * by setting parameters and pitch, running whole blocks and measuring the returned audio, while
 * some also read the core's fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ModelledTestUtil.h"
#include "oscmodes2/ModelledModes2.h"

namespace {

using namespace modelled_test;
using Korvane::fw_dsp::HarmoCore;
using Korvane::quirvel_main::QuirvHarmo;
using HarmoRig = ModeRig<QuirvHarmo<32, 96000>>;

TEST(HarmoMode, ProfileGainsMatchTheirTellingValues)
{
    const std::int32_t expected[8] = {68162, 61201, 60274, 59388, 58540, 57728, 56948, 53314};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(HarmoCore::ProfileGains()[p], expected[p]) << p;
}

TEST(HarmoMode, NotesPlayAtTheirPitch)
{
    const float notes[] = {45.0f, 57.0f, 69.0f, 81.0f};
    for (float note : notes) {
        HarmoRig rig;
        rig.SetParams(0, 0, 0);  // centre on the fundamental, sine partials, dry
        rig.SetNote(note);
        const auto y = rig.Run(200);
        const double expected = kRate / NoteHz(note);
        // The first 50 blocks are left out so that only settled sound is measured. The period may
        // be off by 0.5 percent, about one sample in 218 for note 69 at 96 kHz.
        const auto est = EstimatePeriod(y, expected, 50 * kBlock);
        EXPECT_NEAR(est.period / expected, 1.0, 0.005) << note;
        EXPECT_GT(est.correlation, 0.95) << note;
        EXPECT_GT(Rms(y, 50 * kBlock), 0.05) << note;
        EXPECT_LE(Peak(y), 2.56 * 1.0001) << note;
    }
}

TEST(HarmoMode, TriggerFadesOutRestsOneBlockAndFadesIn)
{
    HarmoRig rig;
    rig.SetParams(20000, 30000, 0);
    rig.SetNote(57.0f);
    rig.Module().SetPhase(0.25f);
    const auto before = rig.Run(50);
    // Peak of the last block before the trigger, the reference for the fade-out level below.
    const double steady = Peak(std::vector<float>(before.end() - kBlock, before.end()));
    rig.Module().Trigger(true);
    // Three blocks cover the whole sequence: fade-out, rest and fade-in.
    const auto y = rig.Run(3);
    auto block = [&](int b) { return std::vector<float>(y.begin() + b * kBlock, y.begin() + (b + 1) * kBlock); };
    EXPECT_GT(Peak(block(0)), 0.0);
    EXPECT_LE(std::fabs(y[31]), steady / 16.0 * 1.05);  // the last pair at 1/16
    EXPECT_EQ(Peak(block(1)), 0.0);
    EXPECT_EQ(y[2 * kBlock], 0.0f);                                  // the fade-in starts at 0
    EXPECT_GT(Peak(block(2)), 0.0);
    // Restarted at the start phase, then one block of 16 samples at 48 kHz.
    EXPECT_EQ(rig.mode.core.phase, static_cast<std::uint32_t>(0.25 * 4294967296.0) + 16u * rig.mode.core.increment);
}

TEST(HarmoMode, HighNotesLosePartialsAndVeryHighNotesAreSilent)
{
    // Read as whole multiples of the pitch, the counts place the cut-off between 10800 and 12000
    // Hz: 1350 Hz keeps all eight partials, the top one at 10800, while 2000 Hz keeps five and
    // loses the sixth at 12000.
    struct { double hz; int sounding; } cases[] = {{440.0, 8}, {1350.0, 8}, {2000.0, 5}, {5400.0, 2}, {12000.0, 0}};
    for (const auto& c : cases) {
        HarmoRig rig;
        rig.Module().SetPitch(static_cast<float>(c.hz), 60.0f);
        const auto y = rig.Run(20);
        EXPECT_EQ(rig.mode.core.sounding, c.sounding) << c.hz;
        if (c.sounding == 0) {
            EXPECT_EQ(Peak(y), 0.0) << c.hz;
        }
    }
}

TEST(HarmoMode, FullScaleParametersAndBadPitchStayBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN, negative, zero and huge pitches are mixed with two ordinary ones, so the same limits
    // are checked for both kinds.
    const float pitches[] = {nan, -1.0f, 0.0f, 1e9f, 30.0f, 1000.0f};
    for (float f : pitches) {
        HarmoRig rig;
        rig.SetParams(65535, 65535, 65535);
        rig.Module().SetPitch(f, 60.0f);
        rig.Module().SetPhase(std::numeric_limits<float>::infinity());
        const auto y = rig.Run(300);
        EXPECT_TRUE(AllFinite(y));
        EXPECT_LE(Peak(y), 2.56 * 1.0001);
        // 1.0000458 x 32767 does not wrap to a negative Q15 value.
        EXPECT_EQ(rig.mode.core.centre, 32767);
        EXPECT_EQ(rig.mode.core.depthControl, 32767);
    }
}

TEST(HarmoMode, DryEnsembleAtZeroDepthLeavesThePartialsAlone)
{
    // With Param3 = 0 the ensemble's depth is 0, so its line does not change
    // the block: a rig without work buffer (no ensemble) gives the same audio.
    HarmoRig rig;
    rig.SetParams(16000, 20000, 0);
    rig.SetNote(60.0f);
    QuirvHarmo<32, 96000> bare(nullptr);
    IQuirvModule& m = bare;
    m.ResetParams();
    for (int i = 0; i < 3; ++i) {
        m.SetParam(i, i == 0 ? 16000 : (i == 1 ? 20000 : 0));
        m.SetParamChanged(i, true);
    }
    m.SetPitch(static_cast<float>(NoteHz(60.0)), 60.0f);
    const auto a = rig.Run(30);
    std::vector<float> b(a.size());
    for (int k = 0; k < 30; ++k) {
        m.ProcessParams();
        m.Process(b.data() + k * kBlock, b.data() + k * kBlock);
    }
    // The comparison is exact, not within a tolerance, so both modules must get the same
    // parameters, pitch and number of blocks.
    EXPECT_EQ(a, b);
}

}  // namespace
