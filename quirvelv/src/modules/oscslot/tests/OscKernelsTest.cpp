/*
 * Checks the building blocks of the oscillators: the wavetable frame reader, the start, end and
 * loop rules of a sample window, the modulation kernel, the filter state and the helper that
 * applies an output gain. Most tests set the public fields directly, call one method and compare
 * its result with a value worked out by hand. In the window tests positions count 16-bit samples,
 * while the size is given in bytes. Windows can run backward, so many cases come in mirrored
 * pairs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "oscslot/OscKernels.h"

using namespace Korvane::fw_dsp;

TEST(WavetableFrameReader, WarpedPhases)
{
    WavetableFrameReader r;
    r.warpK = 2.0f;
    r.warpLow = 0.25f;
    r.warpHigh = 0.75f;
    // Below warpLow the phase is multiplied, 0.1 x 2 = 0.2; above warpHigh the same slope is
    // measured from the end, 1 - 0.1 x 2 = 0.8. Both branches arrive at 0.5 at their inner edges,
    // 2 x 0.25 and 1 - 2 x 0.25.
    const float cases[][2] = {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.8f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(r.WarpPhase(c[0]), c[1], 1e-6f) << c[0];
}

TEST(WavetableFrameReader, ReadsAndCrossfadesFrames)
{
    // Two frames: frame 0 is a ramp 0..511, frame 1 is constant 1000.
    std::vector<std::int32_t> table(1024);
    for (int i = 0; i < 512; ++i) {
        table[static_cast<std::size_t>(i)] = i;
        table[static_cast<std::size_t>(512 + i)] = 1000;
    }
    WavetableFrameReader r;
    r.table = table.data();
    r.warpK = 1.0f;
    r.warpLow = 2.0f;  // no warp region: phase passes unchanged below 2
    r.SetFramePosition(0.0f, 2);
    // Frame positions are offsets into the table, not frame numbers, so the second frame is 512.
    EXPECT_EQ(r.frameA, 0u);
    EXPECT_EQ(r.frameB, 512u);
    EXPECT_FLOAT_EQ(r.Read(100.5f / 512.0f), 100.5f);
    r.SetFramePosition(0.5f, 2);
    // Halfway between the frames: 0.5 x 100 from the ramp plus 0.5 x 1000 from the constant frame.
    EXPECT_FLOAT_EQ(r.Read(100.0f / 512.0f), 550.0f);
    // Last sample interpolates towards the first one of the same frame.
    r.SetFramePosition(0.0f, 2);
    // Halfway between sample 511 and sample 0: (511 + 0) / 2. Running on into frame 1 would give
    // (511 + 1000) / 2 instead.
    EXPECT_FLOAT_EQ(r.Read(511.5f / 512.0f), 255.5f);
    // Phase 1.0 wraps inside the frame instead of reading the next frame.
    EXPECT_FLOAT_EQ(r.Read(1.0f), 0.0f);
}

TEST(WavetableFrameReader, SingleFrameReadsOnlyFrameZero)
{
    WavetableFrameReader r;
    const float positions[] = {0.0f, 0.3f, 1.0f};
    for (float s : positions) {
        // With one frame there is nothing to fade to. An offset of 512 for the second frame would
        // lie behind the table, whatever the position.
        r.SetFramePosition(s, 1);
        EXPECT_EQ(r.frameA, 0u);
        EXPECT_EQ(r.frameB, 0u);
    }
}

TEST(SampleWindow, LengthRules)
{
    struct Case {
        float startFraction, length;
        std::int32_t start, end;
    };
    // The smallest window is 959 samples. A start too close to an edge is moved so that this much
    // fits: 0.005 asks for 500 but becomes 959 when going backward, and 0.999 asks for 99900 but
    // becomes 100000 - 959 = 99041 when going forward.
    const Case cases[] = {
        {0.1f, 0.001f, 10000, 10959},     // minimum window forward
        {0.1f, -0.001f, 10000, 9041},     // minimum window backward
        {0.005f, -0.05f, 959, 0},         // backward window at the very beginning
        {0.1f, 0.5f, 10000, 60000},
        {0.999f, 0.5f, 99041, 100000},    // end beyond the data
        {0.1f, 0.0f, 10000, 9041},        // zero length goes backward
    };
    for (const Case& c : cases) {
        SampleWindow w;
        w.byteCount = 200000;  // H = 100,000
        // Set before SetStart, which works out the end from it.
        w.lengthFraction = c.length;
        w.SetStart(c.startFraction);
        EXPECT_EQ(w.start, c.start) << c.startFraction << " " << c.length;
        EXPECT_EQ(w.end, c.end) << c.startFraction << " " << c.length;
    }
}

TEST(SampleWindow, ShortSampleKeepsWindowInside)
{
    // These are 0, 1, 100 and 500 samples, all shorter than the smallest window of 959. The
    // minimum cannot be met here, so what counts is that both ends stay within 0..H.
    const std::uint32_t sizes[] = {0, 2, 200, 1000};
    const float lengths[] = {-1.0f, -0.01f, 0.0f, 0.01f, 1.0f};
    const float starts[] = {0.0f, 0.5f, 1.0f};
    for (std::uint32_t bytes : sizes)
        for (float l : lengths)
            for (float s : starts) {
                SampleWindow w;
                w.byteCount = bytes;
                w.loopOn = true;
                w.lengthFraction = l;
                w.SetStart(s);
                const std::int32_t H = static_cast<std::int32_t>(bytes / 2);
                EXPECT_GE(w.start, 0);
                EXPECT_LE(w.start, H);
                EXPECT_GE(w.end, 0);
                EXPECT_LE(w.end, H);
            }
}

TEST(SampleWindow, LoopStart)
{
    struct Case {
        std::int32_t start, end;
        float fraction;
        std::int32_t loop;
    };
    // The loop point keeps 96 samples from the start and 959 from the end, in either direction:
    // 10000 + 96 and 20000 - 959 forward, 20000 - 96 and 10000 + 959 backward. Fraction 0.5 lies
    // clear of both limits and stays at 15000.
    const Case cases[] = {
        {10000, 20000, 0.0f, 10096}, {10000, 20000, 1.0f, 19041}, {10000, 20000, 0.5f, 15000},
        {20000, 10000, 0.0f, 19904}, {20000, 10000, 1.0f, 10959},
    };
    for (const Case& c : cases) {
        SampleWindow w;
        w.loopOn = true;
        w.start = c.start;
        w.end = c.end;
        w.SetLoop(c.fraction);
        EXPECT_EQ(w.loopStart, c.loop) << c.start << " " << c.fraction;
    }
    SampleWindow off;
    off.loopFraction = 0.7f;
    off.start = 10000;
    off.end = 20000;
    // With the loop off, the fraction passed in is dropped too, so both fields end at zero.
    off.SetLoop(0.7f);
    EXPECT_EQ(off.loopStart, 0);
    EXPECT_EQ(off.loopFraction, 0.0f);
}

TEST(SampleWindow, CollapsedWindowStopsHeads)
{
    SampleWindow w;
    w.headRunning[0] = w.headRunning[1] = true;
    // A window without length leaves a play head nowhere to move, so both heads have to stop.
    w.start = w.end = 500;
    w.SetLoop(0.0f);
    EXPECT_FALSE(w.headRunning[0]);
    EXPECT_FALSE(w.headRunning[1]);
}

TEST(SampleWindow, CrossfadeLength)
{
    struct Case {
        std::int32_t s, p, e;
        std::uint16_t expected;
    };
    // The fade is no longer than the way from start to loop point, 96 in the first case and 500 in
    // the fourth, and no longer than 1600. Close to the end the limit does not drop below 959: the
    // third case has just 500 samples left there and still gives 959.
    const Case cases[] = {
        {10000, 10096, 20000, 96}, {10000, 15000, 20000, 1600}, {10000, 19500, 20000, 959},
        {10000, 10500, 20000, 500}, {20000, 19000, 10000, 1000},
    };
    // The arguments go start, end, loop point, while the table lists the loop point before the
    // end.
    for (const Case& c : cases)
        EXPECT_EQ(SampleWindow::CrossfadeLength(c.s, c.e, c.p), c.expected) << c.p;
}

TEST(FMRMKernel, MixEnds)
{
    std::vector<std::int16_t> sine(512);
    for (int i = 0; i < 512; ++i)
        sine[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(32767.0 * std::sin(i * 6.283185307 / 512.0)));
    FMRMKernel k;
    k.period[0] = k.period[1] = sine.data();
    k.phase[0] = 128.0f;  // quarter period: value 32767
    k.phase[1] = 0.0f;
    k.increment[0] = k.increment[1] = 4.0f;
    k.k1 = 0.0f;
    k.k2 = 0.0f;
    k.outputGain = 2.0f;
    k.mix = 0.0f;
    // Mix 0: the carrier times the output gain.
    const float y = k.Tick(0.5f, 1.0f, 0.0f);
    EXPECT_NEAR(y, 32767.0f / 32768.0f * 0.75f * 2.0f, 1e-5f);
    // Zero input, mix 1: nothing.
    k.mix = 1.0f;
    // The first Tick was fed 0.5. Clearing the stored input makes the second one see silence in
    // both the current and the previous sample.
    k.previousInput = 0.0f;
    EXPECT_EQ(k.Tick(0.0f, 1.0f, 1.0f), 0.0f);
}

TEST(FMRMKernel, PhasesStayInPeriod)
{
    std::vector<std::int16_t> wave(512, 1000);
    FMRMKernel k;
    k.period[0] = k.period[1] = wave.data();
    k.increment[0] = 7.3f;
    // Nearly a whole period per sample, so this phase has to wrap almost every time.
    k.increment[1] = 511.9f;
    k.k1 = 3.0f;
    k.k2 = 5.0f;
    k.mix = 0.5f;
    std::vector<float> in(256), out(256);
    // The input swings between -6 and 2, so the modulation pushes the phases in both directions.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(static_cast<float>(i) * 0.3f) * 4.0f - 2.0f;
    k.Process(in.data(), out.data(), 256, 0.5f, 0.5f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(k.phase[i], 0.0f);
        // The upper bound is inclusive: a phase of exactly 512 is accepted.
        EXPECT_LE(k.phase[i], 512.0f);
    }
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SurgeonFilterState, ClearZeroesEveryArray)
{
    SurgeonFilterState s;
    // Filled with a nonzero value first, so that Clear cannot pass merely because the state
    // started at zero.
    for (auto& row : s.state)
        for (float& v : row)
            v = 3.0f;
    s.Clear();
    for (auto& row : s.state)
        for (float v : row)
            EXPECT_EQ(v, 0.0f);
}

namespace {
// Smallest kernel the helper accepts: an output gain and a Render method. Render overwrites the
// block with a ramp, so scaling done before it would be lost and the last value would be 31
// instead of 15.5.
struct GainKernel {
    float outputGain = 0.5f;
    void Render(float*, float* out)
    {
        for (int i = 0; i < 32; ++i)
            out[i] = static_cast<float>(i);
    }
};
}  // namespace

TEST(ProcessWithOutputGain, RendersThenScales)
{
    GainKernel k;
    float block[32];
    ProcessWithOutputGain<32>(k, block);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(block[i], static_cast<float>(i) * 0.5f);
}
