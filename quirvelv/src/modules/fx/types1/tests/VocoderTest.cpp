/*
 * Checks a vocoder effect in its two modes, self and external, and the band-pass design it is
 * built on. The mode is given to the fixture because it decides which input acts as modulator and
 * which preset table applies. Effect tests set knobs, run blocks through the runner and then read
 * the output level or the inner state. The band design tests work on a single VocoderBand without
 * an effect, measuring its gain with sines and checking its coefficients for bad edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FxTestUtil.h"

using namespace fxtest;
using Korvane::fw_dsp::DesignVocoderBand;
using Korvane::fw_dsp::VocoderBand;

namespace {

// The mode is set between Init and Activate, so the effect is activated with its mode already
// chosen. The arenas come first because the effect allocates from them.
struct VocoderFixture {
    Arenas mem;
    VocoderEffect fx{mem.engine};
    Runner run{fx};
    explicit VocoderFixture(bool selfMode)
    {
        fx.Init();
        fx.SetMode(selfMode);
        fx.Activate();
    }
};

}  // namespace

struct SilenceCase {
    const char* name;
    bool selfMode;
    bool carrier;    // signal at the slot input
    bool modulator;  // signal at the auxiliary input
    // The knob's meaning depends on the mode, so the value that lets the effect sound is 65532 in
    // self mode but 0 in external mode, where it would add dry signal.
    std::uint16_t macro2;  // self mode: wet level; external mode: extra dry
    bool silent;
};

class VocoderSilence : public ::testing::TestWithParam<SilenceCase> {};

// The vocoder only sounds where both a carrier and a modulator are present.
TEST_P(VocoderSilence, SilentCarrierOrModulatorGivesSilence)
{
    const SilenceCase c = GetParam();
    VocoderFixture f(c.selfMode);
    f.run.Knob(0, 32766);
    f.run.Knob(1, 32766);  // no formant shift
    f.run.Knob(2, c.macro2);
    f.run.Knob(3, 0);
    const std::size_t n = 16 * 3000;
    // The noise carrier has energy across the spectrum, so whichever band the 440 Hz modulator
    // opens has something to pass.
    std::vector<float> carrier = c.carrier ? Noise(n, 0.5, 1) : std::vector<float>(n, 0.0f);
    std::vector<float> mod = c.modulator ? Sine(n, 440.0, 0.5) : std::vector<float>(n, 0.0f);
    std::vector<float> outL, outR;
    f.run.Run(carrier, carrier, mod, outL, outR);
    // Only the second half second is measured, so start-up transients don't count as sound. The
    // two limits below lie a factor of ten apart, which keeps a borderline level from passing as
    // either result.
    const double rms = Rms(outL, n / 2);
    if (c.silent)
        EXPECT_LT(rms, 1e-4) << c.name;
    else
        EXPECT_GT(rms, 1e-3) << c.name;
    for (float x : outL)
        ASSERT_TRUE(std::isfinite(x));
}

// self_silent feeds a sine to the auxiliary input and self_playing leaves it silent, which
// together show that self mode takes its modulator from the slot input.
INSTANTIATE_TEST_SUITE_P(Modes, VocoderSilence,
                         ::testing::Values(SilenceCase{"self_silent", true, false, true, 65532, true},
                                           SilenceCase{"self_playing", true, true, false, 65532, false},
                                           SilenceCase{"external_silent_carrier", false, false, true, 0, true},
                                           // the dry path carries the (silent) auxiliary input
                                           SilenceCase{"external_silent_modulator_full_dry", false, true, false, 65532, true},
                                           SilenceCase{"external_playing", false, true, true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Self mode: Param3 is the wet level; at 0 the input passes unchanged.
TEST(VocoderMix, DryAtZeroWet)
{
    VocoderFixture f(true);
    f.run.Knob(2, 0);
    // 600 blocks, 0.2 s, bring the wet level down to 0 before the comparison; without them its
    // fade would show up as a difference.
    f.run.Idle(600);
    std::vector<float> in = Noise(16 * 100), outL, outR;
    f.run.RunMono(in, outL, outR);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(outL[i], in[i], 1e-5f) << i;
}

struct PresetCase {
    const char* name;
    bool selfMode;
    int preset;
    int bands;
    double order;  // sections per band
    double narrowing, modDb, bandWidth;
    // 0 is the effect's own input and 1 the auxiliary input; the test expects these as modIndex 0
    // and 2.
    int source;
};

class VocoderPresets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(VocoderPresets, PresetSetsItsTableValues)
{
    const PresetCase c = GetParam();
    VocoderFixture f(c.selfMode);
    // The top two bits select one of four presets: preset 3 is raw 49152.
    f.run.Knob(3, static_cast<std::uint16_t>(c.preset << 14));
    f.run.Idle(1);
    auto& in = f.fx.inner;
    EXPECT_EQ(in.bandCount, c.bands);
    EXPECT_EQ(in.sections, c.order);
    EXPECT_NEAR(in.Mapped(13), c.narrowing, 1e-3);
    EXPECT_NEAR(in.Mapped(11), c.modDb, 1e-2);
    EXPECT_NEAR(in.Mapped(5), c.bandWidth, 1e-2);
    EXPECT_EQ(in.modIndex[0], c.source == 0 ? 0 : 2);
    // Preset 3 is the only one that routes the gate, in both modes.
    EXPECT_EQ(in.gateRouting, c.preset == 3);
    if (c.selfMode) {
        EXPECT_NEAR(in.Mapped(8), c.preset == 1 ? 3000.0 : 200.0, c.preset == 1 ? 3.0 : 0.5);
        EXPECT_NEAR(in.Mapped(7), c.preset == 3 ? 2.22 : 8.0, 0.01);
        EXPECT_EQ(in.values[14], 0);
    } else {
        EXPECT_NEAR(in.Mapped(3), 50.0, 0.1);
        EXPECT_NEAR(in.Mapped(4), c.preset == 1 ? 17000.0 : 20000.0, 10.0);
        EXPECT_EQ(in.values[1], 65532);
    }
}

// Presets with more bands use fewer sections in each: 12 bands of 3 make 36 sections, 16 bands of
// 2 make 32.
INSTANTIATE_TEST_SUITE_P(
    Table, VocoderPresets,
    ::testing::Values(PresetCase{"self0", true, 0, 12, 3, 0.0, 19.5, 65, 0}, PresetCase{"self1", true, 1, 16, 2, 1.0, 19.5, 80, 0},
                      PresetCase{"self2", true, 2, 12, 3, 0.6, 22.5, 40, 0}, PresetCase{"self3", true, 3, 12, 3, 0.6, 19.5, 50, 0},
                      PresetCase{"ext0", false, 0, 12, 3, 0.0, 16, 75, 1}, PresetCase{"ext1", false, 1, 16, 2, 1.0, 17.5, 100, 1},
                      PresetCase{"ext2", false, 2, 12, 3, 0.6, 18, 40, 1}, PresetCase{"ext3", false, 3, 12, 3, 0.6, 16, 50, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A change of the band edges redesigns one band per block.
TEST(VocoderBands, EdgeChangeUpdatesOneBandPerBlock)
{
    // These presets have 12 and 16 bands, so the expected block count differs and a fixed count
    // would fail one of them.
    for (int preset : {0, 1}) {
        VocoderFixture f(true);
        f.run.Knob(3, static_cast<std::uint16_t>(preset << 14));
        f.run.Idle(3000);  // the edge smoothers settle
        auto& in = f.fx.inner;
        // An update still under way would throw off the block count, so the test stops here if one
        // is running.
        ASSERT_FALSE(in.updateRunning);
        // New settled edges: one recompute, spread over the bands.
        in.lowSmoother.Reset(200.0f);
        in.highSmoother.Reset(12000.0f);
        int blocks = 0;
        // The update starts inside ProcessParams, so the flag can be tested only after the first
        // call. The limit of 100 ends the loop if the update never finishes.
        do {
            f.fx.ProcessParams();
            ++blocks;
        } while (in.updateRunning && blocks < 100);
        EXPECT_EQ(blocks, in.bandCount) << preset;
        // The bands now span the new edges, inside 10..20000 Hz.
        EXPECT_NEAR(in.logLow, std::log2(200.0), 0.01);
        // The bands split the range evenly in octaves: log2(60) is about 5.91, which gives 0.492
        // octaves per band for 12 bands and 0.369 for 16.
        EXPECT_NEAR(in.octaveStep, std::log2(12000.0 / 200.0) / in.bandCount, 0.01);
    }
}

struct BandCase {
    int sections;
    double lo, hi;
};

class VocoderBandDesign : public ::testing::TestWithParam<BandCase> {};

// Unit gain at the band centre, strong attenuation two octaves away.
TEST_P(VocoderBandDesign, BandPassShape)
{
    const BandCase c = GetParam();
    VocoderBand band;
    DesignVocoderBand(band, c.sections, static_cast<float>(c.lo), static_cast<float>(c.hi));
    auto gainAt = [&](double hz) {
        // Each frequency is measured on a cleared copy, so no ringing from an earlier measurement
        // affects the next.
        VocoderBand b = band;
        b.ClearStates();
        double peak = 0.0;
        for (int i = 0; i < 48000; ++i) {
            const float x = static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * i / 48000.0));
            const float y = VocoderBand::Run(b.coef, b.carrier, b.sections, x);
            // The first half second is skipped as settling time; after that the peak of a unit
            // sine's output is the gain.
            if (i > 24000)
                peak = std::max(peak, static_cast<double>(std::fabs(y)));
        }
        return peak;
    };
    // The centre is the geometric mean, as bands are spaced in octaves: 800 and 1200 Hz give about
    // 980 Hz, not 1000.
    const double centre = std::sqrt(c.lo * c.hi);
    EXPECT_NEAR(gainAt(centre), 1.0, 0.03);
    EXPECT_LT(gainAt(centre / 4.0), 0.1);
    // The cap keeps the test tone below the 24000 Hz Nyquist limit, above which it would alias to
    // a lower frequency.
    EXPECT_LT(gainAt(std::min(centre * 4.0, 23000.0)), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, VocoderBandDesign,
                         ::testing::Values(BandCase{2, 800, 1200}, BandCase{3, 800, 1200}, BandCase{2, 60, 100},
                                           BandCase{3, 3000, 4500}));

// Edges outside 10..20000 Hz or not a number still give a stable band.
TEST(VocoderBandDesign, GuardsEdges)
{
    struct Case {
        float lo, hi;
    } cases[] = {{1.0f, 5.0f}, {15000.0f, 40000.0f}, {NAN, 1000.0f}, {500.0f, 400.0f}};
    for (const auto& c : cases) {
        VocoderBand band;
        DesignVocoderBand(band, 3, c.lo, c.hi);
        for (int i = 0; i < band.sections; ++i) {
            EXPECT_TRUE(std::isfinite(band.coef[i].b0));
            // In a section normalized to a0 = 1, a2 is the product of the two poles, so a stable
            // section needs it below 1 in magnitude. A NaN fails this comparison too.
            EXPECT_LT(std::fabs(band.coef[i].a2), 1.0f);
        }
    }
}

// Types 11 and 12 share one instance; the mode decides the preset routing.
TEST(VocoderMode, ModeSwitchesTheModulatorSource)
{
    for (bool self : {true, false}) {
        VocoderFixture f(self);
        // One block is enough for ProcessParams to apply the routing of the mode.
        f.run.Idle(1);
        EXPECT_EQ(f.fx.inner.selfMode, self);
        EXPECT_EQ(f.fx.inner.modIndex[0], self ? 0 : 2);
        // The fourth macro must be present in both modes, since it selects the preset in each.
        EXPECT_TRUE(f.fx.HasFourthMacro());
    }
}
