// The clock handler of the sequencer graph: turns tick requests into the
// events of a step (step begins, repeat ends, repeat begins, gate ends) and
// answers each request with the ticks to wait until the next one. It applies
// the time division, swing, gate and ratchets of the step data that the
// arpeggiator or the cursor path sends back through its step port while the
// request travels.
#pragma once

#include <cstdint>
#include <string_view>

#include "staff/Facets.h"
#include "staff/Records.h"

class ClkHandler : public Korvane::staff::facets::ModuleBase<ClkHandler, seqtrig_data_t>,
                   public Korvane::staff::facets::ModuleBase<ClkHandler, step_data_t> {
public:
    static constexpr std::string_view kName = "ClkHandler";
    static constexpr std::uint8_t kTimeDivisions = 15;

    using TrigPort = Korvane::staff::facets::ModuleBase<ClkHandler, seqtrig_data_t>;
    using StepPort = Korvane::staff::facets::ModuleBase<ClkHandler, step_data_t>;
    using TrigPort::GetName;

    // Ticks per step of a time-division index (480 ticks per quarter note);
    // 0 for an index outside 0..14.
    static constexpr std::uint16_t TicksPerStep(std::uint32_t index) noexcept
    {
        constexpr std::uint16_t table[kTimeDivisions] = {1440, 960, 720, 640, 480, 360, 320, 240,
                                                         180,  160, 120, 90,  80,  60,  40};
        return index < kTimeDivisions ? table[index] : 0;
    }

    // Labels a tick request (type 0) as 4, 5, 6 or 7, sends the trigger on
    // (cable 6) and then writes the wait into it.
    void Handle(seqtrig_data_t* trig) override;
    // Computes or selects the wait from the step data, then sends it on
    // unchanged (cable 15).
    void Handle(step_data_t* step) override;

    // Written by the sequence-parameter handling and the updater.
    std::uint8_t timeDiv = 10;
    std::uint8_t swing = 50;         // percent, 50..75
    std::uint8_t pendingSwing = 0;   // waits for the next pair of steps; 0 = none
    std::uint8_t swingPhase = 1;     // 1: the next step is the long one of its pair
    std::uint8_t timingReady = 1;    // the coming step's timing is already computed
    std::uint8_t repeatCount = 0;    // notes of the step still to begin
    std::uint8_t repeatReload = 0;   // notes per step: ratchets + 1
    std::uint8_t repeatToggle = 0;   // a repeat's end, then the next repeat's begin
    std::uint16_t stepTicks = 0;     // current step after swing
    std::uint16_t subOn = 0;         // ticks a repeated note sounds
    std::uint16_t subOff = 0;        // ticks between a repeated note and the next
    std::uint16_t lastOn = 0;        // ticks the last (or only) note sounds
    std::uint16_t lastOff = 0;       // ticks from the end of the last note to the next step
    std::uint16_t waitOut = 0;       // the wait returned with the current request

    // The timing of a step from its gate (percent) and ratchets; exposed for
    // the per-block run and for tests.
    void ComputeStepTiming(std::uint8_t gate, std::uint8_t ratchets) noexcept;
};
