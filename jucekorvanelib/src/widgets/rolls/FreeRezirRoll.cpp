/*
 * Holds the notes of a piano-roll widget, draws them, lets the mouse, keys, slots and MIDI files
 * change them, and writes them to one data parameter as a packed block. Drags and arrow keys build
 * their result in mEdit on top of an untouched mNotes, and a release or CommitEditCopy then takes
 * the copy over. Notes to delete are first moved past the end of the track; RemoveMarkedNotes
 * sorts them to the back, drops them and snaps the rest. CommitNotes packs, writes and tells the
 * listeners, while GestureScope joins the writes of one action into one parameter gesture. Note
 * indexes such as mHotNote and mAnchor hold until the next sort, so code that reorders the block
 * has to reset them.
 */
#include "jucekorvanelib/widgets/rolls/FreeRezirRoll.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/rolls/RollParams.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "Korvane::JuceKorvaneLib::FreeRezirRoll";

float Fraction(float v)
{
    return v - std::floor(v);
}


// Exact float comparison is right here: keyPressed compares two results computed from the same
// mNotes, so a move that was held at a limit gives the same bits twice.
bool SameNotes(const FreeRezirRollNote& a, const FreeRezirRollNote& b)
{
    return a.start == b.start && a.length == b.length && a.pitch == b.pitch && a.velocity == b.velocity &&
           a.channel == b.channel && a.flags == b.flags && a.unsnappedPitch == b.unsnappedPitch;
}

}  // namespace

// ------------------------------------------------------------------ listener

template <std::size_t N>
FreeRezirRollListener<N>::~FreeRezirRollListener()
{
    // A listener that dies first has to leave the roll's list, or the next notification would call
    // a destroyed object. If the roll died first, its destructor has already set mRoll to null.
    if (mRoll != nullptr)
        mRoll->RemoveListener(this);
}

// Does nothing while no roll is attached. The listener passes itself along so that the roll can
// tell the other listeners and leave the sender out.
template <std::size_t N>
void FreeRezirRollListener<N>::SetRollRange(float start, float end)
{
    if (mRoll != nullptr)
        mRoll->SetRangeFromListener(this, start, end);
}

template <std::size_t N>
void FreeRezirRollListener<N>::SetRollEditedNotes(const FreeRezirRollNotes<N>& notes)
{
    if (mRoll != nullptr)
        mRoll->SetEditedNotesFromListener(this, notes);
}

// An unknown name returns early, and a component of another type becomes null in the cast, which
// AttachToRoll ignores. In both cases the present attachment stays as it was.
template <std::size_t N>
void FreeRezirRollListener<N>::AttachToRollNamed(const std::string& name, const DeclarativeUI::SShared& shared)
{
    const auto found = shared.mComponents.find(name);
    if (found == shared.mComponents.end())
        return;
    AttachToRoll(dynamic_cast<FreeRezirRoll<N>*>(found->second));
}

template <std::size_t N>
void FreeRezirRollListener<N>::AttachToRoll(FreeRezirRoll<N>* roll)
{
    if (roll == nullptr || roll == mRoll)
        return;
    // A listener belongs to one roll at a time. AddListener overwrites mRoll, so without this step
    // the old roll would keep a pointer that the listener's destructor no longer removes.
    if (mRoll != nullptr)
        mRoll->RemoveListener(this);
    roll->AddListener(this);
}

// ------------------------------------------------------------------ gesture scope

template <std::size_t N>
class FreeRezirRoll<N>::GestureScope
{
public:
    // Scopes nest: a slot may open one and call a method that opens another. Opening a scope
    // begins no gesture by itself; the first CommitNotes inside it does, so an action that writes
    // nothing produces no gesture.
    explicit GestureScope(FreeRezirRoll& roll) : mRoll(roll) { ++mRoll.mGestureDepth; }
    ~GestureScope()
    {
        // The outermost scope alone ends the gesture, so the commits made by inner steps stay
        // within one begin and end pair.
        if (--mRoll.mGestureDepth == 0)
            mRoll.EndCommitGesture();
    }
    // A copy would lower the depth a second time and end the gesture too early, so copying is
    // ruled out.
    GestureScope(const GestureScope&) = delete;
    GestureScope& operator=(const GestureScope&) = delete;

private:
    FreeRezirRoll& mRoll;
};

// ------------------------------------------------------------------ creation

template <std::size_t N>
FreeRezirRoll<N>::FreeRezirRoll(const std::string& name, const DeclarativeUI::ParamList& params, uint32_t rows,
                                uint32_t trackMaxLength, int32_t minMidiNote)
    : SmartComponent(name),
      IViewControlledWithParamList(params.generator, this,
                                   params.WithParamNames(RollParams::FreeRezirRollRoleNames())),
      mRows(rows),
      mTrackMaxLength(trackMaxLength),
      mMinNote(minMidiNote)
{
    // An id of -1 means that the role is not bound to a parameter. Size then stays 0 and the check
    // below throws, so later code may use the controller of kData without testing it.
    const int dataId = GetOrderedId(kData);
    int32_t size = 0;
    if (dataId != -1)
        size = GetParameterController(dataId)->GetDataSize();
    // The block is packed and unpacked with the fixed size kDataSize, so a parameter of another
    // size is refused here and not at the first write.
    if (size != static_cast<int32_t>(kDataSize))
        throw CException("data param must be size of " + std::to_string(kDataSize) + " because you have specified " +
                             std::to_string(N) + " notes, you can change it with the attribute 'nb-notes'.",
                         kSource, __LINE__);
    mListeners.reserve(8);
}

template <std::size_t N>
FreeRezirRoll<N>::~FreeRezirRoll()
{
    // Stopped before anything is taken apart, because timerCallback reads the range and asks for
    // repaints.
    stopTimer();
    // The listeners that outlive the roll must not call it.
    for (Listener* l : mListeners)
        l->mRoll = nullptr;
    mListeners.clear();
}

template <std::size_t N>
FreeRezirRoll<N>* FreeRezirRoll<N>::Create(const XmlNode* node, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    DeclarativeUI::ParamList params(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    const int rows = GetIntAttributeWithMax("rows-count", node, style, 128, INT_MAX);
    const int minNote = GetIntAttributeWithMax("min-midi-note", node, style, 0, INT_MAX);
    const int trackMaxLength = GetIntAttributeWithMax("track-max-length", node, style, 32, INT_MAX);
    if (rows < 1 || rows > 128)
        throw CException("Number of rows should be between 1 and 128 to be a valid rezir roll", kSource, __LINE__);
    // The highest row must stay a MIDI note up to 127. With 48 rows the lowest note can be at most
    // 80, since 80 + 48 = 128 makes the top row 127; with 128 rows it can be 0 and nothing else.
    if (rows + minNote > 128)
        throw CException("Minimum midi note should be smaller than 128 - " + std::to_string(rows), kSource, __LINE__);
    if (minNote < 0)
        throw CException("Minimum midi note should positive or null", kSource, __LINE__);
    if (trackMaxLength < 0)
        throw CException("Track length note should positive or null", kSource, __LINE__);
    // The smart pointer owns the roll while the colours are read, so an exception there frees it.
    // The plain pointer returned at the end passes ownership to the caller.
    std::unique_ptr<FreeRezirRoll> roll(new FreeRezirRoll(name, params, static_cast<uint32_t>(rows),
                                                          static_cast<uint32_t>(trackMaxLength), minNote));
    Colours& c = roll->mColours;
    const std::pair<const char*, juce::Colour*> colours[] = {
        {"bg-dark", &c.bgDark},       {"bg-light", &c.bgLight},
        {"col-inactive-color", &c.inactive}, {"lines-color", &c.lines},
        {"notes-color", &c.notes},    {"edited-note-color", &c.editedNote},
        {"track-length-color", &c.trackLength}, {"playback-line-color", &c.playbackLine},
        {"cursor-color", &c.cursor},
    };
    // A colour with no attribute on the node or its style keeps the value it already has in
    // mColours.
    for (const auto& [attribute, member] : colours)
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            *member = AColour::GetColourFromAttribute(a, shared);
    roll->setWantsKeyboardFocus(true);
    roll->SetSharedContext(&shared);
    return roll.release();
}

// ------------------------------------------------------------------ listeners

template <std::size_t N>
void FreeRezirRoll<N>::AddListener(Listener* listener)
{
    // A second entry for the same listener would call it twice for each change and leave one
    // pointer behind after erase, so duplicates are refused.
    if (listener == nullptr || std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
        return;
    mListeners.push_back(listener);
    listener->mRoll = this;
}

template <std::size_t N>
void FreeRezirRoll<N>::RemoveListener(Listener* listener)
{
    const auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end())
        mListeners.erase(it);
    // The back pointer is cleared just when it still points here; a listener that has moved to
    // another roll keeps its new link.
    if (listener != nullptr && listener->mRoll == this)
        listener->mRoll = nullptr;
}

// The loop walks mListeners directly, so OnRangeChanged must not attach or detach listeners on
// this roll: adding or erasing would invalidate the iteration. The same rule holds for the other
// notification loops.
template <std::size_t N>
void FreeRezirRoll<N>::NotifyRange(float start, float end)
{
    for (Listener* l : mListeners)
        l->OnRangeChanged(start, end);
}

template <std::size_t N>
void FreeRezirRoll<N>::NotifyNotes(const Notes& notes)
{
    for (Listener* l : mListeners)
        l->OnNotesChanged(notes);
}

// Takes a range chosen in another view. Nothing is written to the parameter, as the range is view
// state, and the sender is skipped so that it does not receive its own change back.
template <std::size_t N>
void FreeRezirRoll<N>::SetRangeFromListener(Listener* from, float start, float end)
{
    mRangeStart = start;
    mRangeEnd = end;
    for (Listener* l : mListeners)
        if (l != from)
            l->OnRangeChanged(start, end);
    repaint();
}

// Shows a listener's unfinished edit: the notes go to the edit copy and mNotes keeps the state
// from before it. There is no commit here; TakeNotesFromListener is the step that makes the notes
// final.
template <std::size_t N>
void FreeRezirRoll<N>::SetEditedNotesFromListener(Listener* from, const Notes& notes)
{
    mEdit = notes;
    mEditFlag = true;
    mDownStep = mDownRow = 0.0f;
    // The index was found in the previous notes and may mean another note, or none, in the new
    // block.
    mHotNote = -1;
    for (Listener* l : mListeners)
        if (l != from)
            l->OnNotesChanged(mEdit);
    repaint();
}

// Final counterpart of SetEditedNotesFromListener: the notes replace mNotes, close the edit copy
// and are written to the parameter.
template <std::size_t N>
void FreeRezirRoll<N>::TakeNotesFromListener(Listener* from, const Notes& notes)
{
    GestureScope scope(*this);
    mNotes = notes;
    mEditFlag = false;
    CommitNotes(mNotes);
    // Called after the notes are in place, because it looks for the first selected note in mNotes
    // and measures the key moves from there.
    ResetKeyboardAnchor();
    mDownStep = mDownRow = 0.0f;
    mHotNote = -1;
    for (Listener* l : mListeners)
        if (l != from)
            l->OnNotesChanged(mNotes);
    repaint();
}

// ------------------------------------------------------------------ model

template <std::size_t N>
void FreeRezirRoll<N>::BeginCommitGesture()
{
    // Repeated commits inside a scope land here with the gesture already open. Beginning it again
    // would leave the begin and end calls unbalanced.
    if (mGestureOpen)
        return;
    mGestureOpen = true;
    GetParameterController(GetOrderedId(kData))->BeginGesture();
}

template <std::size_t N>
void FreeRezirRoll<N>::EndCommitGesture()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    GetParameterController(GetOrderedId(kData))->EndGesture();
}

