#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TestHelpers.h"
#include "fx_types2/Dattorro.h"
#include "fx_types2/Types2Rows.h"

using namespace fxtest;
using Korvane::fw_dsp::Dattorro;
using Korvane::quirvel_fx::QuirvReverb;
namespace rows = Korvane::quirvel_fx::rows;

namespace {
using ReverbDsp = Dattorro<16, 48000, 9>;

struct ReverbFixture {
    Arenas a;
    QuirvReverb<16, 48000> r{a.reverb};

    ReverbFixture()
    {
        r.Init();
        r.ProcessParams();  // applies the row defaults and type 0
    }
    void Set(int p, float plain)
    {
        r.values[p] = rows::RawFromPlain(rows::kReverb[p], plain);
        r.changed[p] = 1;
    }
    void SetRaw(int p, std::uint16_t v)
    {
        r.values[p] = v;
        r.changed[p] = 1;
    }
    // Applies and lets every smoother jump to its target.
    void Apply()
    {
        r.ProcessParams();
        r.ReverbDsp::Reset();
    }
};

std::size_t FirstAbove(const std::vector<float>& x, float threshold, std::size_t from = 1)
{
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i;
    return x.size();
}
}  // namespace

TEST(Reverb, ArenaIsExactlyTheThirteenLines)
{
    EXPECT_EQ(ReverbDsp::ArenaBytes(), Korvane::quirvel_fx::kReverbArenaBytes);
    Arenas a;
    QuirvReverb<16, 48000> r{a.reverb};
    EXPECT_EQ(a.reverb.Used(), a.reverb.Capacity());
}

TEST(Reverb, PredelayShiftsTheFirstEchoOfBothSides)
{
    const float predelays[] = {0.0f, 0.01f, 0.05f, 0.2f};
    for (float seconds : predelays) {
        ReverbFixture f;
        f.Set(ReverbDsp::kPredelay, seconds);
        f.SetRaw(ReverbDsp::kDryWet, 65532);
        f.Set(ReverbDsp::kSize, 1.0f);
        f.Apply();
        const std::int32_t p = f.r.predelaySamples;
        EXPECT_NEAR(p, seconds * 48000.0f, 2.0f + 0.002f * seconds * 48000.0f);
        const Stereo out = RunDsp<ReverbDsp>(f.r, Impulse(16 * 700));
        // Earliest taps: left reads the first tank delay, right the second.
        EXPECT_EQ(FirstAbove(out.l, 1e-6f), static_cast<std::size_t>(p + f.r.tapLeft[0] - 1)) << seconds;
        EXPECT_EQ(FirstAbove(out.r, 1e-6f), static_cast<std::size_t>(p + f.r.tapRight[0] - 1)) << seconds;
    }
}

TEST(Reverb, DecaySetsTheTailLength)
{
    auto tail = [](float decay) {
        ReverbFixture f;
        f.Set(ReverbDsp::kDecay, decay);
        f.SetRaw(ReverbDsp::kDryWet, 65532);
        f.Apply();
        Stereo in = Noise(48000 * 2, 0.5f);
        for (std::size_t i = 4800; i < in.size(); ++i)
            in.l[i] = in.r[i] = 0.0f;  // 0.1 s burst
        const Stereo out = RunDsp<ReverbDsp>(f.r, in);
        EXPECT_TRUE(AllFinite(out));
        return Rms(out.l, 4800 + 48000, 4800 + 72000);  // 1 to 1.5 s after the burst
    };
    const double longTail = tail(0.925f);
    const double shortTail = tail(0.2f);
    EXPECT_GT(longTail, 1e-3);
    EXPECT_GT(longTail, 10.0 * shortTail);
}

