/*
 * Decides which layer plays a note, which one gives way when none is free, and when a layer ends.
 * Handle splits a record into its main and extra notes and passes them to Trigger one by one,
 * which follows the mono, group or poly rules set by mode. Outside mono, Assign then fills the
 * chosen layer and reports it. The outcome also depends on the Kind that earlier events of the
 * block left on a layer, and on the ages, which are renewed on assignment and on a poly release
 * and rank the layers for stealing.
 */
#include "notepath/VoiceAllocator.h"

using namespace voicetrig;

namespace {

constexpr std::int8_t kSpreadOff[16] = {};
// Entry 0 belongs to the main note, entry i + 1 to extra note i. Three voices use 0, 1, -1; four
// use 1, -1, 2, -2 from the table below, with none in the middle.
constexpr std::int8_t kSpreadCentred[16] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 0, 0, 0, 0, 0};
constexpr std::int8_t kSpreadUncentred[16] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 0, 0, 0, 0};

}  // namespace

VoiceAllocator::VoiceAllocator() noexcept = default;

void VoiceAllocator::ClearAftertouchTable() noexcept
{
    for (auto& v : aftertouchTable)
        v = 0;
}

// Gives a layer the stored pressure of its new key. If that key has none, pressure left by the old
// key is removed; if neither has any, the layer keeps its value, which may come from a message for
// all keys.
void VoiceAllocator::AftertouchStep(voice_trig_t& layer, std::uint8_t k) noexcept
{
    const std::uint8_t old = AftertouchKey(layer);
    AftertouchKey(layer) = k;
    if (k < kKeys && aftertouchTable[k] != 0)
        SetAftertouch(layer, aftertouchTable[k]);
    else if (old < kKeys && aftertouchTable[old] != 0)
        SetAftertouch(layer, 0);
}

void VoiceAllocator::Handle(aft_data_t* a)
{
    if (a->key < kKeys)
        aftertouchTable[a->key] = a->value;
    const int n = ActiveLayers();
    for (int i = 0; i < n; ++i) {
        // A key of kKeys or above addresses all active layers and leaves the table as it is.
        if (a->key >= kKeys || a->key == AftertouchKey(layers[i])) {
            SetAftertouch(layers[i], a->value);
            Kind(layers[i]) = kTrigAftertouch;
            Report(i);
        }
    }
}

void VoiceAllocator::Handle(note_trig_t* r)
{
    const std::int8_t* table = kSpreadOff;
    if (spread != 0)
        table = centredSpread != 0 ? kSpreadCentred : kSpreadUncentred;
    // In mono group mode this counts the layers filled by the current record, so it has to restart
    // for each one.
    groupCounter = 0;
    Trigger(r->type, r->trigNote, r->velocity, r->trigFlags, table[0], r->aux, r->pressureKey);

    const int count = r->ExtraInUse();
    if (r->type == 1) {
        for (int i = 0; i < count; ++i) {
            const note_extra_t& e = r->extraNotes[i];
            Trigger(1, e.note, e.velocity, e.flags, 0, 0, r->pressureKey);
        }
    } else if (r->type == 0 || r->type == 2) {
        // The main note uses one voice, which leaves voiceCount - 1 for the extras. The last test
        // keeps table[i + 1] within its 16 entries.
        for (int i = 0; i < count && i < voiceCount - 1 && i + 1 < 16; ++i) {
            const note_extra_t& e = r->extraNotes[i];
            Trigger(r->type, e.note, e.velocity, e.flags, table[i + 1], r->aux, r->pressureKey);
        }
    }

    if (mode == kMonoGroup && r->type == 2) {
        const int n = ActiveLayers();
        // Layers this record did not refill still hold the previous chord. After four notes and
        // then three, groupCounter is 3 and layer 3 gets a release.
        for (int i = groupCounter < 0 ? 0 : groupCounter; i < n; ++i)
            if (State(layers[i]) != kLayerFree)
                Trigger(1, layers[i].note, 64, r->trigFlags, 0, 0, r->pressureKey);
    }
}

void VoiceAllocator::Assign(int j, std::uint8_t t, std::uint8_t kind, std::uint8_t n, std::uint8_t v, std::uint8_t f,
                            std::int8_t s, std::int16_t a, std::uint8_t k) noexcept
{
    voice_trig_t& L = layers[j];
    // A legato change keeps the pedal mark of the layer it takes over.
    const std::uint8_t extra = (t == 2 && (L.flags & kNoteSustained) != 0) ? kNoteSustained : 0;
    L.note = n;
    L.velocity = v;
    L.flags = static_cast<std::uint8_t>(f | extra);
    State(L) = kLayerHeld;
    Kind(L) = kind;
    Age(L) = NextAge();
    SetSpread(L, s);
    SetAux(L, a);
    // Pressure has to be settled before the report, which passes on the finished layer.
    AftertouchStep(L, k);
    Report(j);
}

