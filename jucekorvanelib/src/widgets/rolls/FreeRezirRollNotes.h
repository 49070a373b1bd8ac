#pragma once
// The notes of the free rezir roll: a note record, a fixed-capacity block of
// them, the byte layout of the block in the roll's data parameter, the scale
// table and the snapping of a pitch onto a scale. Everything here is plain
// data and functions of it: no allocation anywhere.
#include <array>
#include <cstddef>
#include <cstdint>

namespace Korvane::JuceKorvaneLib {

struct FreeRezirRollNote
{
    static constexpr uint8_t kSelected = 1;
    static constexpr uint8_t kHighlighted = 2;  // from the velocity roll
    static constexpr uint8_t kHovered = 4;

    float start = 0.0f;   // steps, 0 at the left edge
    float length = 0.0f;  // steps
    uint8_t pitch = 0;    // shown and played: the unsnapped pitch snapped to the scale
    uint8_t velocity = 0;
    uint8_t channel = 0;  // 1 to 16 from a MIDI file, 0 when none
    uint8_t flags = 0;
    uint8_t unsnappedPitch = 0;

    float End() const { return start + length; }
    bool IsSelected() const { return (flags & kSelected) != 0; }
    void SetSelected(bool on) { flags = static_cast<uint8_t>(on ? flags | kSelected : flags & ~kSelected); }
};

template <std::size_t N>
struct FreeRezirRollNotes
{
    uint32_t count = 0;
    std::array<FreeRezirRollNote, N> notes{};

    FreeRezirRollNote& operator[](std::size_t i) { return notes[i]; }
    const FreeRezirRollNote& operator[](std::size_t i) const { return notes[i]; }
    bool IsFull() const { return count >= N; }
};

namespace FreeRezirRollData {

// One record per note after the count word.
constexpr std::size_t kRecordSize = 12;
template <std::size_t N>
constexpr std::size_t kBlockSize = 4 + kRecordSize * N;

constexpr int kScaleCount = 18;
// Bit k: pitch class k (C = 0) is in the scale.
extern const std::array<uint16_t, kScaleCount> kScaleMasks;

// A scale index as the table can take it: below 0 gives 0, above 17 gives 17.
int ClampScaleIndex(int index);
bool IsBlackKey(int pitch);
bool IsInScale(int pitch, int scaleIndex);

// The pitch of an unsnapped pitch on a scale: mode 0 the scale's pitch at or
// below it, 3 at or above it, 1 and 2 the nearer of the two (ties down for 1,
// up for 2). Below stops at 0, above at 127.
uint8_t SnapPitch(int unsnappedPitch, int scaleIndex, int mode);

// Little-endian record i of the block.
void WriteRecord(uint8_t* block, std::size_t index, const FreeRezirRollNote& note);
FreeRezirRollNote ReadRecord(const uint8_t* block, std::size_t index);
void WriteCount(uint8_t* block, uint32_t count);
int32_t ReadCount(const uint8_t* block);

// The count word and the first `count` records of `notes` into a block of
// kBlockSize<N> bytes; later records keep what the block held.
template <std::size_t N>
void Pack(const FreeRezirRollNotes<N>& notes, uint8_t* block)
{
    WriteCount(block, notes.count);
    for (std::size_t i = 0; i < notes.count && i < N; ++i)
        WriteRecord(block, i, notes[i]);
}

// The notes of a block of `size` bytes (missing bytes read as 0). The count
// is held to 0 ... N and to the records the block has room for, whatever the
// count word says; each note's unsnapped pitch is its recorded pitch.
template <std::size_t N>
void Unpack(const uint8_t* block, std::size_t size, FreeRezirRollNotes<N>& notes)
{
    int32_t count = size >= 4 && block != nullptr ? ReadCount(block) : 0;
    if (count < 0)
        count = 0;
    std::size_t n = static_cast<std::size_t>(count);
    if (n > N)
        n = N;
    const std::size_t room = size >= 4 ? (size - 4) / kRecordSize : 0;
    if (n > room)
        n = room;
    notes.count = static_cast<uint32_t>(n);
    for (std::size_t i = 0; i < n; ++i)
        notes[i] = ReadRecord(block, i);
}

}  // namespace FreeRezirRollData

}  // namespace Korvane::JuceKorvaneLib
