#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FxTestUtil.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace fxtest;

namespace {

// Chorus and flanger behind the same wrapper interface.
struct ModDelayFixture {
    Arenas mem;
    ChorusEffect chorus{mem.engine};
    FlangerEffect flanger{mem.triple};
    ModDelayFixture()
    {
        chorus.Init();
        flanger.Init();
        chorus.Activate();
        flanger.Activate();
    }
    IQuirvFXModule& Get(bool isFlanger) { return isFlanger ? static_cast<IQuirvFXModule&>(flanger) : chorus; }
    // Switches the inner high and low cuts off so that the tap is the plain
    // interpolated delay.
    void FiltersOff(bool isFlanger)
    {
        auto set = [](auto& inner) {
            inner.values[10] = 0;
            inner.changed[10] = 1;
            inner.values[11] = 0;
            inner.changed[11] = 1;
        };
        if (isFlanger)
            set(flanger.inner);
        else
            set(chorus.inner);
    }
};

// The delay in samples seen by a slowly rising ramp: wet-only output of
// x[n] = n * scale is (n - p) * scale * wet.
std::vector<double> DelayTrace(const std::vector<float>& in, const std::vector<float>& out, double scale,
                               double wetGain)
{
    std::vector<double> p(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        p[i] = (static_cast<double>(in[i]) - static_cast<double>(out[i]) / wetGain) / scale;
    return p;
}

std::vector<float> Ramp(std::size_t n, double scale)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(static_cast<double>(i) * scale);
    return v;
}

}  // namespace

struct MixCase {
    const char* name;
    bool flanger;
    std::uint16_t mix;
    bool expectDryOnly;
};

class ModDelayMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(ModDelayMix, DryAndWetExtremes)
{
    const MixCase c = GetParam();
    ModDelayFixture f;
    IQuirvFXModule& fx = f.Get(c.flanger);
    Runner run(fx);
    run.Knob(0, 20000);  // rate
    run.Knob(2, c.mix);
    std::vector<float> in = Noise(48 * 16), outL, outR;
    std::vector<float> inR = Noise(48 * 16, 0.5, 777);
    run.Run(in, inR, {}, outL, outR);
    if (c.expectDryOnly) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_NEAR(outL[i], in[i], 1e-6f) << i;
            ASSERT_NEAR(outR[i], inR[i], 1e-6f) << i;
        }
    } else {
        // No dry part: an impulse produces nothing before the shortest tap
        // (at least two samples) and the output is not the input.
        std::vector<float> imp(64 * 16, 0.0f);
        Runner again(fx);
        again.Idle(400);  // let the lines run empty
        const std::size_t at = 16 * 10;
        imp[at] = 1.0f;
        again.Run(imp, imp, {}, outL, outR);
        EXPECT_NEAR(outL[at], 0.0f, 1e-4f);
        EXPECT_NEAR(outR[at], 0.0f, 1e-4f);
        EXPECT_NEAR(outL[at + 1], 0.0f, 1e-4f);
        double energy = 0.0;
        for (float x : outL)
            energy += x * x;
        EXPECT_GT(energy, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, ModDelayMix,
                         ::testing::Values(MixCase{"chorus_dry", false, 0, true},
                                           MixCase{"chorus_wet", false, 65532, false},
                                           MixCase{"flanger_dry", true, 0, true},
                                           MixCase{"flanger_wet", true, 65532, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    bool flanger;
    std::uint16_t type;   // macro 3
    std::uint16_t depth;  // macro 1 (chorus only: the flanger's macro 1 is feedback)
    double minDelay;      // samples
    double maxDelay;
};

class ModDelayRange : public ::testing::TestWithParam<RangeCase> {};

// The read position sweeps delay - depth .. delay + depth and never leaves it.
TEST_P(ModDelayRange, DelayModulationStaysInRange)
{
    const RangeCase c = GetParam();
    ModDelayFixture f;
    IQuirvFXModule& fx = f.Get(c.flanger);
    Runner run(fx);
    run.Knob(0, 40000);  // a few Hz
    if (!c.flanger)
        run.Knob(1, c.depth);
    run.Knob(2, 65532);  // wet only
    run.Knob(3, c.type);
    f.FiltersOff(c.flanger);
    const double scale = 0.01;
    const std::size_t n = 48000 * 2;
    std::vector<float> in = Ramp(n, scale), outL, outR;
    run.RunMono(in, outL, outR);
    const double wet = std::sin(65532.0 * 2.3969913e-5);
    const std::vector<double> p = DelayTrace(in, outL, scale, wet);
    double lo = 1e9, hi = -1e9;
    for (std::size_t i = 4800; i < n; ++i) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
    EXPECT_NEAR(lo, c.minDelay, 1.0);
    EXPECT_NEAR(hi, c.maxDelay, 1.0);
    EXPECT_GE(lo, 2.0 - 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ModDelayRange,
    ::testing::Values(
        // chorus type 4: one voice, 3 ms = 144 samples; depth 2 ms = 96 samples
        RangeCase{"chorus_3ms_depth2", false, 65532, static_cast<std::uint16_t>(2.0 / 7.0 * 65532 + 0.5), 48, 240},
        // depth above the delay is limited to delay - 2 samples
        RangeCase{"chorus_depth_limited", false, 65532, 65532, 2, 286},
        // flanger type 0: delay 0.7363 ms = 35.34 samples, depth 0.5557 ms = 26.67 samples
        RangeCase{"flanger_type0", true, 0, 0, 35.34 - 26.67, 35.34 + 26.67}),
    [](const auto& info) { return std::string(info.param.name); });

struct SyncCase {
    double bpm;
    double expectedHz;  // a quarter bar = one beat
};

class FlangerSync : public ::testing::TestWithParam<SyncCase> {};

// The synced flanger's sweep follows the tempo that the engine writes into the
// fifth macro.
TEST_P(FlangerSync, SweepPeriodFollowsTempo)
{
    const SyncCase c = GetParam();
    ModDelayFixture f;
    IQuirvFXModule& fx = f.flanger;
    Runner run(fx);
    run.Knob(0, RawForChoice(16, 27, 13));  // division 1/4 bar
    run.Knob(2, 65532);
    run.Knob(3, 1 << 14);  // type 1: synced
    run.Knob(4, TempoMacro(c.bpm));
    f.FiltersOff(true);
    const double scale = 0.01;
    const std::size_t n = 48000 * 4;
    std::vector<float> in = Ramp(n, scale), outL, outR;
    run.RunMono(in, outL, outR);
    const double wet = std::sin(65532.0 * 2.3969913e-5);
    const std::vector<double> p = DelayTrace(in, outL, scale, wet);
    const double mid = 35.34;  // type 1 centre delay in samples
    // Upward crossings of the centre, with hysteresis against rounding noise.
    std::vector<std::size_t> ups;
    bool below = false;
    for (std::size_t i = 4800; i < n; ++i) {
        if (p[i] < mid - 5.0)
            below = true;
        else if (below && p[i] >= mid) {
            ups.push_back(i);
            below = false;
        }
    }
    ASSERT_GE(ups.size(), 3u);
    const double period = static_cast<double>(ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
    EXPECT_NEAR(48000.0 / period, c.expectedHz, c.expectedHz * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Tempos, FlangerSync,
                         ::testing::Values(SyncCase{60.0, 1.0}, SyncCase{120.0, 2.0}, SyncCase{180.0, 3.0}));

struct ChorusPresetCase {
    int type;
    double feedback, highCut;
    int voices;
    double delayMs;
};

class ChorusPresets : public ::testing::TestWithParam<ChorusPresetCase> {};

TEST_P(ChorusPresets, TypeSetsItsTableValues)
{
    const ChorusPresetCase c = GetParam();
    Arenas mem;
    ChorusEffect fx(mem.engine);
    fx.Init();
    fx.Activate();
    Runner run(fx);
    run.Knob(3, RawForChoice(c.type, 5, 2));
    run.Idle(1);
    auto& in = fx.inner;
    EXPECT_NEAR(in.Mapped(4), c.feedback, 1e-4);
    EXPECT_NEAR(in.Mapped(8), c.highCut, 0.5);
    EXPECT_NEAR(in.Mapped(3), c.delayMs, 1e-3);
    EXPECT_EQ(in.voices, c.voices);
    EXPECT_NEAR(in.delaySamples, c.delayMs * 48.0, 0.1);
    // Voices sit 5 ms apart and a half cycle apart in LFO phase.
    if (c.voices == 2) {
        EXPECT_FLOAT_EQ(in.extraDelay[1], 240.0f);
        EXPECT_NEAR(std::fmod(in.lfos[1].phase - in.lfos[0].phase + 2.0f, 1.0f), 0.5f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ChorusPresets,
                         ::testing::Values(ChorusPresetCase{0, 0.115, 10000, 2, 13}, ChorusPresetCase{1, 0.6, 10000, 2, 13},
                                           ChorusPresetCase{2, 0.115, 3000, 2, 13}, ChorusPresetCase{3, 0.6, 3000, 2, 13},
                                           ChorusPresetCase{4, 0.0, 10000, 1, 3}));

struct FlangerPresetCase {
    int type;
    double depthMs, offsetMs;  // offset after clamping to the 0.001..1 ms row
    std::uint16_t polarity;
    double lowCut;
    std::uint16_t sync;
    double delayMs;  // parameter 3 after clamping
};

class FlangerPresets : public ::testing::TestWithParam<FlangerPresetCase> {};

TEST_P(FlangerPresets, TypeSetsItsTableValuesClampedToRange)
{
    const FlangerPresetCase c = GetParam();
    Arenas mem;
    FlangerEffect fx(mem.triple);
    fx.Init();
    fx.Activate();
    Runner run(fx);
    run.Knob(3, static_cast<std::uint16_t>(c.type << 14));
    run.Idle(1);
    auto& in = fx.inner;
    EXPECT_NEAR(in.Mapped(14), c.depthMs, 1e-4);
    EXPECT_NEAR(in.Mapped(15), c.offsetMs, 1e-4);
    EXPECT_EQ(in.values[7], c.polarity);
    EXPECT_NEAR(in.Mapped(9), c.lowCut, c.lowCut * 1e-3);
    EXPECT_EQ(in.values[12], c.sync);
    EXPECT_NEAR(in.Mapped(1), c.depthMs, 1e-4);
    EXPECT_NEAR(in.Mapped(3), c.delayMs, 1e-4);
    // The offsets above the row's range are clamped, never wrapped into the
    // low 16 bits (which would give about 0.80 ms and 0.15 ms).
    EXPECT_LE(in.values[15], 65532);
    EXPECT_GE(in.Mapped(3), in.Mapped(15) - 1e-4);
    EXPECT_EQ(in.feedbackSign, c.polarity == 0 ? 1.0f : -1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FlangerPresets,
    ::testing::Values(FlangerPresetCase{0, 0.5557325, 0.18058623, 65535, 125, 0, 0.7363187},
                      FlangerPresetCase{1, 0.5557325, 0.18058623, 65535, 125, 65535, 0.7363187},
                      FlangerPresetCase{2, 0.34854597, 1.0, 0, 200, 0, 1.0},
                      FlangerPresetCase{3, 0.34854597, 1.0, 0, 200, 65535, 1.0}));

TEST(ConvertPlain, OutOfRangeValuesClampInsteadOfWrapping)
{
    const Korvane::fw_dsp::MappedParam* rows = FlangerRows();
    struct Case {
        float plain;
        std::uint16_t raw;
    } cases[] = {{2.7989326f, 65532}, {-5.0f, 0}, {0.001f, 0}, {1.0f, 65532}, {NAN, 0}, {INFINITY, 65532}};
    for (const auto& c : cases)
        EXPECT_EQ(PlainToRaw(rows[15], c.plain), c.raw) << c.plain;
    // Inside the range the value maps back to the plain value.
    EXPECT_NEAR(rows[15].ToPlain(PlainToRaw(rows[15], 0.5f) / 65532.0f), 0.5f, 1e-4f);
}

TEST(ModDelayType, ChangingTypeClearsTheLines)
{
    for (bool isFlanger : {false, true}) {
        ModDelayFixture f;
        IQuirvFXModule& fx = f.Get(isFlanger);
        Runner run(fx);
        run.Knob(2, 65532);
        std::vector<float> loud = Noise(16 * 50), outL, outR;
        run.RunMono(loud, outL, outR);
        ASSERT_GT(Rms(outL, 16 * 20), 0.01);
        run.Knob(3, isFlanger ? 32768 : 65532);
        std::vector<float> quiet(16 * 4, 0.0f);
        run.RunMono(quiet, outL, outR);
        for (float x : outL)
            ASSERT_EQ(x, 0.0f) << (isFlanger ? "flanger" : "chorus");
    }
}

struct MacroCase {
    const char* name;
    int type;
    std::vector<std::pair<int, int>> map;
};

class MacroMaps : public ::testing::TestWithParam<MacroCase> {};

// Each knob lands unscaled on its internal parameter.
TEST_P(MacroMaps, KnobsReachTheirInternalParameters)
{
    const MacroCase c = GetParam();
    Arenas mem;
    FXBuildResult built = BuildFxTypes1(FXBuildRequest{c.type, 0, mem.arenas});
    ASSERT_NE(built.module, nullptr);
    IQuirvFXModule& fx = *built.module;
    fx.Init();
    fx.Activate();
    fx.ProcessParams();
    std::uint16_t v = 1111;
    for (const auto& [macro, target] : c.map) {
        fx.SetParam(macro, v);
        fx.SetParamChanged(macro, true);
        v = static_cast<std::uint16_t>(v + 7001);
    }
    fx.ProcessParams();
    auto check = [&](const auto& inner) {
        std::uint16_t expect = 1111;
        for (const auto& [macro, target] : c.map) {
            EXPECT_EQ(inner.values[target], expect) << "macro " << macro;
            expect = static_cast<std::uint16_t>(expect + 7001);
        }
    };
    switch (c.type) {
    case kFxChorus:
        check(static_cast<ChorusEffect&>(fx).inner);
        break;
    case kFxFlanger:
        check(static_cast<FlangerEffect&>(fx).inner);
        break;
    case kFxPhaser:
        check(static_cast<PhaserEffect&>(fx).inner);
        break;
    case kFxSuperUnison:
        check(static_cast<SuperUnisonEffect&>(fx).inner);
        break;
    default:
        check(static_cast<VocoderEffect&>(fx).inner);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wrappers, MacroMaps,
    ::testing::Values(MacroCase{"chorus", kFxChorus, {{0, 0}, {1, 1}, {2, 2}, {3, 14}}},
                      MacroCase{"phaser", kFxPhaser, {{0, 0}, {1, 1}, {2, 2}, {3, 10}, {4, 9}}},
                      MacroCase{"flanger", kFxFlanger, {{0, 0}, {1, 4}, {2, 2}, {3, 16}, {4, 13}}},
                      MacroCase{"super_unison", kFxSuperUnison, {{0, 9}, {1, 8}, {2, 4}, {3, 10}}},
                      MacroCase{"vocoder", kFxVocoderSelf, {{0, 15}, {1, 16}, {2, 17}, {3, 18}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Silent lines skip the loop for blocks of silent input: the output and the
// state handed to the next sound must be those of the full loop, bit for
// bit, from silent lines at the start and after a tail that died out.
TEST(ModDelaySilence, SkipMatchesTheFullLoop)
{
    struct Case {
        const char* name;
        bool flanger;
        std::uint16_t type;  // knob 3
        bool tailDiesOut;    // to exact zeros within six seconds, flushing
    };
    // (The feedback chorus's tail does not reach exact zeros in that time.)
    const Case cases[] = {
        {"chorus with feedback", false, RawForChoice(1, 5, 2), false},
        {"chorus one voice", false, RawForChoice(4, 5, 2), true},
        {"flanger", true, 32768, true},
    };
    // Without flushing, an all-pass state can hang on at the smallest
    // denormal and the lines never fall silent again; the plug-in's audio
    // thread flushes denormals (FTZ and DAZ), where the tails die out.
    // Sets FTZ and DAZ while it lives (when asked), also on an early return.
    struct FlushGuard {
        explicit FlushGuard(bool on)
        {
#if defined(__SSE__) || defined(__x86_64__)
            saved = _mm_getcsr();
            if (on)
                _mm_setcsr(saved | 0x8040u);
#endif
        }
        ~FlushGuard()
        {
#if defined(__SSE__) || defined(__x86_64__)
            _mm_setcsr(saved);
#endif
        }
        unsigned int saved = 0;
    };
    for (const bool flush : {false, true}) {
        for (const Case& c : cases) {
            const FlushGuard guard(flush);
            ModDelayFixture skip;
            ModDelayFixture full;
            if (c.flanger)
                full.flanger.inner.skipSilence = false;
            else
                full.chorus.inner.skipSilence = false;
            auto linesSilent = [&](ModDelayFixture& f) {
                return c.flanger ? f.flanger.inner.SilentFor(f.flanger.inner.silentRun)
                                 : f.chorus.inner.SilentFor(f.chorus.inner.silentRun);
            };
            Runner runSkip(skip.Get(c.flanger));
            Runner runFull(full.Get(c.flanger));
            for (Runner* run : {&runSkip, &runFull}) {
                run->Knob(0, 30000);
                run->Knob(2, 40000);
                run->Knob(3, c.type);
            }
            // Signed zeros, a burst and a long silence; then a second burst.
            std::vector<float> firstL(48000 * 6, 0.0f), firstR(48000 * 6, 0.0f);
            std::vector<float> secondL(48000, 0.0f), secondR(48000, 0.0f);
            const std::vector<float> burst = Noise(2400, 0.5, 3);
            for (std::size_t i = 0; i < burst.size(); ++i) {
                firstL[4800 + i] = burst[i];
                firstR[4800 + i] = -burst[i];
                secondL[160 + i] = burst[i];
                secondR[160 + i] = burst[i];
            }
            for (std::size_t i = 1600; i < 3200; ++i)
                firstL[i] = firstR[i] = -0.0f;
            for (int part = 0; part < 2; ++part) {
                // The knobs move as the second part starts: the smoothers
                // glide through its first silent blocks, as in the full loop.
                if (part == 1) {
                    for (Runner* run : {&runSkip, &runFull}) {
                        run->Knob(0, 60000);
                        run->Knob(1, 50000);
                        run->Knob(2, 10000);
                    }
                }
                const std::vector<float>& inL = part == 0 ? firstL : secondL;
                const std::vector<float>& inR = part == 0 ? firstR : secondR;
                std::vector<float> skipL, skipR, fullL, fullR;
                runSkip.Run(inL, inR, {}, skipL, skipR);
                runFull.Run(inL, inR, {}, fullL, fullR);
                for (std::size_t i = 0; i < inL.size(); ++i) {
                    ASSERT_EQ(std::memcmp(&skipL[i], &fullL[i], sizeof(float)), 0)
                        << c.name << " left " << part << ":" << i;
                    ASSERT_EQ(std::memcmp(&skipR[i], &fullR[i], sizeof(float)), 0)
                        << c.name << " right " << part << ":" << i;
                }
                EXPECT_GT(Rms(fullL), 0.001) << c.name << " part " << part;
                // The first tail died out: the lines were proven silent again,
                // so the rest of the silence took the skip.
                if (part == 0 && flush && c.tailDiesOut) {
                    EXPECT_TRUE(linesSilent(skip)) << c.name << ": the tail never fell silent";
                }
            }
        }
    }
}

// WriteZeros(n) leaves a line exactly as n calls of Write(0.0f): contents,
// write position and fill, from every fill and position, across the wrap.
TEST(ArenaDelayLine, WriteZerosIsThatManyWritesOfZero)
{
    for (int before = 0; before <= 9; ++before) {
        for (std::uint32_t n : {0u, 1u, 3u, 7u, 16u}) {
            float a[7], b[7];
            for (int i = 0; i < 7; ++i)
                a[i] = b[i] = 99.0f;
            Korvane::fw_dsp::ArenaDelayLine bulk{0, 7, 0, a};
            Korvane::fw_dsp::ArenaDelayLine single{0, 7, 0, b};
            for (int i = 1; i <= before; ++i) {
                bulk.Write(static_cast<float>(i));
                single.Write(static_cast<float>(i));
            }
            bulk.WriteZeros(n);
            for (std::uint32_t k = 0; k < n; ++k)
                single.Write(0.0f);
            EXPECT_EQ(bulk.write, single.write) << before << " " << n;
            EXPECT_EQ(bulk.filled, single.filled) << before << " " << n;
            for (std::uint32_t back = 0; back <= 8; ++back)
                EXPECT_EQ(bulk.Read(back), single.Read(back)) << before << " " << n << " back " << back;
        }
    }
}

// The loop with the voices' channels in SIMD lanes gives the voice-by-voice
// loop's output bit for bit: random input (with silent stretches) and
// parameters that jump every few blocks, as the smoothers glide between
// them, with the second voice switched off and on again over a line that
// still holds its old state, and the cuts switched in and out.
TEST(ModDelayLanes, LanesMatchVoiceByVoiceLoop)
{
    for (const bool isFlanger : {false, true}) {
        ModDelayFixture laned;
        ModDelayFixture scalar;
        auto core = [&](ModDelayFixture& f, auto&& use) {
            if (isFlanger)
                use(f.flanger.inner);
            else
                use(f.chorus.inner);
        };
        core(laned, [](auto& c) { c.skipSilence = false; });
        core(scalar, [](auto& c) {
            c.skipSilence = false;
            c.laned = false;
        });
        Runner runLaned(laned.Get(isFlanger));
        Runner runScalar(scalar.Get(isFlanger));
        std::uint32_t seed = 2024;
        auto next = [&]() {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::uint16_t>(seed >> 16);
        };
        // Voices: two, one, two (the second voice's line kept from before),
        // then at random.
        const std::uint16_t voicesBySegment[] = {65535, 0, 65535};
        int voicesSeen[3] = {};
        for (int segment = 0; segment < 60; ++segment) {
            std::uint16_t set[14];
            for (auto& v : set)
                v = next();
            set[5] = segment < 3 ? voicesBySegment[segment] : set[5];
            set[12] = 0;  // free-running LFOs (the tempo is not driven here)
            core(laned, [&](auto& c) {
                for (int i = 0; i < 14; ++i) {
                    c.values[i] = set[i];
                    c.changed[i] = 1;
                }
            });
            core(scalar, [&](auto& c) {
                for (int i = 0; i < 14; ++i) {
                    c.values[i] = set[i];
                    c.changed[i] = 1;
                }
            });
            // The first segments outlast the longest line.
            const std::size_t n = kBlock * (segment < 3 ? 80 : 1 + next() % 40);
            std::vector<float> inL = Noise(n, 0.5, next()), inR = Noise(n, 0.8, next());
            if (next() % 4 == 0)
                std::fill(inL.begin(), inL.begin() + static_cast<std::ptrdiff_t>(n / 2), 0.0f);
            std::vector<float> lanedL, lanedR, scalarL, scalarR;
            runLaned.Run(inL, inR, {}, lanedL, lanedR);
            runScalar.Run(inL, inR, {}, scalarL, scalarR);
            core(laned, [&](auto& c) { ++voicesSeen[c.voices]; });
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(std::memcmp(&lanedL[i], &scalarL[i], sizeof(float)), 0)
                    << (isFlanger ? "flanger" : "chorus") << " left " << segment << ":" << i;
                ASSERT_EQ(std::memcmp(&lanedR[i], &scalarR[i], sizeof(float)), 0)
                    << (isFlanger ? "flanger" : "chorus") << " right " << segment << ":" << i;
            }
        }
        EXPECT_GT(voicesSeen[1], 0);
        if (!isFlanger) {
            EXPECT_GT(voicesSeen[2], 0);
        }
        // The states left behind match too, voices out of use included.
        core(laned, [&](auto& a) {
            core(scalar, [&](auto& b) {
                for (int v = 0; v < 3; ++v) {
                    for (int c = 0; c < 2; ++c) {
                        EXPECT_EQ(std::memcmp(&a.rampValue[v][c], &b.rampValue[v][c], sizeof(float)), 0);
                        EXPECT_EQ(std::memcmp(&a.lines[v][c].allpass, &b.lines[v][c].allpass, sizeof(float)), 0);
                        EXPECT_EQ(std::memcmp(&a.highCutState[v][c], &b.highCutState[v][c], sizeof(float)), 0);
                        EXPECT_EQ(std::memcmp(&a.lowCutState[v][c], &b.lowCutState[v][c], sizeof(float)), 0);
                        EXPECT_EQ(a.lines[v][c].write, b.lines[v][c].write);
                    }
                }
            });
        });
    }
}
