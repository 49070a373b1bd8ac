#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "seqtiming/Timers.h"

using namespace Korvane::Quirvel::Sequencer;

namespace {

// Records every callback of a timer.
struct TimerLog {
    std::vector<std::uint16_t> fires[4];
    std::vector<std::uint16_t> wraps;

    static void Fire0(void* o, std::uint16_t c) { static_cast<TimerLog*>(o)->fires[0].push_back(c); }
    static void Fire1(void* o, std::uint16_t c) { static_cast<TimerLog*>(o)->fires[1].push_back(c); }
    static void Fire2(void* o, std::uint16_t c) { static_cast<TimerLog*>(o)->fires[2].push_back(c); }
    static void Fire3(void* o, std::uint16_t c) { static_cast<TimerLog*>(o)->fires[3].push_back(c); }
    static void Wrap(void* o, std::uint16_t p) { static_cast<TimerLog*>(o)->wraps.push_back(p); }

    void Attach(ManualTimer& t)
    {
        t.SetCompareCallback(0, TimerCallback(this, &Fire0));
        t.SetCompareCallback(1, TimerCallback(this, &Fire1));
        t.SetCompareCallback(2, TimerCallback(this, &Fire2));
        t.SetCompareCallback(3, TimerCallback(this, &Fire3));
        t.SetWrapCallback(TimerCallback(this, &Wrap));
    }
};

struct AdvanceCase {
    const char* name;
    std::uint16_t period;
    std::uint16_t count;
    int channel;  // -1: none enabled
    std::uint16_t compare;
    std::uint32_t advance;
    std::vector<std::uint16_t> fires;
    std::uint16_t endCount;
    std::size_t wraps;
};

class TimerAdvance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(TimerAdvance, FiresWrapsAndEndsWhereExpected)
{
    const AdvanceCase& c = GetParam();
    ManualTimer t;
    TimerLog log;
    log.Attach(t);
    t.SetPeriod(c.period);
    t.SetCount(c.count);
    if (c.channel >= 0) {
        t.SetCompare(static_cast<std::uint8_t>(c.channel), c.compare);
        t.EnableChannel(static_cast<std::uint8_t>(c.channel));
    }
    t.Advance(c.advance);
    const std::vector<std::uint16_t> none;
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(log.fires[ch], ch == c.channel ? c.fires : none) << "channel " << ch;
    EXPECT_EQ(t.GetCount(), c.endCount);
    EXPECT_EQ(log.wraps.size(), c.wraps);
    for (std::uint16_t p : log.wraps)
        EXPECT_EQ(p, c.period);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerAdvance,
    ::testing::Values(
        AdvanceCase{"advance_zero_fires_nothing", 65535, 100, 1, 100, 0, {}, 100, 0},
        AdvanceCase{"compare_met_on_the_way", 65535, 90, 2, 100, 20, {100}, 110, 0},
        AdvanceCase{"compare_at_count_does_not_refire", 65535, 100, 0, 100, 1, {}, 101, 0},
        AdvanceCase{"time_base_two_wraps", 10415, 0, -1, 0, 25000, {}, 4170, 2},
        AdvanceCase{"compare_zero_never_fires", 100, 0, 3, 0, 250, {}, 50, 2},
        AdvanceCase{"compare_at_period_fires_before_wrap", 100, 0, 1, 100, 150, {100}, 50, 1},
        AdvanceCase{"compare_above_period_plus_one_never_fires", 100, 0, 1, 102, 150, {}, 50, 1},
        AdvanceCase{"wrap_at_period_at_end_of_advance", 100, 40, -1, 0, 60, {}, 0, 1},
        AdvanceCase{"one_tick_steps", 5, 0, 2, 3, 7, {3}, 2, 1}),
    [](const ::testing::TestParamInfo<AdvanceCase>& i) { return std::string(i.param.name); });

// A channel-2 callback that re-arms channel 3 at the current count makes
// channel 3 fire at the same tick (channels are served in order 0..3).
TEST(ManualTimer, CallbackArmingLaterChannelFiresAtSameTick)
{
    struct Fixture {
        ManualTimer t;
        std::vector<std::uint16_t> ch3;
    } f;
    f.t.SetCompare(2, 10);
    f.t.EnableChannel(2);
    f.t.EnableChannel(3);
    f.t.SetCompare(3, 5000);
    f.t.SetCompareCallback(2, TimerCallback(&f, [](void* o, std::uint16_t) {
        auto* fx = static_cast<Fixture*>(o);
        fx->t.SetCompare(3, fx->t.GetCount());
    }));
    f.t.SetCompareCallback(3, TimerCallback(&f, [](void* o, std::uint16_t c) {
        static_cast<Fixture*>(o)->ch3.push_back(c);
    }));
    f.t.Advance(20);
    EXPECT_EQ(f.ch3, std::vector<std::uint16_t>{10});
    EXPECT_EQ(f.t.GetCount(), 20);
}

// A wrap callback that shortens the period: the new period is subtracted at
// once and later wraps use it.
TEST(ManualTimer, PeriodChangedInWrapCallbackTakesEffectAtOnce)
{
    struct Fixture {
        ManualTimer t;
        int wraps = 0;
    } f;
    f.t.SetPeriod(100);
    f.t.SetWrapCallback(TimerCallback(&f, [](void* o, std::uint16_t) {
        auto* fx = static_cast<Fixture*>(o);
        ++fx->wraps;
        fx->t.SetPeriod(50);
    }));
    f.t.Advance(101);  // reaches 101: the wrap subtracts the new period of 50
    EXPECT_EQ(f.wraps, 1);
    EXPECT_EQ(f.t.GetCount(), 51);
    // A count left above the new period moves on by one and wraps again,
    // never stepping backwards.
    f.t.Advance(1);
    EXPECT_EQ(f.wraps, 2);
    EXPECT_EQ(f.t.GetCount(), 2);
}

// A callback that resets the count inside an advance (a start from the
// count-in) must not make the wrap step below zero.
TEST(ManualTimer, CountResetInsideCallbackDoesNotUnderflow)
{
    struct Fixture {
        ManualTimer t;
    } f;
    f.t.SetPeriod(100);
    f.t.SetWrapCallback(TimerCallback(&f, [](void* o, std::uint16_t) { static_cast<Fixture*>(o)->t.SetCount(0); }));
    f.t.Advance(150);
    EXPECT_EQ(f.t.GetCount(), 49);
}

TEST(ManualTimer, RestartEnablesAllChannelsAndNotifyPassesCount)
{
    ManualTimer t;
    TimerLog log;
    log.Attach(t);
    t.SetCount(77);
    t.NotifyCount();
    ASSERT_EQ(log.wraps.size(), 1u);
    EXPECT_EQ(log.wraps[0], 77);
    t.Restart();
    EXPECT_EQ(t.EnableMask(), 0xFu);
    EXPECT_EQ(t.GetCount(), 0);
    t.DisableChannel(2);
    EXPECT_EQ(t.EnableMask(), 0xBu);
}

TEST(EmulatedTimer, SixteenSampleBlocksAt48kCarryTheFraction)
{
    EmulatedTimer tb;
    tb.SetSampleRate(48000.0);
    tb.SetDivisor(23);
    EXPECT_EQ(tb.Divisor(), 24);
    EXPECT_NEAR(tb.TicksPerSample(), 208.3333333, 1e-6);
    const std::uint32_t expected[] = {3333, 3334, 3333, 3333, 3334, 3333, 3333, 3334, 3333};
    for (std::uint32_t e : expected)
        EXPECT_EQ(tb.AdvanceSamples(16), e);
}

TEST(EmulatedTimer, ResetClearsCountAndCarryThroughRestart)
{
    EmulatedTimer tb;
    tb.SetSampleRate(48000.0);
    tb.SetDivisor(23);
    tb.AdvanceSamples(16);
    EXPECT_NE(tb.Carry(), 0.0);
    ITimer& asInterface = tb;
    asInterface.Restart();
    EXPECT_EQ(tb.Carry(), 0.0);
    EXPECT_EQ(tb.GetCount(), 0);
}

// The divisor is d + 1 in 16 bits: d = 65535 must not wrap it to zero and
// divide by it; a missing sample rate gives a standing time base.
TEST(EmulatedTimer, DivisorAndSampleRateAreBounded)
{
    EmulatedTimer tb;
    tb.SetSampleRate(48000.0);
    tb.SetDivisor(65535);
    EXPECT_EQ(tb.Divisor(), 65535);
    EXPECT_TRUE(std::isfinite(tb.TicksPerSample()));
    EXPECT_NEAR(tb.TicksPerSample(), 240'000'000.0 / 48000.0 / 65535.0, 1e-12);
    EXPECT_EQ(tb.AdvanceSamples(16), 1u);  // 1.22 ticks

    EmulatedTimer unprepared;
    unprepared.SetDivisor(23);
    EXPECT_EQ(unprepared.TicksPerSample(), 0.0);
    EXPECT_EQ(unprepared.AdvanceSamples(16), 0u);
    unprepared.SetSampleRate(0.0);
    EXPECT_EQ(unprepared.AdvanceSamples(16), 0u);
}

struct TempoCase {
    std::uint32_t tempo;
    std::uint16_t period;
};

class TempoPeriods : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoPeriods, PeriodIsOneTickIn100nsUnits)
{
    EXPECT_EQ(TempoPeriod(GetParam().tempo), GetParam().period);
}

// 120.00 BPM: a tick is 10,415 units (1.0415 ms); out-of-range tempos,
// zero included, are limited to 30.00..240.00 instead of dividing by zero.
INSTANTIATE_TEST_SUITE_P(Cases, TempoPeriods,
                         ::testing::Values(TempoCase{12000, 10415}, TempoCase{3000, 41665}, TempoCase{24000, 5207},
                                           TempoCase{6000, 20832}, TempoCase{0, 41665}, TempoCase{1, 41665},
                                           TempoCase{2999, 41665}, TempoCase{24001, 5207},
                                           TempoCase{0xFFFFFFFFu, 5207}));

}  // namespace
