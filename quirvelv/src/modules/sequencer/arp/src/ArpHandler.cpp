/*
 * Held keys are turned into arpeggio steps here. Key events keep two lists, one in order of
 * arrival and one sorted by note, and a trigger of type 4 first moves the position and octave
 * through them, then picks a note, passes it through the mutation table and forwards the finished
 * step. A key change between two steps corrects the position, so the run goes on from the key that
 * sounded last. The two small stages at the end change steps on their way through and then pass
 * them on.
 */
#include "seqarp/ArpHandler.h"

#include <algorithm>

#include "seqcore/SeqTypes.h"

// The shared position and random helpers, wherever they are declared.
using namespace Korvane::Quirvel;

namespace {


// The position of a 16-bit setting over n positions, kept inside 0..n-1
// (negative values would mirror to negative positions).
int Positions(int n, int v) noexcept
{
    return std::clamp(SeqPosition(n, v), 0, n - 1);
}

// The random draws take bits 26..31 plus one, cut to 8 bits.
inline std::uint32_t TopSixPlusOne(std::uint32_t v) noexcept
{
    // Six bits give 0..63, so the result is 1..64 and the cut to 8 bits loses nothing.
    return static_cast<std::uint8_t>((v >> 26) + 1u);
}

inline std::int8_t SaturatingAdd(std::int8_t e, int d) noexcept
{
    // The sum is formed as an int, so 127 + 1 ends at 127 instead of wrapping to -128.
    return static_cast<std::int8_t>(std::clamp(e + d, -128, 127));
}

// The middle of the range 0..12 with which MutateNote indexes kMutationOffsets; rows and columns
// that come into use are filled with it.
constexpr std::uint8_t kNoChange = 6;

}  // namespace

ArpHandler::ArpHandler() noexcept
{
    for (auto& row : mutation_)
        for (auto& e : row)
            e = 0;
}

std::uint32_t ArpHandler::Draw() noexcept
{
    random_ = SeqRandomNext(random_);
    return random_;
}

// Mutation has a random state of its own, so a call of Mutate leaves the sequence that Draw gives
// to the walk, random and pattern modes as it was.
std::uint32_t ArpHandler::DrawMutation() noexcept
{
    mutRandom_ = SeqRandomNext(mutRandom_);
    return mutRandom_;
}

// ---------------------------------------------------------------- triggers

void ArpHandler::Handle(seqtrig_data_t* trigger)
{
    // A disabled arpeggiator drops the trigger: no step is forwarded, not even an empty one.
    if (enabled_ == 0)
        return;

    out_ = step_data_t{};
    out_.type = trigger->type;
    out_.gate = gate_;
    out_.state = count_ > 0 ? 1 : 0;

    if (trigger->type == 4) {
        // The move comes before the note is picked. The first move after StartTrigger stays on the
        // starting position, so the first key isn't skipped.
        Advance();
        std::uint8_t note = kNoNote;
        std::uint8_t key = kNoNote;
        // ComputeNote leaves the velocity alone when no key is held, so this value then travels
        // with kNoNote.
        std::uint8_t velocity = 100;
        ComputeNote(note, key, velocity);
        out_.notes[0] = note;
        out_.lengths[0] = 1;
        out_.refNote = key;
        out_.velocities[0] = velocity;
        // A chord replaces slot 0 and fills up to six slots with the lowest held keys, all in the
        // current octave. Key k uses mutation row k; refNote stays as ComputeNote left it.
        if (mode_ == ArpMode::Chord) {
            const int n = std::min<int>(count_, 6);
            for (int k = 0; k < n; ++k) {
                const int shifted = sorted_[k].note + 12 * octave_;
                out_.notes[k] = static_cast<std::uint8_t>(MutateNote(shifted, k));
                out_.velocities[k] = sorted_[k].velocity;
            }
        }
    } else if (trigger->type == 1) {
        StartTrigger();
    }

    out_.step = static_cast<std::uint8_t>(position_);
    StepPort::Forward(&out_);
}

void ArpHandler::Handle(step_data_t* step)
{
    StepPort::Forward(step);
}

void ArpHandler::Handle(keytrig_data_t* key)
{
    // The lists are kept even while disabled, which lets SetSeqMode find keys already held and
    // start at once. Only the consumed mark depends on enabled_.
    if (key->gate != 0)
        KeyDown(key->note, key->velocity);
    else
        KeyUp(key->note);
    if (enabled_ != 0)
        key->consumed = 1;
}

