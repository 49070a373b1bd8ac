// The stages between poly-to-mono and the voice allocator: chord, unison and
// scale. Each rewrites a note record in place and forwards it; a stage that
// is off forwards it unchanged. Added notes go into the record's extra notes.
#pragma once

#include <cstdint>
#include <string_view>

#include "staff/Facets.h"
#include "staff/Records.h"

// Adds the notes of the keyboard chord.
class Chorder : public Korvane::staff::facets::ModuleBase<Chorder, note_trig_t, 1> {
public:
    static constexpr std::string_view kName = "Chorder";

    void Handle(note_trig_t* p) override;

    std::uint8_t on = 0;
    std::uint8_t length = 0;       // chord notes including the root, 2..8
    std::int8_t offsets[8] = {};   // semitones
};

// Adds unison copies of the notes.
class Unison : public Korvane::staff::facets::ModuleBase<Unison, note_trig_t, 1> {
public:
    static constexpr std::string_view kName = "Unison";

    void Handle(note_trig_t* p) override;
    // Forgets the held keys (with every reset of the notes).
    void ResetHeld() noexcept;

    std::uint8_t on = 0;
    std::uint8_t subMode = 0;  // 0 group, 1 poly
    std::uint8_t count = 0;    // notes per key including the played one, 2..6
    std::int8_t held = 0;      // keys held in poly sub-mode

private:
    void MakeCopies(note_trig_t* p, int c) noexcept;
    // One bit per key held in poly sub-mode; `held` is their number, so
    // repeated presses or stray releases cannot make it drift.
    std::uint32_t heldKeys_[4] = {};
    int heldKeyCount_ = 0;
};

// Moves every note onto a scale.
class Scaler : public Korvane::staff::facets::ModuleBase<Scaler, note_trig_t, 1> {
public:
    static constexpr std::string_view kName = "Scaler";
    static constexpr int kUserScale = 7;

    void Handle(note_trig_t* p) override;
    // Rebuilds the user map from the user notes.
    void RebuildUserMap() noexcept;
    // The scale note of x (8-bit result; 128 or more means none).
    std::uint8_t Quantise(std::uint8_t x) const noexcept;

    std::uint8_t on = 0;
    std::uint8_t scale = 0;  // 0 none, 1..6 fixed scales, 7 user
    std::uint8_t root = 0;   // 0..11
    std::uint8_t userNotes[12] = {};
    std::uint8_t userMap[12] = {};
};

// Pitch class targets of the six fixed scales (rows 1..6), nearest scale
// note at or below.
extern const std::uint8_t kFixedScales[6][12];