TEST(Reverb, ResetAndTypeChangeClearTheTail)
{
    enum How { kReset, kTypeChange };
    for (How how : {kReset, kTypeChange}) {
        ReverbFixture f;
        f.Set(ReverbDsp::kDecay, 0.9f);
        f.SetRaw(ReverbDsp::kDryWet, 65532);
        f.Apply();
        RunDsp<ReverbDsp>(f.r, Noise(4800, 0.5f));
        if (how == kReset) {
            f.r.Reset();
        } else {
            f.SetRaw(ReverbDsp::kType, fxtest::ChoiceRaw(2, 6, 2));
            f.r.ProcessParams();
        }
        const Stereo out = RunDsp<ReverbDsp>(f.r, Stereo(48000));
        EXPECT_EQ(MaxAbs(out), 0.0f) << (how == kReset ? "reset" : "type change");
    }
}

TEST(Reverb, DryWetExtremes)
{
    const Stereo in = Noise(4800, 0.5f);
    {
        ReverbFixture f;
        f.SetRaw(ReverbDsp::kDryWet, 0);
        f.Set(ReverbDsp::kDecay, 0.9f);
        f.Apply();
        const Stereo out = RunDsp<ReverbDsp>(f.r, in);
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(out.l[i], in.l[i]) << i;
            ASSERT_EQ(out.r[i], in.r[i]) << i;
        }
    }
    {
        // Fully wet: nothing of the dry input before the first echo.
        ReverbFixture f;
        f.r.values[ReverbDsp::kDryWet] = 65532;
        f.r.changed[ReverbDsp::kDryWet] = 1;
        f.Apply();
        const Stereo out = RunDsp<ReverbDsp>(f.r, in);
        const std::size_t first = static_cast<std::size_t>(f.r.predelaySamples + f.r.tapLeft[0] - 1);
        EXPECT_LT(Rms(out.l, 0, first), 1e-4 * Rms(in.l));
    }
}

TEST(Reverb, TypesSetTheirFiveParameters)
{
    for (int type = 0; type < 6; ++type) {
        ReverbFixture f;
        f.SetRaw(ReverbDsp::kType, ChoiceRaw(type, 6, 2));
        f.r.ProcessParams();
        const auto& row = QuirvReverb<16, 48000>::kTypes[type];
        EXPECT_NEAR(f.r.predelaySamples, row.predelaySeconds * 48000.0f, 0.01f * row.predelaySeconds * 48000.0f + 1.0f)
            << type;
        EXPECT_NEAR(f.r.sizeSmoother.target, row.size, 1e-3f) << type;
        EXPECT_NEAR(f.r.size, row.size, 1e-3f) << type;  // the type change clears: no glide
        EXPECT_NEAR(f.r.lowCut, row.lowCut, 0.01f * row.lowCut) << type;
        EXPECT_NEAR(f.r.highCut, row.highCut, 0.01f * row.highCut) << type;
        EXPECT_NEAR(f.r.depth, row.depth, 0.05f) << type;
    }
}

TEST(Reverb, ExtremeSettingsStayFiniteAndInsideTheLines)
{
    // Full-scale (0xFFFF) size, depth and predelay map slightly above their
    // ranges; every read must still land inside its line.
    ReverbFixture f;
    for (int p : {ReverbDsp::kSize, ReverbDsp::kModDepth, ReverbDsp::kPredelay, ReverbDsp::kDecay, ReverbDsp::kDryWet, ReverbDsp::kHighCut})
        f.SetRaw(p, 0xFFFF);
    f.Apply();
    for (int i = 1; i < ReverbDsp::kLineCount; ++i)
        EXPECT_LE(f.r.length[i], static_cast<std::int32_t>(ReverbDsp::kCapacity[i])) << i;
    const Stereo out = RunDsp<ReverbDsp>(f.r, Noise(48000, 1.0f));
    EXPECT_TRUE(AllFinite(out));
    EXPECT_LT(MaxAbs(out), 20.0f);

    // Smallest size with the deepest modulation: the modulated allpasses skip.
    ReverbFixture g;
    g.SetRaw(ReverbDsp::kSize, 0);
    g.SetRaw(ReverbDsp::kModDepth, 0xFFFF);
    g.SetRaw(ReverbDsp::kDryWet, 65532);
    g.Apply();
    EXPECT_TRUE(AllFinite(RunDsp<ReverbDsp>(g.r, Noise(9600, 1.0f))));
}

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

