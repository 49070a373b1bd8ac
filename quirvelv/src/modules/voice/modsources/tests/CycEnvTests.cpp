/*
 * Checks the cycling envelope, which runs either an ADSR or a repeating cycle of rise, hold and
 * fall, depending on its mode input. Tests write raw inputs after Start, retrigger and tick;
 * RunCycle turns the stage seen after each tick into a list of visits with their lengths. Those
 * lengths are compared with seconds in free timing and with counts of sixteenths under tempo sync.
 * Other tests look at where a cycle starts, how order and curvature change its shape, and which of
 * the two engines reacts to a gate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modsources/CycEnv.h"
#include "ModSourceTestUtil.h"

using namespace Korvane;
using Cyc = quirvel_main::QuirvCycEnv<3000>;
using Q = quirvel_main::QuirvCycEnvParams;
using C = fw_dsp::CycEnvParams;
using modsource_test::Start;
using modsource_test::Write;

namespace {

// The mode input has three choices spread evenly over the raw range, read back as Mode() 0, 1 and
// 2.
constexpr std::uint32_t kModeEnvelope = 0;
constexpr std::uint32_t kModeFree = 32766;
constexpr std::uint32_t kModeRetrig = 65532;

// Stage times grow with the fourth power of the input, which gives short times most of the travel:
// half way up, the result is only 1/16.
double X4(std::uint32_t raw)
{
    const double x = raw * 1.5259720e-05;
    return x * x * x * x;
}

// Ticks spent in each stage during the first full cycle after a retrigger,
// in the order visited.
struct Visit {
    int stage;
    int ticks;
};

// Retriggers the envelope and records up to four stage visits. A tick counts toward the stage in
// force after it, and recording stops when a fifth visit would begin, so the fourth is complete
// too unless maxTicks cuts it short. When a stage has no length the list simply goes on to the
// next one.
std::vector<Visit> RunCycle(Cyc& env, int maxTicks = 400000)
{
    std::vector<Visit> visits;
    env.Retrigger();
    for (int i = 0; i < maxTicks; ++i) {
        env.Tick();
        const int stage = env.Cycle().CurrentStage();
        if (visits.empty() || visits.back().stage != stage) {
            if (visits.size() == 4)
                break;
            visits.push_back({stage, 0});
        }
        ++visits.back().ticks;
    }
    return visits;
}

struct FreeCase {
    std::uint32_t rise, hold, fall;
};

TEST(CycEnvTiming, FreeStageTimesInSeconds)
{
    const FreeCase cases[] = {
        {20000, 30000, 40000},
        {40000, 10000, 25000},
        {50000, 45000, 30000},
    };
    for (const auto& c : cases) {
        Cyc env;
        Start(env);
        // Retrigger mode makes the cycle start from its beginning, so the first visit is a whole
        // stage. Both curves sit at their straight middle setting.
        Write(env, {{Q::kMode, kModeRetrig}, {Q::kRise, c.rise}, {Q::kHold, c.hold}, {Q::kFall, c.fall},
                    {Q::kRiseCurve, 32766}, {Q::kFallCurve, 32766}});
        // The rise runs from 0.0003 s to 10 s, while hold and fall start at 0.001 s. For raw
        // 20000, x^4 is 0.00868, so the rise takes 0.0871 s, or 261 ticks.
        const double rise = 3000.0 * (X4(c.rise) * 9.9997 + 0.0003);
        const double hold = 3000.0 * (X4(c.hold) * 9.999 + 0.001);
        const double fall = 3000.0 * (X4(c.fall) * 9.999 + 0.001);
        const auto visits = RunCycle(env);
        ASSERT_GE(visits.size(), 4u);
        EXPECT_EQ(visits[0].stage, C::kRise);
        EXPECT_NEAR(visits[0].ticks, rise, 2.0 + rise * 1e-3);
        EXPECT_EQ(visits[1].stage, C::kHold);
        EXPECT_NEAR(visits[1].ticks, hold, 2.0 + hold * 1e-3);
        EXPECT_EQ(visits[2].stage, C::kFall);
        EXPECT_NEAR(visits[2].ticks, fall, 2.0 + fall * 1e-3);
        EXPECT_EQ(visits[3].stage, C::kRise);  // and round again
    }
}

// Raw inputs and the number of sixteenths each must select. Rise and hold can be 0, which removes
// the stage, but a fall input of 0 still gives one sixteenth, so a cycle has a length whatever the
// inputs. The tempo is in hundredths of a BPM.
struct SyncCase {
    std::uint32_t rise, hold, fall;
    int riseCount, holdCount, fallCount;
    int bpm100;
};

TEST(CycEnvTiming, SyncedStagesLastTheirSixteenths)
{
    const SyncCase cases[] = {
        {4033, 2017, 3072, 4, 2, 4, 12000},
        {8066, 0, 0, 8, 0, 1, 12000},
        {65532, 65532, 65532, 64, 64, 64, 24000},
        {1009, 1009, 1024, 1, 1, 2, 9000},
    };
    for (const auto& c : cases) {
        Cyc env;
        Start(env);
        // The descriptor is looked up with kOwnRows added to the input number, whereas Write below
        // takes kTempo as it is. Mixing up the two numberings would pick the wrong row.
        const std::uint16_t tempo = fw_dsp::TempoToRaw(c.bpm100, Q::DefaultDescriptors()[Q::kOwnRows + Q::kTempo]);
        Write(env, {{Q::kMode, kModeRetrig}, {Q::kTempoSync, 65532}, {Q::kTempo, tempo}, {Q::kRise, c.rise},
                    {Q::kHold, c.hold}, {Q::kFall, c.fall}});
        // A sixteenth lasts 15 / BPM seconds.
        const double sixteenth = 3000.0 * 15.0 / (c.bpm100 / 100.0);
        const auto visits = RunCycle(env, 2000000);
        std::vector<Visit> expected;
        // A stage of count 0 is not visited at all, so it must not appear in the expected list; a
        // visit of zero ticks would shift the later ones.
        if (c.riseCount)
            expected.push_back({C::kRise, static_cast<int>(std::lround(c.riseCount * sixteenth))});
        if (c.holdCount)
            expected.push_back({C::kHold, static_cast<int>(std::lround(c.holdCount * sixteenth))});
        expected.push_back({C::kFall, static_cast<int>(std::lround(c.fallCount * sixteenth))});
        ASSERT_GE(visits.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(visits[i].stage, expected[i].stage) << c.rise << " stage " << i;
            EXPECT_NEAR(visits[i].ticks, expected[i].ticks, 2.0 + expected[i].ticks * 1e-3) << c.rise << " stage " << i;
        }
    }
}

TEST(CycEnvTiming, RiseTimeZeroIsAFractionOfAMillisecond)
{
    Cyc env;
    Start(env);
    Write(env, {{Q::kMode, kModeRetrig}, {Q::kRise, 0}, {Q::kHold, 30000}, {Q::kFall, 30000}});
    const auto visits = RunCycle(env);
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits[0].stage, C::kRise);
    // The shortest rise, 0.0003 s, is 0.9 of a tick, so the stage is seen for one tick before the
    // hold begins.
    EXPECT_EQ(visits[0].ticks, 1);
    EXPECT_NEAR(env.Cycle().StageSpeed(C::kRise), 1.0f / 0.0003f, 1.0f);
}

struct OffsetCase {
    std::uint32_t rise, hold, order;
    float offset;
    int firstStage;
};

// Each stage takes a third of the phase, and the offset moves the start past stages without
// length. With no rise, the cycle begins at 1/3, in the hold. Stage order 2 starts at 2/3 although
// the rise has a length.
TEST(CycEnvShape, CycleStartsAtTheFirstStageWithALength)
{
    const OffsetCase cases[] = {
        {4033, 2017, 0, 0.0f, C::kRise},
        {0, 2017, 0, 1.0f / 3.0f, C::kHold},   // sync, no rise: start at the hold
        {0, 0, 0, 2.0f / 3.0f, C::kFall},      // no rise, no hold: start at the fall
        {4033, 2017, 65532, 2.0f / 3.0f, C::kHold},  // order 2: the hold-low zone
    };
    for (const auto& c : cases) {
        Cyc env;
        Start(env);
        Write(env, {{Q::kMode, kModeRetrig}, {Q::kTempoSync, 65532}, {Q::kRise, c.rise}, {Q::kHold, c.hold},
                    {Q::kFall, 3072}, {Q::kStageOrder, c.order}});
        EXPECT_NEAR(env.Cycle().PhaseOffset(), c.offset, 1e-6f) << c.rise << " " << c.hold << " " << c.order;
        // The offset is already known after Write, but the stage is read only after a retrigger
        // and one tick.
        env.Retrigger();
        env.Tick();
        EXPECT_EQ(env.Cycle().CurrentStage(), c.firstStage) << c.rise << " " << c.hold << " " << c.order;
    }
}

// The third point holds the end level of the middle third: 1 keeps it high, 0 brings it down.
// Going back to order 0 shows that the shape is rebuilt on each change and keeps nothing of the
// previous order.
TEST(CycEnvShape, StageOrderMovesTheThirdPoint)
{
    Cyc env;
    Start(env);
    Write(env, {{Q::kStageOrder, 0}});
    EXPECT_FLOAT_EQ(env.Cycle().Shape().PointAt(2).y, 1.0f);
    Write(env, {{Q::kStageOrder, 32766}});
    ASSERT_EQ(env.Cycle().Shape().Count(), 4u);
    EXPECT_FLOAT_EQ(env.Cycle().Shape().PointAt(2).x, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(env.Cycle().Shape().PointAt(2).y, 0.0f);
    Write(env, {{Q::kStageOrder, 0}});
    EXPECT_FLOAT_EQ(env.Cycle().Shape().PointAt(2).y, 1.0f);
}

TEST(CycEnvShape, HoldZeroGoesFromRiseStraightIntoFall)
{
    Cyc env;
    Start(env);
    Write(env, {{Q::kMode, kModeRetrig}, {Q::kTempoSync, 65532}, {Q::kRise, 4033}, {Q::kHold, 0}, {Q::kFall, 3072}});
    const auto visits = RunCycle(env);
    // Two full stages and the start of the next cycle are enough: they show that the hold is
    // skipped and that the cycle still comes round to the rise.
    ASSERT_GE(visits.size(), 3u);
    EXPECT_EQ(visits[0].stage, C::kRise);
    EXPECT_EQ(visits[1].stage, C::kFall);
    EXPECT_EQ(visits[2].stage, C::kRise);
}

struct CurveCase {
    std::uint32_t riseCurve;
    float low, high;
};

TEST(CycEnvShape, CurvatureBendsTheRise)
{
    const CurveCase cases[] = {
        {32766, 0.49f, 0.51f},   // straight
        {0, 0.0f, 0.001f},       // +22: stays low, rises late
        {65532, 0.999f, 1.0f},   // -22: rises early
    };
    for (const auto& c : cases) {
        Cyc env;
        Start(env);
        // Rise of 1 s: half way after 1500 ticks.
        const std::uint32_t riseRaw = static_cast<std::uint32_t>(std::pow((1.0 - 0.0003) / 9.9997, 0.25) * 65532.0);
        // The raw value above inverts the rise-time formula: (0.9997 / 9.9997)^0.25 is 0.5623, or
        // raw 36848, which gives 1 s, or 3000 ticks.
        Write(env, {{Q::kMode, kModeRetrig}, {Q::kRise, riseRaw}, {Q::kHold, 30000}, {Q::kFall, 30000},
                    {Q::kRiseCurve, c.riseCurve}});
        env.Retrigger();
        for (int i = 0; i < 1500; ++i)
            env.Tick();
        env.Tick();
        EXPECT_GE(env.Cycle().Output(), c.low) << c.riseCurve;
        EXPECT_LE(env.Cycle().Output(), c.high) << c.riseCurve;
    }
}

TEST(CycEnvModes, ModeSelectsTheEngineAndFreeRun)
{
    Cyc env;
    Start(env);
    // Rise and fall double as the ADSR's attack and decay here. At 0 each takes one tick, so the
    // two ticks after the retrigger reach the sustain level, which is 20000 for a hold input of
    // 40000.
    Write(env, {{Q::kMode, kModeEnvelope}, {Q::kRise, 0}, {Q::kFall, 0}, {Q::kHold, 40000}});
    EXPECT_TRUE(env.EnvelopeMode());
    EXPECT_FALSE(env.Cycle().FreeRun());
    env.Retrigger();
    env.Tick();
    env.Tick();
    // Envelope mode: the hold input is the ADSR's sustain level.
    EXPECT_EQ(env.Adsr().Output(), static_cast<std::int16_t>(40000 * 1.5259720e-05f * 32767.0f));
    Write(env, {{Q::kMode, kModeFree}});
    EXPECT_EQ(env.Mode(), 1);
    // Free running belongs to the middle mode alone; the envelope mode before it and the retrigger
    // mode after it both report false.
    EXPECT_TRUE(env.Cycle().FreeRun());
    Write(env, {{Q::kMode, kModeRetrig}});
    EXPECT_EQ(env.Mode(), 2);
    EXPECT_FALSE(env.Cycle().FreeRun());
}

TEST(CycEnvModes, InitialisationLoadsOneHertzAndTheSixteenth)
{
    Cyc env;
    Start(env);
    // The rate input holds the truncated inverse of 1 Hz: within a few raw steps.
    EXPECT_NEAR(env.Cycle().FreeRate(), 1.0f / 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(env.Cycle().CyclesPerBar(), 16.0f);
    // The tempo spans 30 to 240 BPM. Raw 28085 is 0.42857 of the range, which gives just under 120
    // BPM.
    EXPECT_FLOAT_EQ(env.Cycle().Tempo(), 30.0f + 28085.0f * 1.5259720e-05f * 210.0f);
    EXPECT_FALSE(env.Adsr().Legato());
    EXPECT_FALSE(env.Adsr().KeepLevel());
}

TEST(CycEnvModes, GateOffReachesOnlyTheEnvelope)
{
    Cyc env;
    Start(env);
    Write(env, {{Q::kMode, kModeRetrig}, {Q::kRise, 30000}, {Q::kHold, 30000}, {Q::kFall, 30000}});
    env.Retrigger();
    for (int i = 0; i < 100; ++i)
        env.Tick();
    // The phase is read before GateOff so that the checks can separate the two effects: the call
    // itself leaves the cycle where it is, and the next tick moves it on as if no gate had closed.
    const float phase = env.Cycle().Phase();
    env.GateOff();
    EXPECT_EQ(env.Adsr().Stage(), fw_dsp::ADSRStage::Idle);  // level 0 in cycle mode: straight to idle
    EXPECT_FLOAT_EQ(env.Cycle().Phase(), phase);
    env.Tick();
    EXPECT_GT(env.Cycle().Phase(), phase);
}

}  // namespace
