// The sequencer's task graph: owns every task of the sequencer and the
// arpeggiator and the 18 cables between them, takes the player's keys,
// runs the per-block housekeeping and reacts to the owner's settings.
//
// One tick request travels Player -> ClkHandler -> ArpHandler (arpeggio:
// OctRandomizer -> SeqArpAdapter -> Ratcheter -> SpiceDice -> ClkHandler ->
// SeqHandler) and then SeqCursorHandler (sequence: SeqDataFiller ->
// Transposer -> SpiceDice -> ClkHandler -> SeqHandler, and AutomPlayer;
// then AutomRecorder and RealTimeRecorder). Notes leave through the note
// port, whose output the owner connects to the note path.
//
// Audio thread only; nothing here allocates after construction.
#pragma once

#include <cstdint>
#include <string_view>

#include "notepath/Poly2Mono.h"
#include "seqarp/ArpHandler.h"
#include "seqarp/SpiceDice.h"
#include "seqcore/SeqTypes.h"
#include "seqrecord/SeqRecordTasks.h"
#include "seqtiming/ClkHandler.h"
#include "seqtiming/Player.h"
#include "seqtiming/SyncHandler.h"
#include "seqtiming/SyncJacks.h"
#include "seqtiming/SyncMidi.h"
#include "seqtiming/Timers.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// Hands the transport and clock events meant for the voice engine to the
// owner's synth-sync callback.
class SyncSynthOut final : public Korvane::staff::facets::ModuleBase<SyncSynthOut, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "SyncSynthOut";

    // Events with bit 0 of `flags` and type 1, 3, 7, 8 or 13 go out with
    // their position in clock pulses (ticks / 20); others are ignored.
    void Handle(sync_trig_data_t* record) override;
    // The synth event (type 13) that the arpeggiator and the cursor send at
    // the end of a cycle.
    void SynthEvent();

    Korvane::Quirvel::SynthSyncFn synthSync;
    sync_trig_data_t buffer{};
};

// Between the arpeggiator and the ratchet stage: passes arpeggiator steps
// on, or, in sequence mode 3, turns them into keys that transpose the
// sequence.
class SeqArpAdapter final : public Korvane::staff::facets::ModuleBase<SeqArpAdapter, keytrig_data_t>,
                            public Korvane::staff::facets::ModuleBase<SeqArpAdapter, step_data_t> {
public:
    static constexpr std::string_view kName = "SeqArpAdapter";
    using KeyPort = Korvane::staff::facets::ModuleBase<SeqArpAdapter, keytrig_data_t>;
    using StepPort = Korvane::staff::facets::ModuleBase<SeqArpAdapter, step_data_t>;
    using KeyPort::GetName;

    void Handle(step_data_t* step) override;
    using KeyPort::Handle;

    std::uint8_t convert = 0;  // 1 in sequence mode 3
    keytrig_data_t key{};
};

