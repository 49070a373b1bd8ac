/*
 * Checks the granular engine by setting its public fields, rendering blocks of 32 samples and
 * inspecting both the output and the grain records. Some tests fill in a grain by hand to isolate
 * one step, others let a retrigger start it. Sample data carries loud values behind its end, so in
 * a silent sample a stray read becomes audible. Most cases share the inputs from SetUsualInputs
 * and then change the few that matter to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "oscslot/GranularBase.h"

using Korvane::fw_dsp::Grain;
using Grains3 = Korvane::fw_dsp::GranularBase<32, 96000, 32000, 3>;
using Grains4 = Korvane::fw_dsp::GranularBase<32, 96000, 32000, 4>;

namespace {

// A sample of `count` zero samples followed by loud guard values: any read
// past the sample's end shows up as output.
struct GuardedSample {
    std::vector<std::int16_t> data;
    // Sixteen guard values follow the sample. The engine is told only the count, so it has no way
    // of knowing that they are there.
    explicit GuardedSample(std::uint32_t count, std::int16_t value = 0) : data(count + 16, 32767)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            data[i] = value;
    }
};

// Leaves the sample data, the start position and the retrigger flag alone; each test sets those it
// needs. Window shape 3 is zero at both ends and reaches 1 at phase 0.5, which other tests rely on
// for a known gain.
void SetUsualInputs(Grains3& g)
{
    g.pitch = 3.0f;  // read increment 1 with K = 1
    g.density = 1.0f;
    g.rate = 1.0f;
    g.duration = 50.0f;
    g.lengthFactor = 1.0f;
    g.amplitude = 1.0f;
    g.windowShape = 3;
}

}  // namespace

TEST(GranularBase, PickGrain)
{
    Grains3 g;
    g.sampleCount = 1000;
    g.PickGrain();
    EXPECT_EQ(g.pickedGrain, 2);  // the last idle grain wins
    EXPECT_FALSE(g.allBusy);
    // With no idle grain left, the lowest spawn number is the oldest. Grains 1 and 2 both hold 3,
    // so index 1 must win over index 2.
    const std::uint32_t numbers[3] = {7, 3, 3};
    for (int i = 0; i < 3; ++i) {
        g.grainStore[i].state = Grain::kPlaying;
        g.grainStore[i].spawnNumber = numbers[i];
    }
    g.PickGrain();
    EXPECT_TRUE(g.allBusy);
    EXPECT_EQ(g.pickedGrain, 1);  // oldest, ties keep the lower index
}

TEST(GranularBase, OffsetBeyondSampleReleasesGrainZero)
{
    GuardedSample s(1000);
    Grains3 g;
    SetUsualInputs(g);
    g.SetSampleData(s.data.data(), 1000);
    // Equal to the sample count, one past the last index 999, so the boundary value itself already
    // counts as beyond the sample.
    g.positionOffset = 1000.0f;
    g.spawnAccumulator = 2.0f;
    // Grain 0 is put in mid-window playback by hand, so the idle state checked at the end can only
    // come from the render call.
    g.grainStore[0].state = Grain::kPlaying;
    g.grainStore[0].windowPhase = 0.5f;
    float out[32] = {};
    g.RenderGrains(out);
    EXPECT_EQ(g.pickedGrain, Grains3::kNoGrain);
    EXPECT_EQ(g.grainStore[0].state, Grain::kIdle);  // released, then idle at block end
}

TEST(GranularBase, WindowShapes)
{
    Grains3 g;
    Grain grain;
    struct Case {
        std::uint8_t shape;
        float skew, x, expected;
    };
    // Shape 2 is a triangle whose peak sits at the skew: with skew 0.25, phase 0.125 is halfway up
    // and 0.625 is halfway down, (1 - 0.625) / 0.75 = 0.5. Shape 4 rises over the skew, 0.1 / 0.2
    // = 0.5, and is at full gain by the middle. Shape 6 gives no gain even at phase 0.5.
    const Case cases[] = {
        {3, 0.0f, 0.5f, 1.0f}, {3, 0.0f, 0.0f, 0.0f}, {3, 0.0f, 1.0f, 0.0f},
        {2, 0.25f, 0.25f, 1.0f}, {2, 0.25f, 0.125f, 0.5f}, {2, 0.25f, 0.625f, 0.5f},
        {0, 0.0f, 0.5f, 1.0f}, {4, 0.2f, 0.5f, 1.0f}, {4, 0.2f, 0.1f, 0.5f}, {6, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        g.windowShape = c.shape;
        g.windowSkew = c.skew;
        grain.windowPhase = c.x;
        EXPECT_NEAR(g.WindowGain(grain), c.expected, 1e-6f) << int(c.shape) << " " << c.x;
    }
    // Hold reads the peak while the phase is below 0.5.
    g.windowShape = 3;
    grain.hold = true;
    grain.windowPhase = 0.1f;
    EXPECT_NEAR(g.WindowGain(grain), 1.0f, 1e-6f);
}

TEST(GranularBase, EndFadeNearLastSample)
{
    const std::uint32_t C = 5000;
    GuardedSample s(C, 1000);
    Grains3 g;
    SetUsualInputs(g);
    g.fixedDuration = true;
    g.SetSampleData(s.data.data(), C);
    Grain& grain = g.grainStore[0];
    grain.state = Grain::kPlaying;
    // Index 4899 lies 100 samples before the last one, 4999. Both increments are zero, so the
    // grain stays on this spot and all 32 outputs must be equal.
    grain.readPosition = C - 1 - 100;
    grain.readIncrement = 0.0f;
    grain.windowIncrement = 0.0f;
    grain.windowPhase = 0.5f;  // shape 3: gain 1
    grain.amplitude = 1.0f;
    grain.lastWindowGain = 0.0625f;  // already at the faded gain: flat ramp
    grain.spawnNumber = 1;
    float out[32] = {};
    // Each output is 0.0625 x 1000 / 32767, about 0.0019: the faded gain times the sample value,
    // scaled from 16 bits to float.
    g.RenderGrains(out);
    for (float v : out)
        EXPECT_NEAR(v, 0.0625f * 1000.0f * 0.000030518509f, 1e-7f);
}

TEST(GranularBase, FixedDurationLength)
{
    GuardedSample s(100000);
    Grains3 g;
    SetUsualInputs(g);
    g.fixedDuration = true;
    g.duration = 50.0f;
    g.SetSampleData(s.data.data(), 100000);
    g.retrigger = true;
    float out[32] = {};
    g.RenderGrains(out);
    const Grain& started = g.grainStore[g.pickedGrain];
    ASSERT_EQ(started.state, Grain::kPlaying);
    // 50 ms at 96000 Hz are 4800 samples. The sample has 100000, so its end does not shorten the
    // grain.
    EXPECT_FLOAT_EQ(started.end - started.start, 4800.0004f);
    EXPECT_FLOAT_EQ(started.windowIncrement, 0.32f / 4800.0004f);
    EXPECT_EQ(g.spawnCount, 1u);
}

// A tiny sample at the edges: every start position, offset and pitch keeps
// the reads inside; the guard values behind the sample never reach the output.
TEST(GranularBase, TinySampleReadsStayInside)
{
    const std::uint32_t counts[] = {1, 2, 3, 7};
    const float pitches[] = {0.5f, 3.0f, 40.0f, 3000.0f};
    // Position 50 lies beyond all four sample lengths, and the last one is close to the top of the
    // 32-bit range, where adding an offset could wrap around.
    const std::uint32_t positions[] = {0, 1, 6, 50, 4000000000u};
    const float spreads[] = {0.0f, 0.5f, 1.0f, 3.7f};
    for (std::uint32_t C : counts)
        for (float q : pitches)
            for (std::uint32_t p : positions)
                for (float j : spreads) {
                    GuardedSample s(C);
                    Grains3 g;
                    SetUsualInputs(g);
                    g.pitch = q;
                    g.position = p;
                    g.spread = j;
                    g.density = 8.0f;
                    g.SetSampleData(s.data.data(), C);
                    for (int block = 0; block < 40; ++block) {
                        g.retrigger = (block % 7) == 0;  // retriggered starts are mirrored back
                        // Keeps the previous and the current pitch equal, so no block sees a pitch
                        // change.
                        g.previousPitch = q;
                        float out[32] = {};
                        g.RenderGrains(out);
                        for (float v : out)
                            ASSERT_EQ(v, 0.0f) << "C " << C << " pitch " << q << " pos " << p << " spread " << j;
                        // Checks the position as well as the sound: a read past the end at zero
                        // window gain would stay silent and slip through the output check. With
                        // one sample, the position has to be 0.
                        for (const Grain& grain : g.grainStore)
                            ASSERT_LE(grain.readPosition, C - 1);
                    }
                }
}

TEST(GranularBase, ZeroDivisorsAreGuarded)
{
    struct Case {
        float density, rate, lengthFactor, duration;
    };
    // The first four cases set one input to zero each, the last sets all four at once.
    const Case cases[] = {{0.0f, 1.0f, 1.0f, 50.0f}, {1.0f, 0.0f, 1.0f, 50.0f}, {1.0f, 1.0f, 0.0f, 50.0f},
                          {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        GuardedSample s(1000, 500);
        Grains3 g;
        SetUsualInputs(g);
        g.density = c.density;
        g.previousDensity = c.density;
        g.rate = c.rate;
        g.lengthFactor = c.lengthFactor;
        g.duration = c.duration;
        g.SetSampleData(s.data.data(), 1000);
        for (int block = 0; block < 20; ++block) {
            // Block 0 retriggers a fresh engine, block 10 one that has already run with the zero
            // inputs.
            g.retrigger = block == 0 || block == 10;
            float out[32] = {};
            g.RenderGrains(out);
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v));
            ASSERT_TRUE(std::isfinite(g.spawnAccumulator));
            for (const Grain& grain : g.grainStore) {
                // Idle grains are left out, since their records may hold values that nothing
                // reads.
                if (grain.state != Grain::kIdle) {
                    ASSERT_TRUE(std::isfinite(grain.windowIncrement));
                    ASSERT_TRUE(std::isfinite(grain.inverseLength));
                }
            }
        }
    }
}

TEST(GranularBase, RetriggerLeavesIdleGrainsSilent)
{
    GuardedSample s(1000, 20000);
    Grains3 g;
    SetUsualInputs(g);
    g.SetSampleData(s.data.data(), 1000);
    // Idle records with stale, mid-window state must not sound again.
    for (Grain& grain : g.grainStore) {
        // Phase 0.5 of shape 3 is the window's peak and the samples are loud, so a grain wrongly
        // woken from this state would be clearly heard.
        grain.readPosition = 10;
        grain.windowPhase = 0.5f;
        grain.amplitude = 1.0f;
        grain.state = Grain::kIdle;
    }
    g.retrigger = true;
    g.duration = 0.0f;  // the retriggered grain gets no length and does not start
    float out[32] = {};
    g.RenderGrains(out);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

// A new grain plays at half the engine's amplitude with three grains and at
// a third with four.
template <typename Engine>
float NewGrainAmplitude()
{
    GuardedSample s(10000);
    Engine g;
    g.pitch = 3.0f;
    g.density = 1.0f;
    g.duration = 10.0f;
    g.amplitude = 0.9f;
    g.SetSampleData(s.data.data(), 10000);
    g.retrigger = true;
    float out[32] = {};
    g.RenderGrains(out);
    return g.grainStore[g.pickedGrain].amplitude;
}

TEST(GranularBase, NewGrainsTakeHalfTheAmplitudeWithThreeGrainsAndAThirdWithFour)
{
    EXPECT_FLOAT_EQ(NewGrainAmplitude<Grains3>(), 0.45f);
    EXPECT_FLOAT_EQ(NewGrainAmplitude<Grains4>(), 0.9f * 0.33333334f);
}
