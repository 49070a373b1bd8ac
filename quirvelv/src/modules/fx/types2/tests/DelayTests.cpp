#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "TestHelpers.h"
#include "fx_types2/Delay.h"
#include "fx_types2/FxTypes2.h"
#include "fx_types2/Types2Rows.h"

using namespace fxtest;
using Korvane::fw_dsp::Delay;
using Korvane::quirvel_fx::DelayFX;
namespace rows = Korvane::quirvel_fx::rows;

namespace {
using DelayDsp = Delay<16, 48000, 14, 1000>;

std::uint16_t TempoMacro(double bpm) { return static_cast<std::uint16_t>(((bpm - 30.0) / 210.0) * 65535.0); }

struct DelayFixture {
    Arenas a;
    DelayFX fx{a.single};
    DelayDsp& dsp() { return fx.inner; }

    DelayFixture() { fx.Init(); }
    // Slot knobs: time macro, feedback, dry/wet, type; then the tempo.
    void Knobs(std::uint16_t time, std::uint16_t feedback, std::uint16_t dryWet, int type, double bpm)
    {
        const std::uint16_t v[5] = {time, feedback, dryWet, ChoiceRaw(type, 12, 5), TempoMacro(bpm)};
        for (int i = 0; i < 5; ++i) {
            fx.SetParam(i, v[i]);
            fx.SetParamChanged(i, true);
        }
        fx.ProcessParams();
        fx.Reset();  // settle the time glide
    }
};

// Index of the largest |x| in [from, to).
std::size_t PeakIndex(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

double Energy(const std::vector<float>& x, std::size_t centre, std::size_t half)
{
    double e = 0.0;
    for (std::size_t i = centre > half ? centre - half : 0; i < centre + half && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}
}  // namespace

TEST(Delay, SyncedTimeFollowsTempoAndDivision)
{
    struct Case {
        double bpm;
        int division;
        double expectedMs;
    };
    const Case cases[] = {
        {120.0, 10, 500.0},     // 1/4 at 120
        {120.0, 13, 1000.0},    // 1/2 at 120
        {90.0, 7, 1000.0 / 3},  // 1/8 at 90
        {30.0, 15, 750.0},      // 3/4 at 30 is 6000 ms, halved three times
        {240.0, 0, 250.0 / 12}, // 1/48 at 240
        {60.0, 12, 750.0},      // 3/8 at 60 is 1500 ms, halved once
    };
    for (const Case& c : cases) {
        DelayFixture f;
        f.Knobs(static_cast<std::uint16_t>(c.division * 4096), 0, 65532, 1, c.bpm);
        EXPECT_NEAR(f.dsp().tempo, c.bpm, 0.01) << c.bpm;
        EXPECT_TRUE(f.dsp().sync);
        EXPECT_NEAR(f.dsp().syncedMs, c.expectedMs, 0.01 * c.expectedMs) << c.bpm << " " << c.division;
        const Stereo out = RunModule(f.fx, Impulse(48000 * 21 / 20));
        const std::size_t expected = static_cast<std::size_t>(f.dsp().timeSmoother.current);
        EXPECT_NEAR(static_cast<double>(expected), c.expectedMs * 48.0, 0.01 * c.expectedMs * 48.0 + 1.0);
        // Only the wet echo is heard (dry/wet fully wet), at the delay time.
        EXPECT_NEAR(static_cast<double>(PeakIndex(out.l, 0, out.size())), static_cast<double>(expected), 2.0)
            << c.bpm << " " << c.division;
        EXPECT_NEAR(static_cast<double>(PeakIndex(out.r, 0, out.size())), static_cast<double>(expected), 2.0);
    }
}

TEST(Delay, TempoEventOf120BpmMapsBackTo120)
{
    DelayFixture f;
    f.Knobs(0, 0, 0, 1, 120.0);
    EXPECT_EQ(TempoMacro(120.0), 28086);
    EXPECT_NEAR(f.dsp().tempo, 120.0f, 0.01f);
}

TEST(Delay, PingPongAlternatesBetweenSides)
{
    DelayFixture f;
    // free time, feedback 0.99, fully wet, type 4 (ping-pong, width 0.75)
    f.Knobs(20000, 65532, 65532, 4, 120.0);
    ASSERT_TRUE(f.dsp().pingPong);
    const std::size_t T = static_cast<std::size_t>(f.dsp().timeSmoother.current);
    ASSERT_GT(T, 100u);
    const Stereo out = RunModule(f.fx, Impulse(16 * ((5 * T) / 16 + 4), 1.0f, 0.0f));
    for (int echo = 1; echo <= 4; ++echo) {
        const double l = Energy(out.l, echo * T, 24);
        const double r = Energy(out.r, echo * T, 24);
        if (echo % 2 == 1)
            EXPECT_GT(l, 10.0 * r) << "echo " << echo;
        else
            EXPECT_GT(r, 10.0 * l) << "echo " << echo;
    }
}

TEST(Delay, DryWetCrossfadeExtremes)
{
    // m = 2 x mapped dry/wet: 0 only dry, 1 dry plus wet, 2 only wet.
    struct Case {
        std::uint16_t raw;
        float dryGain;
        bool wetHeard;
    };
    const Case cases[] = {{0, 1.0f, false}, {32766, 1.0f, true}, {65532, 0.0f, true}};
    for (const Case& c : cases) {
        DelayFixture f;
        f.Knobs(20000, 0, c.raw, 0, 120.0);
        const std::size_t T = static_cast<std::size_t>(f.dsp().timeSmoother.current);
        const Stereo in = Impulse(16 * (T / 16 + 8));
        const Stereo out = RunModule(f.fx, in);
        EXPECT_NEAR(out.l[0], c.dryGain, 1e-3f) << c.raw;
        EXPECT_EQ(Energy(out.l, T, 24) > 1e-3, c.wetHeard) << c.raw;
    }
}

TEST(Delay, TimeIsClampedAndSyncedTimesHalved)
{
    struct Case {
        float ms, offset, expected;
    };
    const Case cases[] = {
        {2.0f, -50.0f, 46.0f}, {0.0f, -50.0f, 4.8f}, {1000.0f, 0.0f, 48000.0f}, {1000.05f, 50.0f, 48000.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DelayDsp::ClampedSamples(c.ms, c.offset), c.expected) << c.ms << " " << c.offset;
    EXPECT_FLOAT_EQ(DelayDsp::SyncedTimeMs(30.0f, 15), 750.0f);
    EXPECT_LE(DelayDsp::SyncedTimeMs(0.0f, 15), 1000.01044f);  // no division by zero
    EXPECT_TRUE(std::isfinite(DelayDsp::SyncedTimeMs(std::nanf(""), 3)));
}

TEST(Delay, ExtremeTimesNeverLeaveTheLines)
{
    // Longest time with the widest spread, then a sweep down to the
    // shortest: interpolated reads reach two cells past the distance.
    DelayFixture f;
    f.Knobs(0xFFFF, 0xFFFF, 0xFFFF, 2, 30.0);
    f.dsp().values[DelayDsp::kSpread] = 0xFFFF;
    f.dsp().values[DelayDsp::kTimeOffset] = 0xFFFF;
    f.dsp().changed[DelayDsp::kSpread] = f.dsp().changed[DelayDsp::kTimeOffset] = 1;
    f.fx.inner.DelayDsp::ProcessParams();
    EXPECT_FLOAT_EQ(f.dsp().timeSmoother.target, DelayDsp::kMaxSamples);
    Stereo out = RunModule(f.fx, Noise(48000 * 2, 1.0f));
    EXPECT_TRUE(AllFinite(out));
    f.fx.SetParam(0, 0);
    f.fx.SetParamChanged(0, true);
    out = RunModule(f.fx, Noise(48000, 1.0f));
    EXPECT_TRUE(AllFinite(out));
    EXPECT_LT(MaxAbs(out), 200.0f);
}

TEST(Delay, TypeRowsAndTypeChangeClearsEchoes)
{
    for (int type = 0; type < 12; ++type) {
        DelayFixture f;
        f.Knobs(20000, 40000, 65532, type, 120.0);
        const auto& row = Korvane::quirvel_fx::QuirvDelay<16, 48000>::kTypes[type];
        EXPECT_EQ(f.dsp().sync, row.sync) << type;
        EXPECT_EQ(f.dsp().pingPong, row.pingPong) << type;
        EXPECT_NEAR(f.dsp().spread, row.spread, 1e-4f) << type;
        EXPECT_NEAR(f.dsp().width, row.width, 1e-4f) << type;
        EXPECT_NEAR(rows::kDelay[DelayDsp::kLowCut].ToPlain(f.dsp().Normalized(DelayDsp::kLowCut)), row.lowCut,
                    0.01f * row.lowCut);
        EXPECT_NEAR(rows::kDelay[DelayDsp::kHighCut].ToPlain(f.dsp().Normalized(DelayDsp::kHighCut)), row.highCut,
                    0.01f * row.highCut);
        // The zero time offset set on initialisation.
        EXPECT_NEAR(f.dsp().timeOffset, 0.0f, 0.01f) << type;
    }
    DelayFixture f;
    f.Knobs(20000, 60000, 65532, 0, 120.0);
    RunModule(f.fx, Noise(4800, 0.5f));
    f.fx.SetParam(3, ChoiceRaw(6, 12, 5));
    f.fx.SetParamChanged(3, true);
    EXPECT_EQ(MaxAbs(RunModule(f.fx, Stereo(48000))), 0.0f);
}

TEST(Delay, BothLinesFillTheSingleInstanceArenaExactly)
{
    Arenas a;
    DelayFX fx(a.single);
    EXPECT_EQ(a.single.Used(), Korvane::quirvel_fx::kSingleArenaBytes);
    EXPECT_EQ(fx.inner.left.Capacity(), DelayDsp::kLeftCapacity);
    EXPECT_EQ(fx.inner.right.Capacity(), DelayDsp::kRightCapacity);
}

// Silent lines skip the loop for blocks of +0 input: the output and the
// state handed to the next sound must be those of the full loop, bit for
// bit, from silent lines at the start and after echoes that died out, also
// when time and feedback, or the mix, glide through the silence after the
// zeros have filled both rings.
TEST(Delay, SilenceSkipMatchesTheFullLoop)
{
    struct Case {
        const char* name;
        int type;
        std::uint16_t feedback;
        bool echoesDieOut;  // within the six seconds between the bursts
        bool glideInSilence = false;  // new time and feedback just before the second burst
        bool mixGlideInSilence = false;  // a new mix just before the second burst
    };
    const Case cases[] = {
        {"plain, no feedback", 6, 0, true},
        {"ping-pong with feedback", 5, 30000, false},
        {"plain, time gliding in the silence", 6, 0, true, true},
        {"plain, mix gliding in the silence", 6, 0, true, false, true},
    };
    for (const Case& c : cases) {
        DelayFixture skip;
        DelayFixture full;
        full.dsp().skipSilence = false;
        skip.Knobs(20000, c.feedback, 40000, c.type, 120.0);
        full.Knobs(20000, c.feedback, 40000, c.type, 120.0);
        // Signed zeros (never skipped), a burst, a long silence, a burst.
        const Stereo in = fxtest::BurstSilenceBurst(5, false);
        Stereo outFull;
        bool ringsZeroed = false;
        std::size_t start = 0;  // of the block the skipping side runs next
        const bool skipped = fxtest::RunSkipAgainstFull(
            in,
            [&](float** ins, float** outs) {
                // Both sides have taken the same blocks here: the states the
                // second burst meets, halfway through the glide, must agree.
                if (c.glideInSilence && start == 48000 * 7) {
                    EXPECT_EQ(skip.dsp().timeSmoother.current, full.dsp().timeSmoother.current);
                    EXPECT_EQ(skip.dsp().feedbackSmoother.current, full.dsp().feedbackSmoother.current);
                    EXPECT_NE(full.dsp().timeSmoother.current, full.dsp().timeSmoother.target);
                }
                if (c.mixGlideInSilence && start == 48000 * 7) {
                    EXPECT_EQ(skip.dsp().mixSmoother.current, full.dsp().mixSmoother.current);
                    EXPECT_NE(full.dsp().mixSmoother.current, full.dsp().mixSmoother.target);
                }
                if (c.mixGlideInSilence && start == 48000 * 7 - 160) {
                    for (DelayFixture* f : {&skip, &full}) {
                        f->fx.SetParam(2, 5000);
                        f->fx.SetParamChanged(2, true);
                        f->fx.ProcessParams();
                    }
                }
                if (c.glideInSilence && start == 48000 * 7 - 1600) {
                    for (DelayFixture* f : {&skip, &full}) {
                        for (const auto& [knob, value] : {std::pair{0, 45000}, std::pair{1, 20000}}) {
                            f->fx.SetParam(knob, static_cast<std::uint16_t>(value));
                            f->fx.SetParamChanged(knob, true);
                        }
                        f->fx.ProcessParams();
                    }
                }
                skip.dsp().DelayDsp::Process(ins, outs);
                ringsZeroed = ringsZeroed || (skip.dsp().left.ZeroFilled() && skip.dsp().right.ZeroFilled());
                start += 16;
            },
            [&](float** ins, float** outs) { full.dsp().DelayDsp::Process(ins, outs); },
            [&](std::size_t) { return skip.dsp().silentRun >= DelayDsp::kRightCapacity; }, c.name, &outFull);
        EXPECT_GT(MaxAbs(outFull), 0.01f) << c.name;
        if (c.echoesDieOut) {
            EXPECT_TRUE(skipped) << c.name << ": the echoes never fell silent";
            EXPECT_TRUE(ringsZeroed) << c.name << ": the silence never filled the rings with zeros";
        }
    }
}
