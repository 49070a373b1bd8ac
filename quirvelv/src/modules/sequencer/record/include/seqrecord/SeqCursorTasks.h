// The tasks that carry a step from the clock to the note path:
// - SeqCursorHandler keeps the position of the sequence (current and next
//   step, passes through the sequence) and writes it into every trigger;
// - Transposer shifts the step notes by the reference key's distance from
//   middle C and decides where keys played while the sequence runs go;
// - SeqHandler turns steps into note on and note off records (lengths in
//   half steps, ratchet repeats, a stop that ends everything).
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqCallback.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class SeqCursorHandler final : public Korvane::staff::facets::ModuleBase<SeqCursorHandler, seqtrig_data_t> {
public:
    static constexpr std::string_view kName = "SeqCursorHandler";

    using CycleEndFn = Korvane::Quirvel::SeqCallback<void()>;

    // Start, re-position, step begins and gate ends get the position
    // written in; every trigger gets the length and goes on (cable 7).
    void Handle(seqtrig_data_t* trig) override;

    // Puts the cursor on a step (current = step; 255 is "none"), with the
    // given next step.
    void SetPosition(std::uint8_t step, std::uint8_t next) noexcept
    {
        current = static_cast<std::int8_t>(step);
        this->step = step;
        nextStep = next;
    }
    // The length used for the position arithmetic (a length of 0 counts as 1).
    int Modulus() const noexcept { return length == 0 ? 1 : length; }

    CycleEndFn cycleEnd;             // the synth event of SyncSynthOut
    std::int8_t current = -1;
    std::uint8_t length = 16;        // set from "Seq_Length"
    std::uint8_t step = 255;
    std::uint8_t nextStep = 255;
    std::uint16_t cycle = 0;
    std::uint16_t nextCycle = 0;
    std::uint8_t reportCycle = 0;    // call cycleEnd at each wrap (active sequence)
};

class Transposer final : public Korvane::staff::facets::ModuleBase<Transposer, step_data_t>,
                         public Korvane::staff::facets::ModuleBase<Transposer, keytrig_data_t> {
public:
    static constexpr std::string_view kName = "Transposer";

    using StepPort = Korvane::staff::facets::ModuleBase<Transposer, step_data_t>;
    using KeyPort = Korvane::staff::facets::ModuleBase<Transposer, keytrig_data_t>;
    using StepPort::GetName;

    // Key roles.
    static constexpr std::uint8_t kKeysIgnored = 0;
    static constexpr std::uint8_t kKeysRecorded = 1;
    static constexpr std::uint8_t kKeysTranspose = 2;

    // Transposes the step's notes (when enabled) and sends it on (cable 9).
    void Handle(step_data_t* step) override;
    // By key role: ignored; recorded (sent to the recorders, cable 18, as a
    // position relative to the reference); or taken as the new reference.
    void Handle(keytrig_data_t* key) override;

    // The note a step note sounds as with the given reference: folded by
    // octaves into 0..127 first.
    static std::uint8_t TransposeNote(std::uint8_t note, std::uint8_t reference) noexcept;

    std::uint8_t keyRole = kKeysIgnored;
    std::uint8_t enabled = 1;
    std::uint8_t referenceNote = 60;
};

class SeqHandler final : public Korvane::staff::facets::ModuleBase<SeqHandler, step_data_t>,
                         public Korvane::staff::facets::ModuleBase<SeqHandler, note_trig_t> {
public:
    static constexpr std::string_view kName = "SeqHandler";
    static constexpr std::uint8_t kSounding = 1;
    static constexpr std::uint8_t kEnded = 2;

    using StepPort = Korvane::staff::facets::ModuleBase<SeqHandler, step_data_t>;
    using NotePort = Korvane::staff::facets::ModuleBase<SeqHandler, note_trig_t>;
    using StepPort::GetName;

    // 3 stop, 4 step begins, 5 gate ends, 6 repeat begins, 7 repeat ends;
    // other types are ignored.
    void Handle(step_data_t* step) override;
    // Notes only leave this task; a record pushed into its note port goes on.

    // Releases every sounding note (what a stop does).
    void ReleaseAll();

    struct LastNote {
        std::uint8_t note = kNoNote;
        std::uint8_t velocity = 0;
    };

    note_trig_t out;                  // the outgoing note record
    note_trig_t release;              // releases of re-struck keys
    std::uint8_t keyState[128] = {};  // 1 sounding, 2 ended
    std::uint8_t remaining[128] = {}; // half steps left
    LastNote lastNotes[6];            // the last six notes started
    std::uint8_t silence = 0;         // while set, no new notes start

private:
    void CountDown(bool all, int maxNotes);
    void StepBegins(const step_data_t& s);
    void Repeat(bool begins);
    void SendReleaseOf(std::uint8_t note);
    void Send(note_trig_t* record) { NotePort::Forward(record); }
};
