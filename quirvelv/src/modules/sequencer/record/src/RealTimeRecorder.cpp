/*
 * Records keys against the moving sequence cursor: a press reserves the key's slot at the cursor's
 * step, and the matching release turns the slot into a stored note whose length is the distance
 * travelled. Cursor records supply step, cycle and length, which both key paths read, so they must
 * arrive before the keys they apply to. Keys that overlap in time form one gesture: the first
 * press opens it and the last release frees its slots. Prepare clears steps for the gesture, in
 * overdub only those left without other notes.
 */
#include "seqrecord/RealTimeRecorder.h"

#include <algorithm>
#include <cstdlib>

void RealTimeRecorder::Handle(seqtrig_data_t* r)
{
    if (r == nullptr)
        return;
    currentStep = r->step;
    // On a start (type 1) the announced step has still to begin, so it is also the next one; the
    // record's own nextStep would skip it.
    nextStep = r->type == 1 ? r->step : r->nextStep;
    cycle = r->cycle;
    nextCycle = r->type == 1 ? r->cycle : r->nextCycle;
    length = r->length;
}

void RealTimeRecorder::Handle(keytrig_data_t* k)
{
    if (k == nullptr || armed == 0)
        return;
    // A refused key is marked with 255, whereas an unarmed recorder leaves the record untouched.
    if (busy != 0 || keySlots == nullptr) {
        k->recordedStep = 255;
        return;
    }
    const int note = std::min<int>(k->note, 127);
    if (k->gate != 0)
        KeyDown(*k, note);
    else
        KeyUp(*k, note);
}

void RealTimeRecorder::KeyDown(keytrig_data_t& k, int note)
{
    KeySlot& slot = (*keySlots)[note];
    if (slot.slotStep != kSlotFree && slot.slotStep != kSlotDone) {
        // Still in use (pressed twice quickly): not recorded again.
        k.recordedStep = 255;
        return;
    }
    // Before the first step the cursor is 255, read here as -1; a key pressed that early is
    // recorded at step 0.
    const int current = static_cast<std::int8_t>(currentStep);
    const std::uint8_t step = static_cast<std::uint8_t>(std::max(current, 0));
    slot.slotStep = step;
    slot.slotVelocity = k.velocity;
    // The slot flags hold the cycle of the press, which KeyUp needs to measure notes held across a
    // wrap.
    slot.slotFlags = cycle;
    if (heldCount == 0) {
        firstStep = step;
        firstCycle = cycle;
    }
    ++heldCount;
    lowest = static_cast<std::uint8_t>(std::min<int>(lowest, note));
    highest = static_cast<std::uint8_t>(std::max<int>(highest, note));
    // Needs the slot and heldCount set first: with no key held Prepare may only reset
    // lastPrepared, and its overdub test looks for occupied slots.
    Prepare(current, true);
    k.recordedStep = step;
}

