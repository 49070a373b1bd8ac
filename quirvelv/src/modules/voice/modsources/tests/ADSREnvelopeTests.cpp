/*
 * Pins the ADSR envelope's curve tables, its index shaping, its stage durations and its gate
 * rules. The timing and gate tests build a fresh Env, call Start, load raw inputs with Write, then
 * open the gate and count calls of Tick until the stage changes. Index getters such as AttackIndex
 * are read after Write, since they depend on the inputs. Expected durations come from StageTicks,
 * which works them out apart from the envelope. An attack input of 0 ends the attack on the first
 * tick, so tests aimed at later stages use it to get there at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modsources/ADSREnvelope.h"
#include "ModSourceTestUtil.h"

using namespace Korvane::fw_dsp;
using Env = ADSREnvelope<3000>;
using A = ADSREnvelopeParams;
using modsource_test::Start;
using modsource_test::Write;

namespace {

// Divisor that turns the tables' integers into fractions of full scale: 1073741824 becomes 0.5.
constexpr double kTwo31 = 2147483648.0;
// Ticks that a stage at time index n lasts: 3 x 10^(entry x log10(120000)/127).
double StageTicks(std::int32_t index)
{
    // The low 8 bits of an index are a fraction of a table entry, hence the 256. Index 0 gives 3
    // ticks; index 16384 is entry 64 and gives 3 x 10^2.5596, about 1088 ticks.
    return 3.0 * std::pow(10.0, 0.03999355311848523 * (index / 256.0));
}

// One table entry with its expected values. A type of 0 reads CurveTable0, any other value
// CurveTable1; the poles and the target are fractions of 2^31, while shape is compared as a raw
// integer.
struct RowCase {
    int type;
    int entry;
    double attack;
    double decay;
    double target;  // < 0: not checked
    int shape;      // < 0: not checked
};

TEST(ADSRTables, TellingRows)
{
    const RowCase cases[] = {
        {0, 0, 0.567146, 0.560123, 0.216243, 0},
        {0, 64, 0.998438, 0.992243, 0.000485926, 13550},
        {1, 0, 0.188442, 0.0356735, -1, 30244},
        {1, 64, 0.995409, 0.990853, -1, 30244},
    };
    // The tables can be read from a freshly built envelope, so neither Start nor Write comes
    // first.
    Env env;
    for (const auto& c : cases) {
        const ADSRCurveData& d = c.type == 0 ? env.CurveTable0().Data() : env.CurveTable1().Data();
        EXPECT_NEAR(d.attackPole[c.entry] / kTwo31, c.attack, 2e-6) << c.type << "/" << c.entry;
        EXPECT_NEAR(d.decayPole[c.entry] / kTwo31, c.decay, 2e-6) << c.type << "/" << c.entry;
        if (c.target >= 0) {
            // The tolerance is relative because the target can be tiny: at 0.000485926 the
            // absolute 2e-6 used for the poles would let an error of 0.4 percent pass.
            EXPECT_NEAR(d.targetOffset[c.entry] / kTwo31, c.target, c.target * 1e-4) << c.type << "/" << c.entry;
        }
        if (c.shape >= 0) {
            EXPECT_EQ(d.shapeAmount[c.entry], c.shape) << c.type << "/" << c.entry;
        }
    }
    // As a fraction this is about 0.2231. A one-pole rise from 0 aimed at 1.2231 with the entry 64
    // pole, 0.998438, reaches 1 after ln(1.2231 / 0.2231) / -ln(0.998438), about 1088 ticks, the
    // same as StageTicks(16384). Target and pole must therefore change together.
    EXPECT_EQ(env.CurveTable0().Data().attackTarget, 479168370);
    // About 0.0067 as a fraction. With this table's faster pole at entry 64, 0.995409, the same
    // sum again gives about 1088 ticks, so one StageTicks formula serves both attack curves.
    EXPECT_EQ(env.CurveTable1().Data().attackTarget, 14468103);
    EXPECT_EQ(env.CurveTable1().Data().targetOffset[100], 97495);
    // The 129th entry repeats the 128th.
    EXPECT_EQ(env.CurveTable0().Data().decayPole[128], env.CurveTable0().Data().decayPole[127]);
}

// The time curve is linear between knots 1024 apart: the upper bits of the input pick a knot and
// the low 10 bits move toward the next one. Input 512 is halfway to the knot at 1024 and so gives
// half of 5476.
TEST(ADSRTables, WarpMaps)
{
    Env env;
    const IADSRTable& t0 = env.CurveTable0();
    const IADSRTable& t1 = env.CurveTable1();
    EXPECT_EQ(t0.TimeCurve(0), 0);
    EXPECT_EQ(t0.TimeCurve(1024), 5476);
    EXPECT_EQ(t0.TimeCurve(512), 2738);
    // 2312 is 2 x 1024 + 264, so the result starts from knot 2, at 8186, and adds 264/1024 of the
    // 2465 up to the next knot. The shift drops the fraction: 635 is added, giving 8821.
    EXPECT_EQ(t0.TimeCurve(2312), 8186 + ((2465 * 264) >> 10));
    EXPECT_EQ(t0.TimeCurve(32767), 32170 + ((597 * 1023) >> 10));
    // Unlike the first table, this one does not start at 0, so even the smallest input maps well
    // up the index range.
    EXPECT_EQ(t1.TimeCurve(0), 13697);
    EXPECT_EQ(t1.TimeCurve(28900), 30309 + ((615 * 228) >> 10));
}

// The first five fields are the arguments of ADSRShapedIndex in call order, followed by the exact
// result.
struct ShapedCase {
    std::int32_t n, s, c, k1, k2, expected;
};

TEST(ADSRShapedIndex, HandComputedCases)
{
    const ShapedCase cases[] = {
        {12345, 0, 32767, 786, -4521, 12345},      // no shape amount: the index itself
        {12345, -5, 100, 786, -4521, 12345},
        {16384, 13550, 32767, 786, -4521, 13737},  // type-0 constants, counter at the start
        {16384, 13550, 0, 786, -4521, 16464},      // counter run down
        {32767, 30244, 32767, 5046, -3276, 23179}, // type-1 constants at the top index
        {20000, 10000, 1000, 30000, 30000, 23895}, // both constants at their caps
        {1000, 13550, 32767, 786, -4521, 748},     // index below m: r = 0, o stays 394
        {32767, 100, -32768, 786, -4521, 32767},   // negative counter: r saturates, o = 32767
    };
    for (const auto& c : cases)
        EXPECT_EQ(ADSRShapedIndex(c.n, c.s, c.c, c.k1, c.k2), c.expected)
            << c.n << " " << c.s << " " << c.c << " " << c.k1 << " " << c.k2;
}

TEST(ADSRShapedIndex, SaturatesInsteadOfWrapping)
{
    // Out-of-range shape amounts and counters must never flip the index's sign.
    const std::int32_t ns[] = {0, 1, 16384, 32766, 32767};
    // The last two amounts exceed 16 bits on purpose. For those only the 16-bit range of the
    // result is checked; up to 32767 the result must also stay at or above zero.
    const std::int32_t ss[] = {1, 16384, 32767, 40000, 70000};
    const std::int32_t cs[] = {-32768, -1, 0, 1, 32766, 32767};
    for (auto n : ns)
        for (auto s : ss)
            for (auto c : cs) {
                const std::int32_t g = ADSRShapedIndex(n, s, c, 786, -4521);
                EXPECT_GE(g, -32768);
                EXPECT_LE(g, 32767);
                if (s <= 32767) {
                    EXPECT_GE(g, 0) << n << " " << s << " " << c;
                }
            }
}

// Opens the gate and counts ticks up to and including the one that leaves the attack. The envelope
// must go straight into Attack on GateOn; from a Restart stage the loop would not run and the
// result would be 0.
int TicksUntilDecay(Env& env)
{
    env.GateOn();
    int ticks = 0;
    // The cap stops a stuck attack from hanging the test. The top attack index, about 27546, lasts
    // roughly 60000 ticks, well below it.
    while (env.Stage() == ADSRStage::Attack && ticks < 200000) {
        env.Tick();
        ++ticks;
    }
    return ticks;
}

TEST(ADSRTiming, AttackLastsItsIndexTime)
{
    const std::uint32_t raws[] = {4000, 9000, 16000, 24000, 32000, 42000, 50000, 58000, 65532};
    for (std::uint32_t raw : raws) {
        Env env;
        Start(env);
        Write(env, {{A::kAttack, raw}});
        const std::int32_t index = env.AttackIndex();
        const double x = raw * 1.5259720e-05;
        // The product is formed in float and then truncated, and the comparison is exact, so the
        // order of the casts matters. Raw 16000 is x = 0.2442, which gives an index of about 10560
        // and an attack of about 134 ticks.
        EXPECT_EQ(index, static_cast<std::int32_t>(static_cast<float>(std::pow(x, 0.68)) * 27546.0f)) << raw;
        const double expected = StageTicks(index);
        const int ticks = TicksUntilDecay(env);
        EXPECT_NEAR(ticks, expected, 1.0 + expected * 0.02) << "raw " << raw << " index " << index;
    }
}

// The curve input may bend the attack but not change its length: the other table is selected, yet
// the expected time still comes from the same index.
TEST(ADSRTiming, AttackCurveOneKeepsTheDuration)
{
    for (std::uint32_t raw : {16000u, 40000u}) {
        Env env;
        Start(env);
        Write(env, {{A::kAttack, raw}, {A::kAttackCurve, 65532}});
        EXPECT_EQ(env.TableOf(0), 1);
        const double expected = StageTicks(env.AttackIndex());
        EXPECT_NEAR(TicksUntilDecay(env), expected, 1.0 + expected * 0.02) << raw;
    }
}

TEST(ADSRTiming, AttackZeroIsFullOnTheFirstTick)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kSustain, 16384}});
    env.GateOn();
    // One tick does the whole attack: the level jumps to its 32-bit maximum, the output to its
    // 16-bit maximum, and the stage has already moved on.
    EXPECT_EQ(env.Tick(), 0x7FFF);
    EXPECT_EQ(env.Level(), 2147483647);
    EXPECT_EQ(env.Stage(), ADSRStage::Decay);
}

TEST(ADSRTiming, ShortAttackShowsFullOutputWhileTheLevelRises)
{
    Env env;
    Start(env);
    // Index at or just below 2755: x^0.68 x 27546 <= 2755.
    Write(env, {{A::kAttack, 2200}});
    // Both bounds guard the premise: raw 2200 gives an index of about 2739, inside the window
    // where the output is full before the level is. Outside that window the checks below would
    // test another case.
    ASSERT_GT(env.AttackIndex(), 0);
    ASSERT_LE(env.AttackIndex(), 2755);
    env.GateOn();
    EXPECT_EQ(env.Tick(), 0x7FFF);
    EXPECT_LT(env.Level(), 2147483647);
    EXPECT_EQ(env.Stage(), ADSRStage::Attack);
}

TEST(ADSRTiming, LongAttackOutputIsTheLevelsTopHalf)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 40000}});
    env.GateOn();
    // An attack of raw 40000 lasts over 3000 ticks, so all 50 ticks fall inside it.
    for (int i = 0; i < 50; ++i) {
        const std::int16_t out = env.Tick();
        EXPECT_EQ(out, static_cast<std::int16_t>(env.Level() >> 16));
    }
}

TEST(ADSRTiming, DecayZeroEndsOnItsFirstTick)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kDecay, 0}, {A::kSustain, 10000}});
    EXPECT_LE(env.DecayIndex(), 2519);
    env.GateOn();
    // This tick completes the attack; the next one is the first of the decay and must already land
    // on the sustain level, with the low 16 bits of the level cleared.
    env.Tick();
    EXPECT_EQ(env.Tick(), env.Sustain());
    EXPECT_EQ(env.Stage(), ADSRStage::Sustain);
    EXPECT_EQ(env.Level(), env.Sustain() << 16);
}

// The decay input alone would give a long stage, but a sustain at full level leaves nothing to
// fall through, so the first decay tick ends it.
TEST(ADSRTiming, FullSustainEndsTheDecayAtOnce)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kDecay, 40000}, {A::kSustain, 65532}});
    EXPECT_EQ(env.Sustain(), 0x7FFF);
    env.GateOn();
    env.Tick();
    EXPECT_EQ(env.Tick(), 0x7FFF);
    EXPECT_EQ(env.Stage(), ADSRStage::Sustain);
}

// Measures a decay across the full range: attack 0 starts it from the maximum and sustain 0 puts
// its end at the bottom. The attack tick is spent before counting begins.
int DecayTicks(std::uint32_t raw, std::uint32_t curve)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kDecay, raw}, {A::kSustain, 0}, {A::kDecayCurve, curve}});
    env.GateOn();
    env.Tick();
    int ticks = 0;
    // The cap lies just above the nominal time of the largest index, 32767, which is about 394600
    // ticks.
    while (env.Stage() == ADSRStage::Decay && ticks < 400000) {
        env.Tick();
        ++ticks;
    }
    return ticks;
}

TEST(ADSRTiming, DecayGrowsWithItsInputAndStaysNearItsIndexTime)
{
    int previous = 0;
    for (std::uint32_t raw : {3000u, 12000u, 24000u, 36000u, 48000u, 60000u}) {
        // This envelope is not run; it only supplies the DecayIndex that belongs to raw, while
        // DecayTicks measures on one of its own.
        Env env;
        Start(env);
        Write(env, {{A::kDecay, raw}});
        const int ticks = DecayTicks(raw, 0);
        EXPECT_GT(ticks, previous) << raw;
        // The curve shaping shortens the stage; it never lengthens it past
        // the nominal time of its index.
        EXPECT_LE(ticks, StageTicks(env.DecayIndex()) * 1.05 + 2) << raw;
        // The lower bound catches a decay whose shaping makes it collapse to a small part of its
        // nominal time.
        EXPECT_GE(ticks, StageTicks(env.DecayIndex()) * 0.1) << raw;
        previous = ticks;
    }
}

TEST(ADSRGate, ReleaseFallsToIdle)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kDecay, 0}, {A::kSustain, 20000}, {A::kRelease, 20000}});
    env.GateOn();
    // Two ticks reach the sustain level; the others show that it holds until the gate closes.
    for (int i = 0; i < 10; ++i)
        env.Tick();
    env.GateOff();
    EXPECT_EQ(env.Stage(), ADSRStage::Release);
    EXPECT_EQ(env.ReleaseCounter(), 0x7FFF);
    std::int16_t prev = env.Output();
    int ticks = 0;
    while (env.Stage() == ADSRStage::Release && ticks < 400000) {
        const std::int16_t out = env.Tick();
        // Equal neighbours are allowed, because a slow release can take several ticks to move the
        // 16-bit output by one.
        EXPECT_LE(out, prev);
        prev = out;
        ++ticks;
    }
    EXPECT_EQ(env.Stage(), ADSRStage::Idle);
    EXPECT_EQ(env.Output(), 0);
    EXPECT_LE(ticks, StageTicks(env.ReleaseIndex()) * 1.05 + 2);
}

TEST(ADSRGate, GateOffInIdleDoesNothing)
{
    Env env;
    Start(env);
    env.GateOff();
    EXPECT_EQ(env.Stage(), ADSRStage::Idle);
}

// Without the keep-level input, a gate during a sounding note does not start the attack directly.
// The stage stays Restart for four ticks, and the fifth enters Attack with the level at 0.
TEST(ADSRGate, RetriggerWhileSoundingPassesThroughFiveRestartTicks)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 30000}, {A::kRelease, 30000}});
    env.GateOn();
    for (int i = 0; i < 100; ++i)
        env.Tick();
    env.GateOn();
    EXPECT_EQ(env.Stage(), ADSRStage::Restart);
    for (int i = 0; i < 4; ++i) {
        env.Tick();
        EXPECT_EQ(env.Stage(), ADSRStage::Restart);
    }
    env.Tick();
    EXPECT_EQ(env.Stage(), ADSRStage::Attack);
    EXPECT_EQ(env.Level(), 0);
}

TEST(ADSRGate, LegatoIgnoresGateOnUntilReleased)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kDecay, 0}, {A::kSustain, 20000}, {A::kRelease, 40000}, {A::kLegato, 65532}});
    env.GateOn();
    env.Tick();
    env.Tick();
    ASSERT_EQ(env.Stage(), ADSRStage::Sustain);
    env.GateOn();
    EXPECT_EQ(env.Stage(), ADSRStage::Sustain);
    // The edge is still reported although legato left the stage alone, so a reader of GateEdge
    // sees the ignored gate as well.
    EXPECT_TRUE(env.GateEdge());
    env.GateOff();
    // One tick into a long release the envelope is still sounding, so the new gate leads to
    // Restart and not directly to Attack.
    env.Tick();
    env.GateOn();
    EXPECT_EQ(env.Stage(), ADSRStage::Restart);
}

TEST(ADSRGate, KeepLevelRestartsTheAttackFromTheCurrentLevel)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 30000}, {A::kDecay, 0}, {A::kSustain, 20000}, {A::kRelease, 50000}, {A::kKeepLevel, 65532}});
    env.GateOn();
    while (env.Stage() != ADSRStage::Sustain)
        env.Tick();
    env.GateOff();
    for (int i = 0; i < 20; ++i)
        env.Tick();
    const std::int32_t level = env.Level();
    // From level 0 a kept level and a cleared one would look the same; the slow release leaves
    // something to keep after 20 ticks.
    ASSERT_GT(level, 0);
    env.GateOn();
    EXPECT_EQ(env.Stage(), ADSRStage::Attack);
    EXPECT_EQ(env.Level(), level);
    env.Tick();
    EXPECT_GT(env.Level(), level);
}

// A hard stop skips the release: stage and level are reset within the call, and a later tick stays
// silent.
TEST(ADSRGate, HardStopSilencesAtOnce)
{
    Env env;
    Start(env);
    Write(env, {{A::kAttack, 0}, {A::kSustain, 30000}});
    env.GateOn();
    env.Tick();
    env.HardStop();
    EXPECT_EQ(env.Stage(), ADSRStage::Idle);
    EXPECT_EQ(env.Level(), 0);
    EXPECT_EQ(env.Tick(), 0);
}

TEST(ADSRGate, ReleaseNeverGoesBelowZero)
{
    // The release target lies below zero; the output must end at 0, never
    // a negative value, at every release setting and curve.
    for (std::uint32_t curve : {0u, 65532u})
        for (std::uint32_t raw : {0u, 20000u, 65532u}) {
            // Each pair of curve and release time gets its own envelope, released from full level,
            // the longest way down to zero.
            Env env;
            Start(env);
            Write(env, {{A::kAttack, 0}, {A::kDecay, 0}, {A::kSustain, 65532}, {A::kRelease, raw}, {A::kReleaseCurve, curve}});
            env.GateOn();
            env.Tick();
            env.Tick();
            env.GateOff();
            int ticks = 0;
            while (env.Stage() != ADSRStage::Idle && ticks < 500000) {
                EXPECT_GE(env.Tick(), 0);
                ++ticks;
            }
            EXPECT_EQ(env.Stage(), ADSRStage::Idle) << raw << " " << curve;
        }
}

}  // namespace