// The single way from notes to parameter: pack into mBlock, make sure a gesture is open, write,
// then tell the listeners. Outside any scope the gesture ends at once; inside one it stays open
// until the outermost scope closes.
template <std::size_t N>
void FreeRezirRoll<N>::CommitNotes(const Notes& notes)
{
    FreeRezirRollData::Pack(notes, mBlock.data());
    BeginCommitGesture();
    SetParamData(GetOrderedId(kData), DeclarativeUI::DataView{mBlock.data(), static_cast<int32_t>(kDataSize)}, false);
    if (mGestureDepth == 0)
        EndCommitGesture();
    NotifyNotes(notes);
}

// Pitch is derived again from unsnappedPitch and not from its own last value. Changing through
// several scales therefore loses nothing, and going back to an earlier scale brings back the
// earlier pitches.
template <std::size_t N>
void FreeRezirRoll<N>::SnapNoteToScale(std::size_t index, Notes& notes) const
{
    FreeRezirRollNote& n = notes[index];
    n.pitch = FreeRezirRollData::SnapPitch(n.unsnappedPitch, mScale, mScaleMode);
}

// Besides snapping, this commits the shown notes. Callers such as RemoveMarkedNotes and Transpose
// thus write the parameter through it, which is why actions with several steps run inside a
// GestureScope.
template <std::size_t N>
void FreeRezirRoll<N>::SnapAllToScale()
{
    Notes& shown = ShownNotes();
    for (std::size_t i = 0; i < shown.count; ++i)
        SnapNoteToScale(i, shown);
    CommitNotes(shown);
    repaint();
}

// Deletes notes that were marked by moving their start to mTrackMaxLength + 1. Callers that
// counted their marks pass the number; callers that ran ResolveOverlaps pass 0 and rely on the
// trailing check. It also sorts the block by start, snaps it and commits it, so any index or
// reference into the notes is stale afterwards.
template <std::size_t N>
void FreeRezirRoll<N>::RemoveMarkedNotes(uint32_t count)
{
    Notes& b = ShownNotes();
    if (b.count >= count) {
        std::sort(b.notes.begin(), b.notes.begin() + b.count,
                  [](const FreeRezirRollNote& x, const FreeRezirRollNote& y) { return x.start < y.start; });
        // Marked starts lie behind every start inside the track, so after the sort the marked
        // notes are the last ones and lowering the count removes them.
        b.count -= count;
    }
    const float limit = static_cast<float>(mTrackMaxLength);
    // Picks up marks that nobody counted. With a track of 32 steps a marked note starts at 33, so
    // it is dropped here, as is any last note that starts at 32 or later.
    while (b.count > 0 && b[b.count - 1].start >= limit)
        --b.count;
    mDownStep = mDownRow = 0.0f;
    // The sort may have put another note at this index.
    mHotNote = -1;
    SnapAllToScale();
}

// Besides clearing the flags in mNotes, this collapses the range and its preview to one step,
// which PaintContent then draws as the cursor. It tells listeners about the range but not about
// the notes; that is left to the caller.
template <std::size_t N>
void FreeRezirRoll<N>::DeselectAll(float step)
{
    for (std::size_t i = 0; i < mNotes.count; ++i)
        mNotes[i].SetSelected(false);
    mRangeStart = mRangeEnd = mPreviewStart = mPreviewEnd = step;
    NotifyRange(step, step);
}

// Widens a range until it covers the selected notes. With selectionOnly the given range is ignored
// and the result is the tight span of the selection. The arguments are references, so callers pass
// members such as mRangeStart and have them updated in place.
template <std::size_t N>
void FreeRezirRoll<N>::FitRangeToSelection(float& start, float& end, bool selectionOnly)
{
    // The starting values for selectionOnly are inverted on purpose: if no note is selected, lo
    // stays above hi and the check after the loop turns the range into 0 to 0.
    float lo = selectionOnly ? static_cast<float>(mTrackMaxLength) + 1.0f : std::max(start, 0.0f);
    float hi = selectionOnly ? -1.0f : end;
    const Notes& b = GetShownNotes();
    for (std::size_t i = 0; i < b.count; ++i)
        if (b[i].IsSelected()) {
            lo = std::min(lo, b[i].start);
            hi = std::max(hi, b[i].End());
        }
    if (lo > hi)
        lo = hi = 0.0f;
    start = lo;
    end = hi;
    NotifyRange(start, end);
}

// Takes a pending edit over into mNotes, together with its preview range. Methods that work on
// mNotes call it first, as they would otherwise drop the arrow-key moves made so far. Without an
// open copy it changes nothing.
template <std::size_t N>
void FreeRezirRoll<N>::CommitEditCopy()
{
    if (!mEditFlag)
        return;
    mNotes = mEdit;
    mRangeStart = mPreviewStart;
    mRangeEnd = mPreviewEnd;
    // The key offsets are measured from mNotes, which now contains the move. Left as they were,
    // the next arrow key would apply them a second time.
    mKeyTime = 0.0f;
    mKeyPitch = 0;
    mKeyLength = 0.0f;
    mEditFlag = false;
}

// Starts a new run of arrow keys from the present mNotes. An open edit copy is closed without
// being taken over, so callers that want to keep it run CommitEditCopy beforehand. With nothing
// selected mAnchor is -1 and arrow keys do nothing.
template <std::size_t N>
void FreeRezirRoll<N>::ResetKeyboardAnchor()
{
    mKeyTime = 0.0f;
    mKeyPitch = 0;
    mKeyLength = 0.0f;
    mEditFlag = false;
    mAnchor = -1;
    for (std::size_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].IsSelected()) {
            mAnchor = static_cast<int32_t>(i);
            break;
        }
    // The place of the anchor between two grid lines decides how the arrow keys step: a start of
    // 2.25 gives 0.25 and mOnGrid false.
    mAnchorFraction = mAnchor >= 0 ? Fraction(mNotes[static_cast<std::size_t>(mAnchor)].start) : 0.0f;
    mOnGrid = mAnchorFraction == 0.0f;
}

