// A small graph of the timing tasks, wired as the sequencer wires them: the
// time base and the tick timer with their callbacks, the sync handler with
// its inputs (MIDI in, clock jack in) and outputs (MIDI out, jack out, the
// player), the player into the clock handler, and a step source standing for
// the arpeggiator and cursor paths. The per-block work follows the owner:
// clock, sync-handler check, jack drain and service, then the time base.
#pragma once

#include <cstdint>
#include <vector>

#include "seqtiming/ClkHandler.h"
#include "seqtiming/Player.h"
#include "seqtiming/SyncHandler.h"
#include "seqtiming/SyncJacks.h"
#include "seqtiming/SyncMidi.h"
#include "seqtiming/Timers.h"

namespace timing_rig {

using Korvane::Quirvel::Sequencer::EmulatedTimer;
using Korvane::Quirvel::Sequencer::ManualTimer;
using Korvane::Quirvel::Sequencer::TimerCallback;
using Korvane::staff::facets::Cable;
using Korvane::staff::facets::IModuleBase;
using Korvane::staff::facets::ModuleBase;

// Answers every trigger with step data (gate 50, no ratchets) and notes
// the clock at each step begin.
class StepSource : public ModuleBase<StepSource, seqtrig_data_t>, public ModuleBase<StepSource, step_data_t> {
public:
    static constexpr std::string_view kName = "StepSource";
    using StepPort = ModuleBase<StepSource, step_data_t>;

    void Handle(seqtrig_data_t* t) override
    {
        if (t->type == 4 && clock != nullptr)
            stepBegins.push_back(*clock);
        if (t->type == 4 && samples != nullptr)
            stepBeginSamples.push_back(*samples);
        step_data_t s{};
        s.type = t->type;
        s.gate = 50;
        StepPort::Forward(&s);
    }
    using StepPort::Handle;

    const std::uint32_t* clock = nullptr;
    const std::uint64_t* samples = nullptr;
    std::vector<std::uint32_t> stepBegins;       // sequencer clock at each step begin
    std::vector<std::uint64_t> stepBeginSamples;  // samples before the block of each step begin
};

// Everything the sync handler sends on cable 3 after the player.
class EventLog : public ModuleBase<EventLog, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "EventLog";
    void Handle(sync_trig_data_t* e) override { events.push_back(*e); }

    std::vector<sync_trig_data_t> events;

    std::size_t Count(std::uint8_t type) const
    {
        std::size_t n = 0;
        for (const auto& e : events)
            n += e.type == type ? 1u : 0u;
        return n;
    }
};

struct MidiMessage {
    std::uint8_t status, data1, data2;
    bool operator==(const MidiMessage&) const = default;
};

class Rig {
public:
    static constexpr std::uint32_t kBlock = 16;
    static constexpr double kRate = 48000.0;
    static constexpr std::uint32_t kClockStep = 3333;  // 100 ns units per block

    std::uint32_t clock = 0;
    std::uint64_t samples = 0;  // samples of the blocks run so far
    EmulatedTimer timeBase;
    ManualTimer tickTimer;
    Korvane::Quirvel::DummyPin pinStore[5];
    Korvane::Quirvel::IPin* inPins[2] = {&pinStore[0], &pinStore[1]};
    Korvane::Quirvel::IPin* outPins[3] = {&pinStore[2], &pinStore[3], &pinStore[4]};

    SyncHandler sync;
    SyncMidiIn midiIn;
    SyncMidiOut midiOut;
    SyncJackIn jackIn;
    SyncJackOut jackOut;
    Player player;
    ClkHandler clk;
    StepSource steps;
    EventLog log;

