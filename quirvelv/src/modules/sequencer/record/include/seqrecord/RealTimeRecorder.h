// The real-time recorder writes the keys played while the sequence runs
// into the step under the cursor: velocity when the key goes down, length
// (half steps from the cursor's position) when it goes up. In replace mode
// it clears the steps a gesture passes; in overdub mode it keeps them.
// The step editor is the third receiver of recorded keys; with no target
// step it leaves every key alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqTypes.h"
#include "seqrecord/StepRecorder.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class RealTimeRecorder final : public RecorderBase,
                               public Korvane::staff::facets::ModuleBase<RealTimeRecorder, keytrig_data_t>,
                               public Korvane::staff::facets::ModuleBase<RealTimeRecorder, seqtrig_data_t> {
public:
    static constexpr std::string_view kName = "RealTimeRecorder";
    // Slot steps of keys recorded here: free, and released after recording.
    static constexpr std::uint8_t kSlotFree = 255;
    static constexpr std::uint8_t kSlotDone = 254;

    using KeyPort = Korvane::staff::facets::ModuleBase<RealTimeRecorder, keytrig_data_t>;
    using CursorPort = Korvane::staff::facets::ModuleBase<RealTimeRecorder, seqtrig_data_t>;
    using KeyPort::GetName;

    // Keys (through the transposer). Nothing when not armed; armed and
    // busy: `recordedStep` = 255 and nothing else.
    void Handle(keytrig_data_t* key) override;
    // The cursor's triggers: copies the position.
    void Handle(seqtrig_data_t* trig) override;

    // Makes the step under the cursor ready for the gesture: clears it
    // (replace) or takes out the notes of keys being recorded (overdub).
    // The per-block run calls it with fromKey false.
    void Prepare(int step, bool fromKey);
    // The per-block update: Prepare (current step, not from a key).
    void RunBlock() { Prepare(static_cast<std::int8_t>(currentStep), false); }

    // Arms with the start values of a gesture; the cursor copy stays.
    void Arm() noexcept;
    void Disarm() noexcept { armed = 0; }

    std::uint8_t lowest = 127;        // lowest and highest key of the gesture
    std::uint8_t highest = 0;
    std::uint8_t armed = 0;
    std::uint8_t heldCount = 0;       // keys down and being recorded
    std::uint8_t lastPrepared = 255;  // 255 none
    std::uint8_t firstStep = 255;     // where the gesture's first key went, 255 none
    std::uint16_t firstCycle = 65535;
    std::uint8_t busy = 0;            // while set, keys are not recorded
    // Set by the per-block run when the current step is more than half
    // over (the graph's timing); kept for the graph.
    std::uint8_t late = 0;

    // Copy of the cursor's position.
    std::uint8_t currentStep = 0;     // 255 (read as -1) before the first step
    std::uint8_t nextStep = 0;
    std::uint16_t cycle = 0;
    std::uint16_t nextCycle = 0;
    std::uint8_t length = 0;

private:
    void KeyDown(keytrig_data_t& key, int note);
    void KeyUp(keytrig_data_t& key, int note);
};

class StepEditor final : public Korvane::staff::facets::ModuleBase<StepEditor, keytrig_data_t> {
public:
    static constexpr std::string_view kName = "StepEditor";

    // No target step is ever set in the engine: keys stay untouched and
    // unrecorded.
    void Handle(keytrig_data_t* key) override;

    StepModel* stepModel = nullptr;
    std::uint8_t targetStep = 255;  // the step mark; 255 = none
    std::uint8_t playing = 0;       // the player plays (state 1)
};
