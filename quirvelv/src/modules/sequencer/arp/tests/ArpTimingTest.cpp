// The arpeggiator path as the sequencer graph wires it, ending in the clock
// handler: the note timings that modes, octaves, repeat, ratchets, swing and
// gate produce, in ticks of 1/480 quarter note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArpRig.h"
#include "seqarp/ArpHandler.h"
#include "seqarp/SpiceDice.h"
#include "seqtiming/ClkHandler.h"
#include "seqtiming/Timers.h"
#include "staff/Facets.h"

namespace {

namespace facets = Korvane::staff::facets;
// The value at the centre of a position, as the arpeggiator's tests set it.
using arptest::Val;

struct Event {
    int time;
    int type;
    int note;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.time << ", " << e.type << ", " << e.note << "}";
}

// The step records that leave the clock handler, stamped with the tick at
// which their request was made; a rest shows note 128.
struct Timeline : facets::ModuleBase<Timeline, step_data_t> {
    static constexpr std::string_view kName = "Timeline";
    int now = 0;
    std::vector<Event> events;
    void Handle(step_data_t* s) override
    {
        if (s->type >= 4)
            events.push_back({now, s->type, (s->type == 4 || s->type == 6) && s->state != 0 ? s->notes[0] : 128});
    }
};

struct ArpPath {
    ClkHandler clk;
    ArpHandler arp;
    OctRandomizer oct;
    Ratcheter ratcheter;
    SpiceDice spice;
    Timeline timeline;

    facets::Cable<seqtrig_data_t, 1> toArp{{&arp}};
    facets::Cable<step_data_t, 1> toOct{{&oct}};
    facets::Cable<step_data_t, 1> toRatcheter{{&ratcheter}};
    facets::Cable<step_data_t, 1> toSpice{{&spice}};
    facets::Cable<step_data_t, 1> toClk{{&clk}};
    facets::Cable<step_data_t, 1> toNotes{{&timeline}};

    ArpPath()
    {
        static_cast<facets::IModuleBase<seqtrig_data_t>&>(clk).Connect(&toArp, 255);
        static_cast<facets::IModuleBase<step_data_t>&>(arp).Connect(&toOct, 255);
        oct.Connect(&toRatcheter, 255);  // the adapter passes steps through in this mode
        ratcheter.Connect(&toSpice, 255);
        spice.Connect(&toClk, 255);
        static_cast<facets::IModuleBase<step_data_t>&>(clk).Connect(&toNotes, 255);
        arp.SetEnabled(true);
        spice.SetEnabled(true);
        ratcheter.SetRatchetCount(1);
    }

    // A start, then tick requests at the waits the clock handler answers.
    std::vector<Event> Play(int requests)
    {
        seqtrig_data_t start{};
        start.type = 1;
        facets::Push<seqtrig_data_t>(clk, &start);
        for (int i = 0; i < requests; ++i) {
            seqtrig_data_t t{};
            facets::Push<seqtrig_data_t>(clk, &t);
            timeline.now += t.wait;
        }
        return timeline.events;
    }
};

struct TimingCase {
    std::string name;
    int mode;      // "Arp_Mode" position
    int range;     // "Arp_Oct" position
    int gate;      // "Seq_Gate" value
    int swing;     // percent
    int timeDiv;
    bool repeat;
    bool ratchet;
    int requests;
    std::vector<Event> expected;
};

class ArpTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ArpTiming, NoteTimesFollowTheStepSettings)
{
    const TimingCase& c = GetParam();
    ArpPath path;
    path.arp.SetModeValue(Val(c.mode, 8));
    path.arp.SetOctaveValue(Val(c.range, 4));
    path.arp.SetGateValue(c.gate);
    path.arp.SetRepeatValue(c.repeat ? 1 : 0);
    path.ratcheter.SetEnabled(c.ratchet);
    path.clk.swing = static_cast<std::uint8_t>(c.swing);
    path.clk.timeDiv = static_cast<std::uint8_t>(c.timeDiv);
    for (int n : {60, 64, 67}) {
        keytrig_data_t k{1, static_cast<std::uint8_t>(n), 100, 0, 0, 0};
        facets::Push<keytrig_data_t>(path.arp, &k);
    }
    EXPECT_EQ(path.Play(c.requests), c.expected);
}

constexpr int kGate50 = Val(49, 99);  // position 49: gate 50

