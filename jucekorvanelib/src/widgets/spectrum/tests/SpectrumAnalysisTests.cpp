// The analysis of the spectrum analyser on its own: a sine read at its
// level and frequency, silent frames, the frame length at several rates, the
// hop and the averaging, the refused settings, the point layout, the grid,
// and the drawn curve's range and smoothing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/spectrum/SpectrumAnalysis.h"

namespace {

using namespace Korvane::JuceKorvaneLib::SpectrumMath;

// Feeds `samples` to a channel in blocks, as a ring would hand them.
unsigned Feed(Analysis& a, std::size_t channel, const std::vector<float>& samples, bool active = true)
{
    // The position lives outside the reader, so it carries on where the last block ended however
    // often Pull asks.
    std::size_t pos = 0;
    return a.Pull(channel, active, [&](float* dst, std::size_t n) {
        // The last block is cut to what remains, and later requests get 0, which is how the reader
        // reports that nothing is left.
        const std::size_t k = std::min(n, samples.size() - pos);
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(pos),
                  samples.begin() + static_cast<std::ptrdiff_t>(pos + k), dst);
        pos += k;
        return k;
    });
}

// The phase is computed in double: over tens of thousands of samples a float phase would grow
// coarse and add noise to the tone.
std::vector<float> Sine(float frequency, float sampleRate, std::size_t count, float amplitude = 1.0f)
{
    std::vector<float> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate));
    return s;
}

// The display point whose band holds `f`.
std::size_t PointOf(const Analysis& a, float f)
{
    // There is one edge more than there are points, and a band includes its lower edge but not its
    // upper one. A frequency outside the bands gives e.size(), which is no valid point, so 400
    // points make it 401.
    const auto& e = a.GetEdges();
    for (std::size_t i = 0; i + 1 < e.size(); ++i)
        if (e[i] <= f && f < e[i + 1])
            return i;
    return e.size();
}

TEST(SpectrumAnalysis, FullScaleSineReadsZeroDecibelsAtItsFrequency)
{
    Settings s;
    // The hop is about 171 ms, so with this time the coefficient is practically 1 and each frame
    // replaces the average.
    s.timeAvgMs = 0.001f;  // no averaging: the level of the last frame
    Analysis a(s, 1);
    a.SetGeometry(400, 0);
    ASSERT_TRUE(a.Reconfigure(48000.0f));
    ASSERT_EQ(a.GetFrameLength(), 16384u);
    // Three frame lengths of samples, so that the last frame holds nothing but the tone.
    EXPECT_GE(Feed(a, 0, Sine(1000.0f, 48000.0f, 16384 * 3)), 1u);
    ASSERT_TRUE(a.HasData(0));
    const std::size_t p = PointOf(a, 1000.0f);
    // Also catches the not-found result of PointOf before it is used as an index.
    ASSERT_LT(p, 400u);
    // 1 kHz falls a third of a bin off a bin centre: the Hann window's
    // scalloping (at most 1.42 dB half-way) is all that is lost.
    const float level = a.GetLevels(0)[p];
    // The bins are 48000 / 16384 = 2.93 Hz apart, so 1000 Hz sits at bin 341.33. A third of a bin
    // off centre costs the Hann window 0.63 dB.
    EXPECT_NEAR(level, -0.63f, 0.1f);
    EXPECT_LE(level, 0.0f);
    // Far from the tone the window's side lobes are far below.
    EXPECT_LT(a.GetLevels(0)[PointOf(a, 5000.0f)], -80.0f);
    EXPECT_LT(a.GetLevels(0)[PointOf(a, 200.0f)], -80.0f);
    // Half the amplitude reads 6 dB lower.
    Analysis b(s, 1);
    b.SetGeometry(400, 0);
    b.Reconfigure(48000.0f);
    Feed(b, 0, Sine(1000.0f, 48000.0f, 16384 * 3, 0.5f));
    // 20 log10(0.5) = -6.02. Comparing with the first level cancels the scalloping, which is the
    // same for both.
    EXPECT_NEAR(b.GetLevels(0)[PointOf(b, 1000.0f)] - level, -6.02f, 0.05f);
    // A tone on a bin centre (bin 341 at 48 kHz / 16384) reads 0 dB.
    Analysis c(s, 1);
    c.SetGeometry(400, 0);
    c.Reconfigure(48000.0f);
    // 341 * 2.93 Hz is about 999.02 Hz, so there is no scalloping left to allow for.
    const float binCentre = 341.0f * 48000.0f / 16384.0f;
    Feed(c, 0, Sine(binCentre, 48000.0f, 16384 * 3));
    EXPECT_NEAR(c.GetLevels(0)[PointOf(c, binCentre)], 0.0f, 0.05f);
}

