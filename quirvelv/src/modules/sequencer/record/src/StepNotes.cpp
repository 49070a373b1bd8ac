/*
 * Edits the notes of one step, whose pitch, velocity and length lie in parallel arrays, so each
 * move carries all three values together. Insertion and removal shift entries within the fixed
 * array, while sorting compares raw pitch values, empty entries included.
 */
#include "seqrecord/StepNotes.h"

#include <utility>

namespace {

void SetNote(step_t& t, int i, std::uint8_t pitch, std::uint8_t velocity, std::uint8_t length) noexcept
{
    t.pitch[i] = pitch;
    t.velocity[i] = velocity;
    t.length[i] = length;
}

void CopyNote(step_t& t, int to, int from) noexcept
{
    SetNote(t, to, t.pitch[from], t.velocity[from], t.length[from]);
}

void SwapNotes(step_t& t, int a, int b) noexcept
{
    std::swap(t.pitch[a], t.pitch[b]);
    std::swap(t.velocity[a], t.velocity[b]);
    std::swap(t.length[a], t.length[b]);
}

// Quicksort of the notes lo..hi around the last element of the range.
void SortRange(step_t& t, int lo, int hi) noexcept
{
    if (lo >= hi)
        return;
    const std::uint8_t pivot = t.pitch[hi];
    int next = lo;
    for (int j = lo; j <= hi; ++j) {
        // Every element not above the pivot (the pivot itself last) goes to
        // the next place from the front.
        if (t.pitch[j] <= pivot) {
            if (j != next)
                SwapNotes(t, next, j);
            ++next;
        }
    }
    // For 64, 60, 67, 62 the pivot 62 yields 60, 62, 67, 64 with place 1. The pivot's place is
    // left out of both calls, so the ranges shrink.
    const int place = next - 1;  // where the pivot ended
    SortRange(t, lo, place - 1);
    SortRange(t, place + 1, hi);
}

}  // namespace

void ApplyStepNoteOp(step_t& t, const StepNoteOp& op) noexcept
{
    const int index = op.index;
    if (index >= kStepNotes)
        return;
    if (op.insert) {
        // The entry at index is given up. Inserting 62 at index 3 into 60, 64, 67 finds place 1;
        // entries move up from the top so that none is overwritten before it is copied.
        int place = index;
        for (int i = 0; i < index; ++i) {
            if (t.pitch[i] > op.note) {
                place = i;
                break;
            }
        }
        for (int i = index; i > place; --i)
            CopyNote(t, i, i - 1);
        SetNote(t, place, op.note, op.velocity, op.length);
    } else {
        for (int i = index; i < kStepNotes - 1; ++i)
            CopyNote(t, i, i + 1);
        SetNote(t, kStepNotes - 1, kNoNote, 64, 1);
    }
}

void SortStepNotes(step_t& t) noexcept { SortRange(t, 0, kStepNotes - 1); }

int FindStepNote(const step_t& t, std::uint8_t pitch) noexcept
{
    for (int i = 0; i < kStepNotes; ++i)
        if (t.pitch[i] == pitch)
            return i;
    return -1;
}
