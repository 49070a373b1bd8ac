// The records that travel on the cables of the sequencer, the arpeggiator
// and the note path. All fields are unsigned unless noted; producers leave
// every field they do not name at its start value.
#pragma once

#include <cstdint>

// Flag bits of note records and voice layers.
inline constexpr std::uint8_t kNoteFromKeys = 0x01;      // keyboard or MIDI input
inline constexpr std::uint8_t kNoteFromSequencer = 0x02; // sequencer or arpeggiator
inline constexpr std::uint8_t kNoteChord = 0x04;         // chord note
inline constexpr std::uint8_t kNoteUnison = 0x08;        // unison copy
inline constexpr std::uint8_t kNoteSustained = 0x10;     // held by the sustain pedal

inline constexpr std::uint8_t kNoNote = 128;

// A key event.
struct keytrig_data_t {
    std::uint8_t gate = 0;          // 1 key down, 0 key up
    std::uint8_t note = 0;          // 0..127
    std::uint8_t velocity = 0;      // 1..127 on key down
    std::uint8_t recordedStep = 0;  // written by the recorders: the step the key went into, 255 = none
    std::uint8_t consumed = 0;      // set when the sequencer or arpeggiator takes the key
    std::uint8_t flag = 0;
};

// One further note of a note record.
struct note_extra_t {
    std::uint8_t note = kNoNote;  // 128 = empty
    std::uint8_t velocity = 0;
    std::uint8_t flags = 0;
};

// A note trigger towards the note path.
struct note_trig_t {
    static constexpr int kMaxExtra = 16;

    std::uint8_t type = 0;  // 0 note on, 1 note off, 2 note change (mono note moved legato)
    std::uint8_t trigNote = kNoNote;
    std::uint8_t velocity = 0;
    std::uint8_t trigFlags = 0;
    note_extra_t extraNotes[kMaxExtra];
    std::uint8_t ignore = 0;         // continuation index of a split release
    std::int8_t extraCount = 0;      // extra notes in use, 0..16
    std::int16_t aux = 0;            // passed on to the voice
    std::uint8_t pressureKey = kNoNote;  // key of the polyphonic aftertouch, 128 = none

    // Back to the start image.
    void Clear() noexcept { *this = note_trig_t{}; }

    // Extra notes in use, limited to 0..16 whatever the field holds.
    int ExtraInUse() const noexcept
    {
        return extraCount < 0 ? 0 : (extraCount > kMaxExtra ? kMaxExtra : extraCount);
    }

    // Appends an extra note; false when the record is full.
    bool AddExtra(std::uint8_t note, std::uint8_t vel, std::uint8_t flags) noexcept
    {
        const int n = ExtraInUse();
        if (n >= kMaxExtra)
            return false;
        extraNotes[n] = note_extra_t{note, vel, flags};
        extraCount = static_cast<std::int8_t>(n + 1);
        return true;
    }
};

// Aftertouch inside the note path.
struct aft_data_t {
    static constexpr std::uint8_t kAllKeys = 128;
    static constexpr std::uint8_t kKindPressure = 3;

    std::int16_t value = 0;          // Q15 pressure
    std::uint8_t key = kAllKeys;     // 0..127 polyphonic, 128 or more: all voices
    std::uint8_t kind = kKindPressure;

    // A 7-bit MIDI pressure in Q15 (127 gives 32767).
    static constexpr std::int16_t FromPressure7(std::uint8_t p) noexcept
    {
        const int q = p & 0x7F;
        return static_cast<std::int16_t>(q * 258 + q / 64);
    }
};

// A sequencer trigger.
struct seqtrig_data_t {
    std::uint8_t type = 0;  // 0 tick request, 1 start, 2 re-position, 3 stop, 4 step begins,
                            // 5 gate ends, 6 repeat begins, 7 repeat ends
    std::uint8_t step = 255;
    std::uint8_t nextStep = 0;
    std::uint16_t cycle = 0;
    std::uint16_t nextCycle = 0;
    std::uint8_t length = 0;
    std::uint16_t wait = 0;  // ticks until the next tick request
};

// Automation of one step: four lane values and the lanes that carry one.
struct autom_t {
    std::int16_t values[4] = {0, 0, 0, 0};
    std::uint8_t lanes = 0;  // low four bits: lanes with a value on this step
    std::uint16_t reserved = 0;
};

// The content of one step on its way to the voices.
struct step_data_t {
    std::uint8_t type = 0;
    std::uint8_t step = 255;
    std::uint8_t notes[6] = {kNoNote, kNoNote, kNoNote, kNoNote, kNoNote, kNoNote};
    std::uint8_t velocities[6] = {100, 100, 100, 100, 100, 100};
    std::uint8_t lengths[6] = {1, 1, 1, 1, 1, 1};
    std::uint8_t gate = 50;   // percent of the step, 1..100
    std::uint8_t state = 0;   // 0 = rest
    std::uint8_t reserved[4] = {0, 0, 0, 0};
    std::uint8_t ratchets = 0;
    autom_t autom;
    autom_t nextAutom;
    std::int16_t spiceValue = 0;
    std::uint8_t refNote = kNoNote;
};

// A clock or transport event.
struct sync_trig_data_t {
    std::uint32_t time = 0;      // 100 ns units
    std::uint32_t position = 0;  // ticks, 480 per quarter note
    std::uint32_t tempo = 0;     // BPM x 100
    std::uint16_t songPos = 0;   // sixteenth notes
    std::uint8_t beat = 0;
    std::uint8_t type = 0;
    std::uint8_t flags = 0;      // bit 0 synth engine, bit 1 MIDI transport and clock, bit 2 sync jack
    std::uint8_t source = 0;     // 0 internal, 1 host, 3 clock jack, 5 keyboard, others sync inputs
};