TEST(SpectrumAnalysis, ZerosSkipTheTransformAndTheLevelsDecayToSilence)
{
    Settings s;
    s.windowSize = 1024;
    s.timeAvgMs = 50.0f;
    Analysis a(s, 1);
    a.SetGeometry(100, 0);
    a.Reconfigure(48000.0f);
    Feed(a, 0, Sine(1000.0f, 48000.0f, 1024 * 4));
    const uint64_t transforms = a.GetTransformCount();
    ASSERT_GT(transforms, 0u);
    const std::size_t p = PointOf(a, 1000.0f);
    // Enough zeros to flush the tone out of the frame, then one more hop.
    Feed(a, 0, std::vector<float>(1024, 0.0f));
    // The first hop of zeros still leaves half a frame of tone to transform. The count is taken
    // after the second, when the 1024 samples are all zero.
    const uint64_t afterFlush = a.GetTransformCount();
    const float before = a.GetAverages(0)[p];
    Feed(a, 0, std::vector<float>(a.GetHop(), 0.0f));
    EXPECT_EQ(a.GetTransformCount(), afterFlush);
    // A silent frame still takes part in the averaging, as a zero. The hop is 512 samples or 10.67
    // ms, so alpha is 1 - exp(-2.2 * 10.67 / 50) = 0.375 and the average keeps 0.625 of itself.
    EXPECT_NEAR(a.GetAverages(0)[p], before * (1.0f - a.GetAlpha()), before * 1e-5f);
    // The decaying average is still well above silence, so the channel keeps its curve although no
    // transform runs.
    EXPECT_TRUE(a.HasData(0));
    // Long enough silence: every level at -300 dB, the channel not drawn.
    Feed(a, 0, std::vector<float>(1024 * 3000, 0.0f));
    // About 6000 further hops, and none of them needs a transform.
    EXPECT_EQ(a.GetTransformCount(), afterFlush);
    EXPECT_FALSE(a.HasData(0));
    for (float l : a.GetLevels(0))
        EXPECT_LE(l, kSilentDb);
}

TEST(SpectrumAnalysis, InactiveChannelIsNotAnalysed)
{
    Settings s;
    s.windowSize = 512;
    Analysis a(s, 2);
    a.SetGeometry(50, 0);
    a.Reconfigure(44100.0f);
    // The tone is long enough for several frames, so it is the inactive flag alone that keeps the
    // count at 0.
    Feed(a, 1, Sine(500.0f, 44100.0f, 4096), false);
    EXPECT_EQ(a.GetTransformCount(), 0u);
    EXPECT_FALSE(a.HasData(1));
    Feed(a, 0, Sine(500.0f, 44100.0f, 4096));
    EXPECT_TRUE(a.HasData(0));
    // The data flag belongs to one channel: feeding channel 0 leaves channel 1 without data.
    EXPECT_FALSE(a.HasData(1));
    // Clears the averages and the data flag at once, without waiting for another Pull.
    a.ZeroAverages(0);
    EXPECT_FALSE(a.HasData(0));
    for (float v : a.GetAverages(0))
        EXPECT_EQ(v, 0.0f);
}

