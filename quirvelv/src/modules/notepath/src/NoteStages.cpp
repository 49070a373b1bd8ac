/*
 * Turns one note record into the set of pitches that should sound, in stages that edit the record
 * in place and pass it on with Forward. The chorder adds offset notes, the unison stage duplicates
 * what is there, and the scaler moves the pitches onto a scale. Presses and releases run through
 * the same steps, so a release finds the notes of its press as long as the settings stay the same
 * in between.
 */
#include "notepath/NoteStages.h"

// Indexed by semitones above the root. No entry is higher than its index, so notes off the scale
// round down: in major, 6 gives 5 and 10 gives 9.
const std::uint8_t kFixedScales[6][12] = {
    {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11},      // major
    {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10},     // natural minor
    {0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 10, 10},     // dorian
    {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 10, 10},     // mixolydian
    {0, 0, 0, 3, 3, 5, 6, 7, 7, 7, 10, 10},     // blues
    {0, 0, 0, 3, 3, 5, 5, 7, 7, 7, 10, 10},     // minor pentatonic
};

namespace {

// x + offset as an 8-bit note (a negative result reads as 128 or more).
std::uint8_t Offset(std::uint8_t x, std::int8_t offset) noexcept
{
    return static_cast<std::uint8_t>(x + offset);
}

}  // namespace

// ---------------------------------------------------------------------------

void Chorder::Handle(note_trig_t* p)
{
    if (on != 0) {
        // Taken before anything is added, so the second loop expands the notes that came in and
        // not the new chord notes.
        const int m = p->ExtraInUse();
        // The length includes the played note: 4 gives three offsets, below 2 gives none, above 8
        // is held to seven.
        const int extra = length >= 2 ? (length > 8 ? 7 : length - 1) : 0;
        for (int b = 0; b < extra && p->ExtraInUse() < note_trig_t::kMaxExtra; ++b) {
            const std::uint8_t x = Offset(p->trigNote, offsets[b]);
            // 60 with offset 7 adds 67, while 3 with offset -5 wraps to 254 and is left out.
            if (x < kNoNote)
                p->AddExtra(x, p->velocity, static_cast<std::uint8_t>(p->trigFlags | kNoteChord));
        }
        for (int i = 0; i < m; ++i) {
            const note_extra_t src = p->extraNotes[i];
            for (int b = 0; b < extra && p->ExtraInUse() < note_trig_t::kMaxExtra; ++b) {
                const std::uint8_t x = Offset(src.note, offsets[b]);
                if (x < kNoNote)
                    p->AddExtra(x, src.velocity, static_cast<std::uint8_t>(src.flags | kNoteChord));
            }
        }
    }
    Forward(p);
}

// ---------------------------------------------------------------------------

void Unison::ResetHeld() noexcept
{
    for (auto& w : heldKeys_)
        w = 0;
    heldKeyCount_ = 0;
    held = 0;
}

void Unison::MakeCopies(note_trig_t* p, int c) noexcept
{
    if (p->trigNote >= kNoNote)
        return;
    // c includes the original, so c = 3 adds two copies. Without the fixed m, the second round
    // would copy the copies of the first.
    const int m = p->ExtraInUse();
    for (int copy = 1; copy < c; ++copy) {
        if (!p->AddExtra(p->trigNote, p->velocity, static_cast<std::uint8_t>(p->trigFlags | kNoteUnison)))
            break;
        for (int k = 0; k < m; ++k) {
            note_extra_t& src = p->extraNotes[k];
            if (src.note >= kNoNote)
                continue;
            if (!p->AddExtra(src.note, src.velocity, static_cast<std::uint8_t>(src.flags | kNoteUnison)))
                break;
            src.flags = static_cast<std::uint8_t>(src.flags | kNoteUnison);
        }
    }
}