    Cable<sync_trig_data_t, 1> cable1{{&sync}};
    Cable<sync_trig_data_t, 1> cable2{{&sync}};
    Cable<sync_trig_data_t, 4> cable3;
    Cable<seqtrig_data_t, 1> cable4{{static_cast<IModuleBase<seqtrig_data_t>*>(&clk)}};
    Cable<seqtrig_data_t, 1> cable6{{static_cast<IModuleBase<seqtrig_data_t>*>(&steps)}};
    Cable<step_data_t, 1> cable10{{static_cast<IModuleBase<step_data_t>*>(&clk)}};

    std::vector<MidiMessage> midi;
    std::vector<std::uint8_t> playStates;

    Rig()
    {
        const auto clockFn = Korvane::Quirvel::ClockFn(
            this, [](void* o) -> std::uint32_t { return static_cast<Rig*>(o)->clock; });
        sync.clock = clockFn;
        sync.timeBase = &timeBase;
        sync.tickTimer = &tickTimer;
        jackIn.clock = clockFn;
        jackIn.pins = inPins;
        jackOut.clock = clockFn;
        jackOut.pins = outPins;
        midiOut.midiOut = Korvane::Quirvel::MidiOutFn(this, [](void* o, std::uint8_t s, std::uint8_t a, std::uint8_t b) {
            static_cast<Rig*>(o)->midi.push_back({s, a, b});
        });
        player.timer = &tickTimer;
        player.notify = Player::NotifyCallback(
            this, [](void* o, std::uint8_t s) { static_cast<Rig*>(o)->playStates.push_back(s); });
        steps.clock = &clock;
        steps.samples = &samples;

        cable3.Attach(0, &midiOut);
        cable3.Attach(1, &jackOut);
        cable3.Attach(2, static_cast<IModuleBase<sync_trig_data_t>*>(&player));
        cable3.Attach(3, &log);
        midiIn.Connect(&cable1, 255);
        jackIn.Connect(&cable2, 255);
        sync.Connect(&cable3, 255);
        static_cast<IModuleBase<seqtrig_data_t>&>(player).Connect(&cable4, 255);
        static_cast<IModuleBase<seqtrig_data_t>&>(clk).Connect(&cable6, 255);
        static_cast<IModuleBase<step_data_t>&>(steps).Connect(&cable10, 255);

        // Preparation as the owner and the graph do it.
        timeBase.SetSampleRate(kRate);
        timeBase.SetWrapCallback(TimerCallback(this, [](void* o, std::uint16_t) {
            auto* r = static_cast<Rig*>(o);
            r->sync.OnTimeBaseWrap(r->tickTimer);
        }));
        tickTimer.SetCompareCallback(SyncHandler::kChannelA, sync.ClockChannelCallback());
        tickTimer.SetCompareCallback(player.channel, player.TickCallback());
        timeBase.SetDivisor(23);
        sync.ResetToStart();
        tickTimer.SetCompare(0, 21);
        tickTimer.EnableChannel(0);
        timeBase.Reset();
        tickTimer.Reset();
        sync.SetTempo(12000);
    }

    void Block()
    {
        clock += kClockStep;
        sync.PerBlockCheck();
        jackIn.DrainPulses();
        jackOut.Service();
        timeBase.AdvanceSamples(kBlock);
        samples += kBlock;
    }

    void Blocks(int n)
    {
        for (int i = 0; i < n; ++i)
            Block();
    }

    // Blocks for a span of clock units.
    void RunFor(std::uint32_t units)
    {
        const std::uint32_t end = clock + units;
        while (static_cast<std::int32_t>(end - clock) > 0)
            Block();
    }

    void Event(std::uint8_t type, std::uint8_t source, std::uint16_t songPos = 0, std::uint8_t flags = 0)
    {
        sync_trig_data_t e{};
        e.type = type;
        e.source = source;
        e.songPos = songPos;
        e.flags = flags;
        sync.Handle(&e);
    }

    std::size_t MidiCount(std::uint8_t status) const
    {
        std::size_t n = 0;
        for (const auto& m : midi)
            n += m.status == status ? 1u : 0u;
        return n;
    }
};

}  // namespace timing_rig
