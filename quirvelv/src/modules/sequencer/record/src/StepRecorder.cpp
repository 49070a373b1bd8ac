/*
 * Records one step at a time: keys pressed together go into the current step, and the step number
 * advances once they are released. A press stores a provisional note and keeps its place in the
 * key's slot, where FinishKey later writes the final length. Because slots refer to places, steps
 * are sorted only in Advance, after their keys are finished. downCount and upCount decide when a
 * step ends, while press and release times tell chords from legato playing and drop keys released
 * long before the rest. Nothing is recorded from keys before Arm.
 */
#include "seqrecord/StepRecorder.h"

#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------------------
// RecorderBase

step_t RecorderBase::ReadStep(int step) const
{
    // Callers may pass a step out of range: it reads as empty here, and WriteStep drops it.
    if (stepModel == nullptr || step < 0 || step >= kSeqSteps)
        return EmptyStep();
    const step_t* image = stepModel->Get(StepIdx(step));
    return image != nullptr ? *image : EmptyStep();
}

void RecorderBase::WriteStep(int step, const step_t& image) const
{
    if (stepModel == nullptr || step < 0 || step >= kSeqSteps)
        return;
    stepModel->Set(StepIdx(step), &image);
}

void RecorderBase::ClearStepImage(int step) const { WriteStep(step, EmptyStep()); }

std::uint8_t RecorderBase::SlotStepOf(int key) const noexcept
{
    // Without a slot table each key counts as free.
    return keySlots != nullptr ? (*keySlots)[key].slotStep : std::uint8_t{255};
}

// ---------------------------------------------------------------------------
// StepRecorder

void StepRecorder::ClearStep(int step) { ClearStepImage(step); }

bool StepRecorder::AddNote(int step, int key, std::uint8_t velocity)
{
    if (keySlots == nullptr || step < 0 || step >= kSeqSteps)
        return false;
    key = std::clamp(key, 0, 127);

    step_t image;
    int place = -1;
    if (downCount == 0 && !OverdubOn()) {
        // The first key of a step replaces what the step held.
        ClearStep(recStep);
        image = EmptyStep();
    } else {
        // A key already in the step reuses its entry, so the pitch is not stored twice.
        image = ReadStep(step);
        place = FindStepNote(image, static_cast<std::uint8_t>(key));
    }
    if (place < 0)
        place = FindStepNote(image, kNoNote);
    if (place < 0) {
        // A full step refuses the key unless overdubbing; Handle then reports 255 and does not
        // count the press.
        if (!OverdubOn())
            return false;
        // Overdub into a full step: the nearest note whose key is not held
        // goes (on equal distance the lower note); after five tries the last
        // candidate goes.
        bool tried[kStepNotes] = {};
        int candidate = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            candidate = -1;
            int best = 0;
            for (int i = 0; i < kStepNotes; ++i) {
                if (tried[i])
                    continue;
                const int d = std::abs(static_cast<int>(image.pitch[i]) - key);
                if (candidate < 0 || d < best || (d == best && image.pitch[i] < image.pitch[candidate])) {
                    candidate = i;
                    best = d;
                }
            }
            if (SlotStepOf(image.pitch[candidate]) == 255)
                break;
            tried[candidate] = true;
        }
        place = candidate;
    }

    image.pitch[place] = static_cast<std::uint8_t>(key);
    image.velocity[place] = velocity;
    // Provisional length, replaced by FinishKey when the key is done.
    image.length[place] = 1;
    WriteStep(step, image);

    KeySlot& slot = (*keySlots)[key];
    slot.slotStep = static_cast<std::uint8_t>(step);
    slot.slotVelocity = velocity;
    // Storing the place overwrites all flags, so a key pressed again within the chord also loses
    // kSlotReleased and counts as held.
    slot.slotFlags = static_cast<std::uint16_t>(place);
    return true;
}

void StepRecorder::FinishKey(int key, int extra)
{
    if (keySlots == nullptr)
        return;
    KeySlot& slot = (*keySlots)[key];
    if (slot.slotStep == 255)
        return;
    if (slot.slotStep < kSeqSteps) {
        // With extra 1, a key pressed and finished at step 3 gets 1 half step, and one held from
        // step 3 to step 5 gets 2 * 2 + 1 = 5. Results outside 1..128 fall back to 1, not to the
        // nearest limit.
        int length = 2 * (static_cast<int>(recStep) - static_cast<int>(slot.slotStep)) + extra;
        if (length <= 0 || length > 128)
            length = 1;
        step_t image = ReadStep(slot.slotStep);
        const int place = slot.slotFlags & kSlotPlaceMask;
        if (place < kStepNotes) {
            image.pitch[place] = static_cast<std::uint8_t>(key & 0x7F);
            image.velocity[place] = slot.slotVelocity;
            image.length[place] = static_cast<std::uint8_t>(length);
        }
        image.state = 1;
        WriteStep(slot.slotStep, image);
        touchedSteps |= std::uint64_t{1} << slot.slotStep;
    }
    slot.slotStep = 255;
    slot.slotFlags = static_cast<std::uint16_t>(slot.slotFlags & ~(kSlotRealTime | kSlotReleased));
}

