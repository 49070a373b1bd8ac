/*
 * Drives playback with three handlers: one counts steps and cycles and stamps them into cursor
 * records, one shifts step notes or folds played keys around a reference note, and one sends the
 * note triggers and releases. Cursor and step records are changed in place before they are
 * forwarded, so receivers see the result. Sounding notes are tracked per key with a remaining
 * length in half steps, because both the beginning of a step and the end of its gate run
 * CountDown.
 */
#include "seqrecord/SeqCursorTasks.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// SeqCursorHandler

void SeqCursorHandler::Handle(seqtrig_data_t* r)
{
    if (r == nullptr)
        return;
    const int len = Modulus();
    switch (r->type) {
    case 1:  // start
        // No step is current after a start, yet the record announces step 0 of cycle 1. The first
        // type 4 makes that true: current goes from -1 to 0 and cycle from 0 to 1.
        current = -1;
        step = 255;
        nextStep = 255;
        cycle = 0;
        r->step = 0;
        r->nextStep = 1;
        r->cycle = 1;
        r->nextCycle = 1;
        break;
    case 2:  // re-position
    case 5:  // gate ends
        r->step = step;
        r->nextStep = nextStep;
        r->cycle = cycle;
        r->nextCycle = nextCycle;
        break;
    case 4: {  // step begins
        // Modulus must not be 0 here. With 4 steps, going from 3 to 0 is a wrap, and -1 becomes
        // 65535 in the unsigned comparison. If Modulus drops to 4 while current is 10, (10 + 1) %
        // 4 = 3 is not above 10 either and starts a new cycle.
        const int e = (current + 1) % len;
        // A wrap, and also the first step after a start (old current -1).
        if (static_cast<std::uint16_t>(e) <= static_cast<std::uint16_t>(static_cast<std::int16_t>(current))) {
            ++cycle;
            if (reportCycle != 0)
                cycleEnd();
        }
        current = static_cast<std::int8_t>(e);
        step = static_cast<std::uint8_t>(e);
        nextStep = static_cast<std::uint8_t>((e + 1) % len);
        // The last step looks ahead into the next cycle: with 4 steps, step 3 of cycle 2 reports
        // step 0 of cycle 3 as next.
        nextCycle = static_cast<std::uint16_t>(e == len - 1 ? cycle + 1 : cycle);
        r->step = step;
        r->nextStep = nextStep;
        r->cycle = cycle;
        r->nextCycle = nextCycle;
        break;
    }
    default:
        break;
    }
    // Types without a case of their own still get the length and are passed on.
    r->length = length;
    Forward(r);
}

// ---------------------------------------------------------------------------
// Transposer

std::uint8_t Transposer::TransposeNote(std::uint8_t note, std::uint8_t reference) noexcept
{
    // Reference 60 changes nothing. Note 120 with reference 72 would become 132, so it is first
    // lowered to 108 and comes out as 120. The note range is wider than an octave, so the second
    // loop cannot push the result below 0.
    const int shift = static_cast<int>(reference) - 60;
    int n = note;
    while (n + shift < 0)
        n += 12;
    while (n + shift > 127)
        n -= 12;
    return static_cast<std::uint8_t>(n + shift);
}

void Transposer::Handle(step_data_t* s)
{
    if (s == nullptr)
        return;
    if (enabled != 0) {
        for (std::uint8_t& note : s->notes) {
            if (note > 127)
                break;
            note = TransposeNote(note, referenceNote);
        }
    }
    StepPort::Forward(s);
}

