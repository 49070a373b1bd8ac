// The sequencer and arpeggiator module of the engine at 48 kHz. It holds the
// whole sequence as its 1,968 parameters (64 steps of notes, 64 steps of
// automation, 35 sequence settings, 13 state and GUI parameters; local id =
// engine id), offers them to its task graph through five models, follows the
// host's tempo and transport, drives the graph's timers once per block and
// carries the graph's output: MIDI messages for the host, clock events for
// the voice engine and feedback marks for the plug-in.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"
#include "params/ParameterTables.h"
#include "seqcore/DiceLauncher.h"
#include "seqcore/ISeqGraph.h"
#include "seqcore/SeqRings.h"
#include "seqcore/SeqTypes.h"
#include "seqcore/TransportTracker.h"
#include "voicesupport/ChangedBitSet.h"

class QRV_NotePath;

namespace Korvane::Quirvel {

// Command message {code, value}; code 32 is the sustain pedal.
struct seq_command_t {
    std::int16_t code = 0;
    std::int16_t value = 0;
};

// Builds the graph for a module; the default is MakeSeqGraph.
using SeqGraphFactory = std::unique_ptr<ISeqGraph> (*)(const SeqGraphInputs& inputs);

class QRVSequencer : public dsp::UnitModule,
                     public StepModel,
                     public SeqModel,
                     public AutomModel,
                     public CommandModel,
                     public EditModel,
                     public Processor::SeqStepParams_dsp_module<0>,
                     public Processor::SeqAutomParams_dsp_module<1536>,
                     public Processor::SeqParams_dsp_module<1920> {
public:
    static constexpr std::uint32_t kNumParams = 1968;
    static constexpr std::uint32_t kStepFirst = 0;
    static constexpr std::uint32_t kAutomFirst = 1536;
    static constexpr std::uint32_t kSettingsFirst = 1920;
    static constexpr std::uint32_t kSettingsLast = 1954;
    static constexpr std::uint16_t kSustainCommand = 32;

    // Ids of the parameters the module reads or writes by name.
    static constexpr std::uint32_t kSeqMode = 1920;
    static constexpr std::uint32_t kTempo = 1921;
    static constexpr std::uint32_t kSeqLength = 1925;
    static constexpr std::uint32_t kAutomDestFirst = 1926;
    static constexpr std::uint32_t kDiceSeed = 1950;
    static constexpr std::uint32_t kIsRunning = 1955;
    static constexpr std::uint32_t kCurrentStep = 1956;
    static constexpr std::uint32_t kPositionInStep = 1957;
    static constexpr std::uint32_t kAutoPlay = 1958;
    static constexpr std::uint32_t kKeyPlayback = 1959;
    static constexpr std::uint32_t kRecord = 1960;
    static constexpr std::uint32_t kRecordOverdub = 1961;
    static constexpr std::uint32_t kTranspose = 1962;
    static constexpr std::uint32_t kLaunchDice = 1963;
    static constexpr std::uint32_t kGuiDestFirst = 1964;

    static constexpr std::uint32_t kMaxMidiOut = dsp::EngineMidiQueue::kCapacity;  // 256 per block

    explicit QRVSequencer(std::string_view moduleName = {});
    // For tests: the graph comes from `factory`.
    QRVSequencer(std::string_view moduleName, SeqGraphFactory factory);
    ~QRVSequencer() override;

    QRVSequencer(const QRVSequencer&) = delete;
    QRVSequencer& operator=(const QRVSequencer&) = delete;

    // --- module operations ---
    void Prepare(float sampleRate, std::uint32_t blockSize) override;
    void DoReset(bool hard) override;
    bool ProcessParams(dsp::ProcessContext& context) override;
    bool Process(dsp::ProcessContext& context) override;

    // --- what the engine container uses ---
    // Control table (178 values, entries 166..173 written here), settings
    // table (not used) and note path (all-notes-off of the command model).
    void SetSharedModels(std::int16_t* controlTable, std::int16_t* settingsTable, ::QRV_NotePath* notePath) noexcept
    {
        controlTable_ = controlTable;
        settingsTable_ = settingsTable;
        notePath_ = notePath;
    }
    // Forwards the changed sequence parameters (ids 1920..1954, all of them
    // after a reset) to the graph; the container calls it, after clearing
    // `paramDirty`, before it hands the graph a key.
    void RefreshParameters();
    // Key input of the graph: `consumed` is set when the sequencer or the
    // arpeggiator takes the key; keys above 127 are never taken.
    void KeyInput(keytrig_data_t& key);
    // Command input: {32, v} is the sustain pedal (edit parameter 32); every
    // other code goes to the command model.
    void CommandInput(seq_command_t command);
    // Preset-loading state: true sets the two loading flags, clears the
    // 64-bit field and sets the byte to 60; false clears the two flags.
    void SetPresetLoadingState(bool loading) noexcept;
    // Connects the graph's note output to the note path's cable.
    bool ConnectNoteOutput(Korvane::staff::facets::ICable<note_trig_t>* cable);
    // Told the play mode whenever the play state (edit parameter 12) becomes
    // 0 (stopped), 1 (running) or 3 (started from the keyboard).
    using PlayModeFn = void (*)(void* owner, std::uint8_t mode);
    void SetPlayModeHook(void* owner, PlayModeFn hook) noexcept
    {
        playModeOwner_ = owner;
        playModeHook_ = hook;
    }
    // The sequence length, the position of "Seq_Length" (1..64).
    int SequenceLength();
    // Cleans the stored sequence for the current length: rests become empty
    // steps and the steps past the length are emptied (see ISeqGraph).
    void NormalizeSteps();

    ISeqGraph& Task() noexcept { return *graph_; }

    // --- models ---
    void Set(eStepIdx step, const step_t* record) override;
    const step_t* Get(eStepIdx step) override;
    void Set(eSeqParams code, short value) override;
    short Get(eSeqParams code) override;
    void Set(eAutomIdx step, const autom_t* record) override;
    const autom_t* Get(eAutomIdx step) override;
    void Set(eCommands code, short value) override;
    short Get(eCommands code) override;
    void Set(eEditParams code, short value) override;
    short Get(eEditParams code) override;

    // The dice: draws a seed, writes "Dice_Seed" and hands the seed to the graph.
    void LaunchDice();
    // One uniform draw from the dice range with the module's generator.
    std::int32_t DrawDice();
    void ReseedDice(std::uint32_t seed) { dice.Reseed(seed); }

    // The 16-bit value of a sequence parameter as the graph takes it.
    std::int16_t SeqValueOf(std::uint32_t id);

    // --- state the callers read or write ---
    std::uint8_t paramDirty = 0;  // reset pending: set by DoReset, cleared by the next ProcessParams
    ClockRing clockRing;          // synth-sync events for the voice engine, drained after Process
    quirvel_main::ChangedBitSet<kNumParams> selfChanged;  // feedback marks
    std::uint8_t loadingFlags[2] = {0, 0};
    std::uint64_t loadingField = 0;
    std::uint8_t loadingByte = 0;

    float tempo = 120.0f;
    float sampleRate = 0.0f;
    std::uint32_t clock = 0;      // 100 ns units
    std::uint32_t clockStep = 0;  // 100 ns units per block
    bool diceLaunched = false;
    DiceLauncher dice;  // range 0..32767, reseeded from the system once per prepare
    SeqRing<std::uint64_t, 513> midiRing;  // packed: status << 32 | data1 << 40 | data2 << 48
    TransportTracker transport;

    // Packs a three-byte MIDI message the way the MIDI-out ring holds it.
    static constexpr std::uint64_t PackMidi(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) noexcept
    {
        return (std::uint64_t{status} << 32) | (std::uint64_t{d1} << 40) | (std::uint64_t{d2} << 48);
    }

private:
    void BuildParameters();
    void Mark(std::uint32_t id) noexcept { selfChanged.Set(id); }
    bool Above(std::uint32_t id, float threshold = 0.5f) { return params[id].GetPlainValue() > threshold; }
    bool NormAbove(std::uint32_t id) { return params[id].GetNormalizedValue() > 0.5f; }
    void SetNormalizedMarked(std::uint32_t id, float value);
    void SetPlainMarked(std::uint32_t id, float value);
    void WriteControl(int entry, std::int16_t value) noexcept;
    void ApplyRecordSwitches(bool on, bool overdub);
    void FollowHostPlaying(const dsp::ProcessContext& context);

    static std::uint32_t ClockThunk(void* self);
    static void MidiOutThunk(void* self, std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
    static void SynthSyncThunk(void* self, sync_trig_data_t* record);

    step_t stepRecords_[64];
    autom_t automRecords_[64];
    std::int16_t* controlTable_ = nullptr;
    std::int16_t* settingsTable_ = nullptr;
    ::QRV_NotePath* notePath_ = nullptr;
    std::unique_ptr<ISeqGraph> graph_;
    void* playModeOwner_ = nullptr;
    PlayModeFn playModeHook_ = nullptr;
    // Set when the changed sequence parameters went to the graph in this
    // block (the container forwards them before a key after a reset).
    bool forwardedInBlock_ = false;
};

}  // namespace Korvane::Quirvel