TEST(Reverb, ProcessLeavesTheThreadsFloatingPointModeAsItFoundIt)
{
    // Processing flushes subnormals internally; the caller's mode must be
    // back in place afterwards.
    ReverbFixture f;
    const unsigned int before = _mm_getcsr();
    RunDsp<ReverbDsp>(f.r, Noise(160, 0.5f));
    EXPECT_EQ(_mm_getcsr(), before);
}
#endif

// A silent tank skips the loop for blocks of silent input: the output and
// the state it hands to the next sound must be those of the full loop, bit
// for bit, whether the tank starts silent, falls silent after a short tail,
// or cannot skip (modulation deeper than the modulated lines); and when the
// decay, damping and mix glide during the silence (their smoothers must
// move as in the loop) after the rings have been zeroed throughout.
TEST(Reverb, SilenceSkipMatchesTheFullLoop)
{
    struct Case {
        const char* name;
        float decay;
        int typeIndex;  // -1: the default type
        float depth;    // < 0: the type's depth
        bool tailDiesOut;  // within the six seconds between the bursts
        bool glideInSilence = false;  // new decay, damping and mix just before the second burst
    };
    const Case cases[] = {
        {"short tail", 0.0f, 4, -1.0f, true},
        {"default type, long lines", 0.3f, -1, -1.0f, false},
        {"modulation beyond the lines", 0.0f, 3, 300.0f, false},
        {"short tail, decay gliding in the silence", 0.0f, 4, -1.0f, true, true},
    };
    for (const Case& c : cases) {
        ReverbFixture skip;
        ReverbFixture full;
        full.r.skipSilence = false;
        for (ReverbFixture* f : {&skip, &full}) {
            if (c.typeIndex >= 0)
                f->SetRaw(ReverbDsp::kType, fxtest::ChoiceRaw(c.typeIndex, 6, 2));
            f->r.ProcessParams();
            f->Set(ReverbDsp::kDecay, c.decay);
            f->SetRaw(ReverbDsp::kDryWet, 40000);
            f->r.ProcessParams();
            if (c.depth >= 0.0f)
                f->r.depth = c.depth;
        }
        // Silence (signed zeros too), a burst, a long silence, a burst.
        const Stereo in = fxtest::BurstSilenceBurst(7, true);
        Stereo outFull;
        bool ringsZeroed = false;
        std::size_t start = 0;  // of the block the skipping side runs next
        const bool skipped = fxtest::RunSkipAgainstFull(
            in,
            [&](float** ins, float** outs) {
                // Both sides have taken the same blocks here: the states the
                // second burst meets, halfway through the glide, must agree.
                if (c.glideInSilence && start == 48000 * 7) {
                    EXPECT_EQ(skip.r.decaySmoother.current, full.r.decaySmoother.current);
                    EXPECT_EQ(skip.r.dampSmoother.current, full.r.dampSmoother.current);
                    EXPECT_EQ(skip.r.mixSmoother.current, full.r.mixSmoother.current);
                    EXPECT_NE(full.r.decaySmoother.current, full.r.decaySmoother.target);
                }
                if (c.glideInSilence && start == 48000 * 7 - 1600) {
                    for (ReverbFixture* f : {&skip, &full}) {
                        f->Set(ReverbDsp::kDecay, 0.9f);
                        f->Set(ReverbDsp::kDamping, 0.1f);
                        f->SetRaw(ReverbDsp::kDryWet, 20000);
                        f->r.ProcessParams();
                    }
                }
                skip.r.ReverbDsp::Process(ins, outs);
                ringsZeroed = ringsZeroed || std::all_of(std::begin(skip.r.lines), std::end(skip.r.lines),
                                                         [](const auto& l) { return l.ZeroFilled(); });
                start += 16;
            },
            [&](float** ins, float** outs) { full.r.ReverbDsp::Process(ins, outs); },
            [&](std::size_t) { return skip.r.silentRun >= ReverbDsp::kLongestLine; }, c.name, &outFull);
        EXPECT_EQ(skip.r.phi1, full.r.phi1) << c.name;
        EXPECT_EQ(skip.r.mixSmoother.current, full.r.mixSmoother.current) << c.name;
        EXPECT_GT(MaxAbs(outFull), 0.01f) << c.name;
        // The modulation beyond the lines never lets the tank skip; the short
        // tail dies out and the rest of its silence takes the skip.
        if (c.depth >= 0.0f) {
            EXPECT_FALSE(skipped) << c.name;
        } else if (c.tailDiesOut) {
            EXPECT_TRUE(skipped) << c.name << ": the tail never fell silent";
            EXPECT_TRUE(ringsZeroed) << c.name << ": the silence never zeroed the rings";
        }
    }
}