void RealTimeRecorder::KeyUp(keytrig_data_t& k, int note)
{
    KeySlot& slot = (*keySlots)[note];
    if (slot.slotStep == kSlotFree || slot.slotStep == kSlotDone) {
        k.recordedStep = 255;
        return;
    }
    if (heldCount > 0)
        --heldCount;

    // Length in half steps from the key's step to the cursor's, across
    // passes through the sequence.
    const int passes = static_cast<std::int16_t>(static_cast<std::uint16_t>(cycle - slot.slotFlags));
    // With length 16, a press at step 14 of cycle 3 and a release at step 2 of cycle 4 give 1 * 16
    // + 2 - 14 = 4 steps, so length 8. A release within the same step gives 0, raised to 1. The
    // 16-bit cycle difference still counts 65535 to 0 as one pass.
    const int steps = passes * static_cast<int>(length) + static_cast<std::int8_t>(currentStep) - slot.slotStep;
    const std::uint8_t len = static_cast<std::uint8_t>(std::clamp(2 * steps, 1, 128));

    const int target = slot.slotStep;
    if (target < kSeqSteps) {
        step_t t = ReadStep(target);
        const int found = FindStepNote(t, static_cast<std::uint8_t>(note));
        if (found >= 0) {
            t.velocity[found] = slot.slotVelocity;
            t.length[found] = len;
        } else {
            int index = FindStepNote(t, kNoNote);
            if (index < 0) {
                // Full step: the nearest note (the lower on equal distance)
                // whose key is not being recorded makes room.
                bool taken[kStepNotes] = {};
                for (int attempt = 0; attempt < 5; ++attempt) {
                    index = -1;
                    int best = 0;
                    for (int i = 0; i < kStepNotes; ++i) {
                        if (taken[i])
                            continue;
                        const int d = std::abs(static_cast<int>(t.pitch[i]) - note);
                        if (index < 0 || d < best || (d == best && t.pitch[i] < t.pitch[index])) {
                            index = i;
                            best = d;
                        }
                    }
                    // Only a free slot gives way; kSlotDone also protects notes finished earlier
                    // in this gesture.
                    if (SlotStepOf(t.pitch[index]) == kSlotFree)
                        break;
                    taken[index] = true;
                }
            }
            ApplyStepNoteOp(t, StepNoteOp{static_cast<std::uint8_t>(note), slot.slotVelocity, len,
                                          static_cast<std::uint8_t>(index), true});
        }
        t.state = 1;
        WriteStep(target, t);
        k.recordedStep = static_cast<std::uint8_t>(target);
    } else {
        k.recordedStep = 255;
    }
    slot.slotStep = kSlotDone;

    if (heldCount == 0) {
        // The gesture is over: its keys are free again.
        firstStep = 255;
        firstCycle = 65535;
        for (int key = lowest; key <= highest; ++key)
            (*keySlots)[key].slotStep = kSlotFree;
        lowest = 127;
        highest = 0;
    }
}

void RealTimeRecorder::Prepare(int s, bool fromKey)
{
    if (armed == 0)
        return;
    if (heldCount == 0 && busy == 0) {
        lastPrepared = 255;
        return;
    }
    s = std::max(s, 0);
    const int p = static_cast<std::int8_t>(lastPrepared);
    const int n = length;
    // With length 16 the cursor may go from 15 to 0, while 7 to 5, 0 to 15 and 15 to 14 count as
    // steps back and clear nothing. The same step is handled again only for a key press.
    if ((s < p && p != n - 1) || (s == n - 1 && p == 0 && n > 1) || (p == n - 1 && s == n - 2) ||
        (s == p && !fromKey))
        return;

    // In replace mode a gesture begun at step 12 of cycle 3 clears what it passes up to the end of
    // that cycle, then steps 0 to 11 in cycle 4, and keeps 12 onwards.
    if (OverdubOn() && busy == 0) {
        // Overdub: a step that would only hold the notes being recorded
        // now is cleared; other notes stay.
        step_t t = ReadStep(s);
        if (t.state != 0) {
            for (int i = 0; i < kStepNotes; ++i) {
                if (t.pitch[i] != kNoNote && SlotStepOf(t.pitch[i]) != kSlotFree)
                    ApplyStepNoteOp(t, StepNoteOp{kNoNote, 64, 1, static_cast<std::uint8_t>(i), false});
            }
            if (t.pitch[0] == kNoNote)
                ClearStepImage(s);
        }
    } else if (firstCycle == cycle || firstStep > s) {
        // Replace: the steps the gesture passes are cleared, but not the
        // ones it recorded at its start in the previous pass.
        ClearStepImage(s);
    }
    lastPrepared = static_cast<std::uint8_t>(s);
}

void RealTimeRecorder::Arm() noexcept
{
    // 127 and 0 form an empty key range, so the first press sets both ends; 255 and 65535 stand
    // for no step and no cycle.
    lowest = 127;
    highest = 0;
    heldCount = 0;
    lastPrepared = 255;
    firstStep = 255;
    firstCycle = 65535;
    busy = 0;
    late = 0;
    armed = 1;
}

void StepEditor::Handle(keytrig_data_t* key)
{
    // Without a target step the key is neither changed nor recorded.
    (void)key;
}
