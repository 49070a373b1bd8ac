/*
 * Checks the four-point interpolator, the note-to-frequency conversion with its lookup tables, and
 * the formant grain oscillator. Expected values are worked out by hand or from the equal-tempered
 * formula. Where the arithmetic comes out exactly in binary the comparison is exact, elsewhere a
 * small tolerance applies. The oscillator is tested both through its static grain function and
 * through whole rendered blocks, whose end state is read from its fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oscslot/EnginePitch.h"
#include "oscslot/Interpolate4.h"

using Korvane::fw_dsp::Interpolate4;
using Korvane::modeled::EngineNoteFrequency;
using Korvane::modeled::FormantGrainOscillator;
using Korvane::modeled::GetEnginePitchTables;

TEST(Interpolate4, ExactValues)
{
    struct Case {
        float ym1, y0, y1, y2, t, expected;
    };
    const Case cases[] = {
        {3.0f, -7.5f, 2.0f, 9.0f, 0.0f, -7.5f},   // t = 0 gives y0 exactly
        {0.25f, 0.25f, 0.25f, 0.25f, 0.3f, 0.25f}, // flat signal
        {0.25f, 0.25f, 0.25f, 0.25f, 0.9f, 0.25f},
        {-1.0f, 0.0f, 1.0f, 2.0f, 0.25f, 0.25f},  // straight line gives t
        {-1.0f, 0.0f, 1.0f, 2.0f, 0.5f, 0.5f},
        {-1.0f, 0.0f, 1.0f, 2.0f, 0.75f, 0.75f},
        {0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f},     // symmetric step
        // c1 = 0.5, c2 = 0.5, c3 = 1.5, c4 = -2.5, c5 = 1 at t = 0.5:
        // 1/32 - 2.5/16 + 1.5/8 + 0.5/4 + 0.25 = 0.4375
        {0.0f, 0.0f, 1.0f, 2.0f, 0.5f, 0.4375f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Interpolate4(c.ym1, c.y0, c.y1, c.y2, c.t), c.expected) << c.t;
}

TEST(Interpolate4, TendsToY1)
{
    // The result has to join up with the next segment, which starts at y1; otherwise the output
    // would jump each time t wraps from just below 1 to 0.
    EXPECT_NEAR(Interpolate4(4.0f, -2.0f, 3.0f, 1.0f, 0.99999f), 3.0f, 1e-3f);
}

TEST(EngineNoteFrequency, TableCases)
{
    struct Case {
        float note;
        float expected;
        float tolerance;
    };
    // Frequencies are in cycles per sample at 48000 Hz. Note 9 lies five octaves below 69, so it
    // gives 440 / 32 = 13.75 Hz, or 13.75 / 48000 = 0.000286458, and has to match without
    // tolerance.
    const Case cases[] = {
        {69.0f, 440.0f / 48000.0f, 1e-9f},
        {9.0f, 0.00028645832f, 0.0f},
        {81.0f, 880.0f / 48000.0f, 2e-9f},
        {57.0f, 220.0f / 48000.0f, 1e-9f},
        {69.5f, static_cast<float>(440.0 * std::exp2(0.5 / 12.0) / 48000.0), 1e-9f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EngineNoteFrequency(c.note), c.expected, c.tolerance) << c.note;
}

TEST(EngineNoteFrequency, LimitsAndSteps)
{
    // Notes are held between -119 and 136, which are 128 semitones below and 127 above note 9. NaN
    // must end at the lower limit, as it would otherwise give no usable table index.
    EXPECT_EQ(EngineNoteFrequency(136.0f), EngineNoteFrequency(200.0f));
    EXPECT_EQ(EngineNoteFrequency(136.0f), EngineNoteFrequency(1e9f));
    EXPECT_EQ(EngineNoteFrequency(-119.0f), EngineNoteFrequency(-500.0f));
    EXPECT_EQ(EngineNoteFrequency(-119.0f), EngineNoteFrequency(std::nanf("")));
    EXPECT_LT(EngineNoteFrequency(135.5f), EngineNoteFrequency(136.0f));
    // Within one 1/256-semitone step: same value; the next step differs.
    EXPECT_EQ(EngineNoteFrequency(69.0f), EngineNoteFrequency(69.0f + 1.0f / 512.0f));
    EXPECT_NE(EngineNoteFrequency(69.0f), EngineNoteFrequency(69.0f + 1.0f / 256.0f));
}

TEST(EnginePitchTables, RuleEntries)
{
    const auto& t = GetEnginePitchTables();
    // The coarse table has one entry per semitone with ratio 1 at index 128, so 12 entries up
    // double the frequency and 12 down halve it. The fine table splits a semitone into 256 steps,
    // hence 255 / (12 x 256) = 255 / 3072 octaves for its last one.
    EXPECT_EQ(t.coarse[128], 1.0f);
    EXPECT_EQ(t.coarse[140], 2.0f);
    EXPECT_EQ(t.coarse[116], 0.5f);
    EXPECT_EQ(t.fine[0], 1.0f);
    EXPECT_FLOAT_EQ(t.fine[255], static_cast<float>(std::exp2(255.0 / 3072.0)));
    EXPECT_EQ(t.sine[0], 0.0f);
    EXPECT_EQ(t.sine[256], 1.0f);
    // One period is 1024 entries, so this is the peak at 256 again: the table runs on past a full
    // period.
    EXPECT_EQ(t.sine[1280], 1.0f);
    EXPECT_EQ(t.sine[768], -1.0f);
}

TEST(FormantGrainOscillator, GrainStartsSilentInFirstTwoRegions)
{
    const float shapes[] = {0.0f, 0.2f, 0.5f, 0.6f};
    const float formants[] = {0.0f, 0.1f, 0.37f, 0.9f};
    const float bleeds[] = {0.0f, 0.5f, 3.0f};
    for (float s : shapes)
        for (float b : formants)
            for (float k : bleeds)
                EXPECT_NEAR(FormantGrainOscillator::GrainValue(0.0f, b, s, k), 0.0f, 1e-6f) << s << " " << b << " " << k;
}

// The value 2 comes out as 0.5, a quarter of it. Unlike in the first two regions, the grain begins
// at a level well above zero.
TEST(FormantGrainOscillator, DecayingGrainStartsAtTop)
{
    // Third region: window phase 0.25 at a = 0 gives window + 1 = 2.
    EXPECT_NEAR(FormantGrainOscillator::GrainValue(0.0f, 0.25f, 0.9f, 0.0f), 0.5f, 1e-6f);
}

TEST(FormantGrainOscillator, TargetsAreLimitedAndReachedInOneBlock)
{
    FormantGrainOscillator osc;
    osc.Init();
    std::vector<float> out(64);
    // Both frequencies are far too high on purpose: the carrier stops at 0.125 and the formant at
    // 0.25, and the fields hold these limits once the block has ended.
    osc.Render(0.5f, 0.9f, 0.3f, 0.1f, out.data(), 64);
    EXPECT_NEAR(osc.carrierFrequency, 0.125f, 1e-6f);
    EXPECT_NEAR(osc.formantFrequency, 0.25f, 1e-6f);
    EXPECT_NEAR(osc.carrierShape, 0.3f, 1e-6f);
    // Unchanged parameters stay exactly constant.
    osc.carrierFrequency = 0.01f;
    osc.formantFrequency = 0.05f;
    osc.carrierShape = 0.3f;
    osc.bleed = 0.1f;
    osc.Render(0.01f, 0.05f, 0.3f, 0.1f, out.data(), 64);
    // Exact equality, because a parameter that already sits on its target must not pick up
    // rounding errors from block to block.
    EXPECT_EQ(osc.carrierFrequency, 0.01f);
    EXPECT_EQ(osc.formantFrequency, 0.05f);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(FormantGrainOscillator, OutputIsOneSampleLate)
{
    FormantGrainOscillator osc;
    osc.Init();
    float out[4];
    // Stands for the sample carried over from an earlier block. It is set after Init and must come
    // out first, ahead of anything computed in this block.
    osc.nextSample = 0.75f;
    osc.Render(0.0f, 0.0f, 0.0f, 0.0f, out, 4);
    EXPECT_EQ(out[0], 0.75f);
}
