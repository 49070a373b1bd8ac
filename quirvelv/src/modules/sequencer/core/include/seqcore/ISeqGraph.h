// What the sequencer module asks of its task graph. The graph (QRV_Seq with
// its tasks, the two timers and the clock-jack pins) sits behind this
// interface so that the module's parameter, model and transport handling
// does not depend on the task headers.
#pragma once

#include <cstdint>
#include <memory>

#include "seqcore/SeqTypes.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class QRV_Seq;

namespace Korvane::Quirvel {

class ISeqGraph {
public:
    virtual ~ISeqGraph() = default;

    // --- owner's preparation and reset ---
    // Sample rate of the time base (ticks per sample = 240,000,000 / rate / divisor).
    virtual void SetSampleRate(float sampleRate) = 0;
    virtual void PrepareGraph() = 0;
    // Installs the time-base wrap and the tick channels 0, 2 and 3.
    virtual void InstallTimerCallbacks() = 0;
    // Reset of both timers.
    virtual void ResetTimers() = 0;
    // Lets go of every key the graph holds (the arpeggiator's keys, the
    // mono reduction's and the keys passed on to the voices), as when the
    // voices are all released: the next key starts from nothing held.
    virtual void ReleaseKeys() = 0;

    // --- per block ---
    // Key input; `consumed` tells the caller whether the key was taken.
    virtual void KeyInput(keytrig_data_t& key) = 0;
    virtual void Run() = 0;
    // Advances the time base by the block's frames (rounded, with carry).
    virtual void AdvanceTime(std::uint32_t frames) = 0;
    // The cursor's current step, -1 = none.
    virtual int CurrentStep() const = 0;

    // --- settings and commands ---
    virtual void SetSeqParam(std::uint16_t code, std::int16_t value) = 0;
    virtual void SetSetting(std::uint16_t index, std::int16_t value) = 0;
    virtual void SetEditParam(std::uint16_t code, std::int16_t value) = 0;
    virtual void DoCommand(std::uint16_t code, std::int16_t value) = 0;
    virtual void SetPlay(bool on) = 0;
    virtual void SyncToHost(float position, float tempo, bool running) = 0;
    virtual void StartRecord(bool overdub) = 0;
    virtual void UpdateKeyRole() = 0;
    // Recording off: recorders disarmed, key slots unrecorded, cursor
    // parked, edit parameter 13 = 0, transposer key role 0, key role update.
    virtual void RecordOff() = 0;
    // Tempo input of the sync handler, hundredths of a beat per minute.
    virtual void SetSyncTempo(std::uint32_t hundredths) = 0;
    // Host transport stop while the run state follows the host.
    virtual void HostStop() = 0;
    // Cleans the stored sequence for a length of `count` steps (0..64):
    // rests below it become empty steps, lane values without their lane bit
    // 0; the steps from `count` on and their automation are emptied.
    virtual void NormalizeSteps(int count) = 0;

    // --- note output ---
    // Connects the graph's note output (the pass-through of the notes of
    // the sequencer and arpeggiator) to a cable; false when already connected.
    virtual bool ConnectNoteOutput(Korvane::staff::facets::ICable<note_trig_t>* cable) = 0;

    // The task graph itself, for inspection; none without the tasks.
    virtual QRV_Seq* Graph() noexcept { return nullptr; }
};

// Everything the module hands its graph at construction.
struct SeqGraphInputs {
    ClockFn clock;
    MidiOutFn midiOut;
    SynthSyncFn synthSync;
    StepModel* stepModel = nullptr;
    SeqModel* seqModel = nullptr;
    AutomModel* automModel = nullptr;
    CommandModel* commandModel = nullptr;
    EditModel* editModel = nullptr;
};

// Builds the module's task graph. Without the task libraries in the build it
// returns a graph that takes no keys and plays nothing.
std::unique_ptr<ISeqGraph> MakeSeqGraph(const SeqGraphInputs& inputs);

}  // namespace Korvane::Quirvel
