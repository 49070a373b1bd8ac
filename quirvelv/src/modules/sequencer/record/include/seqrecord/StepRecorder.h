// The step recorder: writes the keys played while the sequencer is stopped
// into the sequence, one step per chord. All keys pressed together go into
// the current step (up to six); when the last of them is released the
// recorder moves to the next step. How long a key is held decides its
// length, in half steps.
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqCallback.h"
#include "seqcore/SeqTypes.h"
#include "seqrecord/StepNotes.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// Key-slot flag bits.
inline constexpr std::uint16_t kSlotPlaceMask = 0x000F;  // which of the step's notes holds the key
inline constexpr std::uint16_t kSlotRealTime = 0x2000;
inline constexpr std::uint16_t kSlotReleased = 0x4000;

// What the step recorder and the real-time recorder share: the step model
// and the key-slot table (one table for the whole sequencer).
class RecorderBase {
public:
    StepModel* stepModel = nullptr;
    KeySlotTable* keySlots = nullptr;

protected:
    // Steps outside the model (64 and beyond) are never read or written:
    // reading one gives the empty step, writing one does nothing.
    step_t ReadStep(int step) const;
    void WriteStep(int step, const step_t& image) const;
    void ClearStepImage(int step) const;
    bool OverdubOn() const noexcept { return keySlots != nullptr && keySlots->overdub != 0; }
    // Slot step of a key (255 without a table).
    std::uint8_t SlotStepOf(int key) const noexcept;

    ~RecorderBase() = default;
};

class StepRecorder final : public RecorderBase,
                           public Korvane::staff::facets::ModuleBase<StepRecorder, keytrig_data_t> {
public:
    static constexpr std::string_view kName = "StepRecorder";
    // Two presses closer than this form a chord; clock units of 100 ns (5 ms).
    static constexpr std::uint32_t kChordWindow = 50'000;
    // A released key of a held chord is settled after this (50 ms).
    static constexpr std::uint32_t kReleaseTimeout = 500'000;

    using StepAdvancedFn = Korvane::Quirvel::SeqCallback<bool(int)>;

    // Records the key while armed (see the source for the steps); writes
    // `recordedStep` of the record for a recorded key (255 when it did not
    // fit). Not armed: the record is left untouched.
    void Handle(keytrig_data_t* key) override;

    // Writes the empty step.
    void ClearStep(int step);
    // Puts the key into the step (see the source); false when it does not
    // fit or the step is outside the sequence.
    bool AddNote(int step, int key, std::uint8_t velocity);
    // Writes the key's length (2 x steps held + extra half steps) into its
    // step and frees its slot; nothing for a key that is not recorded.
    void FinishKey(int key, int extra);
    // Once per block: released keys of a chord that is still held are
    // settled when the last release is more than 50 ms old.
    void RunReleaseTimeout();

    // Recording start: counts, times, step, touched steps and flags
    // cleared, every key slot {255, 100, 0}, armed.
    void Arm();
    void Disarm() noexcept { armed = 0; }

    // Inputs.
    Korvane::Quirvel::ClockFn clock;
    StepAdvancedFn stepAdvanced;  // the graph's OnStepAdvanced (new step) -> still recording

    // State.
    std::uint8_t armed = 0;
    std::uint16_t downCount = 0;       // keys pressed into the current step
    std::uint16_t upCount = 0;         // of those, keys released
    std::uint8_t recStep = 0;          // the step being recorded, 0..64
    std::uint32_t lastReleaseTime = 0;
    std::uint32_t lastPressTime = 0;
    std::uint8_t lastNote = 0;
    std::uint8_t chordGate = 0;        // two presses of the step came less than 5 ms apart
    std::uint64_t touchedSteps = 0;    // one bit per step whose notes were written

private:
    std::uint32_t Now() const { return clock ? clock() : 0u; }
    void Advance(int movedKey);
};