// Turns a raw drag distance t into a snapped one, where u is how far the dragged edge lies past a
// grid line. The edge may rest either on grid lines or at its own offset u from them. Once the
// drag has gone beyond one step, mDragStarted keeps snapping on even if the pointer comes back.
template <std::size_t N>
float FreeRezirRoll<N>::SnapDrag(float t, float u, bool move)
{
    if (!mDragStarted) {
        if (move) {
            // Before that point a move of 0.2 to 1 step follows the pointer freely, while one
            // under 0.2 goes on to the snapping below.
            if (std::fabs(t) > 1.0f)
                mDragStarted = true;
            else if (std::fabs(t) >= 0.2f || mNoSnap)
                return t;
        } else {
            if (std::fabs(t) <= 1.0f)
                return t;
            mDragStarted = true;
        }
    }
    if (mNoSnap)
        return t;
    const float below = std::floor(t);
    const float v = t - below;
    // Splits one step into three zones. For u = 0.25 the limits are 0.375 and 0.875: a remainder
    // of 0.2 keeps the offset, 0.5 gives below + 0.75, which puts the edge on a grid line, and 0.9
    // gives one full step. For u = 0 this is plain rounding.
    const float w = (1.0f - u) / 2.0f;
    if (v < w)
        return below;
    if (v >= w + 0.5f)
        return below + 1.0f;
    return below + 1.0f - u;
}

// Moves the selected notes of the edit copy by x steps and p semitones as one group. The hot note
// supplies the grid offset; without a valid one the first selected note takes its place, and with
// no selection the result is false.
template <std::size_t N>
bool FreeRezirRoll<N>::MoveSelected(float x, int p)
{
    Notes& b = mEdit;
    if (mHotNote < 0 || static_cast<uint32_t>(mHotNote) >= b.count) {
        mHotNote = -1;
        for (std::size_t i = 0; i < b.count; ++i)
            if (b[i].IsSelected()) {
                mHotNote = static_cast<int32_t>(i);
                break;
            }
        if (mHotNote < 0)
            return false;
    }
    const std::size_t hot = static_cast<std::size_t>(mHotNote);
    // The offset is read from mNotes, the state before the move.
    const float reference = hot < mNotes.count ? mNotes[hot].start : b[hot].start;
    x = SnapDrag(x, Fraction(reference), true);
    const float limit = static_cast<float>(mTrackMaxLength);
    float xMin = -b[hot].start;
    float xMax = limit - b[hot].End();
    int pMin = mMinNote - b[hot].pitch;
    int pMax = mMinNote + static_cast<int>(mRows) - 1 - b[hot].pitch;
    // The group moves as far as its tightest member allows, so distances within it are kept. In a
    // track of 32 steps, notes at 0.5 to 1.5 and 4 to 6 may go left by 0.5 and right by 26.
    for (std::size_t i = 0; i < b.count; ++i)
        if (b[i].IsSelected()) {
            xMin = std::max(xMin, -b[i].start);
            xMax = std::min(xMax, limit - b[i].End());
            pMin = std::max(pMin, mMinNote - b[i].pitch);
            pMax = std::min(pMax, mMinNote + static_cast<int>(mRows) - 1 - b[i].pitch);
        }
    x = std::min(std::max(x, xMin), xMax);
    p = std::min(std::max(p, pMin), pMax);
    for (std::size_t i = 0; i < b.count; ++i)
        if (b[i].IsSelected()) {
            b[i].start += x;
            b[i].pitch = static_cast<uint8_t>(std::clamp(b[i].pitch + p, 0, 128));
            // Both pitches move by the same amount, and SnapNoteToScale then derives the sounding
            // one from the unsnapped one.
            b[i].unsnappedPitch = static_cast<uint8_t>(std::clamp(b[i].unsnappedPitch + p, 0, 128));
            SnapNoteToScale(i, b);
        }
    // A second pass, because every selected note must be at its new place first. Checked during
    // the first pass, a moved note would be cut by selected neighbours that were still waiting to
    // move.
    for (std::size_t i = 0; i < b.count; ++i)
        if (b[i].IsSelected())
            ResolveOverlaps(i);
    // The preview uses the limited x, so the range stays with the notes at a border. mRangeStart
    // and mRangeEnd keep the old values until the edit is taken over.
    mPreviewStart = mRangeStart + x;
    mPreviewEnd = mRangeEnd + x;
    NotifyRange(mPreviewStart, mPreviewEnd);
    return true;
}

// Moves the right edge of each selected note by one shared distance. ApplyKey passes resolve as
// false because MoveSelected, which it calls next, resolves the overlaps.
template <std::size_t N>
void FreeRezirRoll<N>::ResizeSelected(float x, bool resolve)
{
    Notes& b = mEdit;
    float u = 0.0f;
    if (mHotNote >= 0 && static_cast<uint32_t>(mHotNote) < mNotes.count)
        u = Fraction(mNotes[static_cast<std::size_t>(mHotNote)].End());
    x = SnapDrag(x, u, false);
    const float limit = static_cast<float>(mTrackMaxLength);
    for (std::size_t k = b.count; k-- > 0;)
        if (b[k].IsSelected()) {
            // The lower bound stops a drag from shrinking a note below 0.1 step: with length 1 and
            // x = -3 the change is held at -0.9.
            const float change = std::min(std::max(x, 0.1f - b[k].length), limit - b[k].start);
            b[k].length += change;
            if (resolve)
                ResolveOverlaps(k);
        }
}

// Works in steps and rows, with rows counted from the bottom. Each note touched by the box flips
// its selection, so a lasso over selected notes deselects them.
template <std::size_t N>
void FreeRezirRoll<N>::LassoSelect(float x, float y, float w, float h)
{
    Notes& b = mEdit;
    for (std::size_t i = 0; i < b.count; ++i) {
        FreeRezirRollNote& n = b[i];
        const float time = std::min(n.End(), x + w) - std::max(n.start, x);
        const float row = static_cast<float>(n.pitch - mMinNote);
        const float rows = std::min(row + 1.0f, y + h) - std::max(row, y);
        // Flipping is correct because mouseDrag copies mNotes into mEdit before each call. On a
        // copy kept between events, the notes would switch on and off while the pointer moves.
        if (time > 0.0f && rows > 0.0f)
            n.flags ^= FreeRezirRollNote::kSelected;
    }
    float d = std::round(x);
    float e = std::round(x + w);
    // A range that was already open is extended and not replaced. A box from 3.4 to 5.7 rounds to
    // 3 and 6; with an earlier range of 4 to 8 the result is 3 to 8, before FitRangeToSelection
    // widens it to the selected notes.
    if (mRangeStart != mRangeEnd) {
        d = std::min(d, mRangeStart);
        e = std::max(e, mRangeEnd);
    }
    mPreviewStart = d;
    mPreviewEnd = e;
    FitRangeToSelection(mPreviewStart, mPreviewEnd, false);
    repaint();
}

// Makes room for note a among the notes of the same pitch. Unselected notes give way to it, while
// against another selected note it is a itself that is trimmed. Removed notes are just marked, so
// indexes stay valid in the loop and the caller has to run RemoveMarkedNotes to drop them.
template <std::size_t N>
void FreeRezirRoll<N>::ResolveOverlaps(std::size_t a)
{
    Notes& b = ShownNotes();
    if (a >= b.count)
        return;
    for (std::size_t i = 0; i < b.count; ++i) {
        if (i == a)
            continue;
        FreeRezirRollNote& n = b[a];
        FreeRezirRollNote& o = b[i];
        // Notes without length take no part, which includes a itself once trimming has used up its
        // length.
        if (o.pitch != n.pitch || n.length <= 0.0f || o.length <= 0.0f)
            continue;
        // Strict comparisons let notes touch: one that ends at 4 does not overlap one that starts
        // at 4.
        if (!(n.start < o.End() && o.start < n.End()))
            continue;
        if (o.IsSelected()) {
            if (n.start < o.start) {
                n.length = o.start - n.start;
            } else {
                const float end = n.End();
                n.length = end - o.End();
                n.start = o.End();
            }
        } else if (n.start < o.start + 0.1f) {
            // Cutting would leave less than 0.1 step, so the note is marked for removal. An
            // unselected note from 2 to 4 goes if a starts at 2.05; if a starts at 3, the branch
            // below shortens it to 2 to 3.
            o.start = static_cast<float>(mTrackMaxLength) + 1.0f;
        } else {
            o.length = n.start - o.start;
        }
    }
}

// Adds a selected note of one step at the start of the clicked cell, so step 5.7 gives a note from
// 5 to 6. Pitches outside the scale are refused, which is why pitch and unsnappedPitch can start
// out equal. The note is appended at the end, and the caller sorts and commits.
template <std::size_t N>
void FreeRezirRoll<N>::CreateNoteAt(float step, float row)
{
    const int pitch = mMinNote + static_cast<int>(row);
    if (pitch < 0 || pitch > 127 || !FreeRezirRollData::IsInScale(pitch, mScale))
        return;
    const float s = std::floor(step);
    uint32_t marked = 0;
    for (std::size_t i = 0; i < mNotes.count; ++i)
        // The notes shown in this cell of the row give way, whatever pitch they were snapped from.
        if (mNotes[i].pitch == pitch && std::floor(mNotes[i].start) == s) {
            mNotes[i].start = static_cast<float>(mTrackMaxLength) + 1.0f;
            ++marked;
        }
    if (marked > 0)
        RemoveMarkedNotes(marked);
    // Tested after the old notes of the cell are gone, so that a full block can still have a note
    // replaced.
    if (mNotes.IsFull())
        return;
    FreeRezirRollNote& n = mNotes[mNotes.count++];
    n = FreeRezirRollNote{};
    n.start = s;
    n.length = 1.0f;
    n.pitch = n.unsnappedPitch = static_cast<uint8_t>(pitch);
    n.velocity = 100;
    n.channel = 0;
    n.flags = FreeRezirRollNote::kSelected;
    mRangeStart = mPreviewStart = s;
    mRangeEnd = mPreviewEnd = s + 1.0f;
    NotifyRange(mRangeStart, mRangeEnd);
}