// Down begins at the highest key in the highest octave: three keys and range_ 1 give position 2,
// octave 1. The other modes begin at 0, 0. A waiting position correction is dropped, since it
// belonged to the earlier run.
void ArpHandler::StartTrigger() noexcept
{
    if (mode_ == ArpMode::Down) {
        direction_ = 0;
        position_ = static_cast<std::int8_t>(count_ > 0 ? count_ - 1 : 0);
        octave_ = range_;
    } else {
        direction_ = 1;
        position_ = 0;
        octave_ = 0;
    }
    firstStep_ = 1;
    pending_ = kNoPending;
}

// ------------------------------------------------------------------ advance

void ArpHandler::AdvanceUpward() noexcept
{
    // With three keys and range_ 1, position 3 becomes 0 in octave 1; the next wrap would reach
    // octave 2, so the octave returns to 0 and the cycle ends.
    if (position_ > count_ - 1) {
        position_ = 0;
        ++octave_;
        if (octave_ > range_) {
            octave_ = 0;
            CycleEnd();
        }
    }
}

void ArpHandler::Advance() noexcept
{
    const int n = count_;
    if (n == 0)
        return;

    // With repeat_ 1 a position lasts two steps: one moves and sets the countdown to 1, the next
    // only counts it down to 0.
    if (countdown_ != 0) {
        --countdown_;
        return;
    }
    countdown_ = repeat_;
    // From here on AdjustPosition corrects through pending_ instead of choosing the starting
    // position again.
    advanced_ = 1;

    if (firstStep_ != 0) {
        // Down takes the top index afresh, because keys may have joined since StartTrigger ran;
        // AddKey calls it while the count is still 0.
        firstStep_ = 0;
        if (direction_ == 0)
            position_ = static_cast<std::int8_t>(n - 1);
        return;
    }

    // Keys came or went since the last step: continue from where the sounding key is now, not from
    // its old index.
    if (pending_ != kNoPending) {
        position_ = static_cast<std::int8_t>(pending_);
        pending_ = kNoPending;
    }

    int pos = position_;
    switch (mode_) {
    case ArpMode::Up:
    case ArpMode::AsPlayed:
        position_ = static_cast<std::int8_t>(pos + 1);
        AdvanceUpward();
        break;

    case ArpMode::Down:
        if (--pos < 0) {
            pos = n - 1;
            if (octave_ == 0) {
                octave_ = range_;
                CycleEnd();
            } else {
                --octave_;
            }
        }
        position_ = static_cast<std::int8_t>(pos);
        break;

    case ArpMode::UpDown:
        if (direction_ != 0) {
            // The turning points aren't played twice: three keys in one octave give 0 1 2 1 0 1 2.
            // At the top the position goes to n - 2, at the bottom to 1.
            if (++pos > n - 1) {
                ++octave_;
                if (octave_ > range_) {
                    octave_ = range_;
                    pos = n - 2;
                    direction_ = 0;
                } else {
                    pos = 0;
                }
            }
        } else {
            if (--pos < 0) {
                if (octave_ == 0) {
                    pos = 1;
                    direction_ = 1;
                    CycleEnd();
                } else {
                    --octave_;
                    pos = n - 1;
                }
            }
        }
        // With a single key, n - 2 and 1 both lie outside the list.
        if (n <= 1)
            pos = 0;
        position_ = static_cast<std::int8_t>(pos);
        break;

    case ArpMode::Random:
        // The position only counts steps here, to time the end of the cycle and choose the
        // mutation row. The key itself is drawn in ComputeNote.
        if (++pos > n - 1) {
            pos = 0;
            CycleEnd();
        }
        position_ = static_cast<std::int8_t>(pos);
        break;

    case ArpMode::Pattern:
        if (++pos > std::min<int>(patternLength_, kMaxKeys) - 1) {
            pos = 0;
            CycleEnd();
        }
        position_ = static_cast<std::int8_t>(pos);
        break;

    case ArpMode::Chord:
        // A chord sounds its keys together, so only the octave moves.
        ++octave_;
        if (octave_ > range_) {
            octave_ = 0;
            CycleEnd();
        }
        break;

    case ArpMode::Walk: {
        // Of the four values 0 steps back, 1 stays and 2 and 3 step forward, so the walk drifts
        // upward.
        const std::uint32_t s = (Draw() >> 20) % 4u;
        if (s == 0)
            --pos;
        else if (s >= 2)
            ++pos;
        if (pos >= 0) {
            position_ = static_cast<std::int8_t>(pos);
            AdvanceUpward();
        } else {
            // Walking below the first key lands on the last one, an octave lower or, from octave
            // 0, in the highest.
            position_ = static_cast<std::int8_t>(n - 1);
            if (octave_ == 0)
                octave_ = range_;
            else
                --octave_;
        }
        break;
    }
    }
}

