/*
 * Runs LFOs built for 3000 ticks a second through their raw 16-bit inputs and checks rate, wave,
 * phase, random and sync behaviour against values worked out independently. Tests build fresh
 * LFOs, bring them up with Start(), then change inputs with Write(), which applies the values and
 * clears the flags before any Tick(). An input that a Write() does not list keeps its earlier
 * value, so a test can set up several inputs and then change one alone. After that the getters are
 * read directly or between ticks. Expected numbers rest on two scales: 65532 is full scale for
 * continuous inputs, and a rate in Hz divided by 3000 is the phase step per tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "modsources/QuirvLFO.h"
#include "ModSourceTestUtil.h"

using namespace Korvane;
using TestLfo = quirvel_main::QuirvLFO<3000>;
using P = fw_dsp::PhaseGeneratorParams;
using modsource_test::ChoiceRaw;
using modsource_test::Start;
using modsource_test::Write;

namespace {

constexpr int kWave = fw_dsp::LfoParams::kWave;

// Reference curve for the free rate, with x from 0 to 1. The fraction is 0 at x = 0 and 1 at x =
// 1, so the ends are 0.06 and 100 Hz. Halfway it is (e^3 - 1) / (e^6 - 1) = 0.0474, which gives
// about 4.8 Hz, far below the middle of the range.
double FreeRateCurve(double x)
{
    return 0.06 + 99.94 * (std::exp(6.0 * x) - 1.0) / (std::exp(6.0) - 1.0);
}

TEST(LfoRate, FreeRateFollowsTheExponentialCurve)
{
    const std::uint32_t raws[] = {0, 4096, 16384, 32766, 49152, 60000, 65532};
    for (std::uint32_t raw : raws) {
        TestLfo lfo;
        Start(lfo);
        Write(lfo, {{P::kFreeRate, raw}});
        const double expected = FreeRateCurve(raw / 65532.0);
        // The tolerance is relative, because the rate spans more than three decades. The small
        // constant keeps it from getting too tight near 0.06 Hz.
        EXPECT_NEAR(lfo.FreeRate(), expected, expected * 2e-3 + 1e-5) << "raw " << raw;
        EXPECT_NEAR(lfo.Increment(), expected / 3000.0, expected / 3000.0 * 2e-3 + 1e-8) << "raw " << raw;
    }
}

TEST(LfoRate, FreeRateEndsGiveTheirIncrements)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{P::kFreeRate, 0}});
    EXPECT_FLOAT_EQ(lfo.FreeRate(), 0.06f);
    EXPECT_NEAR(lfo.Increment(), 0.00002f, 1e-9f);
    Write(lfo, {{P::kFreeRate, 65532}});
    EXPECT_NEAR(lfo.FreeRate(), 100.0f, 0.01f);
    EXPECT_NEAR(lfo.Increment(), 0.033333f, 1e-5f);
}

// One synced setting and the cycle rate it must give. The tempo is in hundredths of a BPM, so
// 12000 is 120 BPM.
struct LfoSyncCase {
    int bpm100;
    std::uint32_t divisionSet;  // raw of input 7
    std::uint32_t division;     // raw of input 1
    double hz;
};

// With division set 0 the 27 choices are used directly. With sets 1 to 3 the choice lands on a
// list of nine, in these cases at k / 3 rounded down: 9 gives 3, 12 gives 4, 7 gives 2 and 26
// gives 8. The length factor then divides the rate: one bar at 120 BPM lasts 2 s, a triplet of it
// 1.333 s, hence 0.75 Hz.
TEST(LfoRate, SyncedRatesAtATempo)
{
    const LfoSyncCase cases[] = {
        {12000, 0, ChoiceRaw(10, 27), 0.5},           // one bar at 120 BPM
        {12000, 0, ChoiceRaw(0, 27), 0.5 / 12.0},     // twelve bars
        {12000, 0, ChoiceRaw(22, 27), 8.0},           // a sixteenth
        {12000, 0, ChoiceRaw(26, 27), 24.0},          // 1/48
        {9000, 0, ChoiceRaw(22, 27), 6.0},            // a sixteenth at 90 BPM
        {12000, 2 << 14, ChoiceRaw(9, 27), 0.75},     // triplet: straight entry 3 (one bar) x 2/3
        {12000, 3 << 14, ChoiceRaw(12, 27), 2.0 / 3.0},// dotted: straight entry 4 (half bar) x 1.5
        {12000, 3 << 14, ChoiceRaw(7, 27), 1.0 / 6.0},// dotted: straight entry 2 (two bars) x 1.5
        {12000, 1 << 14, ChoiceRaw(26, 27), 16.0},    // straight: entry 8 (1/32)
        {24000, 0, ChoiceRaw(10, 27), 1.0},
        {3000, 0, ChoiceRaw(10, 27), 0.125},
    };
    for (const auto& c : cases) {
        TestLfo lfo;
        Start(lfo);
        // The raw tempo is made with the LFO's own descriptor, so the range used to encode it is
        // the one the module declares.
        const std::uint16_t tempoRaw = fw_dsp::TempoToRaw(c.bpm100, TestLfo::DefaultDescriptors()[P::kTempo]);
        Write(lfo, {{P::kDivisionSet, c.divisionSet}, {P::kSyncDivision, c.division}, {P::kTempo, tempoRaw},
                    {P::kSyncOn, 65532}});
        EXPECT_NEAR(lfo.SyncedRate(), c.hz, c.hz * 2e-3) << c.bpm100 << " " << c.division;
        EXPECT_NEAR(lfo.Increment(), c.hz / 3000.0, c.hz / 3000.0 * 2e-3);
    }
}

// The range is 30 to 240 BPM, 210 wide, and the result is truncated. 120 BPM gives 90 / 210 x
// 65532 = 28085.14, so 28085.
TEST(LfoRate, TempoInputRawValues)
{
    const auto& d = TestLfo::DefaultDescriptors()[P::kTempo];
    EXPECT_EQ(fw_dsp::TempoToRaw(12000, d), 28085);
    EXPECT_EQ(fw_dsp::TempoToRaw(3000, d), 0);
    EXPECT_EQ(fw_dsp::TempoToRaw(24000, d), 65532);
    EXPECT_EQ(fw_dsp::TempoToRaw(9000, d), 18723);  // trunc(60 / 210 x 65532)
}

TEST(LfoRate, SyncOffUsesTheFreeRate)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{P::kFreeRate, 0}, {P::kSyncDivision, ChoiceRaw(10, 27)}, {P::kSyncOn, 65532}});
    EXPECT_NEAR(lfo.Increment(), 0.5f / 3000.0f, 1e-9f);
    // 32765 lies just under half of full scale and must read as off. The division written before
    // stays in place but no longer affects the increment.
    Write(lfo, {{P::kSyncOn, 32765}});
    EXPECT_NEAR(lfo.Increment(), 0.06f / 3000.0f, 1e-10f);
}

// A raw wave input with the wave index and user shape flag it must lead to.
struct WaveCase {
    std::uint32_t raw;
    int lfoWave;
    bool user;
};

// Ten choices spread over 65535 lie about 7281.7 apart, so choice 4 is written as 29127. The last
// one sets the user shape flag while CurrentWave() reads 1, so the index alone does not tell the
// two cases apart. 58981 is not a written choice value; it checks that wave 8 still holds well
// above 58253.
TEST(LfoWave, EngineWaveValuesSelectTheirWaves)
{
    const WaveCase cases[] = {
        {0, 0, false},     {7282, 1, false},  {14563, 2, false}, {29127, 4, false}, {50972, 7, false},
        {58253, 8, false}, {36408, 5, false}, {43690, 6, false}, {65535, 1, true},  {58981, 8, false},
    };
    for (const auto& c : cases) {
        TestLfo lfo;
        Start(lfo);
        Write(lfo, {{kWave, c.raw}});
        EXPECT_EQ(lfo.CurrentWave(), c.lfoWave) << c.raw;
        EXPECT_EQ(lfo.UserShape(), c.user) << c.raw;
    }
}

// A wave, the phase to place it at and the output expected there.
struct LfoShapeCase {
    std::uint32_t raw;
    float phase;
    float expected;
};

TEST(LfoWave, OutputsAtKnownPhases)
{
    // Free rate 0.06 Hz: offsets put the phase where wanted (x of input 5).
    const LfoShapeCase cases[] = {
        {0, 0.25f, 1.0f},          // sine
        {7282, 0.125f, 0.5f},      // triangle
        {7282, 0.5f, 0.0f},        // triangle
        {14563, 0.25f, 0.5f},      // falling saw
        {29127, 0.25f, 1.0f},      // square
        {29127, 0.75f, -1.0f},
        {36408, 0.0f, 1.0f},       // exponential falling saw, unipolar
        {43690, 0.0f, 0.0f},       // exponential rising ramp, unipolar
    };
    for (const auto& c : cases) {
        TestLfo lfo;
        Start(lfo);
        // At the lowest rate a tick moves the phase by only 0.00002, so the output after one tick
        // is still that of the chosen phase within the tolerance.
        Write(lfo, {{kWave, c.raw}, {P::kFreeRate, 0}});
        // The phase is checked before any tick, so applying the offset has to move it at once. For
        // 0.25 the raw value is 16383, exactly a quarter of 65532.
        Write(lfo, {{P::kPhaseOffset, static_cast<std::uint32_t>(c.phase * 65532.0f + 0.5f)}});
        EXPECT_NEAR(lfo.Phase(), c.phase, 1e-4f);
        lfo.Tick();
        EXPECT_NEAR(lfo.Output(), c.expected, 2e-3f) << c.raw << " at " << c.phase;
    }
}

// LFOs that share a sine memo give the outputs of LFOs without one, bit for
// bit: two at the same phase, one at another rate and one moved to another
// phase halfway, ticked in turn.
TEST(LfoWave, SharedSineMemoGivesTheOwnSines)
{
    struct Setup {
        std::uint32_t rate;
        std::uint32_t offsetLater;  // phase offset written at tick 500 (0: none)
    };
    const Setup setups[] = {{20000, 0}, {20000, 0}, {45000, 0}, {20000, 16383}};
    // Declared ahead of the LFOs so that it outlives them, as they are handed its address.
    fw_dsp::SineMemo memo;
    TestLfo shared[4];
    TestLfo own[4];
    for (int i = 0; i < 4; ++i) {
        for (TestLfo* lfo : {&shared[i], &own[i]}) {
            Start(*lfo);
            Write(*lfo, {{kWave, 0}, {P::kFreeRate, setups[i].rate}});
        }
        shared[i].SetSineMemo(&memo);
    }
    int sameOutputs = 0;
    // The four LFOs take turns within one tick, so the memo meets a repeated phase (0 and 1), then
    // a different one (2), then LFO 3, which matches LFO 0 until tick 500 and is a quarter cycle
    // away afterwards.
    for (int t = 0; t < 2000; ++t) {
        for (int i = 0; i < 4; ++i) {
            if (t == 500 && setups[i].offsetLater != 0)
                for (TestLfo* lfo : {&shared[i], &own[i]})
                    Write(*lfo, {{P::kPhaseOffset, setups[i].offsetLater}});
            const float a = shared[i].Tick();
            const float b = own[i].Tick();
            // Comparing the bit patterns is stricter than comparing floats: it would also tell 0.0
            // from -0.0.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << "LFO " << i << " tick " << t;
        }
        // Guards the test itself. LFOs 0 and 3 should agree for the first 500 ticks and later only
        // where their sines happen to cross, so the count shows that both the shared and the
        // separate phases were exercised.
        sameOutputs += shared[0].Output() == shared[3].Output() ? 1 : 0;
    }
    EXPECT_GT(sameOutputs, 400);   // in step before the move
    EXPECT_LT(sameOutputs, 1000);  // and apart after it
}

TEST(LfoWave, ExponentialWavesBendTheirRamps)
{
    // Rising ramp with k = +5 at half a cycle: (e^2.5 - 1) / (e^5 - 1) of the
    // way from -1 to 1, then made unipolar.
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{kWave, 43690}, {P::kFreeRate, 0}, {P::kPhaseOffset, 32766}});
    lfo.Tick();
    // About 0.076. On the -1 to 1 scale the ramp is at 2t - 1 = -0.848, and mapping that to 0 to 1
    // gives t back, so t is compared directly.
    const double t = (std::exp(2.5) - 1.0) / (std::exp(5.0) - 1.0);
    EXPECT_NEAR(lfo.Output(), t, 2e-3);
    EXPECT_TRUE(lfo.Unipolar());
}

TEST(LfoOneShot, FallingSawStartsHighEndsAndWaitsForRetrigger)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{kWave, 14563}, {P::kOneShot, 65532}, {P::kFreeRate, 65532}});
    lfo.Retrigger();
    // One-shot makes the falling saw unipolar, which is why it is expected to end at 0 below and
    // not at -1.
    EXPECT_TRUE(lfo.Unipolar());
    EXPECT_FLOAT_EQ(lfo.Tick(), 1.0f);
    // Counts the tick already made above. The limit of 100 in the loop ends the test if the LFO
    // never stops.
    int ticks = 1;
    while (lfo.Running() && ticks < 100) {
        lfo.Tick();
        ++ticks;
    }
    // 100 Hz: one cycle of 30 ticks.
    EXPECT_GE(ticks, 30);
    EXPECT_LE(ticks, 31);
    // The phase is held just below 1. Wrapping to 0 would put the saw back at its high start,
    // whereas here it rests at its low end until Retrigger().
    EXPECT_NEAR(lfo.Phase(), 0.99999899f, 1e-6f);
    for (int i = 0; i < 50; ++i)
        lfo.Tick();
    EXPECT_FALSE(lfo.Running());
    EXPECT_NEAR(lfo.Output(), 0.0f, 1e-5f);
    lfo.Retrigger();
    EXPECT_FLOAT_EQ(lfo.Tick(), 1.0f);
    EXPECT_TRUE(lfo.Running());
}

TEST(LfoOneShot, BelowTheTopBitItLoops)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{P::kOneShot, 32767}, {P::kFreeRate, 65532}});
    // At 30 ticks a cycle this runs more than six cycles, far past the point where a one-shot
    // would have stopped.
    for (int i = 0; i < 200; ++i)
        lfo.Tick();
    EXPECT_TRUE(lfo.Running());
    EXPECT_FALSE(lfo.OneShot());
}

TEST(LfoRandom, SampleAndHoldDrawsOncePerCycleAfterTheWrap)
{
    TestLfo lfo;
    // A fixed seed makes the draws repeatable. Draws are counted by a change of output, so the
    // count relies on neighbouring draws being different.
    lfo.SetRandomSeed(12345);
    Start(lfo);
    Write(lfo, {{kWave, 50972}, {P::kFreeRate, 65532}});
    int draws = 0;
    float last = lfo.Tick();
    bool wrapped = false;
    for (int i = 0; i < 300; ++i) {
        const float before = lfo.Phase();
        const float v = lfo.Tick();
        if (v != last) {
            ++draws;
            EXPECT_TRUE(wrapped) << "draw at tick " << i << " without a wrap before it";
        }
        // Updated after the check, so on the next pass it tells whether the previous tick wrapped.
        // A new value must therefore come one tick after the wrap, not on it.
        wrapped = lfo.Phase() < before;
        last = v;
    }
    EXPECT_GE(draws, 9);
    EXPECT_LE(draws, 10);
}

// The state is passed by reference and steps as s x 196314165 + 907633515, modulo 2^32. Starting
// from 0xFFFFFFFF, which acts as -1, the result is 907633515 - 196314165 = 711319350, so this case
// checks the wraparound.
TEST(LfoRandom, RandomGeneratorSequence)
{
    std::uint32_t s = 1;
    EXPECT_EQ(fw_dsp::NextRandom(s), 196314165u + 907633515u);
    std::uint32_t t = 0xFFFFFFFFu;
    EXPECT_EQ(fw_dsp::NextRandom(t), static_cast<std::uint32_t>(0xFFFFFFFFull * 196314165ull + 907633515ull));
}

TEST(LfoRandom, SmoothRandomSlewsAnEighthCyclePerUnit)
{
    TestLfo lfo;
    lfo.SetRandomSeed(99);
    Start(lfo);
    Write(lfo, {{kWave, 58253}, {P::kFreeRate, 32766}});
    const float rate = lfo.FreeRate();
    // Simplifies to 8 x rate / 3000. At raw 32766 the rate is about 4.8 Hz, giving about 0.0128
    // per tick, or some 78 ticks to cross one unit.
    EXPECT_NEAR(lfo.SlewStep(), (1.0f / 3000.0f) / (0.125f / rate), 1e-6f);
    float prev = lfo.Tick();
    for (int i = 0; i < 2000; ++i) {
        const float v = lfo.Tick();
        EXPECT_LE(std::fabs(v - prev), lfo.SlewStep() * 1.0001f);
        prev = v;
    }
}

// The plain LFO's smooth random glides from the start: built, its slew
// crosses a unit in an eighth of a cycle at the starting 1 Hz, and with no
// rate applied in the smooth random since, every tick of it moves by at most
// that.
TEST(LfoRandom, SmoothRandomGlidesBeforeAnyRateIsApplied)
{
    fw_dsp::Lfo<3000, 12, 0> lfo(TestLfo::DefaultDescriptors());
    // 8 x 1 Hz / 3000 = 0.0026667, readable before Start() or any input is applied.
    EXPECT_FLOAT_EQ(lfo.SlewStep(), 0.0026666667f);
    lfo.SetRandomSeed(7);
    Start(lfo);
    // A fast rate, applied while the sine plays: the smooth random then
    // draws every 30 ticks but keeps the slew it was built with.
    Write(lfo, {{P::kFreeRate, 65532}});
    // In this plain LFO raw 65535 selects smooth random, where TestLfo takes the same value as the
    // user shape. The rate is not written again, so the slew must stay as it was.
    Write(lfo, {{kWave, 65535}});
    ASSERT_EQ(lfo.CurrentWave(), fw_dsp::LfoParams::kSmoothRandom);
    EXPECT_FLOAT_EQ(lfo.SlewStep(), 0.0026666667f);
    float prev = lfo.Tick();
    float lowest = prev;
    float highest = prev;
    for (int i = 0; i < 6000; ++i) {
        const float v = lfo.Tick();
        EXPECT_LE(std::fabs(v - prev), 0.0026666667f * 1.0001f) << "tick " << i;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        prev = v;
    }
    // It does move toward its draws.
    EXPECT_GT(highest - lowest, 0.05f);
}

// With the offset at 0 the shift equals the phase itself. After 10 ticks at 100 Hz the phase is
// about a third, so it jumps to about two thirds, and the old phase becomes the new offset. The
// fmod covers a doubled phase that passes 1.
TEST(LfoWave, SwitchingToARandomWaveShiftsThePhaseByPhaseMinusOffset)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{P::kFreeRate, 65532}});
    for (int i = 0; i < 10; ++i)
        lfo.Tick();
    const float phase = lfo.Phase();
    Write(lfo, {{kWave, 50972}});
    EXPECT_NEAR(lfo.Phase(), std::fmod(2.0f * phase, 1.0f), 1e-6f);
    EXPECT_NEAR(lfo.PhaseOffset(), phase, 1e-7f);
}

TEST(LfoSync, FreeRunningSyncedLfoSnapsOntoTheBeatAfterARateChange)
{
    for (bool freeRun : {true, false}) {
        TestLfo lfo;
        Start(lfo);
        Write(lfo, {{P::kFreeRate, 0}, {P::kSyncDivision, ChoiceRaw(10, 27)}, {P::kFreeRun, freeRun ? 65532u : 0u}});
        for (int i = 0; i < 1000; ++i)
            lfo.Tick();
        // Only the sync switch changes here, the division being set already, so this write alone
        // causes the rate change that is waited on.
        Write(lfo, {{P::kSyncOn, 65532}});
        ASSERT_TRUE(lfo.RateChanged());
        // Starts at 1000 because the beat clock has also been running through the ticks before
        // sync was turned on. The limit of 9000 lies well past the bar line at 6000, so a snap
        // would have shown by then.
        int tick = 1000;
        while (lfo.RateChanged() && tick < 9000) {
            lfo.Tick();
            ++tick;
        }
        if (freeRun) {
            // One bar at 120 BPM = 6000 ticks of the beat clock.
            EXPECT_NEAR(tick, 6000, 2);
            EXPECT_LT(lfo.Phase(), 0.001f);
        } else {
            EXPECT_EQ(tick, 9000);
            // Never snapped: 1000 ticks at 0.06 Hz, then 8000 at 0.5 Hz.
            EXPECT_NEAR(lfo.Phase(), 0.02f + 8000.0f / 6000.0f - 1.0f, 1e-3f);
        }
    }
}

TEST(LfoSync, SongPositionSnapsOnTheNextTick)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{P::kSyncDivision, ChoiceRaw(10, 27)}, {P::kSyncOn, 65532}, {P::kFreeRun, 65532}});
    for (int i = 0; i < 10; ++i)
        lfo.Tick();
    // Beat 2 of a four-beat bar is phase 0.5. Without the snap the phase would still be near 11 /
    // 6000, about 0.002.
    lfo.StartAtBeat(2.0f);
    lfo.Tick();
    EXPECT_FLOAT_EQ(lfo.Phase(), 0.5f);
}

TEST(LfoPhase, CycleEndsOncePerCycleCountedFromTheOffset)
{
    for (std::uint32_t offset : {0u, 16383u, 49149u}) {
        TestLfo lfo;
        Start(lfo);
        Write(lfo, {{P::kFreeRate, 65532}, {P::kPhaseOffset, offset}});
        int ends = 0;
        for (int i = 0; i < 300; ++i) {
            lfo.Tick();
            if (lfo.CycleEnded()) {
                ++ends;
                // The step that ended the cycle passed the offset.
                const float back = lfo.Phase() - lfo.PhaseOffset();
                // The distance travelled past the offset, measured around the cycle. A phase just
                // short of the offset gives a small negative value, which becomes nearly 1 and
                // fails, so an end reported too early is caught as well.
                EXPECT_LT(back < 0.0f ? back + 1.0f : back, lfo.Increment() * 1.001f) << offset;
            }
        }
        EXPECT_GE(ends, 9) << offset;
        EXPECT_LE(ends, 10) << offset;
    }
}

TEST(LfoPhase, RetriggerRestartsAtTheOffset)
{
    TestLfo lfo;
    Start(lfo);
    Write(lfo, {{P::kFreeRate, 65532}, {P::kPhaseOffset, 16383}});
    for (int i = 0; i < 7; ++i)
        lfo.Tick();
    lfo.Retrigger();
    EXPECT_NEAR(lfo.Phase(), 0.25f, 1e-4f);
    // Retrigger() also sets the previous phase one step behind the offset, here 0.25 - 0.0333 =
    // 0.2167, and does not leave the one from before the restart.
    EXPECT_NEAR(lfo.PreviousPhase(), 0.25f - lfo.Increment(), 1e-4f);
    EXPECT_TRUE(lfo.Running());
}

TEST(LfoUserShape, LengthDividesTheRateInDivideMode)
{
    TestLfo lfo;
    Start(lfo);
    // rate mode raw 0: divide by length; length raw for 4 steps.
    Write(lfo, {{TestLfo::kShaperRateMode, 0}, {TestLfo::kShaperLength, 13000}, {P::kFreeRate, 65532}});
    Write(lfo, {{kWave, 65535}});
    EXPECT_EQ(lfo.ShaperLength(), 4);
    EXPECT_TRUE(lfo.UserShape());
    EXPECT_NEAR(lfo.FreeRate(), 25.0f, 0.01f);
    // The free rate input is not written again, so the mode change alone has to bring the rate
    // from 100 / 4 = 25 Hz back to 100 Hz.
    Write(lfo, {{TestLfo::kShaperRateMode, 65532}});
    EXPECT_NEAR(lfo.FreeRate(), 100.0f, 0.02f);
    Write(lfo, {{kWave, 0}});
    EXPECT_FALSE(lfo.UserShape());
    EXPECT_NEAR(lfo.FreeRate(), 100.0f, 0.02f);
}

}  // namespace