TEST(SpectrumAnalysis, FrameLengthFollowsTheSampleRateByOctaves)
{
    struct Case
    {
        float rate;
        bool follows;
        std::size_t expected;
    };
    // 88.2 kHz counts as a full octave up, like 96 kHz, though it is less than twice 48 kHz. 192
    // kHz is two octaves: 16384 * 4 = 65536. Lower rates do not shorten the frame, and with
    // following off the rate has no effect.
    const Case cases[] = {{48000.0f, true, 16384},  {88200.0f, true, 32768},  {96000.0f, true, 32768},
                          {192000.0f, true, 65536}, {22050.0f, true, 16384},  {96000.0f, false, 16384},
                          {44100.0f, true, 16384}};
    for (const Case& c : cases) {
        Settings s;
        s.windowFollowsSampleRate = c.follows;
        Analysis a(s, 1);
        a.SetGeometry(200, 0);
        ASSERT_TRUE(a.Reconfigure(c.rate));
        EXPECT_EQ(a.GetFrameLength(), c.expected) << c.rate << " follows " << c.follows;
        // With neither an overlap factor nor a hop time set, the hop is half of the frame in use,
        // not of the configured window.
        EXPECT_EQ(a.GetHop(), c.expected / 2);
    }
}

TEST(SpectrumAnalysis, SampleRateOfNoneLeavesTheConfiguration)
{
    Analysis a(Settings{}, 1);
    a.SetGeometry(100, 0);
    // A rate of zero or less is refused before anything is set up, so the analysis stays
    // unconfigured.
    EXPECT_FALSE(a.Reconfigure(0.0f));
    EXPECT_FALSE(a.Reconfigure(-48000.0f));
    EXPECT_FALSE(a.IsConfigured());
    ASSERT_TRUE(a.Reconfigure(48000.0f));
    // A refused rate keeps the previous setup in force: the 48 kHz remain.
    EXPECT_FALSE(a.Reconfigure(0.0f));
    EXPECT_EQ(a.GetSampleRate(), 48000.0f);
}

// The averaging coefficient follows the hop in use, whichever setting gave it.
TEST(SpectrumAnalysis, AveragingTimeCountsTheHopInUse)
{
    struct Case
    {
        // -1 stands for a setting that was not given. At most one of the two may be set.
        float overlap, hopMs;
        std::size_t hop;
    };
    // From a frame of 16384: a factor of 4 gives 16384 / 4 = 4096. A hop of 10 ms is 480 samples,
    // and one of 1000 ms would be 48000, so it is cut to the frame.
    const Case cases[] = {
        {-1.0f, -1.0f, 8192},  // N / 2
        {4.0f, -1.0f, 4096},   // overlap factor
        {1.0f, -1.0f, 16384},  // no overlap
        {-1.0f, 10.0f, 480},   // 10 ms at 48 kHz
        {-1.0f, 1000.0f, 16384},  // longer than a frame: one frame
    };
    for (const Case& c : cases) {
        Settings s;
        s.overlapFactor = c.overlap;
        s.hopSizeMs = c.hopMs;
        s.timeAvgMs = 70.0f;
        ValidateSettings(s, "spec");
        Analysis a(s, 1);
        a.SetGeometry(100, 0);
        a.Reconfigure(48000.0f);
        EXPECT_EQ(a.GetHop(), c.hop);
        const float hopMs = static_cast<float>(c.hop) * 1000.0f / 48000.0f;
        EXPECT_NEAR(a.GetHopMs(), hopMs, 1e-3f);
        // The time must come from the hop after rounding and limiting, not from the setting. At
        // 480 samples it is 10 ms and alpha 1 - exp(-22 / 70) = 0.27; at 8192 samples it is 170.7
        // ms and alpha 0.995.
        EXPECT_NEAR(a.GetAlpha(), 1.0f - std::exp(-2.2f * hopMs / 70.0f), 1e-5f);
        EXPECT_GT(a.GetAlpha(), 0.0f);
        EXPECT_LE(a.GetAlpha(), 1.0f);
    }
}