// ------------------------------------------------------------------- notes

int ArpHandler::MutateNote(int note, int row) noexcept
{
    // Mutate may push an entry outside 0..12. The limit is written back through the reference, so
    // an entry of 14 is stored as 12 on its first use. A position outside the table returns the
    // note unchanged and unclamped.
    if (row < kMaxKeys && octave_ < kMutationColumns) {
        std::int8_t& e = mutation_[row][octave_];
        if (e < 0)
            e = 0;
        if (e > 12)
            e = 12;
        note = std::clamp(note + kMutationOffsets[e], 0, 127);
    }
    return note;
}

void ArpHandler::ComputeNote(std::uint8_t& note, std::uint8_t& key, std::uint8_t& velocity) noexcept
{
    const int n = count_;
    if (n == 0) {
        note = kNoNote;
        key = kNoNote;
        return;
    }
    const int pos = std::clamp<int>(position_, 0, kMaxKeys - 1);
    const Key* source = nullptr;
    int octave = octave_;
    switch (mode_) {
    case ArpMode::AsPlayed:
        source = &played_[pos];
        break;
    case ArpMode::Random: {
        const std::uint32_t v = Draw();
        randomKey_ = static_cast<std::uint8_t>(TopSixPlusOne(v) % static_cast<std::uint32_t>(n));
        const std::uint32_t w = Draw();
        randomOctave_ = static_cast<std::uint8_t>(((w >> 26) + 1u) % (range_ + 1u));
        source = &sorted_[randomKey_];
        octave = randomOctave_;
        break;
    }
    case ArpMode::Pattern:
        source = &sorted_[patternKey_[pos] & 63];
        octave = patternOctave_[pos];
        break;
    default:
        source = &sorted_[pos];
        break;
    }
    // The key is reported without octave or mutation, as the step's reference note.
    key = source->note;
    velocity = source->velocity;
    // The mutation column follows octave_, while the transposition uses the local octave, which
    // Random and Pattern choose separately.
    note = static_cast<std::uint8_t>(MutateNote(source->note + 12 * octave, pos));
}

// -------------------------------------------------------------------- keys

void ArpHandler::KeyDown(std::uint8_t note, std::uint8_t velocity) noexcept
{
    // Equal counts mean that no key is down, so this key begins a new set. With hold on, 60 and 64
    // pressed and released still sound; pressing 67 then clears them and leaves 67 alone.
    if (downCount_ == upCount_ && enabled_ != 0) {
        if (hold_ != 0)
            ClearLists();
        upCount_ = 0;
        downCount_ = 0;
    }
    ++downCount_;
    AddKey(note, velocity);
}

void ArpHandler::KeyUp(std::uint8_t note) noexcept
{
    ++upCount_;
    if (hold_ == 0)
        RemoveKey(note);
}

void ArpHandler::AddKey(std::uint8_t note, std::uint8_t velocity) noexcept
{
    const int n = count_;
    // Key numbers are 0..127; 128 marks an empty entry.
    if (n >= kMaxKeys || note > 127)
        return;
    for (int i = 0; i < n; ++i)
        if (sorted_[i].note == note)
            return;

    // A key already listed was turned away above, so each note stands once in either list.
    played_[n] = Key{note, velocity};
    // Keeps the list ascending: 64 added to 60, 67 finds index 1, and 67 moves to index 2.
    int at = n;
    for (int i = 0; i < n; ++i)
        if (sorted_[i].note > note) {
            at = i;
            break;
        }
    for (int i = n; i > at; --i)
        sorted_[i] = sorted_[i - 1];
    sorted_[at] = Key{note, velocity};

    // Must come before the position is adjusted: it clears a correction left from the keys held
    // earlier.
    if (n == 0)
        StartTrigger();
    count_ = static_cast<std::uint8_t>(n + 1);
    // AdjustPosition reads count_, so the new count has to be stored first.
    AdjustPosition(at, +1);
    GeneratePattern(0);
    ExtendMutationRows();
}