// The output taps summed for the whole block ahead of it must give the bits
// of the taps summed sample by sample: from fresh lines through the first
// wrap of every line, at the smallest, the default and the largest size,
// and while the size glides (when the block falls back to the sample loop).
TEST(Reverb, TapsSummedAheadMatchTheSampleLoop)
{
    struct Case {
        const char* name;
        int sizeRaw;       // -1: the default type's size
        int glideToRaw;    // -1: none; else the size glides there after 0.1 s
    };
    const Case cases[] = {
        {"default", -1, -1},
        {"smallest size", 0, -1},
        {"largest size", 0xFFFF, -1},
        {"size gliding", -1, 50000},
    };
    const Stereo in = Noise(48000, 0.8f, 3);
    for (const Case& c : cases) {
        ReverbFixture ahead;
        ReverbFixture loop;
        loop.r.tapsAhead = false;
        for (ReverbFixture* f : {&ahead, &loop}) {
            if (c.sizeRaw >= 0)
                f->SetRaw(ReverbDsp::kSize, static_cast<std::uint16_t>(c.sizeRaw));
            f->Set(ReverbDsp::kDecay, 0.8f);
            f->SetRaw(ReverbDsp::kDryWet, 50000);
            f->Apply();
        }
        int shortestTap = 1 << 30;
        for (int k = 0; k < ReverbDsp::kTapsPerSide; ++k)
            shortestTap = std::min({shortestTap, ahead.r.tapLeft[k], ahead.r.tapRight[k]});
        EXPECT_GE(shortestTap, 17) << c.name << ": the taps would never be summed ahead";

        float aux[16] = {};
        bool glided = false;
        for (std::size_t b = 0; b + 16 <= in.size(); b += 16) {
            if (c.glideToRaw >= 0 && b == 4800) {
                for (ReverbFixture* f : {&ahead, &loop}) {
                    f->SetRaw(ReverbDsp::kSize, static_cast<std::uint16_t>(c.glideToRaw));
                    f->r.ProcessParams();
                }
            }
            glided = glided || !ahead.r.sizeSmoother.Settled();
            float il[16], ir[16], outs[2][2][16];
            for (int k = 0; k < 16; ++k) {
                il[k] = in.l[b + k];
                ir[k] = in.r[b + k];
            }
            float* ins[3] = {il, ir, aux};
            float* oa[2] = {outs[0][0], outs[0][1]};
            float* ol[2] = {outs[1][0], outs[1][1]};
            ahead.r.ReverbDsp::Process(ins, oa);
            loop.r.ReverbDsp::Process(ins, ol);
            ASSERT_EQ(std::memcmp(outs[0], outs[1], sizeof outs[0]), 0) << c.name << " block at " << b;
        }
        EXPECT_EQ(glided, c.glideToRaw >= 0) << c.name;
    }
}
