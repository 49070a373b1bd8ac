// Stand-in for the sequencer and arpeggiator. It carries the sequencer's
// complete parameter list (the step, automation-lane and sequencer-settings
// tables followed by its 13 own parameters, 1,968 in all, local id = engine
// id) and the fields and operations the engine frame uses: the parameter-
// dirty flag, the clock-event ring, the key input of its task, the command
// input, the preset-loading state and the self-changed bit set. It plays
// nothing: it takes no notes and produces no clock events.
#pragma once

#include <cstdint>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"
#include "notepath/QRV_NotePathFrame.h"
#include "params/ParameterTables.h"
#include "standins/Cable.h"
#include "voicesupport/ChangedBitSet.h"

namespace Korvane::Quirvel {

// One record of the sequencer's clock ring; only the leading fields are
// read outside the sequencer.
struct ClockEvent {
    std::uint32_t period = 0;  // rate source, scaled by 1/24 by its readers
    std::uint32_t tempo = 0;   // hundredths of a beat per minute
    std::uint16_t ratio = 0;
    std::uint8_t kind = 0;     // 1, 3, 5, 7, 13, 16 are read outside
    std::uint8_t flags = 0;    // bit 0: apply
    std::uint32_t position = 0;
};

// Single-thread ring of clock events: the sequencer writes during its
// Process, the engine container drains it right after.
struct ClockRing {
    static constexpr std::uint32_t kCapacity = 64;

    std::uint32_t readIndex = 0;
    std::uint32_t writeIndex = 0;
    std::uint32_t capacity = kCapacity;
    ClockEvent records[kCapacity] = {};

    bool Empty() const noexcept { return readIndex == writeIndex; }
    // False (event dropped) when the ring is full.
    bool Push(const ClockEvent& event) noexcept
    {
        const std::uint32_t next = (writeIndex + 1) % capacity;
        if (next == readIndex)
            return false;
        records[writeIndex] = event;
        writeIndex = next;
        return true;
    }
    // Takes the oldest event; false when empty.
    bool Pop(ClockEvent& event) noexcept
    {
        if (Empty())
            return false;
        event = records[readIndex];
        readIndex = (readIndex + 1) % capacity;
        return true;
    }
};

// Key message for the sequencer task.
struct keytrig_data_t {
    std::uint8_t gate = 0;  // 1 note on, 0 note off
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t zero = 0;
    std::uint8_t taken = 0;  // set when the arpeggiator or sequencer consumed the note
};

// Command message {code, value}; code 32 is the sustain pedal.
struct seq_command_t {
    std::int16_t code = 0;
    std::int16_t value = 0;
};

// The sequencer task: its key input and its note output.
class QRV_Seq {
public:
    // The stand-in consumes a key only while `takeKeys` is set (it stands for
    // a running arpeggiator); otherwise the caller routes it to the note path.
    void KeyInput(keytrig_data_t& message) noexcept
    {
        if (takeKeys) {
            message.taken = 1;
            ++keysTaken;
        }
    }

    Cable<note_trig_t, 1>* noteOut = nullptr;
    bool takeKeys = false;
    std::uint32_t keysTaken = 0;
};

class QRVSequencer : public dsp::UnitModule,
                     public Processor::SeqStepParams_dsp_module<0>,
                     public Processor::SeqAutomParams_dsp_module<1536>,
                     public Processor::SeqParams_dsp_module<1920> {
public:
    static constexpr std::uint32_t kNumParams = 1968;
    static constexpr std::uint32_t kSettingsFirst = 1920;
    static constexpr std::uint32_t kSettingsLast = 1954;
    static constexpr std::uint16_t kSustainCommand = 32;

    explicit QRVSequencer(std::string_view moduleName = {});
    ~QRVSequencer() override = default;

    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext&) override { return true; }
    bool Process(dsp::ProcessContext& context) override;

    // The shared blocks handed over by the engine container after construction.
    void SetSharedModels(std::int16_t* globalModel, std::int16_t* globalModelPrevious, QRV_NotePath* notePath) noexcept
    {
        globalModel_ = globalModel;
        globalModelPrevious_ = globalModelPrevious;
        notePath_ = notePath;
    }

    // Re-reads the changed sequencer settings (all of them while every
    // parameter counts as changed) into the sequencer's model.
    void RefreshParameters() noexcept;

    // Command input ({32, v}: sustain pedal, non-zero holds).
    void CommandInput(seq_command_t command) noexcept;

    // Preset-loading state: true sets the two loading flags, clears the
    // 64-bit field and sets the byte to 60; false clears the two flags.
    void SetPresetLoadingState(bool loading) noexcept;

    QRV_Seq& Task() noexcept { return task_; }

    // --- fields the callers touch ---
    std::uint8_t paramDirty = 0;
    ClockRing clockRing;
    quirvel_main::ChangedBitSet<kNumParams> selfChanged;
    std::uint8_t loadingFlags[2] = {0, 0};
    std::uint64_t loadingField = 0;
    std::uint8_t loadingByte = 0;
    std::uint8_t sustainHeld = 0;
    std::int16_t settingsModel[kSettingsLast - kSettingsFirst + 1] = {};

private:
    QRV_Seq task_;
    std::int16_t* globalModel_ = nullptr;
    std::int16_t* globalModelPrevious_ = nullptr;
    QRV_NotePath* notePath_ = nullptr;
};

}  // namespace Korvane::Quirvel