TEST(SpectrumAnalysis, SettingsThatGiveNoFrameOrHopAreRefused)
{
    struct Case
    {
        uint64_t window;
        float overlap, hopMs;
        const char* message;  // empty: accepted
    };
    // An overlap factor below 1 would mean a hop longer than the frame, so even 0.999 is refused
    // while 1 passes. The accepted rows include the extremes: a hop time of 0, and a frame of 2
    // with a factor of 8, where 2 / 8 is less than one sample.
    const Case cases[] = {
        {0, -1.0f, -1.0f, "window-size-samples"},
        {1000, -1.0f, -1.0f, "must be a power of two"},
        {16384, 0.0f, -1.0f, "overlap-factor"},
        {16384, 0.5f, -1.0f, "overlap-factor"},
        {16384, 0.999f, -1.0f, "overlap-factor"},
        {16384, 2.0f, 10.0f, "hop-size and overlap-factor are exclusive."},
        {uint64_t(1) << 30, -1.0f, -1.0f, "window-size-samples"},
        {16384, 1.0f, -1.0f, ""},
        {16384, -1.0f, 0.0f, ""},
        {16384, -1.0f, 10.0f, ""},
        {2, 8.0f, -1.0f, ""},
    };
    for (const Case& c : cases) {
        Settings s;
        s.windowSize = c.window;
        s.overlapFactor = c.overlap;
        s.hopSizeMs = c.hopMs;
        const std::string expected = c.message;
        if (expected.empty()) {
            EXPECT_NO_THROW(ValidateSettings(s, "Spec")) << c.window << " " << c.overlap << " " << c.hopMs;
            // Accepted settings are also put to use: the hop must come out at one sample or more,
            // or the analysis could not advance, and at no more than a frame.
            Analysis a(s, 1);
            a.SetGeometry(10, 0);
            a.Reconfigure(48000.0f);
            EXPECT_GE(a.GetHop(), 1u);
            EXPECT_LE(a.GetHop(), a.GetFrameLength());
            continue;
        }
        try {
            ValidateSettings(s, "Spec");
            // Reached only when nothing was thrown; without it a setting wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << "accepted " << c.window << " " << c.overlap << " " << c.hopMs;
        } catch (const Korvane::CException& e) {
            const std::string what = e.what();
            // The name handed to ValidateSettings has to open the message, which tells the user
            // which widget is meant.
            EXPECT_EQ(what.rfind("Spec: ", 0), 0u) << what;
            EXPECT_NE(what.find(expected), std::string::npos) << what;
        }
    }
}

TEST(SpectrumAnalysis, FrequencyRangeIsLimited)
{
    Settings s;
    s.minFrequency = 0.5f;
    s.maxFrequency = 30000.0f;
    // Validation corrects the settings in place instead of throwing when the range is too wide, so
    // the caller must go on with the same object.
    ValidateSettings(s, "Spec");
    EXPECT_EQ(s.minFrequency, 1.0f);
    EXPECT_EQ(s.maxFrequency, 22050.0f);
    // At 44.1 kHz the top is further limited to half the rate less a bin.
    Analysis a(s, 1);
    a.SetGeometry(300, 0);
    a.Reconfigure(44100.0f);
    // The width of a bin: 2.69 Hz, rounded up to 3, so the top is 22047 Hz.
    const float delta = 22050.0f / 8192.0f;
    EXPECT_FLOAT_EQ(a.GetHighFrequency(), 22050.0f - std::ceil(delta));
    EXPECT_FLOAT_EQ(a.GetCentres().front(), 1.0f);
    EXPECT_NEAR(a.GetCentres().back(), a.GetHighFrequency(), 0.05f);
    // The upper edge of the last band would lie above its centre; it is held at the top so that no
    // band reaches half the sample rate.
    EXPECT_LE(a.GetEdges().back(), 22050.0f - std::ceil(delta));
}

TEST(SpectrumAnalysis, PointLayoutOnBothAxes)
{
    for (bool log : {true, false}) {
        Settings s;
        s.logAxis = log;
        s.minFrequency = 20.0f;
        s.maxFrequency = 20000.0f;
        Analysis a(s, 1);
        // 101 points make 100 steps, so point 50 is exactly in the middle of the axis.
        a.SetGeometry(101, 0);
        a.Reconfigure(48000.0f);
        const auto& c = a.GetCentres();
        const auto& e = a.GetEdges();
        ASSERT_EQ(c.size(), 101u);
        ASSERT_EQ(e.size(), 102u);
        EXPECT_FLOAT_EQ(c.front(), 20.0f);
        EXPECT_NEAR(c.back(), 20000.0f, 20000.0f * 1e-4f);
        // Each centre lies strictly inside its own band, so no band is empty or turned round.
        for (std::size_t i = 0; i < c.size(); ++i) {
            EXPECT_LT(e[i], c[i]) << i;
            EXPECT_GT(e[i + 1], c[i]) << i;
        }
        // The middle point: geometric or arithmetic middle.
        EXPECT_NEAR(c[50], log ? std::sqrt(20.0f * 20000.0f) : 10010.0f, c[50] * 1e-3f);
        // The frequency position agrees with the centres (fast logarithm).
        EXPECT_NEAR(a.PointX(c[50]), 50.0f, 0.05f);
        // PointX counts in points from the first centre: the limits of the range map to 0 and 100,
        // not to 101.
        EXPECT_NEAR(a.PointX(20.0f), 0.0f, 0.05f);
        EXPECT_NEAR(a.PointX(20000.0f), 100.0f, 0.05f);
    }
    // A linear axis from 1 Hz: the lowest edge would be negative and is 0.
    Settings s;
    s.logAxis = false;
    Analysis a(s, 1);
    a.SetGeometry(10, 0);
    a.Reconfigure(48000.0f);
    // Ten points leave steps of many hertz, so half a step below 1 Hz is under zero.
    EXPECT_EQ(a.GetEdges().front(), 0.0f);
    EXPECT_GT(a.GetEdges()[1], 1.0f);
}

