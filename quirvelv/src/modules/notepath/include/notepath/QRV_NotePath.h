// The note path: turns the note events of the 48 kHz domain (host keys and
// the sequencer's note records) into per-layer trigger records for the
// six-voice engine, through five stages joined by note cables:
// Poly2Mono -> Chorder -> Unison -> Scaler -> VoiceAllocator.
//
// Audio thread only; nothing here locks or allocates, and all state belongs
// to this instance.
#pragma once

#include <cstdint>
#include <string_view>

#include "models/IModel.h"
#include "notepath/NoteStages.h"
#include "notepath/Poly2Mono.h"
#include "notepath/VoiceAllocator.h"
#include "notepath/VoiceTrig.h"
#include "params/ParamEnums.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class QRV_NotePath : public Korvane::staff::facets::ModuleBase<QRV_NotePath, keytrig_data_t, 1>,
                     public Korvane::staff::facets::ModuleBase<QRV_NotePath, note_trig_t, 1>,
                     public Korvane::staff::facets::ModuleBase<QRV_NotePath, aft_data_t, 1> {
public:
    static constexpr std::string_view kName = "QRV_NotePath";
    static constexpr int kSlots = VoiceAllocator::kLayers;

    using SynthModel = Korvane::staff::app::model::IModel<Korvane::Processor::eSynthParams, short>;
    using CtrlModel = Korvane::staff::app::model::IModel<Korvane::Processor::eCtrlParams, short>;
    // Called for every changed layer with its record and index 0..11.
    using VoiceCallback = void (*)(void* context, const voice_trig_t& record, std::int8_t layer);
    // Receives the host MIDI note stream of the layer changes: status 0x90
    // or 0x80, note 0..127, velocity 0..127 (1..127 for a note on).
    using HostNoteFn = void (*)(void* context, std::uint8_t status, std::uint8_t note, std::uint8_t velocity);

    // {parameter index, int16 value} for the control and settings handlers.
    struct Param {
        std::uint16_t index = 0;
        std::int16_t value = 0;
    };

    QRV_NotePath(SynthModel* synthModel, CtrlModel* ctrlModel, void* callbackContext, VoiceCallback callback) noexcept;
    QRV_NotePath(const QRV_NotePath&) = delete;
    QRV_NotePath& operator=(const QRV_NotePath&) = delete;

    using Korvane::staff::facets::ModuleBase<QRV_NotePath, note_trig_t, 1>::GetName;

    // --- inputs -----------------------------------------------------------
    // Key input: a host key turned into the working record and played.
    void Handle(keytrig_data_t* key) override;
    // Note input: a sequencer record, played unchanged.
    void Handle(note_trig_t* record) override;
    // Aftertouch input: does nothing (aftertouch goes through the output
    // cable to the allocator).
    void Handle(aft_data_t*) override {}

    void KeyInput(const keytrig_data_t& key);
    void NoteInput(const note_trig_t& record);
    // Pushes aftertouch into the allocator's aftertouch input.
    void AftertouchInput(const aft_data_t& message);
    static void NoteInputThunk(void* self, const note_trig_t& record)
    {
        static_cast<QRV_NotePath*>(self)->NoteInput(record);
    }
    static void AftertouchThunk(void* self, const aft_data_t& message)
    {
        static_cast<QRV_NotePath*>(self)->AftertouchInput(message);
    }

    // --- settings ---------------------------------------------------------
    // Voice-mode configuration from "Gen_NoteMode", "Gen_PolyAlloc",
    // "Gen_UnisonMode" and "Kbd_Chord_En".
    void Reconfigure();
    void SetLegatoMode(std::int16_t value) noexcept;
    void SetUnisonCount(std::int16_t value) noexcept;
    void SetStealPolicy(std::int16_t value) noexcept;
    void SetControl(Param p);
    void SetSetting(Param p);

    // --- resets and pedal ---------------------------------------------------
    // Acts only for value 0: kills every layer and forgets held keys.
    void AllNotesOff(std::int16_t value);
    // Engine reset: the first 32-bit word's low half is the all-notes-off
    // argument (the engine passes 0x10000, which resets).
    void Reset(const std::uint32_t* record);
    void SustainPedal(bool down);

    // --- layers -------------------------------------------------------------
    // Voice reset of one layer with kind 2 (release) or 5 (kill), reported.
    void VoiceReset(int layer, std::uint8_t kind);
    // Release of one layer (kind 2).
    void ReleaseSlot(int layer) { VoiceReset(layer, kTrigRelease); }
    // The voice report of a layer: counted, then the voice callback, then
    // the host note stream.
    void ReportSlot(int layer);
    void SetHostNoteOutput(void* context, HostNoteFn fn) noexcept
    {
        hostContext_ = context;
        hostNote_ = fn;
    }
    // Note that the host was last told is sounding on a layer, 128 = none.
    std::uint8_t HostSoundingNote(int layer) const noexcept
    {
        return (layer >= 0 && layer < kSlots) ? hostSounding_[layer] : kNoNote;
    }

    // Discrete position of an int16 value over n positions.
    static int Position(int n, int v) noexcept;

    // --- members in layout order -------------------------------------------
    SynthModel* synthModel;
    CtrlModel* ctrlModel;
    void* callbackContext;
    VoiceCallback callback;
    Poly2Mono poly2mono;
    Chorder chorder;
    Unison unison;
    Scaler scaler;
    VoiceAllocator allocator;
    Korvane::staff::facets::Cable<note_trig_t, 1> toChorder;
    Korvane::staff::facets::Cable<note_trig_t, 1> toUnison;
    Korvane::staff::facets::Cable<note_trig_t, 1> toScaler;
    Korvane::staff::facets::Cable<note_trig_t, 1> toAllocator;
    note_trig_t working;
    std::uint8_t sustain = 0;
    std::uint16_t localUserMask = 0;
    std::uint16_t globalUserMask = 0;
    std::uint8_t globalScale = 0;
    std::uint8_t globalRoot = 0;
    std::uint8_t newBlock = 0;      // set by the frame after each block's notes
    std::uint8_t notesStarted = 0;  // note starts of the block
    std::uint8_t notesReleased = 0; // note ends of the block

    // Fields the engine frame writes or reads directly; they are the stages'
    // own settings (the legato pair is copied in before each note event).
    std::uint8_t legato[2] = {0, 0};
    std::uint8_t& unisonCount;
    std::uint8_t& unisonOdd;     // the allocator's centred-spread flag
    std::uint8_t& stealMode;
    std::uint8_t& activeSlots;   // the allocator's voice count
    std::int16_t (&keyTable)[VoiceAllocator::kKeys];  // poly-aftertouch table, 256 bytes
    voice_trig_t (&slots)[kSlots];

private:
    static void OnLayer(void* self, int layer);
    void BeginEvent() noexcept;
    void ClearKindsIfNewBlock() noexcept;
    void ResetNotes();
    void ApplyScale(int c);
    bool GlobalScaleSelected();
    void EmitHostNotes(int layer);
    void CountUp(std::uint8_t& counter) noexcept
    {
        if (counter != 0xFF)
            ++counter;
    }

    void* hostContext_ = nullptr;
    HostNoteFn hostNote_ = nullptr;
    std::uint8_t hostSounding_[kSlots];
};