class QRV_Seq final : public Korvane::staff::facets::ModuleBase<QRV_Seq, keytrig_data_t>,
                      public Korvane::staff::facets::ModuleBase<QRV_Seq, note_trig_t>,
                      public ITask {
public:
    static constexpr std::string_view kName = "QRV_Seq";
    using KeyPort = Korvane::staff::facets::ModuleBase<QRV_Seq, keytrig_data_t>;
    using NotePort = Korvane::staff::facets::ModuleBase<QRV_Seq, note_trig_t>;
    using KeyPort::GetName;
    using ManualTimer = Korvane::Quirvel::Sequencer::ManualTimer;
    using EmulatedTimer = Korvane::Quirvel::Sequencer::EmulatedTimer;

    struct Inputs {
        Korvane::Quirvel::ClockFn clock;
        Korvane::Quirvel::MidiOutFn midiOut;
        Korvane::Quirvel::SynthSyncFn synthSync;
        EmulatedTimer* timeBase = nullptr;
        ManualTimer* tickTimer = nullptr;
        StepModel* stepModel = nullptr;
        SeqModel* seqModel = nullptr;
        AutomModel* automModel = nullptr;
        CommandModel* commandModel = nullptr;
        EditModel* editModel = nullptr;
        Korvane::Quirvel::IPin** inputPins = nullptr;   // two
        Korvane::Quirvel::IPin** outputPins = nullptr;  // three: clock, run, stop
    };

    explicit QRV_Seq(const Inputs& inputs);
    QRV_Seq(const QRV_Seq&) = delete;
    QRV_Seq& operator=(const QRV_Seq&) = delete;

    // --- key input and per-block run ---
    // A key of the player: transposes the sequence, goes to the arpeggiator
    // and the recorders, or is left for the note path (`consumed` 0).
    void Handle(keytrig_data_t* key) override;
    using NotePort::Handle;
    void Run() override;

    // --- timer callbacks ---
    void OnTimeBaseWrap(std::uint16_t period);
    void OnClockChannel(std::uint16_t count) { syncHandler.OnClockChannel(count); }
    void OnCommitChannel(std::uint16_t) { CommitPending(); }
    void OnPlayerChannel(std::uint16_t count) { player.OnTick(count); }
    // Installs the four callbacks on the two timers.
    void InstallTimerCallbacks();

    // --- settings and commands (defined with the arpeggiator's settings) ---
    void SetSeqParam(std::uint16_t index, std::int16_t value);
    void SetSetting(std::uint16_t index, std::int16_t value);
    void SetEditParam(std::uint16_t index, std::int16_t value);
    void DoCommand(std::uint16_t index, std::int16_t value);
    void PrepareGraph();
    void SetPlay(bool on);
    void SyncToHost(float position, float tempo, bool running);
    void StartRecord(bool overdub);
    void UpdateKeyRole();
    void OnPlayState(std::uint8_t state);
    bool OnStepAdvanced(int step);
    void CommitPending();
    void OnRecorderEvent(std::uint32_t packed);
    void OnAutomationOut(const autom_out_t& out);

    // --- defined here ---
    // The updater's position query: song position in ticks, time division,
    // sequence length and swing.
    void FillPositionQuery(updater_request_t* request);
    // Recording switched off by the owner.
    void RecordOff();
    // Host transport stop while the run state follows the host.
    void HostStop();
    // Every held key let go without a note-off: the arpeggiator's and the
    // mono reduction's key lists emptied, no key marked as passed on.
    void ReleaseKeys() noexcept;
    // The cursor's current step, -1 = none.
    int CurrentStep() const noexcept { return seqCursorHandler.current; }
    // Sends a sync event {type, source, flags 0, all else 0} straight to the
    // sync handler.
    void SendSync(std::uint8_t type, std::uint8_t source);
    bool KeyPassed(int note) const noexcept { return (keyBitmap[(note >> 5) & 3] >> (note & 31)) & 1u; }

    // --- tasks, in graph order ---
    SyncHandler syncHandler;
    SyncMidiIn syncMidiIn;
    SyncMidiOut syncMidiOut;
    SyncJackIn syncJackIn;
    SyncJackOut syncJackOut;
    SyncSynthOut syncSynthOut;
    Player player;
    Updater updater;
    ClkHandler clkHandler;
    ArpHandler arpHandler;
    SeqHandler seqHandler;
    SeqCursorHandler seqCursorHandler;
    SeqDataFiller seqDataFiller;
    Transposer transposer;
    SpiceDice spiceDice;
    AutomRecorder automRecorder;
    AutomPlayer automPlayer;
    StepRecorder stepRecorder;
    RealTimeRecorder realTimeRecorder;
    StepEditor stepEditor;
    Ratcheter ratcheter;
    OctRandomizer octRandomizer;
    SeqArpAdapter seqArpAdapter;
    Poly2Mono poly2mono;

    // --- cables, in wiring order ---
    Korvane::staff::facets::Cable<sync_trig_data_t, 1> cable1;
    Korvane::staff::facets::Cable<sync_trig_data_t, 1> cable2;
    Korvane::staff::facets::Cable<sync_trig_data_t, 5> cable3;
    Korvane::staff::facets::Cable<seqtrig_data_t, 1> cable4;
    Korvane::staff::facets::Cable<seqtrig_data_t, 1> cable5;
    Korvane::staff::facets::Cable<seqtrig_data_t, 2> cable6;
    Korvane::staff::facets::Cable<seqtrig_data_t, 3> cable7;
    Korvane::staff::facets::Cable<step_data_t, 2> cable8;
    Korvane::staff::facets::Cable<step_data_t, 1> cable9;
    Korvane::staff::facets::Cable<step_data_t, 1> cable10;
    Korvane::staff::facets::Cable<step_data_t, 1> cable11;
    Korvane::staff::facets::Cable<step_data_t, 1> cable12;
    Korvane::staff::facets::Cable<step_data_t, 1> cable13;
    Korvane::staff::facets::Cable<step_data_t, 1> cable14;
    Korvane::staff::facets::Cable<step_data_t, 1> cable15;
    Korvane::staff::facets::Cable<note_trig_t, 1> cable16;
    Korvane::staff::facets::Cable<keytrig_data_t, 1> cable17;
    Korvane::staff::facets::Cable<keytrig_data_t, 3> cable18;

    // --- sequencer-wide state ---
    std::uint32_t keyBitmap[4] = {0, 0, 0, 0};  // keys passed to the note path, bit n = note n
    EditModel* editModel = nullptr;
    CommandModel* commandModel = nullptr;
    StepModel* stepModel = nullptr;
    SeqModel* seqModel = nullptr;
    AutomModel* automModel = nullptr;
    EmulatedTimer* timeBase = nullptr;
    ManualTimer* tickTimer = nullptr;
    KeySlotTable keySlots;
    std::uint8_t lastReportedStep = 254;
    std::uint32_t lastTempoReport = 0;
    std::int16_t lastBeatLamp = 0;
    std::uint16_t seqMode = 0;   // 0..3
    std::uint8_t waitRelease = 0;
    // Settings flags.
    std::uint8_t countInFlag = 0;     // "Metro_PreCount"
    std::uint8_t globalTempoMode = 0; // "Global_Tempo", 0..2
    std::uint8_t editingFlag = 0;     // the note task's editing flag

private:
    static Korvane::Quirvel::ClockFn Clock(const Inputs& in) { return in.clock; }
    void ReportToEditModel();
    void SetPassed(int note, bool on) noexcept
    {
        const std::uint32_t bit = 1u << (note & 31);
        if (on)
            keyBitmap[(note >> 5) & 3] |= bit;
        else
            keyBitmap[(note >> 5) & 3] &= ~bit;
    }
};
