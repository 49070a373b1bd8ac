// The timing tasks working together, block by block as the sequencer runs
// them at 48 kHz in 16-sample blocks (3,333 or 3,334 time-base ticks each).
#include <gtest/gtest.h>

#include <cstdlib>

#include "TimingRig.h"

using Korvane::Quirvel::Sequencer::TempoPeriod;
using timing_rig::MidiMessage;
using timing_rig::Rig;

namespace {

constexpr std::uint32_t kBlockUnits = 3334;

struct InternalCase {
    std::uint32_t tempo;        // hundredths of a beat per minute
    std::uint32_t stepUnits;    // 100 ns units per sixteenth step
};

class InternalClock : public ::testing::TestWithParam<InternalCase> {};

// A sixteenth is 120 ticks; a tick is one time-base period of 100 ns units:
// at 120 BPM 120 x 10,415 = 1,249,800 units (124.98 ms, 5,999.04 samples at
// 48 kHz). Measured in samples, since the sequencer clock itself drops the
// third of a unit per block.
TEST_P(InternalClock, SixteenthStepsAre120TicksOfOnePeriod)
{
    const InternalCase& c = GetParam();
    ASSERT_EQ(120u * TempoPeriod(c.tempo), c.stepUnits);
    const double stepSamples = c.stepUnits * Rig::kRate / 1e7;
    Rig r;
    r.sync.SetTempo(c.tempo);
    r.Event(kSyncStart, kSourceInternal);
    r.Blocks(static_cast<int>(stepSamples * 20.5 / Rig::kBlock));
    const auto& b = r.steps.stepBeginSamples;
    ASSERT_EQ(b.size(), 21u);
    // The first step begins one tick after the start.
    EXPECT_LE(static_cast<double>(b[0]), TempoPeriod(c.tempo) * Rig::kRate / 1e7 + Rig::kBlock);
    for (std::size_t i = 1; i < b.size(); ++i)
        EXPECT_NEAR(static_cast<double>(b[i] - b[i - 1]), stepSamples, Rig::kBlock) << "step " << i;
    // No drift over 20 steps: only the block granularity remains.
    EXPECT_NEAR(static_cast<double>(b[20] - b[0]), 20 * stepSamples, Rig::kBlock);
}

INSTANTIATE_TEST_SUITE_P(Cases, InternalClock,
                         ::testing::Values(InternalCase{12000, 1'249'800}, InternalCase{6000, 2'499'840},
                                           InternalCase{24000, 624'840}, InternalCase{3000, 4'999'800},
                                           InternalCase{0, 4'999'800}));

TEST(TimingChain, TransportMidiOut)
{
    Rig r;
    r.sync.transportSend = 1;
    r.sync.clockSend = 1;
    r.Event(kSyncStart, kSourceInternal);
    ASSERT_FALSE(r.midi.empty());
    EXPECT_EQ(r.midi.front(), (MidiMessage{kMidiStart, 0, 0}));
    // One second at 120 BPM: two quarter notes, 48 clocks.
    r.RunFor(10'000'000);
    EXPECT_NEAR(static_cast<double>(r.MidiCount(kMidiClock)), 48.0, 1.0);

    r.midi.clear();
    r.Event(kSyncPause, kSourceInternal);
    r.Blocks(10);
    EXPECT_EQ(r.midi, (std::vector<MidiMessage>{{kMidiStop, 0, 0}}));  // no clocks while paused
    r.Event(kSyncContinue, kSourceInternal);
    EXPECT_EQ(r.midi.back(), (MidiMessage{kMidiContinue, 0, 0}));
    r.Event(kSyncStop, kSourceInternal);
    EXPECT_EQ(r.midi.back(), (MidiMessage{kMidiStop, 0, 0}));

    // Clocks go out only while running; the internal clock keeps ticking.
    r.midi.clear();
    r.Blocks(100);
    EXPECT_EQ(r.MidiCount(kMidiClock), 0u);
    EXPECT_GT(r.log.Count(kSyncClock), 0u);

    // Without the send flags nothing goes out.
    r.sync.transportSend = 0;
    r.sync.clockSend = 0;
    r.Event(kSyncStart, kSourceInternal);
    r.Blocks(100);
    EXPECT_TRUE(r.midi.empty());
}

// The host transport as the sequencer hands it over with auto-play: the
// clock source is the host; a start at a position, then start; a bar
// re-sync while running is pause, start at the position, continue.
TEST(TimingChain, HostAutoPlayAndBarResync)
{
    Rig r;
    r.sync.SelectSource(kSourceHost);
    r.sync.transportSend = 1;
    r.sync.SetTempo(9000);

    r.Event(kSyncStartAtPosition, kSourceHost, 8, 7);
    r.Event(kSyncStart, kSourceHost, 8, 7);
    EXPECT_EQ(r.sync.running, 1);
    EXPECT_EQ(r.player.playState, Player::kPlaying);
    EXPECT_EQ(r.midi, (std::vector<MidiMessage>{{kMidiSongPosition, 8, 0}, {kMidiStart, 0, 0}}));
    r.RunFor(20'000'000);
    ASSERT_GE(r.steps.stepBegins.size(), 10u);
    const std::uint32_t step = 120u * TempoPeriod(9000);
    for (std::size_t i = 1; i < r.steps.stepBegins.size(); ++i)
        EXPECT_LE(std::abs(static_cast<std::int64_t>(r.steps.stepBegins[i] - r.steps.stepBegins[i - 1]) -
                           static_cast<std::int64_t>(step)),
                  static_cast<std::int64_t>(kBlockUnits));

    // Bar re-sync at sixteenth 32.
    r.midi.clear();
    r.playStates.clear();
    r.Event(kSyncPause, kSourceHost, 32, 7);
    r.Event(kSyncStartAtPosition, kSourceHost, 32, 7);
    r.Event(kSyncContinue, kSourceHost, 32, 7);
    EXPECT_EQ(r.midi, (std::vector<MidiMessage>{{kMidiStop, 0, 0}, {kMidiSongPosition, 32, 0}, {kMidiContinue, 0, 0}}));
    EXPECT_EQ(r.playStates, (std::vector<std::uint8_t>{Player::kPaused, Player::kWaitingForPosition, Player::kPlaying}));
    EXPECT_EQ(r.log.events.back().type, kSyncContinue2);  // the host is external: the second form
    EXPECT_EQ(r.sync.position, 32u * 120u - 1u);
    EXPECT_EQ(r.tickTimer.GetCount(), 32 * 120 - 1);

    // A local start is refused while the host is in charge.
    const std::size_t before = r.log.events.size();
    r.Event(kSyncStart, kSourceInternal);
    EXPECT_EQ(r.log.events.size(), before);
}

enum class Feed { MidiIn, JackIn };

struct ExternalCase {
    const char* name;
    Feed feed;
    std::uint8_t source;
    std::uint8_t profile;
    std::uint32_t spacing;  // 100 ns units between pulses
    std::uint32_t pulsesPerStep;
    std::uint16_t tempo;
};

class ExternalClock : public ::testing::TestWithParam<ExternalCase> {};

// An external clock drives the steps: each pulse completes its ticks, so
// the steps follow the pulses whatever the time base's tempo, and the tempo
// estimate settles on the clock's tempo.
TEST_P(ExternalClock, StepsFollowThePulses)
{
    const ExternalCase& c = GetParam();
    Rig r;
    r.sync.SetClockInType(c.profile);
    r.sync.SelectSource(c.source);

    std::uint32_t next = r.clock;
    std::vector<std::uint32_t> positions;
    auto feedUntil = [&](std::uint32_t end) {
        while (static_cast<std::int32_t>(end - r.clock) > 0) {
            const bool pulse = static_cast<std::int32_t>(r.clock - next) >= 0;
            if (pulse) {
                if (c.feed == Feed::JackIn) {
                    r.jackIn.PushPulse(next);
                } else {
                    sync_trig_data_t p{};
                    p.type = kSyncClock;
                    p.source = c.source;
                    p.time = next;
                    Korvane::staff::facets::Push(r.midiIn, &p);
                }
                next += c.spacing;
            }
            r.Block();
            if (pulse)
                positions.push_back(r.sync.position);
        }
    };

    if (c.feed == Feed::MidiIn) {
        sync_trig_data_t start{};
        start.type = kSyncStart;
        start.source = c.source;
        Korvane::staff::facets::Push(r.midiIn, &start);
    } else {
        // The clock jack carries no transport: the clock runs first, then
        // the local start is accepted because its pulses arrive.
        feedUntil(r.clock + 1);
        ASSERT_EQ(r.sync.pulsesArrive, 1);
        r.Event(kSyncStart, kSourceInternal);
    }
    ASSERT_EQ(r.sync.running, 1);
    ASSERT_EQ(r.player.running, 1);

    // Position after each block that handled a pulse.
    positions.clear();
    feedUntil(r.clock + 200 * c.spacing);
    // Between pulses the ticks advance by exactly the profile's ticks per
    // pulse: the time base waits for a late pulse and a pulse completes the
    // ticks the time base has not made (within the one tick a block can add
    // after the pulse).
    const std::int64_t tpp = SyncHandler::kProfiles[c.profile].ticksPerPulse;
    ASSERT_GE(positions.size(), 100u);
    const std::size_t first = positions.size() / 4;
    for (std::size_t i = first + 1; i < positions.size(); ++i) {
        const std::int64_t span = static_cast<std::int64_t>(positions[i]) - static_cast<std::int64_t>(positions[first]);
        EXPECT_LE(std::abs(span - static_cast<std::int64_t>(i - first) * tpp), 1) << "pulse " << i;
    }

    const auto& b = r.steps.stepBegins;
    ASSERT_GE(b.size(), 10u);
    const std::int64_t stepUnits = static_cast<std::int64_t>(c.pulsesPerStep) * c.spacing;
    for (std::size_t i = b.size() / 2 + 1; i < b.size(); ++i)
        EXPECT_LE(std::abs(static_cast<std::int64_t>(b[i] - b[i - 1]) - stepUnits), 2 * static_cast<std::int64_t>(kBlockUnits))
            << "step " << i;
    EXPECT_EQ(r.sync.tempo, c.tempo);

    // The clock stops: after the time-out the transport pauses.
    r.RunFor(SyncHandler::kProfiles[c.profile].timeout + 2 * kBlockUnits);
    EXPECT_EQ(r.sync.pulsesArrive, 0);
    EXPECT_EQ(r.player.playState, Player::kPaused);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalClock,
    ::testing::Values(
        // MIDI clock, 24 per quarter at 100 BPM: a sixteenth is 6 pulses.
        ExternalCase{"midi_clock_100bpm", Feed::MidiIn, kSourceMidiClock, 2, 250'000, 6, 10005},
        // Clock jack at 24 per quarter, 140 BPM.
        ExternalCase{"clock_jack_24ppq_140bpm", Feed::JackIn, kSourceClockJack, 2, 178'571, 6, 14005},
        // Clock jack at 4 per quarter (120 ticks a pulse), 90 BPM: a pulse per 16th.
        ExternalCase{"clock_jack_4ppq_90bpm", Feed::JackIn, kSourceClockJack, 0, 1'666'667, 1, 9005}),
    [](const ::testing::TestParamInfo<ExternalCase>& i) { return std::string(i.param.name); });

}  // namespace