void ArpHandler::RemoveKey(std::uint8_t note) noexcept
{
    const int n = count_;
    int playedAt = -1;
    int sortedAt = -1;
    for (int i = 0; i < n; ++i)
        if (played_[i].note == note) {
            playedAt = i;
            break;
        }
    for (int i = 0; i < n; ++i)
        if (sorted_[i].note == note) {
            sortedAt = i;
            break;
        }
    // A release of a key that was never added (the list was full) leaves
    // everything as it is.
    if (playedAt < 0 && sortedAt < 0)
        return;

    if (playedAt >= 0) {
        for (int i = playedAt; i < n - 1; ++i)
            played_[i] = played_[i + 1];
        played_[n - 1] = Key{};
    }
    if (sortedAt >= 0) {
        for (int i = sortedAt; i < n - 1; ++i)
            sorted_[i] = sorted_[i + 1];
        sorted_[n - 1] = Key{};
    }
    count_ = static_cast<std::uint8_t>(n - 1);

    if (sortedAt >= 0)
        AdjustPosition(sortedAt, -1);
    GeneratePattern(0);
    ExtendMutationRows();
    // In Pattern mode the rows belong to pattern steps, not keys, and stay put. Otherwise the row
    // at the played index goes and the later ones move up.
    if (mode_ != ArpMode::Pattern && playedAt >= 0) {
        for (int r = playedAt; r < kMaxKeys - 1; ++r)
            for (int c = 0; c < kMutationColumns; ++c)
                mutation_[r][c] = mutation_[r + 1][c];
        for (int c = 0; c < kMutationColumns; ++c)
            mutation_[kMaxKeys - 1][c] = kNoChange;
    }

    // pending_ may keep a stale value here; StartTrigger resets it when the next first key
    // arrives.
    if (count_ == 0) {
        position_ = 0;
        octave_ = 0;
        advanced_ = 0;
        played_[0].note = kNoNote;
        sorted_[0].note = kNoNote;
        mutRows_ = 0;
    } else if (position_ > count_ - 1) {
        position_ = 0;
    }
}

// Keeps the run on the same key when the sorted list shifts. With 60, 64, 67 and position 1,
// adding 62 at index 1 sets pending_ to 2, where 64 now stands. Changes above the position need no
// correction.
void ArpHandler::AdjustPosition(int sortedIndex, int delta) noexcept
{
    if (mode_ != ArpMode::Up && mode_ != ArpMode::Down && mode_ != ArpMode::UpDown)
        return;
    const int n = count_;
    if (advanced_ == 0) {
        position_ = static_cast<std::int8_t>(direction_ != 0 ? 0 : n - 1);
        return;
    }
    if (sortedIndex > position_)
        return;
    if (pending_ != kNoPending && sortedIndex > pending_)
        return;
    const int base = pending_ != kNoPending ? pending_ : position_;
    int next = base + delta;
    // Removing the lowest key while it is current gives -1, which becomes the last key.
    if (next < 0)
        next = n - 1;
    pending_ = static_cast<std::uint8_t>(next <= n - 1 ? next : 0);
}

void ArpHandler::ClearLists() noexcept
{
    count_ = 0;
    position_ = 0;
    octave_ = 0;
    advanced_ = 0;
    played_[0].note = kNoNote;
    sorted_[0].note = kNoNote;
    mutRows_ = 0;
}

void ArpHandler::ClearKeys() noexcept
{
    ClearLists();
    downCount_ = 0;
    upCount_ = 0;
}

// Letting go of hold empties the lists and both key counters, including keys still pressed.
void ArpHandler::SetHold(bool down) noexcept
{
    if (!down && hold_ != 0)
        ClearKeys();
    hold_ = down ? 1 : 0;
}

// ------------------------------------------------------ pattern, mutation

void ArpHandler::GeneratePattern(int from) noexcept
{
    const std::uint32_t n = count_;
    if (mode_ != ArpMode::Pattern || n == 0)
        return;
    // Starting at `from` keeps the earlier steps when the pattern only grows.
    for (int i = std::max(from, 0); i < patternLength_ && i < kMaxKeys; ++i) {
        const std::uint32_t v = Draw();
        // With three keys the remainders 0, 1, 2, 3 become 0, 1, 2, 0, so the lowest key comes
        // about twice as often as another.
        patternKey_[i] = static_cast<std::uint8_t>((TopSixPlusOne(v) % (n + 1u)) % n);
        const std::uint32_t w = Draw();
        patternOctave_[i] = static_cast<std::uint8_t>(TopSixPlusOne(w) % (range_ + 1u));
    }
}

void ArpHandler::ExtendMutationRows() noexcept
{
    const int rows = mode_ == ArpMode::Pattern ? patternLength_ : count_;
    if (rows >= kMaxKeys)
        return;
    // Only rows beyond mutRows_ are reset; rows in use keep their mutations. A row that drops out
    // and returns starts afresh.
    for (int r = mutRows_; r < rows; ++r)
        for (int c = 0; c < kMutationColumns; ++c)
            mutation_[r][c] = kNoChange;
    mutRows_ = static_cast<std::uint8_t>(rows);
}

