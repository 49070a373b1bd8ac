/*
 * Exercises the sync handler inside a Rig that joins it to a player, an event log, a MIDI record
 * and two timers moved by hand. Events go in through Event or Handle, and the tests compare the
 * log with the handler's fields and the tick timer's count. A NotifyCount on timeBase makes one
 * tick, while an external pulse fills the count up to 20 ticks per pulse, which is 480 ticks a
 * quarter over 24 pulses. Time comes from r.clock and the pulses' time stamps, in units of 0.1
 * microseconds.
 */
#include <gtest/gtest.h>

#include "TimingRig.h"

using timing_rig::MidiMessage;
using timing_rig::Rig;

namespace {

TEST(SyncHandler, StartSendsRunLineOffThenTheStartWithTempo)
{
    Rig r;
    r.sync.transportSend = 1;
    r.Event(kSyncStart, kSourceInternal);
    ASSERT_GE(r.log.events.size(), 2u);
    // The run line off goes to the jack alone and has to come first; sent after the start, it
    // would lower the run pin that the start has just raised.
    EXPECT_EQ(r.log.events[0].type, kSyncRunLineOff);
    EXPECT_EQ(r.log.events[0].flags, kSyncToJack);
    EXPECT_EQ(r.log.events[0].tempo, 0u);
    EXPECT_EQ(r.log.events[1].type, kSyncStart);
    // 7 has the synth, MIDI and jack bits set. With transportSend at 0 the stop below carries 5,
    // the same without the MIDI bit, 2.
    EXPECT_EQ(r.log.events[1].flags, 7);
    EXPECT_EQ(r.log.events[1].tempo, 12000u);
    EXPECT_EQ(r.sync.running, 1);
    EXPECT_EQ(r.tickTimer.GetCount(), 0);
    EXPECT_EQ(r.tickTimer.GetCompare(SyncHandler::kChannelA), 1);
    EXPECT_EQ(r.player.running, 1);

    r.sync.transportSend = 0;
    r.Event(kSyncStop, kSourceInternal);
    EXPECT_EQ(r.log.events.back().flags, 5);
    EXPECT_EQ(r.sync.running, 0);
    EXPECT_FALSE(r.tickTimer.ChannelEnabled(SyncHandler::kChannelB));
}

TEST(SyncHandler, ExternalClockRunningTurnsLocalTransportIntoWishes)
{
    Rig r;
    r.sync.SelectSource(kSourceClockJack);
    r.sync.SetClockInType(2);
    r.Event(kSyncStart, kSourceClockJack);
    sync_trig_data_t pulse{};
    pulse.type = kSyncClock;
    pulse.source = kSourceClockJack;
    pulse.time = r.clock;
    r.sync.Handle(&pulse);
    ASSERT_EQ(r.sync.pulsesArrive, 1);

    // Because pulses are arriving, the local stop and start change type: they are passed on as
    // wishes for the player, while the handler itself keeps running with the external clock.
    r.Event(kSyncStop, kSourceInternal);
    EXPECT_EQ(r.log.events.back().type, kSyncStopWhileRunning);
    EXPECT_EQ(r.sync.running, 1);  // only the player reacts to it
    EXPECT_EQ(r.player.running, 0);
    r.Event(kSyncStart, kSourceInternal);
    EXPECT_EQ(r.log.events.back().type, kSyncStartWhileRunning);
}

TEST(SyncHandler, InternalStartIgnoredWhileExternalSilentButStopAccepted)
{
    Rig r;
    r.sync.SelectSource(kSourceMidiClock);
    const std::size_t before = r.log.events.size();
    r.Event(kSyncStart, kSourceInternal);
    EXPECT_EQ(r.log.events.size(), before);
    EXPECT_EQ(r.sync.running, 0);
    r.Event(kSyncStop, kSourceInternal);
    ASSERT_EQ(r.log.events.size(), before + 1);
    EXPECT_EQ(r.log.events.back().type, kSyncStop);
    // An event from another external source is not accepted either.
    r.Event(kSyncStart, kSourceHost);
    EXPECT_EQ(r.log.events.size(), before + 1);
}

TEST(SyncHandler, FirstPulseAfterStartDoesNotAdvanceLaterOnesComplete20Ticks)
{
    Rig r;
    r.sync.SelectSource(kSourceMidiClock);
    r.Event(kSyncStart, kSourceMidiClock);
    sync_trig_data_t pulse{};
    pulse.type = kSyncClock;
    pulse.source = kSourceMidiClock;

    // The first pulse only opens an interval, so pulsePosition already stands at its end, 20,
    // while the count is still 0.
    pulse.time = 100;
    r.sync.Handle(&pulse);
    EXPECT_EQ(r.tickTimer.GetCount(), 0);
    EXPECT_EQ(r.sync.pulsePosition, 20u);

    for (int i = 1; i <= 3; ++i) {
        pulse.time = 100 + 250'000u * static_cast<std::uint32_t>(i);
        r.sync.Handle(&pulse);
        EXPECT_EQ(r.tickTimer.GetCount(), 20 * i);
        EXPECT_EQ(r.sync.position, 20u * static_cast<std::uint32_t>(i));
    }
    // Ticks already made by the time base count towards the interval.
    r.tickTimer.Advance(0);
    // Three ticks take the count from 60 to 63. The pulse then adds only the missing 17, giving 80
    // and not 83.
    r.timeBase.NotifyCount();
    r.timeBase.NotifyCount();
    r.timeBase.NotifyCount();
    pulse.time += 250'000u;
    r.sync.Handle(&pulse);
    EXPECT_EQ(r.tickTimer.GetCount(), 80);
}

TEST(SyncHandler, TimeBaseWaitsForThePulseWhenTheIntervalIsDone)
{
    Rig r;
    r.sync.SelectSource(kSourceMidiClock);
    r.Event(kSyncStart, kSourceMidiClock);
    sync_trig_data_t pulse{};
    pulse.type = kSyncClock;
    pulse.source = kSourceMidiClock;
    pulse.time = r.clock;
    r.sync.Handle(&pulse);  // skipped first pulse: the interval starts
    // The time base makes 50 ticks but may go no further than the interval's 20, so it cannot run
    // ahead of the external clock. The next pulse adds nothing, as its 20 ticks are done, and only
    // opens the following interval.
    for (int i = 0; i < 50; ++i)
        r.timeBase.NotifyCount();
    EXPECT_EQ(r.tickTimer.GetCount(), 20);
    pulse.time += 250'000u;
    r.sync.Handle(&pulse);
    EXPECT_EQ(r.tickTimer.GetCount(), 20);
    r.timeBase.NotifyCount();
    EXPECT_EQ(r.tickTimer.GetCount(), 21);
}

struct SongPosCase {
    std::uint16_t songPos;
    std::uint32_t position;
};

class SongPositionStart : public ::testing::TestWithParam<SongPosCase> {};

// A sixteenth is 120 ticks and the position stands one tick before it, so 16 gives 16 * 120 - 1 =
// 1919. Song position 0 stays 0, where subtracting would wrap below zero.
TEST_P(SongPositionStart, PutsPositionAtSixteenthTimes120MinusOne)
{
    Rig r;
    r.Event(kSyncStartAtPosition, kSourceInternal, GetParam().songPos);
    EXPECT_EQ(r.sync.position, GetParam().position);
    EXPECT_EQ(r.sync.pulsePosition, GetParam().position);
    EXPECT_EQ(r.log.events.back().position, GetParam().position);
    // The timer counts in 16 bits while position has 32, so 119999 is seen here as 119999 - 65536
    // = 54463.
    EXPECT_EQ(r.tickTimer.GetCount(), static_cast<std::uint16_t>(GetParam().position));
}

INSTANTIATE_TEST_SUITE_P(Cases, SongPositionStart,
                         ::testing::Values(SongPosCase{16, 1919}, SongPosCase{0, 0}, SongPosCase{1, 119},
                                           SongPosCase{1000, 119999}));

TEST(SyncHandler, CountInSends96PulsesThenStarts)
{
    Rig r;
    r.Event(kSyncCountIn, kSourceInternal);
    EXPECT_EQ(r.sync.countIn, 96u);
    std::size_t clocksBeforeStart = 0;
    bool started = false;
    // 96 pulses of 20 ticks take about 1920 ticks, so the limit of 2000 is reached only if the
    // start fails to come.
    for (int i = 0; i < 2000 && !started; ++i) {
        r.timeBase.NotifyCount();  // one tick
        for (const auto& e : r.log.events) {
            if (e.type == kSyncStart)
                started = true;
        }
        // The number is frozen once a start is in the log, so the pulse of that same tick is left
        // out: 95 before it, 96 in all.
        if (!started)
            clocksBeforeStart = r.log.Count(kSyncClock);
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(clocksBeforeStart, 95u);  // the 96th pulse starts the transport
    EXPECT_EQ(r.log.Count(kSyncClock), 96u);
    EXPECT_EQ(r.sync.running, 1);
    EXPECT_EQ(r.sync.countIn, 0u);
    // Beat pulses mark every 24 clock pulses during the count-in (4), and
    // the downbeat of the start.
    EXPECT_EQ(r.log.Count(kSyncBeat), 5u);
}

TEST(SyncHandler, ClockChannelMakesPulsesBeatsAndMidiFlags)
{
    Rig r;
    r.sync.clockSend = 1;
    r.Event(kSyncStart, kSourceInternal);
    r.log.events.clear();
    // 480 ticks: one quarter note = 24 clock pulses and one beat pulse.
    for (int i = 0; i < 480; ++i)
        r.timeBase.NotifyCount();
    EXPECT_EQ(r.log.Count(kSyncClock), 24u);
    EXPECT_EQ(r.log.Count(kSyncBeat), 1u);
    std::uint8_t beat = 0;
    for (const auto& e : r.log.events) {
        if (e.type == kSyncClock) {
            EXPECT_EQ(e.flags, kSyncToSynth | kSyncToMidi);
            EXPECT_EQ(e.beat, beat);
            // The pulses sit at the start of their intervals, at 0, 20 and so on up to 460, so 480
            // ticks hold 24 of them.
            EXPECT_EQ(e.position, 20u * beat);
            ++beat;
        }
    }
    EXPECT_EQ(r.MidiCount(kMidiClock), 24u);
    EXPECT_EQ(r.sync.position, 480u);
}

TEST(SyncHandler, PauseAndContinueRestoreChannelDistances)
{
    Rig r;
    r.Event(kSyncStart, kSourceInternal);
    for (int i = 0; i < 30; ++i)
        r.timeBase.NotifyCount();
    // Channel A fired at 21 and is due at 41: 11 ticks ahead.
    r.Event(kSyncPause, kSourceInternal);
    EXPECT_EQ(r.sync.resumeOffsetA, 11);
    EXPECT_EQ(r.sync.pausedPosition, 30u);
    EXPECT_EQ(r.sync.running, 0);
    // Moving the count away shows that a continue restores both values: the count goes back to 30
    // and channel A to 30 + 11 = 41. The player does it the other way round, keeping the counter
    // and moving its own compare.
    r.tickTimer.SetCount(500);
    r.Event(kSyncContinue, kSourceInternal);
    EXPECT_EQ(r.log.events.back().type, kSyncContinue);
    EXPECT_EQ(r.tickTimer.GetCount(), 30);
    EXPECT_EQ(r.tickTimer.GetCompare(SyncHandler::kChannelA), 41);
    EXPECT_EQ(r.sync.running, 1);
}

// Stop and pause from the keyboard add no event until a keyboard start has set keyboardStart. The
// stop after that clears the mark, so it works once per start.
TEST(SyncHandler, KeyboardStopsOnlyWhatItStarted)
{
    Rig r;
    const std::size_t before = r.log.events.size();
    r.Event(kSyncStop, kSourceKeyboard);
    EXPECT_EQ(r.log.events.size(), before);
    r.Event(kSyncPause, kSourceKeyboard);
    EXPECT_EQ(r.log.events.size(), before);
    r.Event(kSyncStart, kSourceKeyboard);
    EXPECT_EQ(r.sync.keyboardStart, 1);
    EXPECT_EQ(r.sync.running, 1);
    r.Event(kSyncStop, kSourceKeyboard);
    EXPECT_EQ(r.sync.keyboardStart, 0);
    EXPECT_EQ(r.sync.running, 0);
}

// Selecting 4 leaves the internal clock as the source and sets externalOnly. An external start
// then makes its sender the source, and a stop from that sender gives the role back.
TEST(SyncHandler, ExternalOnlyLetsASourceTakeOverAndFallsBackOnStop)
{
    Rig r;
    r.sync.SelectSource(4);
    EXPECT_EQ(r.sync.externalOnly, 1);
    EXPECT_EQ(r.sync.syncSource, kSourceInternal);
    r.Event(kSyncStart, kSourceHost);
    EXPECT_EQ(r.sync.syncSource, kSourceHost);
    EXPECT_EQ(r.sync.running, 1);
    r.Event(kSyncStop, kSourceHost);
    EXPECT_EQ(r.sync.syncSource, kSourceInternal);
    // A request for the internal clock switches back and is itself dropped.
    r.Event(kSyncStart, kSourceHost);
    const std::size_t before = r.log.events.size();
    r.Event(kSyncStart, kSourceUseInternal);
    EXPECT_EQ(r.sync.syncSource, kSourceInternal);
    EXPECT_EQ(r.log.events.size(), before);
}

TEST(SyncHandler, StartRequestIsKeptAndNotForwarded)
{
    Rig r;
    const std::size_t before = r.log.events.size();
    r.Event(kSyncStartRequest, kSourceInternal);
    EXPECT_EQ(r.sync.startRequest, 1);
    EXPECT_EQ(r.log.events.size(), before);
    r.Event(kSyncStart, kSourceInternal);
    EXPECT_EQ(r.sync.startRequest, 0);
}

struct TempoInput {
    std::uint32_t in;
    std::uint16_t tempo;
    std::uint16_t period;
};

class SyncTempo : public ::testing::TestWithParam<TempoInput> {};

// Tempo 0 and other out-of-range inputs are limited, never divided by.
TEST_P(SyncTempo, SetsPeriodAndWrapsCount)
{
    Rig r;
    // 41000 lies above the periods 10415 and 5207, so a count left as it was would be past the end
    // of the new period; it has to be brought below.
    r.timeBase.SetCount(41000);
    r.sync.SetTempo(GetParam().in);
    EXPECT_EQ(r.sync.tempo, GetParam().tempo);
    EXPECT_EQ(r.timeBase.Period(), GetParam().period);
    EXPECT_LT(r.timeBase.GetCount(), GetParam().period);
}

// The periods follow 1,200,000,000 / (tempo * 480 / 50) - 1 in whole numbers: 12000 gives 115200,
// then 10416, then 10415. Inputs outside 3000 to 24000 count as the nearer limit, so 0 behaves
// like 3000.
INSTANTIATE_TEST_SUITE_P(Cases, SyncTempo,
                         ::testing::Values(TempoInput{12000, 12000, 10415}, TempoInput{0, 3000, 41665},
                                           TempoInput{3000, 3000, 41665}, TempoInput{24000, 24000, 5207},
                                           TempoInput{65535, 24000, 5207}));

// Taps: the tap path measures 3 taps, one time stamp per tempo pulse.
void Tap(Rig& r, std::uint32_t time)
{
    sync_trig_data_t e{};
    e.type = kSyncTempoTap;
    e.time = time;
    r.sync.Handle(&e);
    r.sync.PerBlockCheck();
}

TEST(SyncHandler, TapTempoFollowsTheTaps)
{
    Rig r;
    r.clock = 0;
    std::uint32_t t = 50'000'000;  // 5 s: far from the start, restarts the measurement
    Tap(r, t);
    EXPECT_EQ(r.sync.tapReadIndex, 1);
    EXPECT_EQ(r.sync.tempo, 12000);
    // Taps 0.6 s apart: 100 beats per minute once the window is full of them.
    for (int i = 0; i < 8; ++i) {
        t += 6'000'000;
        Tap(r, t);
    }
    // Estimated tempos are expected 5 hundredths above the nominal value: 100 beats per minute as
    // 10005 here, and in the clock jack cases the floor of 3000 as 3005, while the ceiling stays
    // at 24000.
    EXPECT_EQ(r.sync.tempo, 10005);
}

TEST(SyncHandler, TapTooCloseIsIgnoredAndLongGapRestarts)
{
    Rig r;
    Tap(r, 50'000'000);
    const std::uint8_t w = r.sync.tapWriteIndex;
    Tap(r, 50'000'000 + SyncHandler::kTapMinGap - 1);
    EXPECT_EQ(r.sync.tapWriteIndex, w);
    // The gap is measured from the last accepted tap. Had the ignored tap counted, this one would
    // come only 1 unit after it and be ignored too.
    Tap(r, 50'000'000 + SyncHandler::kTapMinGap);
    EXPECT_NE(r.sync.tapWriteIndex, w);
    Tap(r, 50'000'000 + SyncHandler::kTapMinGap + SyncHandler::kTapRestartGap);
    // A gap of exactly kTapRestartGap already restarts: the older taps are forgotten and this one
    // becomes the first, so there is no interval yet to change the tempo.
    EXPECT_EQ(r.sync.tapReadIndex, 1);
    EXPECT_EQ(r.sync.tapWriteIndex, 1);
    EXPECT_EQ(r.sync.tapTimes[0], 50'000'000u + SyncHandler::kTapMinGap + SyncHandler::kTapRestartGap);
    EXPECT_EQ(r.sync.tempo, 12000);
}

struct ExternalTempoCase {
    const char* name;
    std::uint8_t profile;
    std::uint32_t spacing;  // clock units between pulses
    std::uint16_t tempo;
};

class ExternalTempo : public ::testing::TestWithParam<ExternalTempoCase> {};

// Pulses of the clock jack at a steady spacing; the tempo of the estimate
// stays inside 30..240 beats per minute, as the tap path's does.
TEST_P(ExternalTempo, EstimateFromTheClockJack)
{
    const ExternalTempoCase& c = GetParam();
    Rig r;
    r.sync.SetClockInType(c.profile);
    r.sync.SelectSource(kSourceClockJack);
    r.Event(kSyncStart, kSourceClockJack);
    sync_trig_data_t pulse{};
    pulse.type = kSyncClock;
    pulse.source = kSourceClockJack;
    pulse.time = 1000;
    // Three windows of pulses are sent so that the estimate at the end rests on nothing but the
    // steady spacing.
    const std::uint32_t window = 1u << SyncHandler::kProfiles[c.profile].exponent;
    for (std::uint32_t i = 0; i < 3 * window; ++i) {
        r.clock = pulse.time;
        r.sync.Handle(&pulse);
        r.sync.PerBlockCheck();
        pulse.time += c.spacing;
    }
    EXPECT_EQ(r.sync.tempo, c.tempo);
    EXPECT_GE(r.sync.tempo, 3000);
    EXPECT_LE(r.sync.tempo, 24000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalTempo,
    ::testing::Values(
        // 24 pulses per quarter at 100 BPM: 25 ms apart.
        ExternalTempoCase{"ppq24_100bpm", 2, 250'000, 10005},
        // 4 pulses per quarter at 120 BPM: 125 ms apart.
        ExternalTempoCase{"ppq4_120bpm", 0, 1'250'000, 12005},
        // 48 pulses per quarter at 150 BPM: 8.33 ms apart.
        ExternalTempoCase{"ppq48_150bpm", 3, 83'333, 15005},
        // Far too fast (1 ms at 24 per quarter = 2,500 BPM): held at 240.
        ExternalTempoCase{"too_fast_clamped", 2, 10'000, 24000},
        // A burst far below the measurable: held at 240, never overflowing.
        ExternalTempoCase{"burst_clamped", 2, 15, 24000},
        // Very slow (2 per quarter: 1.1 s apart, 27 BPM): held at the floor.
        ExternalTempoCase{"too_slow_clamped", 1, 11'000'000, 3005}),
    [](const ::testing::TestParamInfo<ExternalTempoCase>& i) { return std::string(i.param.name); });

TEST(SyncHandler, SilentExternalClockTimesOutAndPauses)
{
    Rig r;
    r.sync.SelectSource(kSourceMidiClock);
    r.Event(kSyncStart, kSourceMidiClock);
    sync_trig_data_t pulse{};
    pulse.type = kSyncClock;
    pulse.source = kSourceMidiClock;
    pulse.time = r.clock;
    r.sync.Handle(&pulse);
    // A silence of exactly kDefaultTimeout is still accepted, and one unit more ends it. The
    // timeout sends a pause and not a stop, which leaves the player paused as well.
    r.clock += SyncHandler::kDefaultTimeout;
    r.sync.PerBlockCheck();
    EXPECT_EQ(r.sync.pulsesArrive, 1);
    EXPECT_EQ(r.sync.running, 1);
    r.clock += 1;
    r.sync.PerBlockCheck();
    EXPECT_EQ(r.sync.pulsesArrive, 0);
    EXPECT_EQ(r.sync.running, 0);
    EXPECT_EQ(r.log.events.back().type, kSyncPause);
    EXPECT_EQ(r.player.playState, Player::kPaused);
}

struct MidiCase {
    const char* name;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint16_t songPos;
    std::vector<MidiMessage> out;
};

class MidiOut : public ::testing::TestWithParam<MidiCase> {};

TEST_P(MidiOut, TurnsEventsIntoRealTimeMessages)
{
    const MidiCase& c = GetParam();
    std::vector<MidiMessage> got;
    SyncMidiOut out(Korvane::Quirvel::MidiOutFn(&got, [](void* o, std::uint8_t s, std::uint8_t a, std::uint8_t b) {
        static_cast<std::vector<MidiMessage>*>(o)->push_back({s, a, b});
    }));
    sync_trig_data_t e{};
    e.type = c.type;
    e.flags = c.flags;
    e.songPos = c.songPos;
    Korvane::staff::facets::Push(out, &e);
    EXPECT_EQ(got, c.out);
    for (const MidiMessage& m : got) {
        EXPECT_LT(m.data1, 0x80);
        EXPECT_LT(m.data2, 0x80);
    }
}

// Song position 300 is 2 * 128 + 44, sent as 44 and then 2. 16384 needs a fifteenth bit, which the
// masks drop, leaving 0 and 0. Flags 5 lacks the MIDI bit, and types 8 and 15 have no message, so
// those three cases expect no output.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiOut,
    ::testing::Values(MidiCase{"stop", 0, 2, 0, {{0xFC, 0, 0}}}, MidiCase{"pause", 5, 7, 0, {{0xFC, 0, 0}}},
                      MidiCase{"start", 1, 2, 0, {{0xFA, 0, 0}}}, MidiCase{"start2", 6, 2, 0, {{0xFA, 0, 0}}},
                      MidiCase{"continue", 2, 2, 0, {{0xFB, 0, 0}}}, MidiCase{"continue2", 4, 2, 0, {{0xFB, 0, 0}}},
                      MidiCase{"start_running", 14, 2, 0, {{0xFB, 0, 0}}}, MidiCase{"clock", 7, 3, 0, {{0xF8, 0, 0}}},
                      MidiCase{"song_pos_300", 3, 2, 300, {{0xF2, 44, 2}}},
                      MidiCase{"song_pos_max", 3, 2, 16383, {{0xF2, 0x7F, 0x7F}}},
                      MidiCase{"song_pos_overflow_masked", 3, 2, 0xFFFF, {{0xF2, 0x7F, 0x7F}}},
                      MidiCase{"song_pos_16384_masked", 3, 2, 16384, {{0xF2, 0, 0}}},
                      MidiCase{"no_midi_flag", 1, 5, 0, {}}, MidiCase{"beat_pulse", 8, 2, 0, {}},
                      MidiCase{"stop_while_running", 15, 2, 0, {}}),
    [](const ::testing::TestParamInfo<MidiCase>& i) { return std::string(i.param.name); });

}  // namespace
