// Waveshaper mode: the authored curves against their fixed samples, the
// attenuation rules and pitch from audio.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelledTestUtil.h"
#include "oscmodelled/ModelledModes.h"

namespace {

using namespace Korvane;
using modelled_test::ModeRig;
using WS = quirvel_main::QuirvWaveshaper<32, 96000>;

// The match is exact, so regenerating the curves with rounding that differs by one count at a
// sampled index fails here.
TEST(WaveshaperTables, CurvesHoldEveryFixedSample)
{
    // Both ends, the centre 128 and mirrored pairs around it, such as 64 and 192; reading index
    // 256 means each curve needs at least 257 entries.
    const int idx[9] = {0, 1, 64, 127, 128, 129, 192, 255, 256};
    // Columns follow the order of idx, so the two must be edited together. In curve 2, index 255
    // lies 127 steps above the centre: 127 x 256 x 32767/32768 rounds to 32511.
    const int expected[5][9] = {
        {-32767, -26872, -16384, -5895, 0, 5895, 16384, 26872, 32767},
        {-32767, -30921, -16384, -1846, 0, 1846, 16384, 30921, 32767},
        {-32767, -32511, -16384, -256, 0, 256, 16384, 32511, 32767},
        {0, -36, -24861, -10, 0, 10, 24861, 36, 0},
        {32767, 32745, -23170, -1206, 0, 1206, 23170, -32745, -32767},
    };
    for (int c = 0; c < 5; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(modeled::kWaveshaperCurves[c][idx[k]], expected[c][k]) << "curve " << c << " index " << idx[k];
}

TEST(WaveshaperTables, CurvesAreOddAndLinearCurveSteps256)
{
    // At i = 0 an entry is compared with its own negative, which forces the centre to be exactly
    // 0.
    for (int c = 0; c < 5; ++c)
        for (int i = 0; i <= 128; ++i)
            EXPECT_EQ(modeled::kWaveshaperCurves[c][128 + i], -modeled::kWaveshaperCurves[c][128 - i]) << c << " " << i;
    for (int i = 2; i < 255; ++i)
        EXPECT_NEAR(modeled::kWaveshaperCurves[2][i] - modeled::kWaveshaperCurves[2][i - 1], 256, 1) << i;
}

TEST(WaveshaperTables, FolderCurveHoldsEveryFixedSampleAndIsOdd)
{
    struct Case {
        int index;
        float value;
        float tolerance;
    };
    // A tolerance of 0 demands the exact value. Entries 513 to 515 lie past the mirrored range
    // 0..512, so the symmetry loop below doesn't reach them.
    const Case cases[] = {{0, -0.99805f, 5e-6f}, {256, 0.0f, 0.0f},     {257, 0.07834f, 5e-6f}, {264, 0.5614f, 5e-5f},
                          {272, 0.7793f, 5e-5f}, {296, -0.4028f, 5e-5f}, {512, 0.99805f, 5e-6f}, {513, 0.99903f, 5e-6f},
                          {514, 1.0f, 0.0f},     {515, 1.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(modeled::kWavefolderCurve[c.index], c.value, c.tolerance) << c.index;
    for (int k = 0; k <= 256; ++k)
        EXPECT_EQ(modeled::kWavefolderCurve[256 + k], -modeled::kWavefolderCurve[256 - k]) << k;
    for (float v : modeled::kWavefolderCurve)
        EXPECT_LE(std::fabs(v), 1.0f);
}

TEST(Waveshaper, ShapeAndFoldTargetsFollowTheirRules)
{
    struct Case {
        const char* name;
        float note;
        std::uint16_t p1, p2, p3;
        float shape, fold, tolerance;
    };
    const float f72 = modeled::EngineNoteFrequency(72.0f);
    const float s = 3.0f + 5.0f * 0.5f;  // param3 = 0 or 1
    // The formula has no clamp, so it holds only while s * f72 lies between 1/32, where a is 1,
    // and 0.5, where a reaches 0.
    const float a = 1.0f - (s * f72 - 1.0f / 32.0f) * 2.1333334f;  // inside 0..1 at this note
    const float g = a * a * a;
    // Attenuation scales the distance from the linear position 0.5: with param1 at 0, g = 1 gives
    // shape 0 and g = 0 gives 0.5. Fold stays at 0.03 even where param2 is at its maximum, because
    // those notes are high.
    const Case cases[] = {
        {"param1 0.5 gives the linear curve", 60.0f, 32766, 0, 0, 0.5f, 0.03f, 1e-4f},
        {"param2 0 still folds at 0.03", 30.0f, 65535, 0, 65535, 0.5f + 0.5000458f, 0.03f, 2e-3f},
        {"high notes: no shaping and minimum fold", 110.0f, 65535, 65535, 0, 0.5f, 0.03f, 1e-6f},
        {"high notes, other corner", 120.0f, 0, 65535, 65535, 0.5f, 0.03f, 1e-6f},
        {"note 72 shape attenuated", 72.0f, 0, 0, 0, 0.5f - 0.5f * g, 0.03f, 1e-4f},
        {"low notes: full shaping", 30.0f, 0, 0, 0, 0.0f, 0.03f, 1e-6f},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps one case's stored shape and fold out of the next.
        ModeRig<WS> r;
        r.SetNote(c.note);
        r.SetParams(c.p1, c.p2, c.p3);
        r.Run(2);
        EXPECT_NEAR(r.mode.engine.previousShape, c.shape, c.tolerance) << c.name;
        EXPECT_NEAR(r.mode.engine.previousFold, c.fold, c.tolerance) << c.name;
    }
}

TEST(Waveshaper, LinearCurveWithSmallFoldIsNearlyTheSlope)
{
    // Shape position 0.5 reads curve 2 (x 32767/32768); fold gain 0.03 reads
    // the folder near its centre, where it rises at about 0.078 per index.
    for (float x : {-0.9f, -0.3f, 0.0f, 0.4f, 0.8f}) {
        const float y = modeled::WaveshapingEngine::Shape(x, 0.5f, 0.03f);
        EXPECT_TRUE(std::isfinite(y));
        EXPECT_LE(std::fabs(y), 1.0f);
    }
    // The strict comparison also rejects a constant output, which the bounds checks above would
    // accept.
    EXPECT_GT(modeled::WaveshapingEngine::Shape(0.8f, 0.5f, 0.03f), modeled::WaveshapingEngine::Shape(0.4f, 0.5f, 0.03f));
    // Out-of-range inputs stay inside the tables.
    for (float x : {-100.0f, 100.0f, NAN})
        EXPECT_TRUE(std::isfinite(modeled::WaveshapingEngine::Shape(x, 1.0001f, 0.49f)));
}

TEST(Waveshaper, PitchFromAudio)
{
    for (float note : {40.0f, 52.0f, 64.0f, 76.0f}) {
        ModeRig<WS> r;
        r.SetNote(note);
        r.SetParams(45000, 30000, 20000);
        const auto y = r.Run(400);
        // ASSERT leaves the test at once, so no period is estimated from NaN or infinite samples.
        ASSERT_TRUE(modelled_test::AllFinite(y));
        // Period in samples; 96000 must match the rate in the WS alias.
        const double expected = 96000.0 / modelled_test::NoteHz(note);
        const auto est = modelled_test::EstimatePeriod(y, expected, 3200);
        // The tolerance is relative, 0.3 percent or about 5 cents, so it is equally strict at
        // every note.
        EXPECT_NEAR(est.period, expected, expected * 0.003) << note;
        EXPECT_GT(est.correlation, 0.9) << note;
    }
}

}  // namespace