void ArpHandler::Mutate() noexcept
{
    const int rows = mutRows_;
    const int columns = mutColumns_;
    std::uint32_t b = 0;
    if (rows > 0)
        b = (DrawMutation() >> 16) % static_cast<std::uint32_t>(columns * rows);

    for (int c = 0; c < columns && c < kMutationColumns; ++c) {
        for (int r = 0; r < rows; ++r) {
            // A cell whose (c + 1) * r equals b draws 0..31 and gets one of the changes below.
            // Elsewhere the draw is 0..127, and 96 of the 128 values change nothing.
            const std::uint32_t mask = b == static_cast<std::uint32_t>((c + 1) * r) ? 31u : 127u;
            const std::uint32_t e = (DrawMutation() >> 8) & mask;
            std::int8_t& entry = mutation_[r][c];
            if (e <= 2)
                std::swap(entry, mutation_[(r + 2) % rows][c]);
            else if (e <= 5)
                std::swap(entry, mutation_[(r + 1) % rows][c]);
            else if (e <= 12)
                entry = SaturatingAdd(entry, -2);
            else if (e <= 18)
                entry = SaturatingAdd(entry, 2);
            else if (e <= 24)
                entry = SaturatingAdd(entry, -1);
            else if (e <= 31)
                entry = SaturatingAdd(entry, 1);
        }
    }
}

// ---------------------------------------------------------------- settings

void ArpHandler::SetModeValue(int v) noexcept
{
    mode_ = static_cast<ArpMode>(Positions(8, v));
    // A pattern position can exceed the number of keys: 10 with four keys becomes 2. The inner sum
    // keeps a negative position from giving a negative index.
    position_ = static_cast<std::int8_t>(count_ > 0 ? ((position_ % count_) + count_) % count_ : 0);
    GeneratePattern(0);
    ExtendMutationRows();
}

void ArpHandler::SetOctaveValue(int v) noexcept
{
    const int range = Positions(4, v);
    range_ = static_cast<std::uint8_t>(range);
    // Columns newly in use start from kNoChange; the pattern octaves are redrawn below because old
    // ones could exceed a smaller range.
    if (mutColumns_ < range + 1)
        for (int c = mutColumns_; c <= range; ++c)
            for (int r = 0; r < mutRows_; ++r)
                mutation_[r][c] = kNoChange;
    mutColumns_ = static_cast<std::uint8_t>(range + 1);
    if (mode_ == ArpMode::Pattern)
        for (int i = 0; i < patternLength_; ++i)
            patternOctave_[i] = static_cast<std::uint8_t>(TopSixPlusOne(Draw()) % (range_ + 1u));
}

void ArpHandler::SetPatternLengthValue(int v) noexcept
{
    const int length = Positions(64, v) + 1;
    // A length of kMaxKeys or more is ignored and the old one stays.
    if (length >= kMaxKeys)
        return;
    const int old = patternLength_;
    patternLength_ = static_cast<std::uint8_t>(length);
    if (length > old) {
        GeneratePattern(old);
        ExtendMutationRows();
    }
}

void ArpHandler::SetRepeatValue(int v) noexcept
{
    repeat_ = v != 0 ? 1 : 0;
    countdown_ = 0;
}

void ArpHandler::SetMutateValue(int v) noexcept
{
    if (v != 0)
        Mutate();
}

void ArpHandler::SetGateValue(int v) noexcept
{
    gate_ = static_cast<std::uint8_t>(Positions(99, v) + 1);
}

// ------------------------------------------------------------ OctRandomizer

void OctRandomizer::Handle(step_data_t* step)
{
    // One draw serves the whole step, so a chord moves together: of 128 values 4 give -24, 9 give
    // -12, 19 give +12 and 96 nothing. A note that would leave 0..127 stays, so +12 turns 60, 120
    // into 72, 120.
    if (enabled_ != 0 && step->type == 4) {
        random_ = SeqRandomNext(random_);
        const std::uint32_t x = (random_ >> 8) % 128u;
        const int d = x < 4 ? -24 : x < 13 ? -12 : x < 32 ? 12 : 0;
        for (std::uint8_t& note : step->notes) {
            if (note == kNoNote)
                continue;
            const int moved = note + d;
            if (moved >= 0 && moved <= 127)
                note = static_cast<std::uint8_t>(moved);
        }
    }
    Forward(step);
}

// ---------------------------------------------------------------- Ratcheter

void Ratcheter::Handle(step_data_t* step)
{
    if (enabled_ != 0)
        step->ratchets = count_;
    Forward(step);
}
