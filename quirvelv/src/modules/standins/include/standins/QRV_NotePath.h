// Stand-in for the note path (poly/mono, voice allocation, scale, chord,
// unison). It keeps the fields and operations the engine frame uses and
// assigns notes to the first six voice slots round-robin, reporting each
// assignment and release through the voice callback; scales, chords,
// unison and the other note modes are left to the real module.
#pragma once

#include <cstdint>

#include "models/IModel.h"
#include "params/ParamEnums.h"
#include "voicesupport/VoiceNoteRecord.h"

namespace Korvane::Quirvel {

using SynthModel = staff::app::model::IModel<Processor::eSynthParams, short>;
using CtrlModel = staff::app::model::IModel<Processor::eCtrlParams, short>;

// One note trigger entering the note path.
struct note_trig_t {
    struct Entry {
        std::uint8_t a = 0xFF;
        std::uint8_t b = 0;
        std::uint8_t c = 0;
    };
    static constexpr int kEntries = 16;

    std::uint8_t kind = 0;      // 0 note on, 1 note off
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t source = 0x01; // 0x01, or 0x11 while the sustain pedal is down
    Entry entries[kEntries];
    std::uint8_t lastNote = 0;  // the note repeated
    std::uint8_t lastZero = 0;

    // Resets entry i to its empty state.
    void ResetEntry(int i) noexcept { entries[i] = Entry{}; }
};

// Aftertouch message of the note path's aftertouch stage.
struct aft_data_t {
    std::int16_t value = 0;
    std::int16_t code = 0;
};

// A control or settings value handed to the note path.
struct param_msg_t {
    std::uint16_t index = 0;
    std::int16_t value = 0;
};

class QRV_NotePath {
public:
    static constexpr int kSlots = 12;
    static constexpr int kPolySlots = 6;
    using VoiceCallback = void (*)(void* context, const quirvel_main::VoiceNoteRecord& record, std::int8_t slot);

    QRV_NotePath(SynthModel* synthModel, CtrlModel* ctrlModel, void* callbackContext, VoiceCallback callback) noexcept;

    void SetControl(param_msg_t message) noexcept;
    void SetSetting(param_msg_t message) noexcept;
    // Re-reads the note mode, allocation and unison settings through the models.
    void Reconfigure();
    // Returns the note path to its initial state; `record` starts with 0x10000.
    void Reset(const std::uint32_t* record) noexcept;

    // First stage (poly to mono): one note trigger.
    void NoteInput(const note_trig_t& trigger);
    static void NoteInputThunk(void* self, const note_trig_t& trigger)
    {
        static_cast<QRV_NotePath*>(self)->NoteInput(trigger);
    }
    // Aftertouch stage.
    void AftertouchInput(const aft_data_t& message) noexcept { lastAftertouch = message; }
    static void AftertouchThunk(void* self, const aft_data_t& message)
    {
        static_cast<QRV_NotePath*>(self)->AftertouchInput(message);
    }

    // Reports slot `slot` to the voice callback (the voice-slot handler).
    void ReportSlot(int slot);
    // Releases a held slot: clears its note fields, reports it, clears its flags.
    void ReleaseSlot(int slot);

    // --- fields the callers touch ---
    std::uint8_t newBlock = 1;
    std::uint8_t sustain = 0;
    std::uint8_t notesStarted = 0;
    std::uint8_t notesReleased = 0;
    std::uint8_t legato[2] = {0, 0};
    std::uint8_t unisonCount = 2;
    std::uint8_t unisonOdd = 0;
    std::uint8_t stealMode = 0;
    std::uint8_t activeSlots = kPolySlots;
    std::uint8_t noteMode = 0;
    std::uint8_t keyTable[256] = {};
    quirvel_main::VoiceNoteRecord slots[kSlots];
    aft_data_t lastAftertouch;
    std::int16_t controls[64] = {};
    std::int16_t settings[128] = {};

private:
    SynthModel* synthModel_;
    CtrlModel* ctrlModel_;
    void* callbackContext_;
    VoiceCallback callback_;
    std::uint32_t nextSlot_ = 0;
};

}  // namespace Korvane::Quirvel