TEST(SpectrumAnalysis, FastLogarithmIsCloseToTheExactOne)
{
    // The values cover exact powers of two, points between them, and 0.25, whose logarithm is
    // negative.
    for (float x : {1.0f, 1.5f, 2.0f, 3.0f, 10.0f, 440.0f, 1000.0f, 22050.0f, 0.25f})
        EXPECT_NEAR(FastLog10(x), std::log10(x), 2e-3f) << x;
}

TEST(SpectrumAnalysis, LogGridBetween20HzAnd20kHz)
{
    Settings s;
    s.minFrequency = 20.0f;
    s.maxFrequency = 20000.0f;
    Analysis a(s, 1);
    a.SetGeometry(500, 0);
    a.Reconfigure(48000.0f);
    const Grid& g = a.GetGrid();
    ASSERT_EQ(g.bold.size(), 3u);
    EXPECT_EQ(g.bold[0].label, "100Hz");
    EXPECT_EQ(g.bold[1].label, "1kHz");
    EXPECT_EQ(g.bold[2].label, "10kHz");
    EXPECT_NEAR(g.bold[0].x, a.PointX(100.0f), 1e-4f);
    // log10(1000 / 20) = 1.699 of three decades, so 1 kHz sits near 282.6. The wide tolerance
    // leaves room for the fast logarithm: 0.002 of a decade is already 0.33 points here.
    EXPECT_NEAR(g.bold[1].x, std::log10(50.0f) / 3.0f * 499.0f, 0.5f);  // three decades over 499
    // 30 .. 90, 200 .. 900, 2k .. 9k, then 20k and beyond (outside).
    std::vector<float> expected;
    // The lines at 100 Hz, 1 kHz and 10 kHz are bold and must not appear again among the thin
    // ones. That leaves 7 + 8 + 8 + 4 = 27.
    for (int f = 30; f <= 90; f += 10)
        expected.push_back(static_cast<float>(f));
    for (int f = 200; f <= 900; f += 100)
        expected.push_back(static_cast<float>(f));
    for (int f = 2000; f <= 9000; f += 1000)
        expected.push_back(static_cast<float>(f));
    for (int f = 20000; f <= 50000; f += 10000)
        expected.push_back(static_cast<float>(f));
    ASSERT_EQ(g.thin.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(g.thin[i].x, a.PointX(expected[i]), 1e-3f) << expected[i];
        // The leading digit: 800 / 100 = 8. The 0.5 rounds, because the float division may fall
        // just below a whole number.
        const int lead = static_cast<int>(expected[i] / std::pow(10.0f, std::floor(std::log10(expected[i]))) + 0.5f);
        // The lines for 8 and 9 in a decade get a row factor of 1, the others 0.
        EXPECT_EQ(g.thin[i].labelRowFactor, (lead == 8 || lead == 9) ? 1.0f : 0.0f) << expected[i];
    }
    // The last point is 499, so whoever draws the grid has to expect positions beyond it.
    EXPECT_GT(g.thin.back().x, 499.0f);  // past the top: outside the drawing
}