// Any open edit copy is thrown away and the selected notes are removed from mNotes. The flag and
// key offsets have to go first, since the clean-up works on the shown notes.
template <std::size_t N>
void FreeRezirRoll<N>::DeleteSelected()
{
    if (mEditFlag) {
        mKeyTime = 0.0f;
        mKeyPitch = 0;
        mKeyLength = 0.0f;
        mEditFlag = false;
    }
    uint32_t marked = 0;
    for (std::size_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].IsSelected()) {
            mNotes[i].start = static_cast<float>(mTrackMaxLength) + 1.0f;
            ++marked;
        }
    RemoveMarkedNotes(marked);
    // The range collapses to its start, leaving the cursor where the deleted notes began.
    mRangeEnd = mPreviewStart = mPreviewEnd = mRangeStart;
    NotifyRange(mRangeStart, mRangeEnd);
    CommitNotes(mNotes);
}

// Copies what is on screen, so a pending arrow-key edit is copied in its moved state, measured
// from the preview range. The edit itself stays open.
template <std::size_t N>
void FreeRezirRoll<N>::CopySelection()
{
    mClipboard.count = 0;
    const float b = mEditFlag ? mPreviewStart : mRangeStart;
    const Notes& shown = GetShownNotes();
    for (std::size_t i = 0; i < shown.count; ++i)
        if (shown[i].IsSelected() && !mClipboard.IsFull()) {
            FreeRezirRollNote n = shown[i];
            // Starts are kept relative to the range, so Paste can put the notes at any step: with
            // a range from 4, a note at 5.5 is stored as 1.5.
            n.start -= b;
            mClipboard[mClipboard.count++] = n;
        }
    // The span is that of the range and not of the notes, so empty steps at either end of the
    // range count as well.
    mClipboardSpan = mEditFlag ? mPreviewEnd - mPreviewStart : mRangeEnd - mRangeStart;
}

// Inserts the clipboard at the start of the range. The notes present are deselected first and the
// pasted ones keep their selected flag; through ResolveOverlaps, old notes therefore give way to
// new ones.
template <std::size_t N>
void FreeRezirRoll<N>::Paste(bool deselect)
{
    CommitEditCopy();
    const float b = mRangeStart;
    DeselectAll(b);
    const float limit = static_cast<float>(mTrackMaxLength);
    for (std::size_t i = 0; i < mClipboard.count && !mNotes.IsFull(); ++i) {
        if (!mClipboard[i].IsSelected())
            continue;
        FreeRezirRollNote n = mClipboard[i];
        n.start += b;
        if (n.start >= limit)
            break;
        const std::size_t index = mNotes.count++;
        mNotes[index] = n;
        SnapNoteToScale(index, mNotes);
        ResolveOverlaps(index);
    }
    // Sorts the appended notes into place and drops the old ones that ResolveOverlaps marked.
    RemoveMarkedNotes(0);
    if (deselect) {
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].SetSelected(false);
        mRangeStart = mRangeEnd = mPreviewStart = mPreviewEnd = b;
        NotifyRange(b, b);
    }
    CommitNotes(mNotes);
    mRangeEnd = mRangeStart + mClipboardSpan;
}

// Repeats the selection right after the range, or the whole pattern when nothing is selected. The
// second case also doubles the track length up to its maximum. It reads mNotes, so a pending edit
// must be taken over before the call. The previous clipboard is replaced.
template <std::size_t N>
void FreeRezirRoll<N>::Duplicate()
{
    bool selected = false;
    for (std::size_t i = 0; i < mNotes.count && !selected; ++i)
        selected = mNotes[i].IsSelected();
    int32_t length = 0;
    bool deselect = false;
    if (selected) {
        FitRangeToSelection(mRangeStart, mRangeEnd, false);
        length = mTrackLength;
    } else {
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].SetSelected(true);
        // The range is set to the full track and not to the outer notes, so the copy keeps its
        // place in the bar. With length 16 of 32, a note at 3 is repeated at 19 and the track
        // becomes 32 long.
        mRangeStart = 0.0f;
        mRangeEnd = static_cast<float>(mTrackLength);
        length = std::min(static_cast<int32_t>(mTrackMaxLength), 2 * mTrackLength);
        deselect = true;
    }
    CopySelection();
    // Paste inserts at the start of the range, so moving the start to the end puts the copy
    // directly behind the original.
    mRangeStart = mRangeEnd;
    Paste(deselect);
    if (length > 0 && length <= static_cast<int32_t>(mTrackMaxLength)) {
        // The parameter is normalised as (length - 1) / (maximum - 1): 24 of 32 steps is written
        // as 23 / 31. UpdateViewFromModel adds the 1 back to the value index. A maximum of 1 is
        // handled apart to avoid dividing by zero.
        mTrackLength = length;
        const int id = GetOrderedId(kTrackLength);
        if (id != -1)
            SetParamValue(id,
                          mTrackMaxLength == 1 ? 0.0f
                                               : static_cast<float>(length - 1) /
                                                     static_cast<float>(mTrackMaxLength - 1),
                          false);
    }
    repaint();
}

// Shifts all notes or none, selected or not. One note that would leave the rows blocks the whole
// move, so intervals are kept: with rows 36 to 83, a note at 80 rejects a shift of 5.
template <std::size_t N>
void FreeRezirRoll<N>::Transpose(int n)
{
    CommitEditCopy();
    const int top = mMinNote + static_cast<int>(mRows) - 1;
    bool fits = true;
    for (std::size_t i = 0; i < mNotes.count && fits; ++i) {
        const int p = mNotes[i].unsnappedPitch + n;
        fits = p >= mMinNote && p <= top;
    }
    if (fits) {
        for (std::size_t i = 0; i < mNotes.count; ++i) {
            mNotes[i].pitch = static_cast<uint8_t>(mNotes[i].pitch + n);
            mNotes[i].unsnappedPitch = static_cast<uint8_t>(mNotes[i].unsnappedPitch + n);
        }
        // Snapping after the shift matters, because a pitch that fits the scale may not fit it n
        // semitones away.
        SnapAllToScale();
    }
    repaint();
}

// Stretches each selected note to the next later start, or to the end of the track for the last
// one. With nothing selected, all notes are selected and treated. It reads mNotes, so callers take
// over a pending edit first.
template <std::size_t N>
void FreeRezirRoll<N>::Legato()
{
    bool selected = false;
    for (std::size_t i = 0; i < mNotes.count && !selected; ++i)
        selected = mNotes[i].IsSelected();
    if (!selected) {
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].SetSelected(true);
        const int id = GetOrderedId(kTrackLength);
        if (id != -1)
            SetParamValue(id,
                          mTrackMaxLength <= 1 ? 0.0f
                                               : static_cast<float>(mTrackLength - 1) /
                                                     static_cast<float>(mTrackMaxLength - 1),
                          false);
    }
    // Each note in block order; the clean-up sorts the block again after
    // every note, so the walk goes on from the same index.
    for (std::size_t i = 0; i < mNotes.count; ++i) {
        FreeRezirRollNote& n = mNotes[i];
        if (!n.IsSelected())
            continue;
        // A selected follower is preferred and an unselected one is the second choice; -1 means
        // not found. Later starts are required, so the notes of a chord all reach the same target:
        // starts 0, 0 and 2 in a track of 16 give lengths 2, 2 and 14. The search runs forward
        // from i, so it relies on start order.
        float next = -1.0f;
        for (std::size_t j = i + 1; j < mNotes.count && next < 0.0f; ++j)
            if (mNotes[j].IsSelected() && mNotes[j].start > n.start)
                next = mNotes[j].start;
        for (std::size_t j = i + 1; j < mNotes.count && next < 0.0f; ++j)
            if (mNotes[j].start > n.start)
                next = mNotes[j].start;
        if (next >= 0.0f)
            n.length = next - n.start;
        else if (n.start < static_cast<float>(mTrackLength))
            n.length = static_cast<float>(mTrackLength) - n.start;
        ResolveOverlaps(i);
        RemoveMarkedNotes(0);
    }
    CommitNotes(mNotes);
    FitRangeToSelection(mRangeStart, mRangeEnd, false);
    repaint();
}

// Makes the snapped pitches the new originals, so a later change of scale starts from these and
// can no longer restore the earlier ones. Notes that the scale brought to one pitch may overlap,
// hence the call for each note.
template <std::size_t N>
void FreeRezirRoll<N>::ApplyScale()
{
    CommitEditCopy();
    for (std::size_t i = 0; i < mNotes.count; ++i) {
        mNotes[i].unsnappedPitch = mNotes[i].pitch;
        ResolveOverlaps(i);
    }
    CommitNotes(mNotes);
    repaint();
    ResetKeyboardAnchor();
}

