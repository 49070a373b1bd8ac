/*
 * Reduces overlapping keys to a single line in which the latest key still held sounds. Handle
 * stamps each press with a rising number and clears the stamp on release, and Select picks the
 * highest stamp. The step from the old choice to the new one decides what is forwarded; a record
 * that leaves the choice unchanged goes no further.
 */
#include "notepath/Poly2Mono.h"

void Poly2Mono::Reset() noexcept
{
    for (int k = 0; k < kKeys; ++k) {
        stamps[k] = 0;
        velocities[k] = 100;
    }
    current = kNoNote;
    owner = 0;
}

void Poly2Mono::Select() noexcept
{
    std::uint8_t best = kNoNote;
    std::uint16_t bestStamp = 0;
    for (int k = 0; k < kKeys; ++k) {
        if (stamps[k] > bestStamp) {
            bestStamp = stamps[k];
            best = static_cast<std::uint8_t>(k);
        }
    }
    current = best;
}

void Poly2Mono::Handle(note_trig_t* p)
{
    if (enabled == 0) {
        Forward(p);
        return;
    }
    // Later records of a split release carry their continuation index.
    if (p->ignore != 0)
        return;

    // Keyboard and sequencer take the stream from each other.
    if (p->trigFlags == kNoteFromSequencer && owner == kNoteFromKeys)
        return;
    if (p->trigFlags == kNoteFromKeys && owner == kNoteFromSequencer)
        Reset();
    // A release while nobody owns the stream must not claim it.
    if (owner != 0 || p->type != 1)
        owner = p->trigFlags;

    const std::uint8_t old = current;
    if (p->type == 0) {
        // Stamp 0 means not held, so the counter skips it.
        const std::uint16_t stamp = counter != 0 ? counter : 1;
        counter = static_cast<std::uint16_t>(stamp + 1);
        if (p->trigNote < kKeys) {
            stamps[p->trigNote] = stamp;
            velocities[p->trigNote] = p->velocity;
        }
        Select();
        // No extra notes leave a monophonic stage.
        for (note_extra_t& e : p->extraNotes)
            e.note = kNoNote;
    } else {
        if (p->trigNote < kKeys)
            stamps[p->trigNote] = 0;
        const int n = p->ExtraInUse();
        for (int i = 0; i < n; ++i)
            if (p->extraNotes[i].note < kKeys)
                stamps[p->extraNotes[i].note] = 0;
        Select();
    }

    const std::uint8_t now = current;
    if (now == old)
        return;
    // With 60 held, pressing 64 forwards type 2 for 64. Releasing 64 forwards type 2 for 60 at its
    // own press velocity, and releasing 60 forwards type 1.
    if (old < kKeys) {
        if (now < kKeys) {
            p->type = 2;
            p->trigNote = now;
            p->velocity = velocities[now];
        } else {
            p->type = 1;
            p->trigNote = old;
            p->velocity = velocities[old];
            owner = 0;
        }
    }
    Forward(p);
}