TEST(SpectrumAnalysis, LinearGridBetween0And20kHz)
{
    Settings s;
    s.logAxis = false;
    s.minFrequency = 1.0f;
    s.maxFrequency = 20000.0f;
    Analysis a(s, 1);
    a.SetGeometry(400, 0);
    a.Reconfigure(48000.0f);
    const Grid& g = a.GetGrid();
    ASSERT_EQ(g.bold.size(), 4u);
    const char* labels[] = {"5kHz", "10kHz", "15kHz", "20kHz"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(g.bold[i].label, labels[i]);
    // Every 1 kHz from 1 to 19 without the bold 5, 10 and 15: 19 - 3 = 16.
    ASSERT_EQ(g.thin.size(), 16u);
    // The axis starts at 1 Hz, not at 0, so the 1 kHz line is 999 Hz along it: 19.98 points.
    EXPECT_NEAR(g.thin[0].x, 999.0f * 400.0f / 19999.0f, 0.01f);
    EXPECT_NEAR(g.thin[4].x, 5999.0f * 400.0f / 19999.0f, 0.01f);  // 5 kHz is bold
}

TEST(SpectrumAnalysis, DbLinesAndGridRange)
{
    // The lines are multiples of the step, going down. After -156 the next would be -168, below
    // the bottom.
    EXPECT_EQ(DbLineValues(0.0f, -160.0f, 12),
              (std::vector<int>{0, -12, -24, -36, -48, -60, -72, -84, -96, -108, -120, -132, -144, -156}));
    EXPECT_EQ(DbLineValues(6.0f, -90.0f, 12), (std::vector<int>{0, -12, -24, -36, -48, -60, -72, -84}));
    // In C++ the remainder keeps the sign of the dividend, so -5 % 10 is -5 and the first value is
    // 0. The bottom value -30 is a multiple of 10 but is not listed.
    EXPECT_EQ(DbLineValues(-5.0f, -30.0f, 10), (std::vector<int>{-5 - (-5 % 10), -10, -20}));
    // A step of 0 gives no lines instead of a division by zero.
    EXPECT_TRUE(DbLineValues(0.0f, -100.0f, 0).empty());
    float top = 0, bottom = 0;
    // The empty range is what remains when no level has been seen; a fixed range of 40 dB stands
    // in for it.
    GridRange(kEmptyRangeMin, kEmptyRangeMax, top, bottom);
    EXPECT_EQ(top, -180.0f);
    EXPECT_EQ(bottom, -220.0f);
    // The arguments come as minimum and maximum, the results as top and bottom. -400 is raised to
    // -280 and 50 lowered to 36.
    GridRange(-400.0f, 50.0f, top, bottom);
    EXPECT_EQ(top, 36.0f);
    EXPECT_EQ(bottom, -280.0f);
    GridRange(-90.0f, 6.0f, top, bottom);
    EXPECT_EQ(top, 6.0f);
    EXPECT_EQ(bottom, -90.0f);
}

TEST(SpectrumAnalysis, CurveHeightsAutomaticRangeAndAlphas)
{
    const std::vector<float> levels = {-300.0f, -90.0f, -42.0f, 6.0f, 60.0f};
    std::vector<float> work, heights, alphas;
    CurveSettings cs;
    float lo = -90.0f, hi = 6.0f;
    // The empty kernel turns smoothing off. The range of 96 dB over a height of 96 makes one unit
    // per dB: -42 dB is 48 above -90, while -300 and 60 stop at the ends.
    BuildCurve(levels, {}, 5, cs, lo, hi, 96.0f, work, heights, alphas);
    EXPECT_EQ(heights, (std::vector<float>{0.0f, 0.0f, 48.0f, 96.0f, 96.0f}));
    cs.clip = false;
    BuildCurve(levels, {}, 5, cs, lo, hi, 96.0f, work, heights, alphas);
    // Without clipping the curve leaves the drawing: 60 + 90 = 150 on a height of 96.
    EXPECT_FLOAT_EQ(heights[4], 150.0f);
    // The automatic range stays inside -280 .. 36 dB.
    cs.autoScale = true;
    cs.clip = true;
    // The range is read and written by BuildCurve. Starting from the empty one lets the levels
    // alone decide, here -300 and 60 before the limits apply.
    lo = kEmptyRangeMin;
    hi = kEmptyRangeMax;
    BuildCurve(levels, {}, 5, cs, lo, hi, 100.0f, work, heights, alphas);
    EXPECT_EQ(lo, -280.0f);
    EXPECT_EQ(hi, 36.0f);
    // Gradient: alphas from the range, through the exponential mapping.
    cs = {};
    cs.mode = DisplayMode::Gradient;
    lo = -90.0f;
    hi = 6.0f;
    BuildCurve(levels, {}, 5, cs, lo, hi, 96.0f, work, heights, alphas);
    // -42 dB is half way between -90 and 6.
    EXPECT_FLOAT_EQ(alphas[2], 0.5f);
    cs.expAlpha = true;
    BuildCurve(levels, {}, 5, cs, lo, hi, 96.0f, work, heights, alphas);
    // (exp(4 * 0.5) - 1) / (exp(4) - 1) = 6.389 / 53.6 = 0.119: the mapping darkens the middle but
    // keeps 0 at 0 and 1 at 1.
    EXPECT_NEAR(alphas[2], (std::exp(2.0f) - 1.0f) / (std::exp(4.0f) - 1.0f), 1e-6f);
    EXPECT_FLOAT_EQ(alphas[3], 1.0f);
    EXPECT_FLOAT_EQ(alphas[0], 0.0f);
}

TEST(SpectrumAnalysis, SmoothingKeepsAFlatCurveAndSpreadsAPeak)
{
    const std::vector<float> kernel = SmoothingKernel(2.0f);
    // 2 * L + 1 weights, one for the point itself and L on each side.
    ASSERT_EQ(kernel.size(), 9u);  // L = 4
    float sum = 0.0f;
    for (float v : kernel)
        sum += v;
    // Only weights that add up to 1 leave a flat curve at its level.
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_TRUE(SmoothingKernel(0.0f).empty());
    // Padded levels: 4 + 20 + 4, flat at -40 dB with one peak.
    std::vector<float> padded(28, -40.0f);
    std::vector<float> work, heights, alphas;
    CurveSettings cs;
    float lo = -100.0f, hi = 0.0f;
    // The levels carry L extra points at each end, so the kernel never reads outside them; the
    // count given is that of the drawn points, 20. At -40 dB in -100 .. 0 each height is 60.
    BuildCurve(padded, kernel, 20, cs, lo, hi, 100.0f, work, heights, alphas);
    for (float h : heights)
        EXPECT_NEAR(h, 60.0f, 1e-3f);
    // The padding shifts the index: drawn point 10 is element 14.
    padded[4 + 10] = 0.0f;
    BuildCurve(padded, kernel, 20, cs, lo, hi, 100.0f, work, heights, alphas);
    EXPECT_GT(heights[10], heights[9]);
    EXPECT_GT(heights[9], 60.0f);
    EXPECT_NEAR(heights[9], heights[11], 1e-3f);
    EXPECT_LT(heights[10], 100.0f);
    // Point 0 is ten away from the peak and the kernel reaches only four, so nothing of it arrives
    // here.
    EXPECT_NEAR(heights[0], 60.0f, 1e-3f);
}

TEST(SpectrumAnalysis, FrameLabelsOfFrequencies)
{
    EXPECT_EQ(FrequencyLabel(100.0f), "100Hz");
    // The unit changes at 1000 itself, so it reads 1kHz and not 1000Hz.
    EXPECT_EQ(FrequencyLabel(1000.0f), "1kHz");
    EXPECT_EQ(FrequencyLabel(10000.0f), "10kHz");
    EXPECT_EQ(FrequencyLabel(15000.0f), "15kHz");
    EXPECT_EQ(FrequencyLabel(50.0f), "50Hz");
}

TEST(SpectrumAnalysis, DisplayModeNames)
{
    DisplayMode m = DisplayMode::Curve;
    EXPECT_TRUE(ParseDisplayMode("plain-curve-outlined", m));
    EXPECT_EQ(m, DisplayMode::PlainCurveOutlined);
    EXPECT_TRUE(ParseDisplayMode("gradient", m));
    EXPECT_EQ(m, DisplayMode::Gradient);
    // An unknown name returns false and leaves the mode as it was, so the caller's earlier value
    // or default survives.
    EXPECT_FALSE(ParseDisplayMode("bars", m));
    EXPECT_EQ(m, DisplayMode::Gradient);
}

}  // namespace