// The edit copy is closed before the count is set to 0; the other way round, it would bring its
// notes back into mNotes.
template <std::size_t N>
void FreeRezirRoll<N>::Clear()
{
    CommitEditCopy();
    mNotes.count = 0;
    ResetKeyboardAnchor();
    CommitNotes(mNotes);
    repaint();
}

// ------------------------------------------------------------------ geometry

template <std::size_t N>
float FreeRezirRoll<N>::StepWidth() const
{
    return mTrackMaxLength == 0 ? 0.0f : static_cast<float>(getWidth()) / static_cast<float>(mTrackMaxLength);
}

// The division is valid because Create accepts no fewer than one row.
template <std::size_t N>
float FreeRezirRoll<N>::RowHeight() const
{
    return static_cast<float>(getHeight()) / static_cast<float>(mRows);
}

template <std::size_t N>
float FreeRezirRoll<N>::StepAt(float x) const
{
    return getWidth() <= 0 ? 0.0f : static_cast<float>(mTrackMaxLength) * x / static_cast<float>(getWidth());
}

// Rows count upwards from the bottom edge while y grows downwards. With 48 rows on 480 pixels, y =
// 470 gives row 1 and y = 0 gives 48.
template <std::size_t N>
float FreeRezirRoll<N>::RowAt(float y) const
{
    const float h = static_cast<float>(getHeight());
    return h <= 0.0f ? 0.0f : static_cast<float>(mRows) * (h - y) / h;
}

// Repaints a narrow full-height strip for a line at this step. It reaches from 2 units left to 8
// units right of it, which covers the cursor drawn by PaintContent with 1.5 units on each side.
template <std::size_t N>
void FreeRezirRoll<N>::RepaintStrip(float step)
{
    const float scale = GetScaleFactor();
    repaint(static_cast<int>(std::floor(step * StepWidth() - 2.0f * scale)), 0,
            static_cast<int>(std::ceil(10.0f * scale)) + 1, getHeight());
}

// Turns a parameter id into its role, the position that the Param values stand for. Unbound roles
// share the id -1, so that id is refused and not matched to the first of them.
template <std::size_t N>
int FreeRezirRoll<N>::ParamIndexOf(int paramId) const
{
    const std::vector<int>& ids = GetOrderedIds();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == paramId && paramId != -1)
            return static_cast<int>(i);
    return -1;
}

// ------------------------------------------------------------------ parameters

template <std::size_t N>
void FreeRezirRoll<N>::UpdateViewFromModel(int paramId)
{
    const int index = ParamIndexOf(paramId);
    if (index < 0)
        return;
    DeclarativeUI::IParameterController& c = *GetParameterController(paramId);
    switch (static_cast<Param>(index)) {
    case kIsRunning: {
        const bool running = c.GetValue() >= 0.5f;
        if (running != mRunning) {
            mRunning = running;
            RepaintStrip(mPlayPosition);
        }
        break;
    }
    case kPosition: {
        const float position = c.GetValue() * static_cast<float>(mTrackMaxLength);
        if (position != mPlayPosition) {
            // Both strips are needed: the first erases the line at the old position, the second
            // draws it at the new one.
            RepaintStrip(mPlayPosition);
            mPlayPosition = position;
            RepaintStrip(mPlayPosition);
        }
        break;
    }
    case kData: {
        const DeclarativeUI::DataView d = c.GetData();
        // Missing data counts as zero bytes and longer data is cut to the block. The rest is
        // filled with zeros, so nothing of the previous block is left behind a short one.
        const std::size_t n =
            d.data == nullptr || d.size <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(d.size), kDataSize);
        std::copy_n(d.data, n, mBlock.begin());
        std::fill(mBlock.begin() + static_cast<std::ptrdiff_t>(n), mBlock.end(), uint8_t{0});
        // A block from a preset or a host state may claim more notes than
        // it has room for: only the records that exist are read.
        FreeRezirRollData::Unpack(mBlock.data(), kDataSize, mNotes);
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].SetSelected(false);
        mRangeStart = mRangeEnd = mPreviewStart = mPreviewEnd = 0.0f;
        NotifyRange(0.0f, 0.0f);
        // New data ends any edit in progress. The open copy was based on the old notes and would
        // overwrite the loaded ones if it were taken over.
        mEditFlag = false;
        mDownStep = mDownRow = 0.0f;
        mHotNote = -1;
        NotifyNotes(mNotes);
        NotifyRange(0.0f, 0.0f);
        repaint();
        break;
    }
    case kTrackLength: {
        const int32_t length = c.GetValueIndex() + 1;
        if (length != mTrackLength) {
            const float sw = StepWidth();
            const float scale = GetScaleFactor();
            // Just the area between the old and the new end changes, plus a margin for the line.
            // From 16 to 20 steps at 10 pixels each and scale 1, the strip starts at 158 and is 51
            // pixels wide.
            const float x = static_cast<float>(std::min(length, mTrackLength)) * sw - 2.0f * scale;
            const float w = static_cast<float>(std::abs(length - mTrackLength)) * sw + 10.0f * scale;
            mTrackLength = length;
            repaint(static_cast<int>(std::floor(x)), 0, static_cast<int>(std::ceil(w)) + 1, getHeight());
        }
        break;
    }
    case kScale:
    case kScaleMode: {
        // Out-of-range indexes from a preset are held to the tables.
        if (index == kScale)
            mScale = FreeRezirRollData::ClampScaleIndex(c.GetValueIndex());
        else
            mScaleMode = std::clamp(c.GetValueIndex(), 0, 3);
        GestureScope scope(*this);
        SnapAllToScale();
        repaint();
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------ mouse

template <std::size_t N>
void FreeRezirRoll<N>::HitTest(const juce::MouseEvent& e)
{
    // Finds the note under the pointer and derives from it and the modifier keys what a drag would
    // do. It looks in mNotes, the state that mouseDown builds its copy from.
    const float step = StepAt(e.position.x);
    const float row = RowAt(e.position.y);
    if (mHoveredNoteSignal)
        (*mHoveredNoteSignal)(static_cast<int>(row) + mMinNote);
    mHotNote = -1;
    const int pitch = mMinNote + static_cast<int>(std::floor(row));
    for (std::size_t i = 0; i < mNotes.count; ++i) {
        const FreeRezirRollNote& n = mNotes[i];
        if (n.pitch == pitch && n.start <= step && step < n.End()) {
            mHotNote = static_cast<int32_t>(i);
            break;
        }
    }
    if (mHotNote < 0) {
        // A running lasso is kept, since mouseUp still needs the mode; it is mouseUp that resets
        // it.
        if (mEditMode != kLasso)
            mEditMode = kNone;
        return;
    }
    const FreeRezirRollNote& hot = mNotes[static_cast<std::size_t>(mHotNote)];
    if (hot.length == 0.0f)
        return;
    if (e.mods.isAltDown()) {
        mEditMode = kVelocity;
        return;
    }
    if (e.mods.isShiftDown()) {
        mEditMode = kShiftClick;
        return;
    }
    const float w = hot.length * StepWidth();
    // Edge zones take 30 percent of the note but at most 15 scaled pixels, so a middle part for
    // moving remains. A note 30 pixels wide has zones of 9 pixels, one of 100 pixels has zones of
    // 15.
    const float zone = std::min(0.3f * w, 15.0f * GetScaleFactor());
    const float x = e.position.x - hot.start * StepWidth();
    mEditMode = x < zone ? kLeftEdge : (x >= w - zone ? kRightEdge : kMove);
}

template <std::size_t N>
void FreeRezirRoll<N>::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const int32_t before = mHotNote;
    HitTest(e);
    switch (mEditMode) {
    case kLeftEdge:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case kRightEdge:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case kMove:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case kVelocity:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
    // Flags and listeners are touched just when the pointer reaches another note or leaves one,
    // and not on every movement.
    if (before != mHotNote) {
        Notes& shown = ShownNotes();
        if (before >= 0 && static_cast<uint32_t>(before) < shown.count)
            shown[static_cast<std::size_t>(before)].flags &= static_cast<uint8_t>(~FreeRezirRollNote::kHovered);
        if (mHotNote >= 0 && static_cast<uint32_t>(mHotNote) < shown.count)
            shown[static_cast<std::size_t>(mHotNote)].flags |= FreeRezirRollNote::kHovered;
        NotifyNotes(shown);
    }
}

template <std::size_t N>
void FreeRezirRoll<N>::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    // The value -1 tells the receivers that no note is hovered.
    if (mHoveredNoteSignal)
        (*mHoveredNoteSignal)(-1);
}