void Unison::Handle(note_trig_t* p)
{
    if (on != 0) {
        if (subMode == 0) {
            p->trigFlags = static_cast<std::uint8_t>(p->trigFlags | kNoteUnison);
            MakeCopies(p, count);
        } else {
            int c = count;
            const int h = held;
            // A key being pressed is not in held yet, so h + 1 keys share six layers, and the
            // division rounds up. Four copies with one key already down make 8, so c = 7 / 2 = 3.
            // It stays at 1 or more however many keys are held.
            if (count * (h + 1) > 6)
                c = (h + 6) / (h + 1);
            MakeCopies(p, c);
            // The held count follows the keys actually down: a second press
            // of a held key or a release of a key never counted leaves it
            // as it is, so it can neither drift nor wrap.
            if (p->trigNote < kNoNote) {
                // One bit per key, 32 to a word: key 64 is bit 0 of word 2.
                const std::uint32_t bit = 1u << (p->trigNote & 31);
                std::uint32_t& word = heldKeys_[p->trigNote >> 5];
                if (p->type == 0 || p->type == 2) {
                    if ((word & bit) == 0) {
                        word |= bit;
                        ++heldKeyCount_;
                    }
                } else if (p->type == 1) {
                    if ((word & bit) != 0) {
                        word &= ~bit;
                        --heldKeyCount_;
                    }
                }
                held = static_cast<std::int8_t>(heldKeyCount_ < 127 ? heldKeyCount_ : 127);
            }
        }
    }
    Forward(p);
}

// ---------------------------------------------------------------------------

std::uint8_t Scaler::Quantise(std::uint8_t x) const noexcept
{
    const std::uint8_t* table;
    int r;
    if (scale == kUserScale) {
        // User map entries count from the start of the octave, so the root plays no part.
        table = userMap;
        r = 0;
    } else {
        table = kFixedScales[(scale >= 1 && scale <= 6) ? scale - 1 : 0];
        r = root % 12;
    }
    const int d = x - r;
    int q = d / 12;
    int rem = d % 12;
    // Integer division truncates toward zero, so notes below the root need flooring. Note 1 in
    // major on root 2 has d = -1, which becomes q = -1 and rem = 11 and gives -12 + 11 + 2 = 1.
    if (rem < 0) {
        rem += 12;
        --q;
    }
    return static_cast<std::uint8_t>(12 * q + table[rem] + r);
}

void Scaler::Handle(note_trig_t* p)
{
    if (on != 0 && scale != 0 && p->trigNote < kNoNote) {
        p->trigNote = Quantise(p->trigNote);
        const int n = p->ExtraInUse();
        for (int i = 0; i < n; ++i) {
            note_extra_t& e = p->extraNotes[i];
            // Copies take the new trigger pitch directly and skip the twin test, which would mute
            // them.
            if ((e.flags & kNoteUnison) != 0) {
                e.note = p->trigNote;
                continue;
            }
            if (e.note >= kNoNote)
                continue;
            // Different notes can land on one pitch: in major on root 0, both 60 and 61 give 60.
            // The later one is muted so that the pitch does not take a second layer.
            const std::uint8_t y = Quantise(e.note);
            bool twin = y == p->trigNote;
            for (int j = 0; j < i && !twin; ++j)
                twin = p->extraNotes[j].note == y;
            if (twin)
                e.flags = 0;  // the allocator ignores notes without flags
            else
                e.note = y;
        }
    }
    Forward(p);
}

void Scaler::RebuildUserMap() noexcept
{
    int below[12] = {};
    int above[12] = {};
    int first = -1;
    int last = -1;
    for (int k = 0; k < 12; ++k) {
        if (userNotes[k] != 0) {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    if (first >= 0) {
        // Notes under the first selected one go up to it, and those past the last may go up to the
        // first of the next octave. With nothing selected, both arrays stay 0 and so does the
        // whole map.
        below[0] = first;
        above[11] = first + 12;
    }
    for (int k = 1; k < 12; ++k)
        below[k] = userNotes[k] != 0 ? k : below[k - 1];
    // The loop below starts at 10, so a selected 11 has to replace the seed here.
    if (last >= 0)
        above[last] = last;
    for (int k = 10; k >= 0; --k)
        above[k] = userNotes[k] != 0 ? k : above[k + 1];
    for (int k = 0; k < 12; ++k) {
        int target;
        if (below[k] == k)
            target = k;
        else if (k - below[k] <= above[k] - k)
            target = below[k];
        else
            target = above[k];
        // Ties go down. With just 4 selected, 10 is six away from both 4 and 16 and gives 4, while
        // 11 gives 16.
        userMap[k] = static_cast<std::uint8_t>(target);
    }
}
