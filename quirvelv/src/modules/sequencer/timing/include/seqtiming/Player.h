// The transport of the sequencer and the arpeggiator: turns the clock and
// transport events of the sync handler into start, stop, pause and resume
// of stepping, and schedules the steps on its compare channel of the tick
// timer. Each time the channel fires it pushes a tick request into the graph
// (cable 4, the clock handler) and re-arms the channel after the wait that
// came back.
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqCallback.h"
#include "seqtiming/Timers.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class Player : public Korvane::staff::facets::ModuleBase<Player, sync_trig_data_t>,
               public Korvane::staff::facets::ModuleBase<Player, seqtrig_data_t> {
public:
    static constexpr std::string_view kName = "Player";

    using SyncPort = Korvane::staff::facets::ModuleBase<Player, sync_trig_data_t>;
    using TrigPort = Korvane::staff::facets::ModuleBase<Player, seqtrig_data_t>;
    using SyncPort::GetName;

    // Play states (the last transport command applied).
    enum : std::uint8_t {
        kStopped = 0,
        kPlaying = 1,
        kPaused = 2,
        kStartedSecondForm = 4,
        kWaitingForPosition = 6,
    };

    // Called with the new play state after every applied command.
    using NotifyCallback = Korvane::Quirvel::SeqCallback<void(std::uint8_t)>;

    Player() = default;
    Player(Korvane::Quirvel::Sequencer::ITimer* tickTimer, NotifyCallback notifyCb) noexcept
        : timer(tickTimer), notify(notifyCb)
    {
    }

    // Applies a transport event (cable 3). The seqtrig port keeps the
    // default behaviour: it passes records through to its output.
    void Handle(sync_trig_data_t* event) override;
    using TrigPort::Handle;

    // The callback of the timer's compare channel: count c is where it fired.
    void OnTick(std::uint16_t c);

    // A callback for the timer's compare channel that calls OnTick.
    Korvane::Quirvel::Sequencer::TimerCallback TickCallback() noexcept
    {
        return Korvane::Quirvel::Sequencer::TimerCallback::Member<Player, &Player::OnTick>(this);
    }

    Korvane::Quirvel::Sequencer::ITimer* timer = nullptr;
    std::uint8_t channel = 3;
    NotifyCallback notify{};
    seqtrig_data_t trigger{0, 0, 0, 0, 0, 0, 0};
    std::uint8_t playState = kStopped;
    std::uint8_t running = 0;
    std::uint16_t pausedCount = 0;
    std::uint16_t pausedCompare = 0;
    std::uint32_t stepStartCount = 0;
    std::uint8_t ignoreExternal = 0;  // 1: transport from outside is not received

private:
    // Clears the trigger record, sets its type and pushes it into the graph.
    void Push(std::uint8_t type);
};
