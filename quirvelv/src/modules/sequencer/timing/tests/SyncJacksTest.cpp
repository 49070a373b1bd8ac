/*
 * Exercises SyncJackOut and SyncJackIn without hardware, with recording pins and a clock the tests
 * move by hand. On the output side, a pushed event changes a pin at once or leaves an edge owed,
 * and a later Service call pays it once the clock has moved on. On the input side, PushPulse
 * queues time stamps and DrainPulses sends them as events through a cable to a sink. Time counts
 * in 100 ns units, so 10,000 is one millisecond, and it stands still unless a test adds to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seqtiming/SyncJacks.h"

using Korvane::Quirvel::ClockFn;
using Korvane::Quirvel::DummyPin;
using Korvane::Quirvel::IPin;
using Korvane::staff::facets::Cable;
using Korvane::staff::facets::ModuleBase;
using Korvane::staff::facets::Push;

namespace {

// A line that keeps its level and counts its edges.
class LevelPin final : public IPin {
public:
    void Raise() override
    {
        // Only a change of level counts, so a second Raise on a high line leaves rises alone.
        if (!high)
            ++rises;
        high = true;
    }
    void Lower() override
    {
        if (high)
            ++falls;
        high = false;
    }
    void Reserved() override {}
    bool IsHigh() override { return high; }

    bool high = false;
    int rises = 0;
    int falls = 0;
};

// Counts the calls a line receives, whatever its level.
class CountingPin final : public IPin {
public:
    void Raise() override { ++raises; }
    void Lower() override { ++lowers; }
    void Reserved() override {}
    // Reads low even after Raise, so an output that picks the edge from the level it reads will
    // raise each time.
    bool IsHigh() override { return false; }
    int raises = 0;
    int lowers = 0;
};

template <class PinT>
struct JackOutFixture {
    std::uint32_t clock = 10'000;
    PinT pins[3];
    // These pointers and the clock callback refer to this very object, so use the fixture where it
    // was built: a copy would still drive the first one's pins.
    IPin* pinPtrs[3] = {&pins[0], &pins[1], &pins[2]};
    SyncJackOut out;

    JackOutFixture()
    {
        // The clock is read through the object pointer at each call, so a test's change to clock
        // shows at the next Event or Service.
        out.clock = ClockFn(this, [](void* o) -> std::uint32_t { return static_cast<JackOutFixture*>(o)->clock; });
        out.pins = pinPtrs;
    }

    // The default 4 is the flag bit that lets an event reach the jacks; 3 has the two lower bits
    // set but not this one.
    void Event(std::uint8_t type, std::uint8_t flags = 4)
    {
        sync_trig_data_t e{};
        e.type = type;
        e.flags = flags;
        Push(out, &e);
    }
};

TEST(SyncJackOut, EdgeTooSoonIsOwedAndPaidByTheNextService)
{
    JackOutFixture<LevelPin> f;
    f.Event(7);
    EXPECT_TRUE(f.pins[0].high);
    f.clock += 500;  // 0.05 ms later
    f.Event(7);
    EXPECT_TRUE(f.pins[0].high);
    EXPECT_EQ(f.out.pendingFall, 1);
    f.clock += 3333;  // next block
    f.out.Service();
    EXPECT_FALSE(f.pins[0].high);
    EXPECT_EQ(f.out.pendingFall, 0);
    EXPECT_EQ(f.pins[0].rises, 1);
    EXPECT_EQ(f.pins[0].falls, 1);
}

TEST(SyncJackOut, BurstIsSpreadAtOneEdgePerService)
{
    JackOutFixture<LevelPin> f;
    for (int i = 0; i < 4; ++i) {
        f.Event(7);
        f.clock += 10;
    }
    EXPECT_EQ(f.pins[0].rises, 1);
    // The first event raises the line at 10,000; the next three come 10 units apart and are owed
    // as fall, rise, fall. Services at 11,040, 12,040 and 13,040 pay one each, which ends low with
    // two rises and two falls.
    EXPECT_EQ(f.out.pendingFall + f.out.pendingRise, 3);
    for (int i = 0; i < 3; ++i) {
        f.clock += 1000;
        f.out.Service();
    }
    EXPECT_EQ(f.out.pendingFall + f.out.pendingRise, 0);
    EXPECT_EQ(f.pins[0].rises, 2);
    EXPECT_EQ(f.pins[0].falls, 2);
    EXPECT_FALSE(f.pins[0].high);
}

TEST(SyncJackOut, LineThatReadsLowMakesOnlyRisesAndDrainsTheBacklog)
{
    JackOutFixture<CountingPin> f;
    f.Event(7);
    f.clock += 100;
    f.Event(7);
    f.clock += 100;
    f.Event(7);
    EXPECT_EQ(f.pins[0].raises, 1);
    EXPECT_EQ(f.out.pendingFall, 1);
    EXPECT_EQ(f.out.pendingRise, 1);
    f.clock += 3333;
    f.out.Service();
    f.clock += 3333;
    f.out.Service();
    // One raise came at once. The owed fall and the owed rise both go out as raises, because the
    // line reads low each time.
    EXPECT_EQ(f.pins[0].raises, 3);
    EXPECT_EQ(f.pins[0].lowers, 0);
    EXPECT_EQ(f.out.pendingFall + f.out.pendingRise, 0);
}

TEST(SyncJackOut, EventWithoutJackFlagChangesNoLine)
{
    for (std::uint8_t type : {0, 1, 5, 6, 7, 12}) {
        // A new fixture per type keeps one event's state from hiding or causing a change in the
        // next.
        JackOutFixture<CountingPin> f;
        f.Event(type, 3);
        for (auto& p : f.pins) {
            EXPECT_EQ(p.raises, 0) << int(type);
            EXPECT_EQ(p.lowers, 0) << int(type);
        }
    }
}

TEST(SyncJackOut, TransportDrivesRunAndStopLines)
{
    JackOutFixture<LevelPin> f;
    f.Event(1);
    EXPECT_TRUE(f.pins[SyncJackOut::kRunPin].high);
    EXPECT_EQ(f.out.lastStart, f.clock);
    f.Event(7);
    f.Event(5);
    // No time has passed since the 7, so event 5 takes the clock line low without waiting for a
    // service.
    EXPECT_FALSE(f.pins[SyncJackOut::kClockPin].high);
    f.Event(12);
    EXPECT_FALSE(f.pins[SyncJackOut::kRunPin].high);
    f.Event(0);
    EXPECT_TRUE(f.pins[SyncJackOut::kStopPin].high);
}

TEST(SyncJackOut, StopLineHeldHalfAMillisecondAfterAStart)
{
    // Stop long after the last start: lowered by the next service.
    JackOutFixture<LevelPin> a;
    a.clock = 100'000;
    a.Event(0);
    a.clock += 3333;
    a.out.Service();
    EXPECT_FALSE(a.pins[SyncJackOut::kStopPin].high);

    // A start just before: the stop line stays until 0.5 ms after it.
    JackOutFixture<LevelPin> b;
    b.Event(1);
    b.clock += 100;
    b.Event(0);
    b.clock += 3333;
    b.out.Service();
    // The start was at 10,000 and this service runs at 13,433, only 0.34 ms later. The next one,
    // at 16,766, is past the 5,000-unit hold and lowers the line.
    EXPECT_TRUE(b.pins[SyncJackOut::kStopPin].high);
    b.clock += 3333;
    b.out.Service();
    EXPECT_FALSE(b.pins[SyncJackOut::kStopPin].high);
}

TEST(SyncJackOut, AutoReleaseMakesShortPulses)
{
    JackOutFixture<LevelPin> f;
    f.out.autoRelease = 1;
    f.Event(7);
    f.clock += 1500;
    f.out.Service();
    // The limit is exclusive: at exactly 1,500 units (0.15 ms) the pulse is still high, and at
    // 1,501 it is released.
    EXPECT_TRUE(f.pins[0].high);
    f.clock += 1;
    f.out.Service();
    EXPECT_FALSE(f.pins[0].high);
}

TEST(SyncJackOut, DummyPinsAndMissingPinsAreHarmless)
{
    DummyPin d[3];
    IPin* ptrs[3] = {&d[0], &d[1], &d[2]};
    SyncJackOut withDummies;
    withDummies.pins = ptrs;
    // Its pins stay at their default, and neither output is given a clock. The loop has no checks
    // of its own: it passes by running through.
    SyncJackOut withoutPins;
    for (SyncJackOut* o : {&withDummies, &withoutPins}) {
        for (std::uint8_t type : {0, 1, 5, 7, 7, 12}) {
            sync_trig_data_t e{};
            e.type = type;
            e.flags = 4;
            Push(*o, &e);
        }
        o->Service();
    }
    EXPECT_EQ(withDummies.GetName(), "SyncJackOut");
}

// Collects what the clock-jack input sends to the sync handler.
class PulseSink : public ModuleBase<PulseSink, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "PulseSink";
    // Stores a copy, so the record does not depend on how long the sender's event lives.
    void Handle(sync_trig_data_t* e) override { got.push_back(*e); }
    std::vector<sync_trig_data_t> got;
};

TEST(SyncJackIn, DrainsQueuedPulsesOldestFirstAsClockJackPulses)
{
    SyncJackIn in;
    PulseSink sink;
    Cable<sync_trig_data_t, 1> cable{{&sink}};
    in.Connect(&cable, 255);
    in.DrainPulses();
    EXPECT_TRUE(sink.got.empty());
    for (std::uint32_t t : {100u, 200u, 300u})
        ASSERT_TRUE(in.PushPulse(t));
    in.DrainPulses();
    ASSERT_EQ(sink.got.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.got[i].time, 100u * (i + 1));
        EXPECT_EQ(sink.got[i].type, 7);
        EXPECT_EQ(sink.got[i].source, 3);
        EXPECT_EQ(sink.got[i].flags, 0);
    }
    EXPECT_TRUE(in.Empty());
}

TEST(SyncJackIn, RingHolds72AndRefusesMoreAcrossTheWrap)
{
    SyncJackIn in;
    PulseSink sink;
    Cable<sync_trig_data_t, 1> cable{{&sink}};
    in.Connect(&cable, 255);
    // Move the indices near the end of the ring first.
    for (std::uint32_t i = 0; i < 70; ++i)
        in.PushPulse(i);
    in.DrainPulses();
    // Drops the 70 warm-up pulses, which would otherwise be counted with the second batch.
    sink.got.clear();
    std::uint32_t accepted = 0;
    for (std::uint32_t i = 0; i < 100; ++i)
        accepted += in.PushPulse(1000 + i) ? 1u : 0u;
    // One less than kRingSize fits. The refused pulses are the latest ones, so the drained times
    // run on from 1000 without a gap.
    EXPECT_EQ(accepted, SyncJackIn::kRingSize - 1);
    in.DrainPulses();
    ASSERT_EQ(sink.got.size(), SyncJackIn::kRingSize - 1);
    for (std::uint32_t i = 0; i < sink.got.size(); ++i)
        EXPECT_EQ(sink.got[i].time, 1000 + i);
}

}  // namespace