template <std::size_t N>
void FreeRezirRoll<N>::mouseDown(const juce::MouseEvent& e)
{
    // Arrow-key moves still pending in the copy become part of mNotes before the hit test, which
    // would otherwise look for the notes at their old places.
    CommitEditCopy();
    SmartComponent::mouseDown(e);
    HitTest(e);
    mDownStep = StepAt(e.position.x);
    mDownRow = RowAt(e.position.y);
    mDownY = e.position.y;
    mDragStarted = false;
    for (std::size_t i = 0; i < mNotes.count; ++i)
        mNotes[i].flags &= static_cast<uint8_t>(~(FreeRezirRollNote::kHighlighted | FreeRezirRollNote::kHovered));
    const bool shift = e.mods.isShiftDown();
    if (mEditMode != kNone && mHotNote >= 0) {
        // Pressing a selected note without shift leaves the selection alone, so that a whole group
        // can be dragged by any of its notes. An unselected note replaces the selection, or joins
        // it with shift.
        FreeRezirRollNote& hot = mNotes[static_cast<std::size_t>(mHotNote)];
        if (hot.IsSelected()) {
            if (shift && mEditMode == kShiftClick) {
                hot.SetSelected(false);
                FitRangeToSelection(mRangeStart, mRangeEnd, true);
                mHotNote = -1;
            }
        } else if (!shift) {
            DeselectAll(0.0f);
            hot.SetSelected(true);
            mRangeStart = hot.start;
            mRangeEnd = hot.End();
            NotifyRange(mRangeStart, mRangeEnd);
        } else {
            hot.SetSelected(true);
            if (mRangeStart == mRangeEnd) {
                mRangeStart = hot.start;
                mRangeEnd = hot.End();
            }
            NotifyRange(mRangeStart, mRangeEnd);
        }
    } else if (mEditMode == kNone) {
        const float d = std::round(mDownStep);
        if (shift) {
            if (mRangeStart != mRangeEnd) {
                // Shift moves the nearer end of the range to the click. For 4 to 8, a click at 10
                // gives 4 to 10 and one at 5 gives 5 to 8.
                if (std::fabs(mRangeStart - d) >= std::fabs(mRangeEnd - d))
                    mRangeEnd = d;
                else
                    mRangeStart = d;
            } else if (mRangeStart <= d) {
                mRangeEnd = d;
            } else {
                mRangeStart = d;
            }
            FitRangeToSelection(mRangeStart, mRangeEnd, false);
        } else {
            DeselectAll(d);
        }
    }
    mEditFlag = true;
    mPreviewFlag = mEditMode == kMove;
    mPreviewStart = mRangeStart;
    mPreviewEnd = mRangeEnd;
    // Copied after the selection has been changed, so the drag works on the same selected notes as
    // mNotes.
    mEdit = mNotes;
    NotifyNotes(mNotes);
    repaint();
}

template <std::size_t N>
void FreeRezirRoll<N>::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    mNoSnap = e.mods.isAltDown();
    // Each event starts again from the state at the press and applies the whole distance since
    // then. Nothing adds up between events, and a note that was cut or pushed out by the dragged
    // one returns as soon as it has passed. Marked notes stay in the copy, so indexes agree with
    // mNotes.
    mEdit = mNotes;
    const float step = StepAt(e.position.x);
    const float row = RowAt(e.position.y);
    const float t = step - mDownStep;
    const float rowsMoved = row - mDownRow;
    if (e.mods.isRightButtonDown())
        return;
    bool changed = true;
    const bool hotValid = mHotNote >= 0 && static_cast<uint32_t>(mHotNote) < mNotes.count;
    switch (mEditMode) {
    case kLeftEdge: {
        const float u = hotValid ? Fraction(mNotes[static_cast<std::size_t>(mHotNote)].start) : 0.0f;
        const float s = SnapDrag(t, u, false);
        for (std::size_t i = 0; i < mEdit.count; ++i) {
            FreeRezirRollNote& n = mEdit[i];
            if (!n.IsSelected())
                continue;
            // The right end stays fixed, as the length loses what the start gains. The start stops
            // 0.1 step before the end and at step 0: a note at 2 with length 1, dragged by 2,
            // starts at 2.9 with length 0.1.
            float shift = s;
            if (n.End() - (n.start + s) < 0.1f)
                shift = n.length - 0.1f;
            if (n.start + s < 0.0f)
                shift = -n.start;
            n.start += shift;
            n.length -= shift;
            ResolveOverlaps(i);
        }
        break;
    }
    case kRightEdge:
        ResizeSelected(t, true);
        break;
    case kMove:
        if (e.mods.isCommandDown()) {
            // With the command key the drag copies: duplicates are appended as the selected notes
            // and the originals are deselected and stay. The count is fixed beforehand so that the
            // loop does not copy its own copies.
            const uint32_t committed = mEdit.count;
            for (std::size_t i = 0; i < committed && !mEdit.IsFull(); ++i)
                if (mEdit[i].IsSelected()) {
                    mEdit[mEdit.count++] = mEdit[i];
                    mEdit[i].SetSelected(false);
                }
        }
        changed = MoveSelected(t, static_cast<int>(rowsMoved));
        break;
    case kVelocity: {
        const float h = static_cast<float>(std::max(getHeight(), 1));
        // Dragging up raises the velocity. On a height of 400 pixels, 10 pixels change it by 63.
        // The clamp below starts at 1 because velocity 0 means note off in MIDI.
        const int change = static_cast<int>(-std::round(e.position.y - mDownY) * 2540.0f / h);
        for (std::size_t i = 0; i < mEdit.count; ++i)
            if (mEdit[i].IsSelected())
                mEdit[i].velocity = static_cast<uint8_t>(std::clamp(mEdit[i].velocity + change, 1, 127));
        break;
    }
    // Drags that began on empty ground end up here and become a lasso, and so do drags after a
    // shift-click.
    default:
        mEditMode = kLasso;
        mPreviewFlag = true;
        mLassoX = std::min(mDownStep, step);
        mLassoY = std::min(mDownRow, row);
        mLassoW = std::fabs(step - mDownStep);
        mLassoH = std::fabs(row - mDownRow);
        LassoSelect(mLassoX, mLassoY, mLassoW, mLassoH);
        break;
    }
    NotifyNotes(mEdit);
    if (mHoveredNoteSignal) {
        if (mHotNote >= 0 && static_cast<uint32_t>(mHotNote) < mEdit.count)
            (*mHoveredNoteSignal)(mEdit[static_cast<std::size_t>(mHotNote)].pitch);
        else
            (*mHoveredNoteSignal)(static_cast<int>(row) + mMinNote);
    }
    if (changed)
        repaint();
}

template <std::size_t N>
void FreeRezirRoll<N>::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    GestureScope scope(*this);
    // Measured before the switch, because RemoveMarkedNotes sets mDownStep and mDownRow to 0.
    const float dx = StepAt(e.position.x) - mDownStep;
    const float dy = RowAt(e.position.y) - mDownRow;
    mDragStarted = false;
    mEditFlag = false;
    mPreviewFlag = false;
    switch (mEditMode) {
    case kLeftEdge:
    case kRightEdge:
        if (dx != 0.0f) {
            mNotes = mEdit;
            RemoveMarkedNotes(0);
            CommitNotes(mNotes);
        }
        break;
    case kMove:
        // A plain click moves nothing, so the copy is discarded and the parameter is not written.
        // A vertical drag counts from one full row on, matching the whole rows passed to
        // MoveSelected.
        if (dx != 0.0f || static_cast<int>(dy) != 0) {
            mNotes = mEdit;
            RemoveMarkedNotes(0);
            CommitNotes(mNotes);
            mRangeStart = std::max(mPreviewStart, 0.0f);
            mRangeEnd = std::min(mPreviewEnd, static_cast<float>(mTrackMaxLength));
            NotifyRange(mRangeStart, mRangeEnd);
        }
        break;
    case kLasso:
        mRangeStart = mPreviewStart;
        mRangeEnd = mPreviewEnd;
        mNotes = mEdit;
        CommitNotes(mNotes);
        break;
    case kVelocity:
        if (dy != 0.0f) {
            mNotes = mEdit;
            CommitNotes(mNotes);
        }
        break;
    default:
        break;
    }
    if (mEditMode == kLeftEdge || mEditMode == kRightEdge || mEditMode == kMove || mEditMode == kLasso ||
        mEditMode == kVelocity)
        repaint();
    // HitTest leaves the lasso mode alone, so without this reset the next movement would still
    // count as a lasso.
    if (mEditMode == kLasso)
        mEditMode = kNone;
    ResetKeyboardAnchor();
}

template <std::size_t N>
void FreeRezirRoll<N>::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    GestureScope scope(*this);
    // The press that came with the second click opened an edit copy equal to
    // the notes: the double-click works on the notes themselves.
    CommitEditCopy();
    HitTest(e);
    if (mHotNote < 0) {
        CreateNoteAt(StepAt(e.position.x), RowAt(e.position.y));
        RemoveMarkedNotes(0);
    } else {
        // Double-clicking an existing note deletes it: it is marked, and the next call removes
        // exactly one.
        mNotes[static_cast<std::size_t>(mHotNote)].start = static_cast<float>(mTrackMaxLength) + 1.0f;
        RemoveMarkedNotes(1);
    }
    ResetKeyboardAnchor();
    CommitNotes(mNotes);
    // The double-click was the gesture: the release that follows it must not
    // bring back the copy its press made.
    mEditMode = kNone;
    mEdit = mNotes;
    repaint();
}

