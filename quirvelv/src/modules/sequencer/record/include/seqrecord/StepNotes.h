// Operations on the six notes of a stored step, shared by the recorders:
// the empty step, inserting or removing one note, and sorting the notes by
// pitch (empty pitches last).
#pragma once

#include <cstdint>

#include "seqcore/SeqTypes.h"

// Number of steps the step and automation models hold.
inline constexpr int kSeqSteps = 64;
// Notes of one step.
inline constexpr int kStepNotes = 6;

// The empty step: pitches 128, velocities 100, lengths 1, gate 50, state 0,
// reserved 0.
constexpr step_t EmptyStep() noexcept { return step_t{}; }

// One note to insert into or remove from a step.
struct StepNoteOp {
    std::uint8_t note = kNoNote;
    std::uint8_t velocity = 100;
    std::uint8_t length = 1;
    std::uint8_t index = 0;   // place 0..5; a larger index does nothing
    bool insert = true;       // false: remove the note at `index`
};

// Insert: among the first `index` notes, the first whose pitch is above the
// new note and the ones after it (up to index - 1) move one place up (the
// note at `index` is overwritten) and the new note takes the freed place;
// when no pitch is above it, it goes to `index`. Remove: the notes after
// `index` move one place down and the last becomes {128, 64, 1}. Pitches,
// velocities and lengths move together.
void ApplyStepNoteOp(step_t& step, const StepNoteOp& op) noexcept;

// Sorts the six pitches ascending (128 last), velocities and lengths moving
// with them: a quicksort that partitions around the last element of each
// range.
void SortStepNotes(step_t& step) noexcept;

// Index of the first note with this pitch, -1 when none.
int FindStepNote(const step_t& step, std::uint8_t pitch) noexcept;
