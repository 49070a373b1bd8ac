/*
 * Runs noise and sine signals through the three-band and the peak equaliser, then compares output
 * levels or the fields that ProcessParams computes. A test builds an instance, calls Init, writes
 * raw 16-bit positions into `values` and lets RunModule or its own ProcessParams calls pick them
 * up. The parameter enums index both `values` and the row tables, and those tables turn plain
 * units such as dB or Hz into raw positions. Writes made after the first ProcessParams also raise
 * the matching `changed` flag.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestHelpers.h"
#include "fx_types2/FxTypes2.h"

using namespace fxtest;
using Korvane::quirvel_fx::QuirvBus3BandEQ;
using Korvane::quirvel_fx::QuirvDravelEQ;
namespace rows = Korvane::quirvel_fx::rows;

namespace {
using EQ10 = Korvane::fw_dsp::GantrelEQ<16, 48000, 10>;
using EQ9 = Korvane::fw_dsp::GantrelEQ<16, 48000, 9>;
}  // namespace

TEST(Equaliser, ZeroDecibelGainsAreTransparent)
{
    // Every preset and shape of the three-band type, and the peak type, with
    // all gains at their 0 dB default pass the signal unchanged.
    const Stereo in = Noise(4800, 0.5f);
    for (int preset = 0; preset < 3; ++preset) {
        QuirvBus3BandEQ<16, 48000> eq;
        eq.Init();
        eq.values[EQ10::kPreset] = ChoiceRaw(preset, 3, 1);
        const Stereo out = RunModule(eq, in);
        double err = 0.0;
        for (std::size_t i = 0; i < in.size(); ++i)
            err = std::max(err, static_cast<double>(std::fabs(out.l[i] - in.l[i])));
        EXPECT_LT(err, 1e-3) << "preset " << preset;
    }
    QuirvDravelEQ<16, 48000> peak;
    peak.Init();
    // The mid band gets a frequency and a Q of its own here, so a flat result has to come from the
    // 0 dB gain alone.
    peak.values[EQ9::kMidFreq] = 30000;
    peak.values[EQ9::kMidQ] = 50000;
    const Stereo out = RunModule(peak, in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out.r[i], in.r[i], 1e-3f) << i;
}

TEST(Equaliser, BandGainsAtTheirFrequencies)
{
    // expectedDb differs from gainDb where the sine lies outside the reach of the shelf: -12 dB on
    // the low shelf must leave 10 kHz at 0 dB.
    struct Case {
        int gainParam;
        float gainDb;
        float sineHz;
        float expectedDb;
        float tolerance;
    };
    // three-band: low shelf 150 Hz, peak 650 Hz, high shelf 3.5 kHz (preset 0)
    const Case cases[] = {
        {EQ10::kMidGain, 6.0f, 650.0f, 6.0f, 0.5f},     {EQ10::kMidGain, -15.0f, 650.0f, -15.0f, 1.0f},
        {EQ10::kLowGain, 6.0f, 30.0f, 6.0f, 1.0f},      {EQ10::kLowGain, -12.0f, 10000.0f, 0.0f, 0.5f},
        {EQ10::kHighGain, -12.0f, 15000.0f, -12.0f, 2.0f}, {EQ10::kHighGain, 6.0f, 40.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        QuirvBus3BandEQ<16, 48000> eq;
        eq.Init();
        // This first pass takes in the preset and the defaults, so the gain written next arrives
        // as an ordinary change, with its flag raised.
        eq.ProcessParams();
        eq.values[c.gainParam] = rows::RawFromPlain(rows::kBus3BandEQ[c.gainParam], c.gainDb);
        eq.changed[c.gainParam] = 1;
        const Stereo in = Sine(48000, c.sineHz, 0.1f);
        const Stereo out = RunModule(eq, in);
        // Both levels are measured from sample 24000 on, leaving out the first half second in
        // which smoothers and filters settle. A gain of 6 dB means an RMS ratio of about 2.0, and
        // -15 dB one of about 0.18.
        EXPECT_NEAR(20.0 * std::log10(Rms(out.l, 24000) / Rms(in.l, 24000)), c.expectedDb, c.tolerance)
            << c.gainParam << " " << c.gainDb << " " << c.sineHz;
    }
}

TEST(Equaliser, PresetsSetFrequenciesShapesAndQ)
{
    const float expectedQ[3] = {0.381f, 0.239f, 0.616f};
    for (int preset = 0; preset < 3; ++preset) {
        QuirvBus3BandEQ<16, 48000> eq;
        eq.Init();
        // No `changed` flag is raised: the test relies on the first ProcessParams after Init
        // taking in the preset anyway.
        eq.values[EQ10::kPreset] = ChoiceRaw(preset, 3, 1);
        eq.ProcessParams();
        eq.ProcessParams();  // after the preset's reset every band is recomputed
        const auto& row = QuirvBus3BandEQ<16, 48000>::kPresets[preset];
        // Frequencies are compared relatively, within 1 %: for a mid band at 650 Hz that allows
        // 6.5 Hz either way.
        EXPECT_NEAR(eq.lowFreq, row.lowFreq, 0.01f * row.lowFreq) << preset;
        EXPECT_NEAR(eq.midFreq, row.midFreq, 0.01f * row.midFreq) << preset;
        EXPECT_NEAR(eq.highFreq, row.highFreq, 0.01f * row.highFreq) << preset;
        EXPECT_NEAR(eq.lowShape, row.lowShape, 1e-3f) << preset;
        EXPECT_NEAR(eq.highShape, row.highShape, 1e-3f) << preset;
        EXPECT_NEAR(eq.midQ, expectedQ[preset], 0.005f) << preset;
    }
}

TEST(Equaliser, PeakTypeHoldsShelvesFlat)
{
    QuirvDravelEQ<16, 48000> eq;
    eq.Init();
    eq.ProcessParams();
    eq.Reset();  // frequencies jump to their values
    eq.ProcessParams();
    // The peak type has to keep both shelves at fixed places with 0 dB gain, so that only the mid
    // band shapes the sound.
    EXPECT_NEAR(eq.lowFreq, 90.0f, 1.0f);
    EXPECT_NEAR(eq.highFreq, 7500.0f, 75.0f);
    EXPECT_NEAR(eq.lowGain, 0.0f, 0.01f);
    EXPECT_NEAR(eq.highGain, 0.0f, 0.01f);
    EXPECT_NEAR(eq.lowShape, 0.25f, 0.01f);
}

TEST(Equaliser, FrequencyGlidesGainOfShelfIsImmediate)
{
    QuirvBus3BandEQ<16, 48000> eq;
    eq.Init();
    eq.ProcessParams();
    eq.values[EQ10::kMidFreq] = rows::RawFromPlain(rows::kBus3BandEQ[EQ10::kMidFreq], 5000.0f);
    eq.changed[EQ10::kMidFreq] = 1;
    eq.values[EQ10::kLowGain] = rows::RawFromPlain(rows::kBus3BandEQ[EQ10::kLowGain], -9.0f);
    eq.changed[EQ10::kLowGain] = 1;
    // A single pass stands for one block of 16 samples: the shelf gain must have arrived by then,
    // while the mid frequency may only have started to move.
    eq.ProcessParams();
    EXPECT_NEAR(eq.lowGain, -9.0f, 0.01f);
    EXPECT_LT(eq.midFreq, 1000.0f);  // still gliding from the preset's 650 Hz
    for (int block = 0; block < 300; ++block)  // 0.1 s of blocks
        eq.ProcessParams();
    EXPECT_NEAR(eq.midFreq, 5000.0f, 50.0f);
}