bool VoiceAllocator::TriggerMono(std::uint8_t t, std::uint8_t n, std::uint8_t v, std::uint8_t f, std::int8_t s,
                                 std::int16_t a, std::uint8_t k) noexcept
{
    const int l = monoLayer < kLayers ? monoLayer : 0;
    voice_trig_t& L = layers[l];
    // The note of a release is not compared: it ends whatever the single layer plays.
    if (t == 1) {
        if ((f & kNoteFromKeys) == 0) {
            // A sequencer release never ends a note held on the keyboard.
            if ((L.flags & kNoteFromKeys) != 0)
                return false;
            Kind(L) = kTrigRelease;
            if ((f & kNoteSustained) != 0) {
                State(L) = kLayerSustained;
            } else {
                State(L) = kLayerFree;
                Report(l);
            }
            return true;
        }
        if ((f & kNoteSustained) != 0) {
            // No report here, since the layer goes on sounding.
            State(L) = kLayerSustained;
        } else {
            Kind(L) = kTrigRelease;
            State(L) = kLayerFree;
            Report(l);
        }
        return true;
    }
    if (t != 0 && t != 2)
        return false;

    std::uint8_t kind;
    if ((f & kNoteFromKeys) != 0) {
        // A second press in the block of an attack stays an attack. A press after a release in the
        // same block counts as a change of pitch, so LegatoKind decides.
        const bool attack = (State(L) == kLayerFree && Kind(L) != kTrigRelease) ||
                            (State(L) != kLayerFree && Kind(L) == kTrigAttack);
        kind = attack ? std::uint8_t{kTrigAttack} : LegatoKind();
    } else if ((f & kNoteFromSequencer) != 0) {
        if (State(L) == kLayerFree && Kind(L) != kTrigRelease)
            kind = kTrigAttack;
        else if ((L.flags & kNoteFromKeys) != 0)
            return false;
        else
            kind = Kind(L) == kTrigRelease ? std::uint8_t{kTrigRetrigger} : LegatoKind();
    } else {
        kind = Kind(L);
    }
    L.note = n;
    L.velocity = v;
    L.flags = f;
    State(L) = kLayerHeld;
    Kind(L) = kind;
    Age(L) = NextAge();
    SetSpread(L, s);
    SetAux(L, a);
    AftertouchStep(L, k);
    Report(l);
    return true;
}

bool VoiceAllocator::Trigger(std::uint8_t t, std::uint8_t n, std::uint8_t v, std::uint8_t f, std::int8_t s,
                             std::int16_t a, std::uint8_t k) noexcept
{
    if (f == 0 || n >= kKeys)
        return false;
    if (mode == kMono)
        return TriggerMono(t, n, v, f, s, a, k);

    const int count = ActiveLayers();
    if (t == 1) {
        // Unison copies and chord notes of one key end together.
        bool any = false;
        for (int i = 0; i < count; ++i) {
            voice_trig_t& L = layers[i];
            // One shared flag is enough to match, so a single release ends all held copies of the
            // key, however many its press made. Layers already sustained are passed over.
            if (L.note != n || State(L) != kLayerHeld || (L.flags & f) == 0)
                continue;
            any = true;
            // The age restarts at the release, so stealing among released layers takes the one
            // that ended first.
            Age(L) = NextAge();
            if ((f & kNoteSustained) != 0) {
                State(L) = kLayerSustained;
            } else {
                State(L) = kLayerFree;
                Kind(L) = kTrigRelease;
                Report(i);
            }
        }
        return any;
    }
    if (t != 0 && t != 2)
        return false;

    if (mode == kMonoGroup) {
        std::uint8_t kind = kTrigAttack;
        const int j = groupCounter;
        groupCounter = static_cast<std::int8_t>(groupCounter + 1);
        // Layer 0 speaks for the group. It is filled first, so the notes after it see the kind it
        // has just received and follow it.
        const voice_trig_t& ref = layers[0];
        if ((State(ref) != kLayerFree && Kind(ref) != kTrigAttack) ||
            (State(ref) == kLayerFree && Kind(ref) == kTrigRelease)) {
            if (j >= 0 && j < kLayers && Kind(layers[j]) == kTrigRelease)
                kind = kTrigRetrigger;
            else
                kind = t == 2 ? LegatoKind() : std::uint8_t{kTrigAttack};
        }
        if (j < 0 || j >= kLayers)
            return false;
        Assign(j, t, kind, n, v, f, s, a, k);
        return true;
    }

    // Poly modes.
    std::uint8_t kind = kTrigAttack;
    // This may move the rotation even when the search below then reuses another layer.
    int j = FreeVoice(n);
    if (grouping == 0) {
        for (int i = 0; i < count; ++i) {
            const voice_trig_t& L = layers[i];
            // Reusing the layer of the same note keeps one key from taking two. The test for a
            // release covers a note that ended within this block; unison copies are skipped
            // because they share one pitch.
            if ((State(L) != kLayerFree || Kind(L) == kTrigRelease) && L.note == n && (L.flags & kNoteUnison) == 0) {
                // A sequencer note never takes over a key held on the keyboard.
                if ((L.flags & kNoteFromKeys) != 0 && (f & kNoteFromSequencer) != 0)
                    return false;
                kind = kTrigRetrigger;
                j = i;
                break;
            }
        }
    }
    if (j < 0) {
        j = Steal(f);
        if (j < 0)
            return false;
        kind = kTrigRetrigger;
        if (grouping != 0) {
            // The layers of the victim's note become the newest, so under kStealOldest the next
            // steal tends to hit another note and the victim keeps some of its copies.
            const std::uint8_t victim = layers[j].note;
            for (int i = 0; i < count; ++i)
                if (layers[i].note == victim)
                    Age(layers[i]) = NextAge();
        }
    }
    Assign(j, t, kind, n, v, f, s, a, k);
    return true;
}

