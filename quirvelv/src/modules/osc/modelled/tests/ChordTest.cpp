// Chord mode: chord and registration tables, the authored waves against
// their fixed samples, voice assignment by inversion, the divide-down /
// wavetable crossfade and pitch from audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ModelledTestUtil.h"
#include "oscmodelled/ModelledModes.h"

namespace {

using namespace Korvane;
using modelled_test::ModeRig;
using Chords = quirvel_main::QuirvChords<32, 96000>;

TEST(ChordTables, ChordsAndRegistrations)
{
    const float chords[11][4] = {{0, 0.01f, 11.99f, 12}, {0, 7.01f, 7, 12}, {0, 5, 7, 12},  {0, 3, 7, 12},
                                 {0, 3, 7, 10},          {0, 3, 10, 14},    {0, 3, 10, 17}, {0, 2, 9, 16},
                                 {0, 4, 11, 14},         {0, 4, 7, 11},     {0, 4, 7, 12}};
    for (int c = 0; c < 11; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(modeled::kChords[c][i], chords[c][i]) << c << " " << i;
    const float reg[8][6] = {{0, 1, 0, 0, 0, 0},          {1, 0, 0, 0, 0, 0},       {0.5f, 0, 0.5f, 0, 0, 0},
                             {0.33f, 0, 0.33f, 0, 0.33f, 0}, {0.33f, 0, 0, 0.33f, 0, 0.33f}, {0.5f, 0, 0, 0, 0, 0.5f},
                             {0, 0.5f, 0, 0, 0, 0.5f},    {0, 0.1f, 0.1f, 0, 0.2f, 0.6f}};
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(modeled::kChordRegistrations[r][i], reg[r][i]) << r << " " << i;
}

TEST(ChordTables, WavesHoldTheirFixedSamplesAndAreContinued)
{
    struct Case {
        int wave;
        int values[4];
    };
    const Case cases[] = {{0, {-22192, -1196, 21815, 1354}}, {14, {-11535, -1221, 7011, -1977}}};
    const int idx[4] = {0, 64, 128, 192};
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(modeled::kChordWaves[c.wave * modeled::kChordWaveStride + idx[k]], c.values[k])
                << "wave " << c.wave << " index " << idx[k];
    for (int w = 0; w < modeled::kChordWaveCount; ++w) {
        const std::int16_t* p = modeled::kChordWaves + w * modeled::kChordWaveStride;
        EXPECT_EQ(p[256], p[0]) << w;
        EXPECT_EQ(p[257], p[1]) << w;
        // Running integrals of band-limited waves: no sample-to-sample jumps.
        for (int i = 1; i < 258; ++i)
            EXPECT_LT(std::abs(p[i] - p[i - 1]), 2000) << w << " " << i;
    }
}

TEST(Chords, ChordIndexFromParam1)
{
    struct Case {
        float param1;
        int chord;
    };
    const Case cases[] = {{0.0f, 0},  {0.0499f, 0}, {0.04996f, 1}, {0.5f, 5},
                          {0.949f, 9}, {0.9491f, 10}, {1.0000458f, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(modeled::ChordEngine::ChordIndex(c.param1), c.chord) << c.param1;
}

TEST(Chords, InversionAssignsTheFourNotesToFiveVoices)
{
    ModeRig<Chords> r;  // ratios table set up in the work buffer
    ASSERT_NE(r.mode.engine.ratios, nullptr);
    struct Case {
        const char* name;
        int chord;
        float inversion;
        float ratio[5];
        float amplitude[5];
    };
    const float fifth = std::exp2(7.0f / 12.0f);
    const float third = std::exp2(4.0f / 12.0f);
    const Case cases[] = {
        {"no inversion", 10, 0.0f, {0.25f, 0.25f * third, 0.25f * fifth, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f, 0.0f}},
        {"half way into the first inversion", 10, 0.025f,
         {0.25f, 0.25f * third, 0.25f * fifth, 0.5f, 0.5f}, {0.125f, 0.25f, 0.25f, 0.25f, 0.125f}},
        // The root sits an octave up on voice 4; voice 0 waits, silent, with the
        // next note an octave up.
        {"first note moved up", 10, 0.05f,
         {0.5f * third, 0.25f * third, 0.25f * fifth, 0.5f, 0.5f}, {0.0f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {"full scale: five rotations", 10, 1.0f,
         {8.0f, 8.0f * third, 8.0f * fifth, 16.0f, 16.0f}, {0.25f, 0.25f, 0.25f, 0.25f, 0.0f}},
    };
    for (const Case& c : cases) {
        float ratio[5] = {}, amplitude[5] = {};
        r.mode.engine.AssignVoices(c.chord, c.inversion, ratio, amplitude);
        for (int v = 0; v < 5; ++v) {
            EXPECT_NEAR(ratio[v], c.ratio[v], c.ratio[v] * 1e-3f) << c.name << " voice " << v;
            EXPECT_NEAR(amplitude[v], c.amplitude[v], 1e-5f) << c.name << " voice " << v;
        }
    }
}

TEST(Chords, TimbreCrossfadesFromDivideDownToWavetable)
{
    struct Case {
        std::uint16_t p3;
        bool divideDown;
        bool wavetable;
    };
    // Below 0.47 divide-down only; from 0.57 on wavetable only.
    const Case cases[] = {{static_cast<std::uint16_t>(0.46f * 65532.0f), true, false},
                          {static_cast<std::uint16_t>(0.58f * 65532.0f), false, true}};
    for (const Case& c : cases) {
        ModeRig<Chords> r;
        r.SetNote(48.0f);
        r.SetParams(32766, 0, c.p3);
        r.Run(200);  // the smoothed timbre settles
        float dd[5], wt[5];
        for (int v = 0; v < 4; ++v) {
            dd[v] = r.mode.engine.divideDown[v].phase;
            wt[v] = r.mode.engine.wavetable[v].phase;
        }
        r.Run(3);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(r.mode.engine.divideDown[v].phase != dd[v], c.divideDown) << c.p3 << " voice " << v;
            EXPECT_EQ(r.mode.engine.wavetable[v].phase != wt[v], c.wavetable) << c.p3 << " voice " << v;
        }
    }
}

TEST(Chords, PitchFromAudioIsTheRootTwoOctavesDown)
{
    // Chord 0 (0, 0.01, 11.99, 12) without inversion: root and octave two
    // octaves down, so the sound repeats at 0.998 x f0 / 4 (the 0.01
    // semitone detune beats far slower than the analysis window).
    struct Case {
        float note;
        std::uint16_t p3;
    };
    const Case cases[] = {{60.0f, 0}, {72.0f, 0}, {72.0f, 65535}, {84.0f, 40000}};
    for (const Case& c : cases) {
        ModeRig<Chords> r;
        r.SetNote(c.note);
        r.SetParams(0, 0, c.p3);
        const auto y = r.Run(800);
        ASSERT_TRUE(modelled_test::AllFinite(y));
        const double expected = 96000.0 / (0.998 * modelled_test::NoteHz(c.note) / 4.0);
        const auto est = modelled_test::EstimatePeriod(y, expected, 12800);
        EXPECT_NEAR(est.period, expected, expected * 0.004) << c.note << " " << c.p3;
        EXPECT_GT(est.correlation, 0.8) << c.note << " " << c.p3;
        EXPECT_GT(modelled_test::Rms(y, 12800), 0.02);
    }
}

TEST(Chords, VoicesAtAnEighthOfTheRateOrAboveGetNoDivideDownLayers)
{
    // Note 127 (f0 = 0.261 at 48 kHz), chord 0 without inversion: voices 0
    // to 2 sit near f0 / 4 (about 0.065), voice 3 at f0 / 2 (0.130).
    ModeRig<Chords> r;
    r.SetNote(127.0f);
    r.SetParams(0, 0, 0);
    const auto y = r.Run(50);
    EXPECT_TRUE(modelled_test::AllFinite(y));
    auto layers = [&](int v) {
        const auto& d = r.mode.engine.divideDown[v];
        return std::fabs(d.gain8) + std::fabs(d.gain4) + std::fabs(d.gain2) + std::fabs(d.gain1);
    };
    EXPECT_GT(layers(0), 0.0f);
    EXPECT_EQ(layers(3), 0.0f);
}

}  // namespace

namespace {

using namespace Korvane;
using modelled_test::ModeRig;
using Chords = quirvel_main::QuirvChords<32, 96000>;

TEST(Chords, KeepsSoundingAfterAVoiceResetClearsTheWorkBuffer)
{
    // A voice reset resets the module, then zeroes the slot's work buffer,
    // where the chord ratio table lives.
    ModeRig<Chords> r;
    r.SetNote(60.0f);
    r.SetParams(32766, 0, 0);
    r.Run(20);
    r.Module().Reset();
    std::memset(r.buffer, 0, sizeof(r.buffer));
    const auto y = r.Run(100);
    EXPECT_GT(modelled_test::Rms(y, 1600), 0.02);
    EXPECT_EQ(r.mode.engine.ratios[4 * 10 + 3], 2.0f);
}

TEST(Chords, FullScaleTimbreStaysOnTheLastWave)
{
    // 13.9999 x 2.15 x (1.0000458 - 0.535) lies just above 14: the wave
    // position must stay on wave 14, not read a 16th wave past the table.
    ModeRig<Chords> r;
    r.SetNote(60.0f);
    r.SetParams(32766, 0, 65535);
    const auto y = r.Run(300);
    EXPECT_TRUE(modelled_test::AllFinite(y));
    for (int v = 0; v < 5; ++v)
        EXPECT_LE(r.mode.engine.wavetable[v].wave, 14.0f) << v;
    EXPECT_GT(modelled_test::Rms(y, 3200), 0.02);
}

}  // namespace