// ------------------------------------------------------------------ keyboard

template <std::size_t N>
void FreeRezirRoll<N>::ApplyKey()
{
    // Rebuilds the edit copy from mNotes and the summed key offsets on every press, so rounding
    // does not pile up and notes covered on the way come back. The former copy is kept for
    // keyPressed to see whether anything moved.
    mPreviousEdit = mEdit;
    mEdit = mNotes;
    mEditFlag = true;
    // The offsets are exact already; drag snapping would swallow the fine steps.
    mNoSnap = true;
    ResizeSelected(mKeyLength, false);
    MoveSelected(mKeyTime, mKeyPitch);
    RemoveMarkedNotes(0);
}

template <std::size_t N>
bool FreeRezirRoll<N>::keyPressed(const juce::KeyPress& key)
{
    GestureScope scope(*this);
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Letters may arrive in either case, so the shortcuts compare the upper-case code.
    const int upper = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
    if (mods.isCommandDown()) {
        switch (upper) {
        case 'A':
            CommitEditCopy();
            for (std::size_t i = 0; i < mNotes.count; ++i)
                mNotes[i].SetSelected(true);
            FitRangeToSelection(mRangeStart, mRangeEnd, true);
            ResetKeyboardAnchor();
            // Selecting all tells the listeners but does not write the data parameter.
            NotifyNotes(mNotes);
            repaint();
            return true;
        case 'C':
            CopySelection();
            repaint();
            return true;
        case 'D':
            CommitEditCopy();
            Duplicate();
            ResetKeyboardAnchor();
            repaint();
            return true;
        case 'V':
            Paste(false);
            ResetKeyboardAnchor();
            repaint();
            return true;
        case 'X':
            CopySelection();
            DeleteSelected();
            ResetKeyboardAnchor();
            repaint();
            return true;
        default:
            break;
        }
    }
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) {
        DeleteSelected();
        ResetKeyboardAnchor();
        repaint();
        return true;
    }
    const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    if (!vertical && !horizontal) {
        repaint();
        // Returning false lets JUCE offer the key to other components.
        return false;
    }
    if (mAnchor < 0 || static_cast<uint32_t>(mAnchor) >= mNotes.count)
        return false;
    const float savedTime = mKeyTime;
    const int32_t savedPitch = mKeyPitch;
    const float savedLength = mKeyLength;
    const float savedFraction = mAnchorFraction;
    const bool savedGrid = mOnGrid;
    if (vertical) {
        const int amount = mods.isShiftDown() ? 12 : 1;
        mKeyPitch += code == juce::KeyPress::upKey ? amount : -amount;
    } else {
        const float sign = code == juce::KeyPress::rightKey ? 1.0f : -1.0f;
        if (mods.isShiftDown()) {
            mKeyLength += sign * (mods.isAltDown() ? 0.025f : 1.0f);
        } else if (mods.isAltDown()) {
            mKeyTime += sign * 0.025f;
            // A fine step changes the place between the grid lines, so the fraction is taken again
            // from the new start for the plain steps that follow.
            mAnchorFraction = Fraction(mKeyTime + mNotes[static_cast<std::size_t>(mAnchor)].start);
            mOnGrid = mAnchorFraction == 0.0f;
        } else if (mAnchorFraction != 0.0f) {
            // Plain arrows alternate between grid lines and the note's own offset. A start of 2.25
            // goes right to 3, 3.25 and 4, and left to 2, 1.25 and 1. A note on the grid takes the
            // branch below and moves by whole steps.
            const float d = mAnchorFraction;
            if (sign > 0.0f)
                mKeyTime += mOnGrid ? d : 1.0f - d;
            else
                mKeyTime += mOnGrid ? d - 1.0f : -d;
            mOnGrid = !mOnGrid;
        } else {
            mKeyTime += sign;
            mOnGrid = true;
        }
    }
    ApplyKey();
    bool differs = mEdit.count != mPreviousEdit.count;
    for (std::size_t i = 0; i < mEdit.count && !differs; ++i)
        differs = !SameNotes(mEdit[i], mPreviousEdit[i]);
    if (!differs) {
        // A blocked move does not accumulate.
        mKeyTime = savedTime;
        mKeyPitch = savedPitch;
        mKeyLength = savedLength;
        mAnchorFraction = savedFraction;
        mOnGrid = savedGrid;
    }
    mNoSnap = false;
    // The moved copy is written while mNotes keeps the state from before the run. CommitEditCopy
    // takes it over at the next action that needs it.
    CommitNotes(mEdit);
    repaint();
    return true;
}

// ------------------------------------------------------------------ lifecycle and painting

template <std::size_t N>
void FreeRezirRoll<N>::UpdateAfterChildrenLoading()
{
    startTimer(static_cast<int>(kCursorPeriodMs));
}

template <std::size_t N>
void FreeRezirRoll<N>::InitAfterAllGUILoaded()
{
    // The root is picked up once for finding the popup later, and the shared context is then let
    // go so that it is not used after loading.
    if (mShared != nullptr)
        mRoot = mShared->mRootComponent;
    mShared = nullptr;
}

template <std::size_t N>
void FreeRezirRoll<N>::timerCallback()
{
    // Refreshes just the strip around the cursor, and nothing while the roll is not on screen.
    if (isShowing())
        RepaintStrip(GetShownRange().first);
}

template <std::size_t N>
juce::Colour FreeRezirRoll<N>::GetNoteColour(float v) const
{
    // Velocity sets how strong the colour is: the faintest note keeps 20 percent of the saturation
    // and 60 percent of the brightness. At v = 0.5 the factors are 0.6 and 0.8.
    const juce::Colour base = mColours.notes;
    return juce::Colour::fromHSV(base.getHue(), std::min(1.0f, base.getSaturation() * (0.8f * v + 0.2f)),
                                 std::min(1.0f, base.getBrightness() * (0.4f * v + 0.6f)), base.getFloatAlpha());
}

template <std::size_t N>
void FreeRezirRoll<N>::PaintContent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float sw = StepWidth();
    const float rh = RowHeight();
    const float scale = GetScaleFactor();
    const int top = mMinNote + static_cast<int>(mRows) - 1;

    // Background cells: columns of four steps, scale rows tinted, black keys darker.
    const uint32_t columns = mTrackMaxLength / 4;
    // Integer division: 32 steps make 8 columns, and tracks shorter than four steps get no
    // background cells, which also avoids dividing by zero.
    if (columns > 0) {
        const float cw = w / static_cast<float>(columns);
        for (uint32_t j = 0; j < mRows; ++j) {
            const int pitch = top - static_cast<int>(j);
            const bool inScale = mScale != 0 && FreeRezirRollData::IsInScale(pitch, mScale);
            const bool black = FreeRezirRollData::IsBlackKey(pitch);
            for (uint32_t i = 0; i < columns; ++i) {
                juce::Colour c = (i % 2 == 0) ? mColours.bgDark : mColours.bgLight;
                if (inScale)
                    c = c.interpolatedWith(mColours.notes, 0.25f);
                if (black)
                    c = juce::Colour(static_cast<uint8_t>(c.getRed() * 0.8333333f),
                                     static_cast<uint8_t>(c.getGreen() * 0.8333333f),
                                     static_cast<uint8_t>(c.getBlue() * 0.8333333f), c.getAlpha());
                g.setColour(c);
                g.fillRect(static_cast<float>(i) * cw, static_cast<float>(j) * rh, cw, rh);
            }
        }
    }
    // Grid.
    g.setColour(mColours.lines);
    for (uint32_t i = 0; i < mTrackMaxLength; ++i)
        g.fillRect(std::round(static_cast<float>(i) * sw), 0.0f, 1.0f, h);
    for (uint32_t j = 0; j < mRows; ++j)
        g.fillRect(0.0f, std::round(static_cast<float>(j) * rh), w, 1.0f);
    // Cursor.
    const auto [shownStart, shownEnd] = GetShownRange();
    if (shownStart == shownEnd) {
        g.setColour(mColours.cursor);
        g.fillRect(shownStart * sw - 1.5f * scale, 0.0f, 3.0f * scale, h);
    }
    const Notes& shown = GetShownNotes();
    // Guide of the note being dragged.
    if (mEditFlag && mHotNote >= 0 && static_cast<uint32_t>(mHotNote) < shown.count) {
        const FreeRezirRollNote& hot = shown[static_cast<std::size_t>(mHotNote)];
        const float x = (mEditMode == kRightEdge ? hot.End() : hot.start) * sw;
        g.setColour(juce::Colour(0xff000000));
        g.fillRect(x, 0.0f, (mDragStarted && !mNoSnap ? 4.0f : 2.0f) * scale, h);
    }
    // Notes.
    for (std::size_t i = 0; i < shown.count; ++i) {
        const FreeRezirRollNote& n = shown[i];
        // Row 0 on screen is the highest pitch, hence top - pitch. The width has a floor of 0.1
        // step so that very short notes stay visible.
        const juce::Rectangle<float> r(n.start * sw, static_cast<float>(top - n.pitch) * rh,
                                       std::max(n.length, 0.1f) * sw, rh);
        juce::Colour c = GetNoteColour(static_cast<float>(n.velocity) / 127.0f);
        if ((n.flags & FreeRezirRollNote::kHighlighted) != 0)
            c = c.withRotatedHue(0.5f);
        g.setColour(c);
        g.fillRect(r);
        g.setColour(n.IsSelected() ? mColours.editedNote : juce::Colour(0xff000000));
        g.drawRect(r, 1.0f);
    }
    // Track length and the inactive area after it.
    // A full track keeps its line inside the widget and greys nothing.
    const float end = static_cast<float>(mTrackLength) * sw;
    const float x = end == w ? end - 2.0f * scale : end;
    g.setColour(mColours.trackLength);
    g.fillRect(x, 0.0f, 1.0f, h);
    if (end < w && x + 1.0f < w) {
        g.setColour(mColours.inactive);
        g.fillRect(x + 1.0f, 0.0f, w - x - 1.0f, h);
    }
    // Play position.
    if (mRunning) {
        g.setColour(mColours.playbackLine);
        g.fillRect(mPlayPosition * sw, 0.0f, 1.0f, h);
    }
    // Lasso.
    if (mEditMode == kLasso) {
        g.setColour(juce::Colours::white);
        // The lasso counts rows from the bottom, so its upper edge is the row count minus y and
        // height: with 48 rows, y = 10 and height 4, it starts 34 rows down.
        g.drawRect(juce::Rectangle<float>(mLassoX * sw, (static_cast<float>(mRows) - mLassoY - mLassoH) * rh,
                                          mLassoW * sw, mLassoH * rh),
                   2.0f);
    }
}

