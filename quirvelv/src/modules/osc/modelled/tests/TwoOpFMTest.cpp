// Two-operator FM mode: ratio table, high-note taming, feedback split, the
// phase-modulated sine and pitch and level from audio.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelledTestUtil.h"
#include "oscmodelled/ModelledModes.h"

namespace {

using namespace Korvane;
using modelled_test::ModeRig;
using FM = quirvel_main::Quirv2OPFM<32, 96000>;

TEST(TwoOpFMTables, RatioTableEntriesAndPlateaus)
{
    struct Case {
        int index;
        float semitones;
    };
    const Case cases[] = {{0, -12.0f},      {3, -11.84f},     {16, -5.54551f}, {28, -0.522756f}, {29, 0.0f},
                          {32, 0.16f},      {57, 10.2662f},   {72, 14.9076f},  {96, 24.0f},      {113, 28.9316f},
                          {121, 33.0f},     {128, 36.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(modeled::kFMRatioTable[c.index], c.semitones) << c.index;
    for (int i = 1; i < 129; ++i)
        EXPECT_GE(modeled::kFMRatioTable[i], modeled::kFMRatioTable[i - 1]) << i;

    // Anywhere on the plateau 29..31 the modulator sits on the carrier.
    for (float p1 : {29.0f / 128.0f, 29.7f / 128.0f, 30.5f / 128.0f, 31.0f / 128.0f})
        EXPECT_EQ(modeled::FMEngine::Ratio(p1), 0.0f) << p1;
    EXPECT_FLOAT_EQ(modeled::FMEngine::Ratio(0.5f / 128.0f), -12.0f);
    EXPECT_FLOAT_EQ(modeled::FMEngine::Ratio(1.0000458f), 36.0f);  // position limited to 128
    EXPECT_NEAR(modeled::FMEngine::Ratio(6.5f / 128.0f), (-11.11f - 10.38f) / 2.0f, 1e-5f);
}

TEST(TwoOpFM, SinePMOffsetsByWholeTurnsPerUnit)
{
    struct Case {
        std::uint32_t phase;
        float pm;
        float expected;
    };
    const Case cases[] = {
        {0u, 0.0f, 0.0f},          {0x40000000u, 0.0f, 1.0f},  {0u, 0.25f, 1.0f}, {0u, 1.0f, 0.0f},
        {0u, -0.25f, -1.0f},       {0x40000000u, 3.0f, 1.0f},  {0u, -6.75f, 1.0f}, {0x20000000u, 0.0f, std::sqrt(0.5f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(modeled::FMEngine::SinePM(c.phase, c.pm), c.expected, 2e-5f) << c.phase << " " << c.pm;
}

TEST(TwoOpFM, TargetsOfAmountAndFeedback)
{
    struct Case {
        const char* name;
        float note;
        std::uint16_t p1, p2, p3;
        float amount, feedback;
    };
    const float full = 1.0000458f;
    const Case cases[] = {
        {"param3 0.5: no feedback of either kind", 60.0f, 15360, 65535, 32766, 2.0f * full * full, 0.0f},
        // modulator note = 112 + 24 - 24: taming reaches 0
        {"modulator note 112: no FM", 136.0f, 15360, 65535, 65535, 0.0f, 2.0f * full - 1.0f},
        {"modulator note 92: half taming", 116.0f, 15360, 65535, 0, 2.0f * full * full * 0.25f, -1.0f},
    };
    for (const Case& c : cases) {
        ModeRig<FM> r;
        r.SetNote(c.note);
        r.SetParams(c.p1, c.p2, c.p3);
        r.Run(2);
        EXPECT_NEAR(r.mode.engine.previousAmount, c.amount, 1e-4f) << c.name;
        EXPECT_NEAR(r.mode.engine.previousFeedback, c.feedback, 1e-4f) << c.name;
    }
}

// The operators run at four steps per 48 kHz sample on the note two octaves
// down, which brings the sound back to the note's own pitch.
TEST(TwoOpFM, WithoutFMItIsASineAtTheNoteAndTheModeGain)
{
    for (float note : {57.0f, 69.0f, 81.0f, 93.0f}) {
        ModeRig<FM> r;
        r.SetNote(note);
        r.SetParams(30000, 0, 32766);
        const auto y = r.Run(600);
        ASSERT_TRUE(modelled_test::AllFinite(y));
        const double expected = 96000.0 / modelled_test::NoteHz(note);
        const auto est = modelled_test::EstimatePeriod(y, expected, 9600);
        EXPECT_NEAR(est.period, expected, expected * 0.002) << note;
        EXPECT_GT(est.correlation, 0.995) << note;
        // The decimation kernel sums to 1 at low frequencies: peak = gain.
        EXPECT_NEAR(modelled_test::Peak(y, 9600), 0.83, 0.01) << note;
    }
}

TEST(TwoOpFM, TamedHighNotesSoundTheSameWithAndWithoutFMAmount)
{
    // Modulator note >= 112: the amount target is 0 whatever param2 says.
    ModeRig<FM> a, b;
    a.SetNote(127.0f);
    b.SetNote(127.0f);
    a.SetParams(65532, 65535, 32766);
    b.SetParams(65532, 0, 32766);
    const auto ya = a.Run(50);
    const auto yb = b.Run(50);
    for (std::size_t i = 0; i < ya.size(); ++i)
        ASSERT_EQ(ya[i], yb[i]) << i;
}

TEST(TwoOpFM, FMAddsHarmonicsAtTheSamePitch)
{
    ModeRig<FM> r;
    r.SetNote(69.0f);
    r.SetParams(15360, 50000, 40000);  // ratio 1:1, feedback
    const auto y = r.Run(600);
    ASSERT_TRUE(modelled_test::AllFinite(y));
    const double expected = 96000.0 / modelled_test::NoteHz(69.0);
    const auto est = modelled_test::EstimatePeriod(y, expected, 9600);
    EXPECT_NEAR(est.period, expected, expected * 0.002);
}

}  // namespace
