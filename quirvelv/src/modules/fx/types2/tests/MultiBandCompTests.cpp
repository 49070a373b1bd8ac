/*
 * Drives the three-band compressor with sines, noise and silence and checks gains, preset contents
 * and macro routing. Settings live on two levels: the outer module has its own `values` and
 * `changed`, and each entry of `comp` has another pair with its own row table. A ProcessParams
 * call on the outer module takes in both levels, and a base-class Reset after it makes the
 * smoothed values settle before audio is measured.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestHelpers.h"
#include "fx_types2/FxTypes2.h"

using namespace fxtest;
using Korvane::quirvel_fx::QuirvMultiBandComp;
namespace rows = Korvane::quirvel_fx::rows;

namespace {
using MB = Korvane::fw_dsp::MultiBandComp<16, 48000, 16>;
using C = Korvane::fw_dsp::CompressorUpDown<16, 48000, 15>;

// Owns the memory and the compressor under test. `a` must stay declared before `m`, since `m` is
// constructed from a.engine and has to be destroyed first. The constructor already runs one
// ProcessParams, so what the setters write later counts as a change on top of the defaults.
struct CompFixture {
    Arenas a;
    QuirvMultiBandComp<16, 48000> m{a.engine};

    CompFixture()
    {
        m.Init();
        m.ProcessParams();
    }
    void Set(int p, float plain)
    {
        // Here `p` is an index of the outer module; indexes of a single band's compressor belong
        // to SetBand, which uses a different row table.
        m.values[p] = rows::RawFromPlain(rows::kMultiBandComp[p], plain);
        m.changed[p] = 1;
    }
    void SetRaw(int p, std::uint16_t v)
    {
        m.values[p] = v;
        m.changed[p] = 1;
    }
    void SetBand(int band, int p, float plain)
    {
        // Writes straight into one band's compressor, past the outer module. A later preset change
        // overwrites such values, so a preset has to be applied first.
        m.comp[band].values[p] = rows::RawFromPlain(rows::kCompressorUpDown[p], plain);
        m.comp[band].changed[p] = 1;
    }
    // Plain downward compression: both splits at 300 Hz / 3 kHz, no upward
    // branch, unit gains, amount 1, no follower; `band` gets an infinite
    // ratio above -30 dB, the others never compress.
    void DownwardOn(int band)
    {
        SetRaw(MB::kLowSplit, 65535);
        SetRaw(MB::kHighSplit, 65535);
        Set(MB::kLowCrossover, 300.0f);
        Set(MB::kHighCrossover, 3000.0f);
        Set(MB::kOutputLevel, 0.0f);
        SetRaw(MB::kUpwardEnable, 0);
        SetRaw(MB::kKnee, 0);
        // Raw 65532, not 65535, is the position that stands for an amount of 1.
        SetRaw(MB::kAmount, 65532);
        SetRaw(MB::kFollowMode, 0);
        for (int b = 0; b < 3; ++b) {
            for (int p : {C::kDetectorGain, C::kBandGain, C::kOutputGain})
                SetBand(b, p, 0.0f);
            // A band that should stay idle gets a ratio of 1, which leaves its level alone even
            // above the 0 dB threshold.
            SetBand(b, C::kUpperThreshold, b == band ? -30.0f : 0.0f);
            SetBand(b, C::kUpperRatio, b == band ? 101.0f : 1.0f);
            SetBand(b, C::kLowerRatio, 1.0f);
            SetBand(b, C::kLowerThreshold, -80.0f);
        }
        // The order matters: ProcessParams sets the new targets, and Reset then jumps to them. The
        // other way round, the measurement would start in the middle of a glide. The qualified
        // call runs the base class's Reset, whatever the derived type declares.
        m.ProcessParams();
        m.MB::Reset();
    }
};
}  // namespace

TEST(MultiBandComp, ReducesOnlyTheBandAboveItsThreshold)
{
    // One sine per band: with crossovers at 300 Hz and 3 kHz, each frequency lies well inside its
    // own band.
    const float freqs[3] = {100.0f, 1000.0f, 8000.0f};
    for (int compressing = 0; compressing < 3; ++compressing) {
        for (int sine = 0; sine < 3; ++sine) {
            // Each of the nine pairs gets a fresh fixture, so no detector or filter state carries
            // over.
            CompFixture f;
            f.DownwardOn(compressing);
            const Stereo in = Sine(48000, freqs[sine], 0.5f);  // about -9 dBFS
            const Stereo out = RunModule(f.m, in);
            // At about -9 dB the sine is some 21 dB above the -30 dB threshold, and an infinite
            // ratio takes off nearly all of that, so the limit of -10 dB leaves ample room.
            const double gainDb = 20.0 * std::log10(Rms(out.l, 24000) / Rms(in.l, 24000));
            if (sine == compressing)
                EXPECT_LT(gainDb, -10.0) << "band " << compressing << " sine " << sine;
            else
                EXPECT_NEAR(gainDb, 0.0, 1.0) << "band " << compressing << " sine " << sine;
        }
    }
}

TEST(MultiBandComp, QuietSignalsBelowThresholdPassAndAmountZeroIsNeutral)
{
    CompFixture f;
    f.DownwardOn(1);
    // This is 13 dB below the threshold of -30 dB, so the compressing band has nothing to reduce.
    const Stereo quiet = Sine(48000, 1000.0f, 0.01f);  // -43 dBFS
    const Stereo out = RunModule(f.m, quiet);
    EXPECT_NEAR(20.0 * std::log10(Rms(out.l, 24000) / Rms(quiet.l, 24000)), 0.0, 0.5);

    CompFixture g;
    g.DownwardOn(1);
    g.SetRaw(MB::kAmount, 0);
    // If the amount did not cancel it, this gain would show up as 12 dB, far outside the tolerance
    // of 0.5 dB.
    g.SetBand(1, C::kOutputGain, 12.0f);  // ignored with amount 0
    g.m.ProcessParams();
    g.m.MB::Reset();
    const Stereo loud = Sine(48000, 1000.0f, 0.5f);
    const Stereo out2 = RunModule(g.m, loud);
    EXPECT_NEAR(20.0 * std::log10(Rms(out2.l, 24000) / Rms(loud.l, 24000)), 0.0, 0.5);
}

TEST(MultiBandComp, PresetsSetTheirBands)
{
    for (int preset = 0; preset < 5; ++preset) {
        CompFixture f;
        f.SetRaw(MB::kPreset, ChoiceRaw(preset, 5, 2));
        f.m.ProcessParams();
        const auto& row = QuirvMultiBandComp<16, 48000>::kPresets[preset];
        EXPECT_EQ(f.m.follow, row.follow) << preset;
        EXPECT_EQ(f.m.lowSplit, row.lowSplit) << preset;
        EXPECT_EQ(f.m.highSplit, row.highSplit) << preset;
        EXPECT_NEAR(f.m.outputLevelDb, row.outputLevel, 0.01f) << preset;
        // The knee is compared as a raw position, while thresholds and gains are compared in dB
        // and ratios within 1 %.
        EXPECT_EQ(f.m.values[MB::kKnee], row.knee) << preset;
        for (int b = 0; b < 3; ++b) {
            const auto& br = row.bands[b];
            const C& k = f.m.comp[b];
            EXPECT_NEAR(k.lowerThreshold, br.lowerThreshold, 0.01f) << preset << " " << b;
            EXPECT_NEAR(k.upperThreshold, br.upperThreshold, 0.01f) << preset << " " << b;
            EXPECT_NEAR(k.lowerRatio, br.lowerRatio, 0.01f * br.lowerRatio) << preset << " " << b;
            EXPECT_NEAR(k.upperRatio, br.upperRatio, 0.01f * br.upperRatio) << preset << " " << b;
            EXPECT_NEAR(k.p0, br.detectorGain, 0.01f) << preset << " " << b;
            EXPECT_NEAR(k.p2, br.outputGain, 0.01f) << preset << " " << b;
            // A ratio of 101 acts as infinite.
            EXPECT_EQ(k.invUpperRatio == 0.0f, br.upperRatio > 100.0f) << preset << " " << b;
        }
        // Attack and release factors are checked for the top band only, the one the preset row
        // holds them for.
        EXPECT_NEAR(f.m.comp[2].attackFactor, row.highAttackFactor, 0.01f) << preset;
        EXPECT_NEAR(f.m.comp[2].releaseFactor, row.highReleaseFactor, 0.01f) << preset;
    }
}

TEST(MultiBandComp, TiltAndTimeMacrosReachTheirTargets)
{
    CompFixture f;
    f.SetRaw(MB::kTiltMacro, 50000);
    f.SetRaw(MB::kTimeMacro, 12345);
    f.m.ProcessParams();
    EXPECT_EQ(f.m.comp[0].values[C::kBandGain], 50000);
    // The tilt macro is mirrored: 50000 goes to the low band and 65535 - 50000 = 15535 to the high
    // band, so one rises as the other falls.
    EXPECT_EQ(f.m.comp[2].values[C::kBandGain], 65535 - 50000);
    // A single time macro fans out unchanged to the module's time scale, the follower release and
    // the time scale of all three bands.
    EXPECT_EQ(f.m.values[MB::kTimeScale], 12345);
    EXPECT_EQ(f.m.values[MB::kFollowerRelease], 12345);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(f.m.comp[b].values[C::kTimeScale], 12345);
}

TEST(MultiBandComp, EveryPresetRunsFiniteOnLoudAndSilentInput)
{
    for (int preset = 0; preset < 5; ++preset) {
        CompFixture f;
        f.SetRaw(MB::kPreset, ChoiceRaw(preset, 5, 2));
        f.SetRaw(MB::kAmount, 65532);
        Stereo in = Noise(48000, 1.0f, 3 + preset);
        // The second half is digital silence. Zero has no finite level in dB, so this is where an
        // unguarded logarithm would let infinities or NaNs into the output.
        for (std::size_t i = 24000; i < in.size(); ++i)
            in.l[i] = in.r[i] = 0.0f;
        const Stereo out = RunModule(f.m, in);
        EXPECT_TRUE(AllFinite(out)) << preset;
        // Preset 4 expands upward above its upper thresholds: loud input is
        // meant to grow, so only the compressing presets have a ceiling.
        if (preset != 4) {
            EXPECT_LT(MaxAbs(out), 16.0f) << preset;
        }
    }
}

TEST(MultiBandComp, ExtremeExpansionStaysFinite)
{
    // Strongest upward expansion: lowest ratios, highest detector gains,
    // lowest thresholds, full-scale input. The gain must stay a float.
    CompFixture f;
    // The preset is applied first because it sets thresholds, ratios and gains itself and would
    // overwrite the extremes written below.
    f.SetRaw(MB::kPreset, ChoiceRaw(4, 5, 2));
    f.m.ProcessParams();
    f.SetRaw(MB::kAmount, 65532);
    for (int b = 0; b < 3; ++b) {
        f.SetBand(b, C::kUpperRatio, 0.25f);
        f.SetBand(b, C::kLowerRatio, 0.25f);
        f.SetBand(b, C::kUpperThreshold, -80.0f);
        f.SetBand(b, C::kDetectorGain, 24.0f);
        f.SetBand(b, C::kOutputGain, 24.0f);
    }
    Stereo in = Sine(48000, 1000.0f, 1.0f);
    const Stereo out = RunModule(f.m, in);
    EXPECT_TRUE(AllFinite(out));
    for (int b = 0; b < 3; ++b) {
        // A gain of 240 dB is a factor of 1e12, far inside the range of a float. The sine lies
        // about 77 dB above the -80 dB threshold, and at a ratio of 0.25 each of those dB asks for
        // 3 dB of gain, so the demand reaches some 231 dB even before the detector gain.
        EXPECT_LE(f.m.comp[b].gainDb[0], 240.0f) << b;
        EXPECT_GE(f.m.comp[b].gainDb[0], -240.0f) << b;
    }
    EXPECT_GT(f.m.comp[1].gainDb[0], 100.0f);  // the band holding the sine did expand hard
}
