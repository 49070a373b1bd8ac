/*
 * Turns note triggers into entries of the first six slots and reports note starts and finished
 * releases through one callback. NoteInput picks and fills a slot, then calls ReportSlot; a
 * note-off searches the same slots by note number. While the caller has sustain set, a note-off
 * only marks its slot as held (gate 2), and the caller ends it later with ReleaseSlot.
 */
#include "standins/QRV_NotePath.h"

namespace Korvane::Quirvel {

using Processor::eCtrlParams;
using Processor::eSynthParams;

QRV_NotePath::QRV_NotePath(SynthModel* synthModel, CtrlModel* ctrlModel, void* callbackContext,
                           VoiceCallback callback) noexcept
    : synthModel_(synthModel), ctrlModel_(ctrlModel), callbackContext_(callbackContext), callback_(callback)
{
}

void QRV_NotePath::SetControl(param_msg_t message) noexcept
{
    if (message.index < sizeof(controls) / sizeof(controls[0]))
        controls[message.index] = message.value;
}

void QRV_NotePath::SetSetting(param_msg_t message) noexcept
{
    if (message.index < sizeof(settings) / sizeof(settings[0]))
        settings[message.index] = message.value;
}

void QRV_NotePath::Reconfigure()
{
    if (synthModel_ == nullptr)
        return;
    const int v = synthModel_->Get(eSynthParams::Gen_NoteMode);
    // Splits 0..32767 into four equal ranges; the added 1 puts exact quarters in the upper one.
    // 8191 gives 32765 / 32768 = 0, 8192 gives 32769 / 32768 = 1, and 32767 gives 3.
    const int mode = (4 * v + 1) / 32768;
    noteMode = static_cast<std::uint8_t>(mode < 0 ? 0 : (mode > 3 ? 3 : mode));
}

void QRV_NotePath::Reset(const std::uint32_t* record) noexcept
{
    static_cast<void>(record);
    newBlock = 1;
    notesStarted = 0;
    notesReleased = 0;
    nextSlot_ = 0;
    for (int i = 0; i < 256; ++i)
        keyTable[i] = 0;
}

void QRV_NotePath::ReportSlot(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    if (callback_ != nullptr)
        callback_(callbackContext_, slots[slot], static_cast<std::int8_t>(slot));
}

void QRV_NotePath::ReleaseSlot(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    slots[slot].ClearForRelease();
    ReportSlot(slot);
    // Cleared after the report, so the callback still sees the flags as ClearForRelease left them.
    slots[slot].flags = 0;
}

void QRV_NotePath::NoteInput(const note_trig_t& trigger)
{
    const std::uint8_t note = trigger.note & 0x7F;
    if (trigger.kind == 0) {
        // Take a free slot, else the next one in turn.
        int slot = -1;
        // Visits each of the six slots once, starting with the one in turn; a held slot (gate 2)
        // counts as taken. With nextSlot_ 4 and slots 4 and 5 taken, slot 0 is chosen and
        // nextSlot_ becomes 1.
        for (int i = 0; i < kPolySlots && slot < 0; ++i) {
            const int candidate = static_cast<int>((nextSlot_ + i) % kPolySlots);
            if (slots[candidate].gate == 0)
                slot = candidate;
        }
        if (slot < 0)
            slot = static_cast<int>(nextSlot_ % kPolySlots);
        nextSlot_ = static_cast<std::uint32_t>(slot + 1) % kPolySlots;
        quirvel_main::VoiceNoteRecord& r = slots[slot];
        r.gate = 1;
        r.note = note;
        r.note2 = note;
        r.velocity = trigger.velocity & 0x7F;
        r.flags = 0;
        r.fresh = 1;
        keyTable[note] = 1;
        ++notesStarted;
        ReportSlot(slot);
        return;
    }
    keyTable[note] = 0;
    // The same note can occupy several slots, so the search goes on after a match.
    for (int slot = 0; slot < kPolySlots; ++slot) {
        quirvel_main::VoiceNoteRecord& r = slots[slot];
        if (r.gate != 1 || r.note != note)
            continue;
        if (sustain != 0) {
            // Gate 2 no longer passes the gate test above, so a repeated note-off skips this slot.
            // Nothing is reported or counted yet.
            r.gate = 2;
            r.flags |= 0x10;
            continue;
        }
        r.gate = 0;
        r.fresh = 1;
        ++notesReleased;
        ReportSlot(slot);
    }
}

}  // namespace Korvane::Quirvel