// Ends the current step. FinishKey has to run before recStep changes, since it measures lengths
// from it, and sorting has to follow, since it moves the places that slots point to. movedKey
// already sits in the next step and keeps its slot.
void StepRecorder::Advance(int movedKey)
{
    for (int key = 0; key < KeySlotTable::kKeys; ++key)
        if (key != movedKey)
            FinishKey(key, 1);
    for (int s = 0; s < kSeqSteps; ++s) {
        if ((touchedSteps >> s) & 1u) {
            step_t image = ReadStep(s);
            SortStepNotes(image);
            WriteStep(s, image);
        }
    }
    touchedSteps = 0;
    // The model has 64 steps: the step number stops at 64, where the
    // recording ends.
    if (recStep < kSeqSteps)
        ++recStep;
    // After a legato move the counts stay, for example at 2 down and 1 up, so the release of the
    // moved key makes them equal and ends its step.
    if (movedKey < 0) {
        downCount = 0;
        upCount = 0;
    }
    stepAdvanced(static_cast<int>(recStep));
    chordGate = 0;
}

void StepRecorder::Handle(keytrig_data_t* k)
{
    if (armed == 0 || k == nullptr || keySlots == nullptr)
        return;
    const int key = std::min<int>(k->note, 127);
    const std::uint32_t now = Now();

    if (k->gate != 0) {
        if (recStep >= kSeqSteps || !AddNote(recStep, key, k->velocity)) {
            k->recordedStep = 255;
            return;
        }
        step_t image = ReadStep(recStep);
        image.state = 1;
        WriteStep(recStep, image);
        ++downCount;
        // Two presses within kChordWindow mark a chord, which rules out the legato move until the
        // next Advance.
        if (chordGate == 0 && now - lastPressTime < kChordWindow)
            chordGate = 1;
        lastPressTime = now;
        lastNote = static_cast<std::uint8_t>(key);
        k->recordedStep = recStep;
        return;
    }

    const bool recorded = (*keySlots)[key].slotStep != 255;
    int moved = -1;
    if (recorded) {
        ++upCount;
        // Legato: the key still held was pressed just before this release
        // (and not as a chord), so it belongs to the next step. Only a held
        // key other than this one moves, and never beyond the last step.
        const int held = static_cast<int>(downCount) - static_cast<int>(upCount);
        // Example: A is pressed, later B, and A is released right after B. Then 2 - 1 = 1 key is
        // held, lastNote is B, and B moves to recStep + 1.
        if (held == 1 && lastPressTime != 0 && now - lastPressTime < kChordWindow && chordGate == 0 &&
            lastNote != key && recStep + 1 < kSeqSteps) {
            KeySlot& last = (*keySlots)[lastNote];
            if (last.slotStep != 255) {
                step_t image = ReadStep(last.slotStep);
                const int place = last.slotFlags & kSlotPlaceMask;
                if (place < kStepNotes) {
                    image.pitch[place] = kNoNote;
                    image.velocity[place] = 64;
                }
                WriteStep(last.slotStep, image);
                if (!AddNote(recStep + 1, lastNote, k->velocity)) {
                    k->recordedStep = 255;
                    return;
                }
                moved = lastNote;
            }
        }
        KeySlot& slot = (*keySlots)[key];
        // The slot keeps its step, because Advance still has to finish the note unless the timeout
        // drops it first.
        slot.slotFlags = static_cast<std::uint16_t>(slot.slotFlags | kSlotReleased);
        lastReleaseTime = now;
    }

    if (downCount == upCount || moved >= 0)
        Advance(moved);
    // Read after Advance, so a release that ends the step reports the new step number.
    if (recorded)
        k->recordedStep = recStep;
}

void StepRecorder::RunReleaseTimeout()
{
    if (armed == 0 || downCount == 0 || keySlots == nullptr)
        return;
    // Time runs from the latest release, so each further recorded release gives the chord a new
    // waiting period.
    if (Now() - lastReleaseTime <= kReleaseTimeout)
        return;
    for (int key = 0; key < KeySlotTable::kKeys; ++key) {
        KeySlot& slot = (*keySlots)[key];
        if ((slot.slotFlags & kSlotReleased) == 0)
            continue;
        if (slot.slotStep == recStep) {
            // Released while the rest of the chord is held: not part of it.
            step_t image = ReadStep(slot.slotStep);
            const int place = slot.slotFlags & kSlotPlaceMask;
            if (place < kStepNotes)
                image.pitch[place] = kNoNote;
            WriteStep(slot.slotStep, image);
            slot.slotFlags = static_cast<std::uint16_t>(slot.slotFlags & ~kSlotReleased);
            // Freeing the slot keeps Advance from writing the removed note back; its press and
            // release stay counted.
            slot.slotStep = 255;
        } else {
            // Extra 2 counts the current step in full: from step 3 to recStep 5 the length is 6.
            FinishKey(key, 2);
        }
    }
}

void StepRecorder::Arm()
{
    downCount = 0;
    upCount = 0;
    recStep = 0;
    lastReleaseTime = 0;
    lastPressTime = 0;
    lastNote = 0;
    chordGate = 0;
    touchedSteps = 0;
    // Slots left from an earlier recording would be finished into the model by the next Advance.
    if (keySlots != nullptr)
        keySlots->Clear();
    armed = 1;
}