INSTANTIATE_TEST_SUITE_P(
    Arpeggiator, ArpTiming,
    ::testing::Values(
        // A sixteenth (120 ticks), gate 50: 60 ticks on, 60 off.
        TimingCase{"UpSixteenthsGate50", 0, 0, kGate50, 50, 10, false, false, 8,
                   {{0, 4, 60}, {60, 5, 128}, {120, 4, 64}, {180, 5, 128},
                    {240, 4, 67}, {300, 5, 128}, {360, 4, 60}, {420, 5, 128}}},
        // Gate 99 (the top position): on 118, gap 2 raised to 3.
        TimingCase{"FullGate", 0, 0, 32767, 50, 10, false, false, 4,
                   {{0, 4, 60}, {117, 5, 128}, {120, 4, 64}, {237, 5, 128}}},
        // Swing 75: steps of 180 and 60 ticks, the long one first.
        TimingCase{"Swing75", 0, 0, kGate50, 75, 10, false, false, 6,
                   {{0, 4, 60}, {90, 5, 128}, {180, 4, 64}, {210, 5, 128}, {240, 4, 67}, {330, 5, 128}}},
        // Thirty-second triplets (40 ticks) at swing 75: 60 and 20 ticks.
        TimingCase{"Swing75Div14", 0, 0, kGate50, 75, 14, false, false, 4,
                   {{0, 4, 60}, {30, 5, 128}, {60, 4, 64}, {70, 5, 128}}},
        // One ratchet: two notes of 29 ticks in each 120-tick step.
        TimingCase{"Ratchet", 0, 0, kGate50, 50, 10, false, true, 8,
                   {{0, 4, 60}, {29, 7, 128}, {60, 6, 128}, {89, 5, 128},
                    {120, 4, 64}, {149, 7, 128}, {180, 6, 128}, {209, 5, 128}}},
        // Repeat: every key on two consecutive steps.
        TimingCase{"Repeat", 0, 0, kGate50, 50, 10, true, false, 8,
                   {{0, 4, 60}, {60, 5, 128}, {120, 4, 60}, {180, 5, 128},
                    {240, 4, 64}, {300, 5, 128}, {360, 4, 64}, {420, 5, 128}}},
        // Down over two octaves in eighths (240 ticks).
        TimingCase{"DownTwoOctavesEighths", 1, 1, kGate50, 50, 7, false, false, 8,
                   {{0, 4, 79}, {120, 5, 128}, {240, 4, 76}, {360, 5, 128},
                    {480, 4, 72}, {600, 5, 128}, {720, 4, 67}, {840, 5, 128}}}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

TEST(ArpTiming, SixteenthAt120BpmLastsOneHundredTwentyTicksOf10415ClockUnits)
{
    // The time base wraps once per tick: 10,415 units of 100 ns at 120 BPM.
    EXPECT_EQ(Korvane::Quirvel::Sequencer::TempoPeriod(12000), 10415);
    ArpPath path;
    keytrig_data_t k{1, 60, 100, 0, 0, 0};
    facets::Push<keytrig_data_t>(path.arp, &k);
    const std::vector<Event> events = path.Play(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].time - events[0].time, 120);  // 120 x 1.0415 ms = 124.98 ms
}

TEST(ArpTiming, FullGateSpiceCanTurnAStepIntoARatchet)
{
    // Dice seed value 1: table C of step 2 is 121, above the ratchet mark.
    ArpPath path;
    path.spice.SetDiceSeedValue(1);
    path.spice.SetSpiceValue(32767);
    path.arp.SetGateValue(kGate50);
    for (int n = 60; n < 63; ++n) {
        keytrig_data_t k{1, static_cast<std::uint8_t>(n), 100, 0, 0, 0};
        facets::Push<keytrig_data_t>(path.arp, &k);
    }
    const std::vector<Event> events = path.Play(7);
    // Step 0: gate 3 -> on (119 x 3 + 51) / 100 = 4; step 1 (C 0) is a rest and
    // plays nothing but still takes its 120 ticks; step 2 ratchets at gate 50.
    const std::vector<Event> expected = {{0, 4, 60},   {4, 5, 128},   {120, 4, 128}, {180, 5, 128},
                                         {240, 4, 62}, {269, 7, 128}, {300, 6, 128}};
    EXPECT_EQ(events, expected);
}

}  // namespace
