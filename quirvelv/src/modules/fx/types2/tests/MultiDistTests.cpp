/*
 * Tests the distortion at three depths: the bare shaping curves, the inner effect and the wrapper
 * with its four knobs. The curves share the IDisto interface, so one table or loop can call
 * `shape` on each of them. The effect tests write raw values with their flags, run ProcessParams
 * and read back the chosen unit, the two filters, the gate and the drive target. Every effect
 * instance is built on the engine arena of its own Arenas object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestHelpers.h"
#include "fx_types2/FxTypes2.h"

using namespace fxtest;
using Korvane::fw_dsp::MultiDist;
using Korvane::quirvel_fx::MultiDistFX;
using Korvane::quirvel_fx::QuirvMultiDist;
namespace units = Korvane::fw_dsp::multi_dist_utils;
namespace rows = Korvane::quirvel_fx::rows;

namespace {
using MultiDistDsp = MultiDist<16, 48000, 9, 1>;
}

TEST(MultiDistUnits, ShapesAtKnownPoints)
{
    units::DistoWaveShaper ws;
    units::DistoSoftClip sc;
    units::DistoGermanium ge;
    units::DistoDualFold df;
    units::DistoClimb cl;
    units::DistoTape tp;
    struct Case {
        const units::IDisto* unit;
        float x, y;
    };
    // The wave shaper's 0.6875 equals x(3 - x²)/2 at 0.5, that is 0.5 * 2.75 / 2. The soft clip
    // point 2.75 / 3 equals (3 - (2 - 3x)²)/3 at 0.5. Not every curve keeps rising: the germanium
    // unit is back at 0.905 for an input of 5, and the dual fold returns to 0 at 0.5.
    const Case cases[] = {
        {&ws, 0.5f, 0.6875f}, {&ws, 3.0f, 1.0f},      {&ws, -3.0f, -1.0f},    {&sc, 0.2f, 0.4f},
        {&sc, 0.5f, 2.75f / 3.0f}, {&sc, -0.9f, -1.0f}, {&ge, 0.0f, 0.0f},     {&ge, -0.25f, -1.0f},
        {&ge, 0.718663f, 1.0f}, {&ge, 5.0f, 0.9052924f}, {&df, 0.25f, 1.0f},    {&df, 0.5f, 0.0f},
        {&df, -0.5f, 0.0f},   {&cl, 0.1875f, 0.375f}, {&cl, -0.25f, -0.25f},  {&cl, 0.375f, 0.75f},
        {&cl, 2.0f, 1.0f},    {&tp, 1.0f, 1.0f},      {&tp, -2.0f, -1.0f},    {&tp, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.unit->shape(c.x), c.y, 1e-4f) << c.x;
}

TEST(MultiDistUnits, EveryUnitIsBoundedAndFoldsKeepTheirSign)
{
    units::DistoWaveShaper ws;
    units::DistoSoftClip sc;
    units::DistoGermanium ge;
    units::DistoDualFold df;
    units::DistoClimb cl;
    units::DistoTape tp;
    const units::IDisto* all[] = {&ws, &sc, &ge, &df, &cl, &tp};
    for (int u = 0; u < 6; ++u) {
        // The sweep goes beyond the factor of about 251 that 48 dB of drive gives a full-scale
        // sample.
        for (float x = -300.0f; x <= 300.0f; x += 0.0137f) {
            const float y = all[u]->shape(x);
            ASSERT_TRUE(std::isfinite(y)) << u << " " << x;
            // The small excess over 1 allows for float rounding only.
            ASSERT_LE(std::fabs(y), 1.0f + 1e-5f) << u << " " << x;
        }
    }
    // A fold may bring the output back to zero but must not carry it across, or the sign of the
    // input would be lost.
    for (float x = 0.001f; x < 5.0f; x += 0.01f) {
        EXPECT_GE(df.shape(x), 0.0f) << x;
        EXPECT_LE(df.shape(-x), 0.0f) << x;
    }
}

TEST(MultiDist, EveryPresetAtFullDriveStaysBoundedAndFinite)
{
    for (int preset = 0; preset < 6; ++preset) {
        Arenas a;
        MultiDistFX fx(a.engine);
        fx.Init();
        // 32766 is half of 65532, the centre position of a knob. The fourth knob carries the
        // preset choice, which the unit check at the end of the loop confirms.
        const std::uint16_t knobs[4] = {0xFFFF, 32766, 65532, ChoiceRaw(preset, 6, 2)};
        for (int i = 0; i < 4; ++i) {
            fx.SetParam(i, knobs[i]);
            fx.SetParamChanged(i, true);
        }
        const Stereo out = RunModule(fx, Noise(48000 / 4, 1.0f, 7 + preset));
        EXPECT_TRUE(AllFinite(out)) << preset;
        EXPECT_LT(MaxAbs(out), 4.0f) << preset;
        // The lower bound keeps a silent output from passing as bounded. Measuring starts at
        // sample 4800, 0.1 s in.
        EXPECT_GT(Rms(out.l, 4800), 0.01) << preset;
        // The inner parentheses are needed: without them the preprocessor would split the macro
        // argument at the comma of the template list.
        EXPECT_EQ(fx.inner.unit, (QuirvMultiDist<16, 48000>::kPresets[preset].unit)) << preset;
    }
}

TEST(MultiDist, PresetsSetUnitResonanceAndPosition)
{
    for (int preset = 0; preset < 6; ++preset) {
        Arenas a;
        QuirvMultiDist<16, 48000> d(a.engine);
        d.Init();
        d.values[MultiDistDsp::kPreset] = ChoiceRaw(preset, 6, 2);
        d.changed[MultiDistDsp::kPreset] = 1;
        d.ProcessParams();
        const auto& row = QuirvMultiDist<16, 48000>::kPresets[preset];
        EXPECT_EQ(d.unit, row.unit) << preset;
        EXPECT_NEAR(d.filterA.q, row.q, 0.01f) << preset;
        EXPECT_NEAR(d.filterB.q, row.q, 0.01f) << preset;
        // The position is a raw value used as a switch: 32766 and above puts the filters after the
        // distortion.
        EXPECT_EQ(d.filtersAfter, row.position > 32765) << preset;
        EXPECT_NEAR(rows::kMultiDist[MultiDistDsp::kOutputGain].ToPlain(d.Normalized(MultiDistDsp::kOutputGain)), -10.5f, 0.01f);
    }
}

TEST(MultiDist, ToneAtCentreIsNeutralAndMovesOneFilter)
{
    // A cutoff of 0 is a marker, not a frequency: it means that this filter must have moved, and
    // only a coarse bound is checked.
    struct Case {
        float tone;
        float cutoffA, cutoffB;
    };
    const Case cases[] = {{0.5f, 20000.0f, 20.0f}, {0.2f, 0.0f, 20.0f}, {0.75f, 20000.0f, 0.0f}};
    for (const Case& c : cases) {
        Arenas a;
        QuirvMultiDist<16, 48000> d(a.engine);
        d.Init();
        // The cast cuts off the fraction: a tone of 0.2 gives 13106.4 and is stored as 13106.
        d.values[MultiDistDsp::kTone] = static_cast<std::uint16_t>(c.tone * 65532.0f);
        d.changed[MultiDistDsp::kTone] = 1;
        d.ProcessParams();
        if (c.cutoffA > 0.0f)
            EXPECT_NEAR(d.filterA.cutoff, c.cutoffA, 0.01f * c.cutoffA) << c.tone;
        else
            EXPECT_LT(d.filterA.cutoff, 1000.0f) << c.tone;
        if (c.cutoffB > 0.0f)
            EXPECT_NEAR(d.filterB.cutoff, c.cutoffB, 0.5f) << c.tone;
        else
            EXPECT_GT(d.filterB.cutoff, 100.0f) << c.tone;
    }
}

TEST(MultiDist, SilenceClosesTheLevelGate)
{
    Arenas a;
    QuirvMultiDist<16, 48000> d(a.engine);
    d.Init();
    d.values[MultiDistDsp::kDrive] = 65532;
    d.changed[MultiDistDsp::kDrive] = 1;
    d.values[MultiDistDsp::kDryWet] = 65532;
    d.changed[MultiDistDsp::kDryWet] = 1;
    d.ProcessParams();
    // Reset comes after ProcessParams so that full drive and full wet apply from the first sample
    // of the noise.
    d.MultiDistDsp::Reset();
    RunModule(d, Noise(4800, 0.5f));
    EXPECT_GT(d.gate, 0.99f);
    EXPECT_GT(d.driveTarget, 100.0f);  // about 48 dB
    // Eight seconds of silence give the gate time to close.
    RunModule(d, Stereo(48000 * 8));
    EXPECT_LT(d.gate, 0.05f);
    // The drive parameter still stands at its maximum; the closed gate alone must bring the target
    // down from above 100 to near 1, so that silence is not amplified.
    EXPECT_LT(d.driveTarget, 1.5f);
}
