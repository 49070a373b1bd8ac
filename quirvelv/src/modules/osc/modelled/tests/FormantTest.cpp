// Formant mode: second-formant ratio and bleed, the shape fade for high
// notes, the offset filter, and pitch and level from audio.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelledTestUtil.h"
#include "oscmodelled/ModelledModes.h"

namespace {

using namespace Korvane;
using modelled_test::ModeRig;
using Formants = quirvel_main::QuirvFormants<32, 96000>;

// Expected values follow from Render: param1 0.25 gives -12 semitones, hence a ratio of 0.5, and a
// bleed of 0.5 * (2 - 0.5) = 0.75.
TEST(Formants, SecondFormantRatioAndBleed)
{
    struct Case {
        const char* name;
        std::uint16_t p1;
        float ratio, bleed;
    };
    const Case cases[] = {
        {"param1 0.5: same formant, no bleed", 32766, 1.0f, 0.0f},
        {"param1 0: two octaves down, full bleed", 0, 0.25f, 1.0f},
        {"param1 0.25: one octave down, bleed 0.75", 16383, 0.5f, 0.75f},
        {"param1 1: two octaves up", 65532, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ModeRig<Formants> r;
        r.SetNote(40.0f);
        r.SetParams(c.p1, 10000, 20000);  // formant low enough to stay below the limits
        r.Run(1);
        const auto& g = r.mode.engine.grainlet;
        // Dividing the two formants cancels the frequency that param2 sets. The 0.2 percent
        // tolerance is well above the table step of 1/256 semitone, about 0.02 percent.
        EXPECT_NEAR(g[1].formantFrequency / g[0].formantFrequency, c.ratio, c.ratio * 2e-3f) << c.name;
        EXPECT_NEAR(g[0].bleed, c.bleed, 2e-4f) << c.name;
        EXPECT_EQ(g[1].bleed, g[0].bleed);
    }
}

TEST(Formants, ShapeFadesOutForHighNotesAndFormantsAreLimited)
{
    struct Case {
        float note;
        std::uint16_t p3;
        float shape;
    };
    const float f50 = modeled::EngineNoteFrequency(50.0f);
    // The fade ends at f0 = 1/24. Note 100 is about 0.055 cycles per sample at 48 kHz, past that
    // point, so param3 has no effect; note 50 is about 0.0031 and keeps most of its range, giving
    // a shape near 0.95.
    const Case cases[] = {
        {100.0f, 65535, 0.33f}, {100.0f, 0, 0.33f}, {120.0f, 40000, 0.33f},
        {50.0f, 65532, 0.33f + (1.0f - 0.33f) * (1.0f - 24.0f * f50)},
    };
    for (const Case& c : cases) {
        ModeRig<Formants> r;
        r.SetNote(c.note);
        r.SetParams(65535, 65535, c.p3);
        const auto y = r.Run(4);
        EXPECT_TRUE(modelled_test::AllFinite(y));
        EXPECT_NEAR(r.mode.engine.grainlet[0].carrierShape, c.shape, 1e-5f) << c.note;
        // Full-scale param2 asks for note 108 and up to 4x above it: limited.
        EXPECT_LE(r.mode.engine.grainlet[0].formantFrequency, 0.25f);
        EXPECT_LE(r.mode.engine.grainlet[1].formantFrequency, 0.25f);
    }
}

TEST(Formants, OffsetFilterCoefficientFollowsTheNote)
{
    ModeRig<Formants> r;
    // The starting coefficients have to be checked before the first Run, because Render overwrites
    // them.
    EXPECT_FLOAT_EQ(r.mode.engine.filterG, 0.03142751f);
    EXPECT_FLOAT_EQ(r.mode.engine.filterNorm, 0.96953011f);
    r.SetNote(69.0f);
    r.SetParams(32766, 32766, 32766);
    r.Run(1);
    const float a = 0.3f * 440.0f / 48000.0f;
    // Compares the engine's cubic with the true tangent; at note 69 both are about 0.00864.
    EXPECT_NEAR(r.mode.engine.filterG, std::tan(3.14159265f * a), 1e-4f);
}

TEST(Formants, PitchFromAudioAndNoOffset)
{
    for (float note : {43.0f, 55.0f, 67.0f, 79.0f}) {
        ModeRig<Formants> r;
        r.SetNote(note);
        r.SetParams(32766, 30000, 20000);
        const auto y = r.Run(500);
        ASSERT_TRUE(modelled_test::AllFinite(y));
        // The period is counted in output samples at 96 kHz, although the engine's note
        // frequencies are relative to 48 kHz; note 43 gives about 980.
        const double expected = 96000.0 / modelled_test::NoteHz(note);
        const auto est = modelled_test::EstimatePeriod(y, expected, 9600);
        EXPECT_NEAR(est.period, expected, expected * 0.003) << note;
        EXPECT_GT(est.correlation, 0.95) << note;
        double mean = 0.0;
        // The first 0.1 s is left out of the mean so that the onset and the settling of the
        // high-pass do not count as offset.
        for (std::size_t i = 9600; i < y.size(); ++i)
            mean += y[i];
        mean /= static_cast<double>(y.size() - 9600);
        EXPECT_LT(std::fabs(mean), 0.02) << note;
        EXPECT_GT(modelled_test::Rms(y, 9600), 0.05) << note;
        EXPECT_LT(modelled_test::Peak(y, 9600), 1.43616 * 1.2) << note;
    }
}

}  // namespace