int VoiceAllocator::FreeVoice(std::uint8_t n) noexcept
{
    const int count = ActiveLayers();
    switch (freePolicy) {
    case kLowestFree:
        for (int i = 0; i < count; ++i)
            if (IsFree(i))
                return i;
        return -1;
    case kSameNoteFirst:
        for (int i = 0; i < count; ++i)
            if (IsFree(i) && layers[i].note == n)
                return i;
        // No free layer last played n, so the rotation decides.
        [[fallthrough]];
    case kRotate: {
        if (count == 0) {
            rotation = static_cast<std::int8_t>(rotation + 1);
            return -1;
        }
        // The position wraps whenever it reaches or passes the voice count,
        // so it always addresses a layer in use.
        auto advance = [&] {
            int p = rotation + 1;
            if (p >= count || p < 0)
                p = 0;
            rotation = static_cast<std::int8_t>(p);
        };
        int fallback = -1;
        for (int step = 0; step < count; ++step) {
            advance();
            const int pos = rotation;
            if (!IsFree(pos))
                continue;
            // Layers pair up six apart, such as 2 with 8. A free layer whose partner is free too
            // is preferred; the first one with a busy partner is the fallback.
            const int partner = pos < 6 ? pos + 6 : pos - 6;
            if (IsFree(partner))
                return pos;
            if (fallback < 0)
                fallback = pos;
        }
        if (fallback >= 0)
            return fallback;
        // The full round ended where it began, so one more step moves the start of the next search
        // on.
        advance();
        return -1;
    }
    default:
        return -1;
    }
}

int VoiceAllocator::Steal(std::uint8_t f) const noexcept
{
    const int count = ActiveLayers();
    if (stealPolicy == kStealReleasedOnly) {
        int best = -1;
        for (int i = 0; i < count; ++i)
            if (State(layers[i]) == kLayerFree && (best < 0 || Age(layers[i]) < Age(layers[best])))
                best = i;
        return best;
    }
    if (stealPolicy != kStealOldest && stealPolicy != kStealQuietest)
        return -1;

    // The lowest keyboard note held is never stolen (except in mode 4).
    int protectedLayer = -1;
    if (mode != kPolyUnprotected) {
        for (int i = 0; i < count; ++i) {
            const voice_trig_t& L = layers[i];
            // Chord, unison and sequencer flags rule a layer out of protection; the pedal mark
            // does not.
            if (State(L) != kLayerFree && (L.flags & ~kNoteSustained) == kNoteFromKeys && L.note < 127 &&
                (protectedLayer < 0 || L.note < layers[protectedLayer].note))
                protectedLayer = i;
        }
    }

    int best[5] = {-1, -1, -1, -1, -1};
    std::uint32_t bestKey[5] = {};
    for (int i = 0; i < count; ++i) {
        if (i == protectedLayer)
            continue;
        const voice_trig_t& L = layers[i];
        const std::uint32_t key = stealPolicy == kStealOldest ? Age(L) : L.velocity;
        const std::uint8_t lf = L.flags;
        // Classes of victims, in order: free, keyboard notes, unison copies, plain sequencer
        // notes, sequencer chords or copies. The second and third need the keyboard flag in f, so
        // a sequencer note cannot use them.
        const bool cond[5] = {
            State(L) == kLayerFree,
            (f == kNoteFromKeys && lf == kNoteFromKeys) ||
                ((f & kNoteFromKeys) != 0 && lf == (kNoteFromKeys | kNoteSustained)) ||
                ((f & kNoteFromKeys) != 0 && (f & kNoteChord) != 0 && (lf & kNoteFromKeys) != 0),
            (f & kNoteFromKeys) != 0 && (lf & kNoteUnison) != 0,
            lf == kNoteFromSequencer,
            (lf & kNoteFromSequencer) != 0 && (lf & (kNoteChord | kNoteUnison)) != 0,
        };
        for (int b = 0; b < 5; ++b) {
            // A layer that does not beat the best of one class is tried in the next. The strict
            // comparison leaves ties to the lower layer.
            if (cond[b] && (best[b] < 0 || key < bestKey[b])) {
                best[b] = i;
                bestKey[b] = key;
                break;
            }
        }
    }
    // Free layers go first, then sequencer chords and copies, plain sequencer notes, unison
    // copies, and keyboard notes last. With no candidate, the -1 makes Trigger drop the note.
    static constexpr int kOrder[5] = {0, 4, 3, 2, 1};
    for (int b : kOrder)
        if (best[b] >= 0)
            return best[b];
    return -1;
}