// ------------------------------------------------------------------ signals and slots

template <std::size_t N>
bool FreeRezirRoll<N>::RegisterSignalImpl(const std::string& name)
{
    if (name == "HoveredNote") {
        // The signal is created just when someone asks for it, so the mouse handlers test the
        // pointer before firing. The roll keeps ownership and registers a plain pointer.
        mHoveredNoteSignal = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, mHoveredNoteSignal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

template <std::size_t N>
bool FreeRezirRoll<N>::RegisterSlotImpl(const std::string& name)
{
    // Wraps an action without arguments so that all the commits it causes form one gesture. The
    // action is copied into the stored function, as the slot is called long after this method has
    // returned.
    auto voidSlot = [&](auto&& action) {
        RegisterSlot<void()>(name, std::function<void()>([this, action] {
                                 GestureScope scope(*this);
                                 action();
                             }));
        return true;
    };
    if (name == "clear")
        return voidSlot([this] { Clear(); });
    if (name == "legato")
        return voidSlot([this] {
            CommitEditCopy();
            Legato();
            ResetKeyboardAnchor();
        });
    if (name == "duplicate")
        return voidSlot([this] {
            CommitEditCopy();
            Duplicate();
            ResetKeyboardAnchor();
        });
    if (name == "applyscale")
        return voidSlot([this] { ApplyScale(); });
    if (name == "transpose") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int n) {
                                    GestureScope scope(*this);
                                    Transpose(n);
                                    CommitNotes(mNotes);
                                }));
        return true;
    }
    if (name == "loadfile") {
        // No scope is opened here because LoadMidiFile opens its own once the file has been read.
        RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                         [this](const std::string& path) { LoadMidiFile(path); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ MIDI file import

template <std::size_t N>
void FreeRezirRoll<N>::ShowImportError(const std::string& text)
{
    mLastImportError = text;
    CLog::Log("gui", kLogError, "[FreeRezirRoll] ", text);
    // The popup is looked for under the root the loaded GUI gave the roll;
    // before that the message is only logged.
    if (mPopup == nullptr && mRoot != nullptr)
        mPopup = dynamic_cast<MessagePopup*>(mRoot->GetChild("MessagePopup", true));
    if (mPopup == nullptr)
        return;
    mPopup->Reset(IMessagePopup::Error);
    mPopup->SetMessageText(text);
    mPopup->OpenComponent();
}

template <std::size_t N>
void FreeRezirRoll<N>::LoadMidiFile(const std::string& path)
{
    mLastImportError.clear();
    const std::string prefix = "An error occured when trying to open the file " + path;
    const juce::String text = juce::String::fromUTF8(path.c_str());
    juce::File file;
    if (text.isNotEmpty())
        file = juce::File::isAbsolutePath(text) ? juce::File(text)
                                                : juce::File::getCurrentWorkingDirectory().getChildFile(text);
    if (text.isEmpty() || file.getFullPathName().isEmpty() || !file.existsAsFile()) {
        ShowImportError(prefix + ". The file may be missing.");
        return;
    }
    juce::FileInputStream stream(file);
    if (!stream.openedOk()) {
        ShowImportError(prefix + ". The file may be corrupted.");
        return;
    }
    juce::MidiFile midi;
    // Steps are quarter notes counted in ticks: a file timed in SMPTE frames
    // (a negative format) or with no ticks per quarter has no steps.
    if (!midi.readFrom(stream, true) || midi.getTimeFormat() <= 0) {
        ShowImportError(prefix + ". The file is not a valid MIDI file.");
        return;
    }
    // Everything that can fail lies above this point, so a bad file leaves the present notes
    // untouched.
    GestureScope scope(*this);
    mNotes.count = 0;
    // Transpose starts with CommitEditCopy, which would replace the imported notes with the old
    // edit copy if the flag were still set.
    mEditFlag = false;
    mPreviewFlag = false;
    const double q = static_cast<double>(midi.getTimeFormat());
    const double limit = static_cast<double>(mTrackMaxLength);
    for (int t = 0; t < midi.getNumTracks() && !mNotes.IsFull(); ++t) {
        const juce::MidiMessageSequence* track = midi.getTrack(t);
        for (int k = 0; k < track->getNumEvents() && !mNotes.IsFull(); ++k) {
            const juce::MidiMessageSequence::MidiEventHolder* event = track->getEventPointer(k);
            const juce::MidiMessage& m = event->message;
            // A note needs its matching note-off, linked by readFrom, to have a length. Note-ons
            // with velocity 0 are note-offs in MIDI and are skipped.
            if (!m.isNoteOn(false) || event->noteOffObject == nullptr)
                continue;
            const double start = m.getTimeStamp() / q;
            const double end = event->noteOffObject->message.getTimeStamp() / q;
            // Times are in steps of one quarter: at 480 ticks per quarter, tick 720 is step 1.5. A
            // note that ends at the maximum length or later is left out and not shortened.
            if (!(end < limit))
                continue;
            FreeRezirRollNote& n = mNotes[mNotes.count++];
            n = FreeRezirRollNote{};
            n.start = static_cast<float>(start);
            n.length = static_cast<float>(end - start);
            n.pitch = n.unsnappedPitch = static_cast<uint8_t>(m.getNoteNumber());
            n.velocity = m.getVelocity();
            n.channel = static_cast<uint8_t>(m.getChannel());
            n.flags = 0;
        }
    }
    // Tracks were read one after another, so the notes still have to be sorted by start.
    RemoveMarkedNotes(0);
    int lo = 128;
    int hi = 0;
    for (std::size_t i = 0; i < mNotes.count; ++i) {
        lo = std::min(lo, static_cast<int>(mNotes[i].unsnappedPitch));
        hi = std::max(hi, static_cast<int>(mNotes[i].unsnappedPitch));
    }
    // Bottom is the lowest visible pitch, while top is one above the highest: a lowest note of 36
    // with 48 rows gives 36 and 84.
    const int bottom = mMinNote;
    const int top = mMinNote + static_cast<int>(mRows);
    int shift = 0;
    if (lo < bottom && hi <= top) {
        // Shifts by whole octaves so that the key is kept. With limits 36 and 84, notes from 30 to
        // 60 move up by 12 to 42 to 72. An empty import leaves lo at 128 and hi at 0, which enters
        // neither branch.
        while (hi + shift + 12 < top && lo + shift < bottom)
            shift += 12;
        if (shift > 0)
            Transpose(shift);
    } else if (lo >= bottom && hi >= top) {
        // The mirror case: notes from 60 to 90 move down by 12 to 48 to 78. The loop stops as soon
        // as the top fits or another octave would push the lowest note out.
        while (lo + shift - 12 >= bottom && hi + shift >= top)
            shift -= 12;
        if (shift < 0)
            Transpose(shift);
    }
    // Notes that still lie outside the rows are marked and removed, since the roll could not show
    // them.
    uint32_t outside = 0;
    for (std::size_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].unsnappedPitch < bottom || mNotes[i].unsnappedPitch >= top) {
            mNotes[i].start = static_cast<float>(mTrackMaxLength) + 1.0f;
            ++outside;
        }
    RemoveMarkedNotes(outside);
    CommitNotes(mNotes);
}

// The templates are defined in a source file, so the sizes instantiated here are the ones that
// link. Another note count needs its own pair of lines.
template class FreeRezirRollListener<1024>;
template class FreeRezirRoll<1024>;

namespace {
// The free rolls' role lists are built when the module loads.
[[maybe_unused]] const bool kFreeRollNamesBuilt = (RollParams::FreeRezirRollRoleNames(), RollParams::FreeVelocityRollRoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
