#pragma once
// The sequence of the sequencer's steps as the editor's sequence exporter
// reads it: 8-byte records (time in ticks of 960 per quarter note, little
// endian; status; note; velocity; one unused byte), a note-on where a note's
// step starts and a note-off where its length ends. The controller answers
// the exporter's request with them, from the step parameters it holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Korvane::Quirvel {

constexpr int kSequenceSteps = 64;
constexpr int kSequenceNotesPerStep = 6;
constexpr std::size_t kSequenceRecordSize = 8;
// Room for every note of every step, on and off.
constexpr std::size_t kSequenceExportBytes =
    static_cast<std::size_t>(kSequenceSteps) * kSequenceNotesPerStep * 2 * kSequenceRecordSize;
constexpr int kSequenceTicksPerQuarter = 960;

// The steps in plain values: a pitch of 128 is an empty note slot; lengths
// count half steps from 1 (1 ends at the gate's end of its own step, 2 at the
// next step, 3 at the gate's end of the next step, ...).
struct SequenceNote {
    int pitch = 128;
    int velocity = 0;
    int length = 1;
};
struct SequenceStep {
    bool on = false;
    std::array<SequenceNote, kSequenceNotesPerStep> notes{};
};
struct SequenceSnapshot {
    std::array<SequenceStep, kSequenceSteps> steps{};
    int length = 16;       // steps played, 1 to 64
    int division = 10;     // item of the time division: "1/2D" ... "1/32T"
    int gatePercent = 50;  // 1 to 99
};

// Ticks of one step for an item of the time division (0 for none).
int SequenceStepTicks(int division);

// The records of the notes of the played steps, in time order (at equal
// times the note-offs first), then zeros up to kSequenceExportBytes: a zero
// record has no event type and is no event.
std::vector<uint8_t> BuildSequenceRecords(const SequenceSnapshot& snapshot);

}  // namespace Korvane::Quirvel