void Transposer::Handle(keytrig_data_t* k)
{
    if (k == nullptr)
        return;
    // A transposing key is consumed on release as well as on press, but only the press moves the
    // reference, and neither is forwarded.
    switch (keyRole) {
    case kKeysTranspose:
        if (k->gate != 0)
            referenceNote = std::min<std::uint8_t>(k->note, 127);
        k->consumed = 1;
        break;
    case kKeysRecorded: {
        // The recorders get the key relative to the reference, folded by
        // octaves into -60..67 around middle C.
        const std::uint8_t original = k->note;
        int note = original;
        while (note - referenceNote < -60)
            note += 12;
        while (note - referenceNote >= 68)
            note -= 12;
        // With reference 72, key 72 is recorded as 60, and TransposeNote turns 60 back into 72 on
        // playback with the same reference.
        k->note = static_cast<std::uint8_t>(note - referenceNote + 60);
        KeyPort::Forward(k);
        // The caller goes on using this record, so the played note is put back; other changes made
        // by the receivers, such as recordedStep, stay.
        k->note = original;
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// SeqHandler

namespace {

constexpr std::uint8_t kReleaseVelocity = 64;

}  // namespace

void SeqHandler::Handle(step_data_t* s)
{
    if (s == nullptr)
        return;
    switch (s->type) {
    case 3:
        CountDown(true, 17);
        break;
    case 4:
        StepBegins(*s);
        break;
    case 5:
        CountDown(false, 16);
        break;
    case 6:
        Repeat(true);
        break;
    case 7:
        Repeat(false);
        break;
    default:
        break;
    }
}

void SeqHandler::ReleaseAll() { CountDown(true, 17); }

// Ends the notes that are due, or all sounding ones, and packs their releases into records of at
// most maxNotes keys. A length of 1 ends at the gate end of its own step, 2 at the beginning of
// the next step, and 8 four steps later.
void SeqHandler::CountDown(bool all, int maxNotes)
{
    int inRecord = 0;
    int sent = 0;
    for (int key = 0; key < 128; ++key) {
        if (keyState[key] != kSounding)
            continue;
        if (!all) {
            // A length of 0 counts as 1: the note ends here rather than
            // after 256 half steps.
            if (remaining[key] > 1) {
                --remaining[key];
                continue;
            }
            remaining[key] = 0;
        }
        keyState[key] = kEnded;
        if (inRecord == 0) {
            out.Clear();
            out.type = 1;
            out.trigNote = static_cast<std::uint8_t>(key);
            out.velocity = kReleaseVelocity;
            out.trigFlags = kNoteFromSequencer;
            // Number of release records this call has already sent: 0 in the first, 1 in the
            // second.
            out.ignore = static_cast<std::uint8_t>(sent);
        } else {
            out.AddExtra(static_cast<std::uint8_t>(key), kReleaseVelocity, kNoteFromSequencer);
        }
        if (++inRecord == maxNotes) {
            Send(&out);
            ++sent;
            inRecord = 0;
        }
    }
    if (inRecord != 0)
        Send(&out);
}

// Has a record of its own because StepBegins calls it while out is partly filled.
void SeqHandler::SendReleaseOf(std::uint8_t note)
{
    release.Clear();
    release.type = 1;
    release.trigNote = note;
    release.velocity = kReleaseVelocity;
    release.trigFlags = kNoteFromSequencer;
    Send(&release);
}

void SeqHandler::StepBegins(const step_data_t& s)
{
    // Runs before the new notes are entered, so that it does not shorten them, and before the
    // silence test, so that held notes still end.
    CountDown(false, 16);
    if (silence != 0)
        return;
    if (s.state == 0) {
        // Forgetting the last notes leaves Repeat nothing to play during an inactive step.
        for (LastNote& l : lastNotes)
            l = LastNote{};
        return;
    }

    out.Clear();
    if (s.notes[0] != kNoNote) {
        const std::uint8_t n = std::min<std::uint8_t>(s.notes[0], 127);
        out.type = 0;
        out.trigNote = n;
        out.velocity = s.velocities[0];
        out.trigFlags = kNoteFromSequencer;
        out.pressureKey = s.refNote;
        // A key that still sounds is released before its new trigger goes out, and its remaining
        // length is then replaced.
        if (keyState[n] == kSounding)
            SendReleaseOf(n);
        lastNotes[0] = LastNote{n, s.velocities[0]};
        keyState[n] = kSounding;
        remaining[n] = s.lengths[0];
    } else {
        lastNotes[0] = LastNote{};
    }
    for (int i = 1; i < 6; ++i) {
        if (s.notes[i] == kNoNote) {
            lastNotes[i] = LastNote{};
            continue;
        }
        const std::uint8_t n = std::min<std::uint8_t>(s.notes[i], 127);
        if (keyState[n] == kSounding)
            SendReleaseOf(n);
        // Extra notes are packed, so a note after an empty slot is played
        // too (the count covers every note of the step).
        out.AddExtra(n, s.velocities[i], kNoteFromSequencer);
        keyState[n] = kSounding;
        remaining[n] = s.lengths[i];
        lastNotes[i] = LastNote{n, s.velocities[i]};
    }
    out.aux = s.spiceValue;
    Send(&out);
}

// Plays or releases the last step's notes again without touching keyState or remaining, so the
// countdown of the original notes runs on.
void SeqHandler::Repeat(bool begins)
{
    if (lastNotes[0].note == kNoNote)
        return;
    note_trig_t& r = release;
    r.Clear();
    r.type = begins ? 0 : 1;
    r.trigNote = lastNotes[0].note;
    r.pressureKey = lastNotes[0].note;
    r.velocity = begins ? lastNotes[0].velocity : kReleaseVelocity;
    r.trigFlags = kNoteFromSequencer;
    for (int i = 1; i < 6; ++i)
        if (lastNotes[i].note != kNoNote)
            r.AddExtra(lastNotes[i].note, begins ? lastNotes[i].velocity : kReleaseVelocity, kNoteFromSequencer);
    Send(&r);
}
