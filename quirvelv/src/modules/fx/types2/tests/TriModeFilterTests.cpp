/*
 * Checks the filter from outside, by the level of sines passed through it, and from inside, by its
 * state memory and output gain after single parameter changes. Parameters are written as raw
 * values, marked as changed, and take effect in ProcessParams, so each test keeps that order
 * before it runs audio or reads results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestHelpers.h"
#include "fx_types2/TriModeFilter.h"
#include "fx_types2/Types2Rows.h"

using namespace fxtest;
using Filter = Korvane::fw_dsp::TriModeFilter<16, 48000, 4, 1>;
namespace rows = Korvane::quirvel_fx::rows;

namespace {
// Steady-state gain of a sine through the filter set to mode, cutoff, Q, stages.
double SineGain(int mode, float cutoff, float q, int stages, float freq)
{
    // A new filter for each measurement, so no state carries over from an earlier case.
    Filter f(rows::kToneLowPass);
    f.values[Filter::kMode] = ChoiceRaw(mode, 3, 1);
    f.values[Filter::kCutoff] = rows::RawFromPlain(rows::kToneLowPass[Filter::kCutoff], cutoff);
    f.values[Filter::kResonance] = rows::RawFromPlain(rows::kToneLowPass[Filter::kResonance], q);
    // The choice is zero-based, so one stage is index 0 and three stages are index 2.
    f.values[Filter::kStages] = ChoiceRaw(stages - 1, 3, 1);
    f.SetAllChanged(true);
    f.ProcessParams();
    const Stereo in = Sine(48000 / 2, freq, 0.25f);
    const Stereo out = RunDsp<Filter>(f, in);
    // Skips the first 9600 samples (0.2 s) of both signals, so the onset transient does not count
    // in the ratio.
    return Rms(out.l, 9600) / Rms(in.l, 9600);
}
}  // namespace

TEST(TriModeFilter, ModesPassAndStopAroundTheCutoff)
{
    struct Case {
        int mode;
        int stages;
        float freq;
        bool passes;
    };
    // cutoff 1 kHz, Q 0.707
    const Case cases[] = {
        {0, 1, 100.0f, true},  {0, 1, 10000.0f, false}, {0, 3, 10000.0f, false},
        {2, 1, 10000.0f, true}, {2, 1, 100.0f, false},  {2, 2, 100.0f, false},
        {1, 1, 1000.0f, true}, {1, 1, 50.0f, false},    {1, 1, 20000.0f, false},
    };
    // The limits 0.5 and 0.2 leave a gap, so a case must clearly pass or clearly stop.
    for (const Case& c : cases) {
        const double g = SineGain(c.mode, 1000.0f, 0.707f, c.stages, c.freq);
        if (c.passes)
            EXPECT_GT(g, 0.5) << c.mode << " " << c.stages << " " << c.freq;
        else
            EXPECT_LT(g, 0.2) << c.mode << " " << c.stages << " " << c.freq;
    }
}

TEST(TriModeFilter, MoreStagesCutHarder)
{
    const double one = SineGain(0, 1000.0f, 0.707f, 1, 8000.0f);
    const double three = SineGain(0, 1000.0f, 0.707f, 3, 8000.0f);
    // A ratio between the two gains, so the check does not depend on the exact level of either.
    EXPECT_LT(three, one * 0.1);
}

TEST(TriModeFilter, ModeOrStageChangeClearsMemoryCutoffDoesNot)
{
    struct Case {
        int param;
        std::uint16_t value;
        bool clears;
    };
    const Case cases[] = {
        {Filter::kMode, 65535, true}, {Filter::kStages, 65535, true}, {Filter::kCutoff, 1000, false},
        {Filter::kResonance, 40000, false},
    };
    for (const Case& c : cases) {
        Filter f(rows::kToneLowPass);
        f.values[Filter::kCutoff] = 30000;
        f.SetAllChanged(true);
        f.ProcessParams();
        // Drops the flags of the initial setup, so that the later ProcessParams sees just the one
        // parameter under test as changed.
        f.ClearChanged();
        RunDsp<Filter>(f, Noise(160, 0.5f));
        // Ten blocks of noise must have filled the memory; otherwise a cleared state would prove
        // nothing.
        ASSERT_NE(f.ic2[0][0], 0.0f);
        f.values[c.param] = c.value;
        f.changed[c.param] = 1;
        f.ProcessParams();
        // Both integrator values must be zero to count as cleared; for cutoff and resonance at
        // least one must survive.
        EXPECT_EQ(f.ic1[0][0] == 0.0f && f.ic2[0][0] == 0.0f, c.clears) << c.param;
    }
}

TEST(TriModeFilter, OutputGainFollowsQModeAndStagesNotCutoff)
{
    Filter f(rows::kToneLowPass);
    f.SetAllChanged(true);
    f.ProcessParams();
    f.ClearChanged();
    const float g = f.outputGainQ;
    EXPECT_FLOAT_EQ(g, Filter::GainFunction(0, f.q));
    f.values[Filter::kCutoff] = 50000;
    f.changed[Filter::kCutoff] = 1;
    f.ProcessParams();
    // Exact comparison, because a cutoff change must leave the stored gain untouched, not merely
    // recompute something close.
    EXPECT_EQ(f.outputGainQ, g);
    f.values[Filter::kMode] = ChoiceRaw(1, 3, 1);
    f.changed[Filter::kMode] = 1;
    f.ProcessParams();
    // Moving from mode 0 to mode 1 shifts the expected first argument from 0 to 3, not to 1, so it
    // is not the bare mode number.
    EXPECT_FLOAT_EQ(f.outputGainQ, Filter::GainFunction(3, f.q));
}
