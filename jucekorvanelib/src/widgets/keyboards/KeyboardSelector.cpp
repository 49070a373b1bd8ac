/*
 * Draws a strip of piano keys that shows a range of notes and lets the mouse move its ends, its
 * root note or its fades or, with is-real-kbd, press notes. InitFromXML reads the options, Create
 * builds the widget, and the layout fills one rectangle per note for hit testing and drawing to
 * share. A mouse move or press picks a drag mode; a drag keeps it and writes parameters through
 * SetRoleParam. UpdateViewFromModel turns parameter values back into the stored notes and
 * repaints. Key rectangles must be computed before the root marker, and black keys painted before
 * white ones.
 */
#include "jucekorvanelib/widgets/keyboards/KeyboardSelector.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSelectorSource = "widgets/KeyboardSelector";

bool IsWhite(int note)
{
    return IKeyboard::IsWhiteNote(note);
}

// 7 per octave, then the white notes among the rest from `start`.
int CountWhiteKeys(int start, int count)
{
    // Twelve consecutive notes hold seven white keys wherever they start, so just the remainder
    // needs testing, and it has the same pitch classes when tested from `start`. For 88 keys from
    // note 21 that is 7 * 7 = 49, plus 21, 23 and 24 out of the last four notes: 52.
    int whites = 7 * (count / 12);
    for (int i = 0; i < count % 12; ++i)
        whites += IsWhite(start + i) ? 1 : 0;
    return whites;
}

// Undoes ValueOfNote although the factors differ: n / 127 * 128 equals n + n / 127, which
// truncates to n below 127, while 127 gives 128 and is clamped. Note 60 is stored as 0.472 and
// comes back as 60.47, so 60.
uint8_t NoteFromValue(float v)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(v * 128.0f), 0, 127));
}

float ValueOfNote(int note)
{
    return static_cast<float>(note) / 127.0f;
}

// The smallest integer rectangle holding the float one.
juce::Rectangle<int> Enclosing(float x, float y, float w, float h)
{
    return juce::Rectangle<float>(x, y, w, h).getSmallestIntegerContainer();
}

// The step from a pitch class to the next black key, in white-key widths.
float BlackStep(int pc)
{
    // The five steps that start on a black key add up to 1.1 + 1.85 + 1.1 + 1.1 + 1.85 = 7 white
    // keys, one octave, so positions do not drift along the keyboard. The steps from white keys
    // serve the first key and lead to the same places: from C, 0.95 + 1.1 puts D sharp at 2.05,
    // and from D, one key further right, 1.05 does too.
    switch (pc) {
    case 0: return 0.95f;
    case 2: return 1.05f;
    case 4: return 1.9f;
    case 5: return 0.9f;
    case 7: return 1.0f;
    case 9: return 1.1f;
    case 11: return 1.95f;
    case 1: return 1.1f;
    case 3: return 1.85f;
    case 6: return 1.1f;
    case 8: return 1.1f;
    case 10: return 1.85f;
    default: return 0.0f;
    }
}

}  // namespace

// ------------------------------------------------------------ attributes

void KeyboardSelectorAttributes::InitFromXML(const XmlNode* node, const std::string& title,
                                             DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const auto fail = [&](const std::string& text) { throw CException(title + text, kSelectorSource, __LINE__); };
    nbKeys = GetRequiredAttributeValue<unsigned char>("nb-keys", node, style, k, title, 128);
    firstKey = GetAttributeValue<unsigned char>("first-key", node, style, 0, k, 127);
    blackHeightReduction = GetAttributeValue<unsigned char>("black-h-reduc", node, style, 1, k, 255);
    // The layout relies on a white first key: ComputeKeyRects puts the first white key at x = 0
    // and measures the first black key from that same edge.
    if (!IsWhite(firstKey))
        fail(": first key must be white");
    if (!IsWhite(firstKey + nbKeys - 1))
        fail(": last key must be white");
    // The sum is computed as an int, so it cannot wrap as an unsigned char would. 128 is allowed
    // because the last note is the sum minus one.
    if (firstKey + nbKeys > 128)
        fail(": keys must be in [0,127]");
    whiteInactive = AColour::GetRequiredColourAttribute("white-inactive", node, style, shared, title);
    whiteActive = AColour::GetRequiredColourAttribute("white-active", node, style, shared, title);
    blackInactive = AColour::GetRequiredColourAttribute("black-inactive", node, style, shared, title);
    blackActive = AColour::GetRequiredColourAttribute("black-active", node, style, shared, title);
    cBorderColour = AColour::GetColourAttribute("c-border-color", node, style, juce::Colour(0x00000000u), shared);
    // Defaults from here on are built from colours read above, so the order of the reads matters.
    // By default a pressed key lies between its two states: 70% of the way to the active colour
    // inside the zone, 30% outside it.
    whitePressedActive = AColour::GetColourAttribute("white-pressed-active", node, style,
                                                     whiteInactive.interpolatedWith(whiteActive, 0.7f), shared);
    whitePressedInactive = AColour::GetColourAttribute("white-pressed-inactive", node, style,
                                                       whiteInactive.interpolatedWith(whiteActive, 0.3f), shared);
    blackPressedActive = AColour::GetColourAttribute("black-pressed-active", node, style,
                                                     blackInactive.interpolatedWith(blackActive, 0.7f), shared);
    blackPressedInactive = AColour::GetColourAttribute("black-pressed-inactive", node, style,
                                                       blackInactive.interpolatedWith(blackActive, 0.3f), shared);
    fadingColour = AColour::GetColourAttribute("fading-color", node, style, juce::Colour(0x00FFFFFFu), shared);
    fadingBarColour = AColour::GetColourAttribute("fading-bar-color", node, style, fadingColour, shared);
    // The defaults are crossed on purpose of contrast: inside the zone the marker takes the
    // inactive white and outside it the active white, so it stands out from the white key beneath.
    rootInactive = AColour::GetColourAttribute("root-inactive", node, style, whiteActive, shared);
    rootActive = AColour::GetColourAttribute("root-active", node, style, whiteInactive, shared);
    blackHeight = GetAttributeValue<float>("black-height", node, style, 0.5f, k, 1.0f);
    blackWidth = GetAttributeValue<float>("black-width", node, style, 0.7f, k, 1.0f);
    fillBlackNotes = GetBoolAttribute("fill-black-notes", node, style, true, k);
    blackActiveContour = GetBoolAttribute("black-active-contour", node, style, true, k);
    isRealKeyboard = GetBoolAttribute("is-real-kbd", node, style, false, k);
    // Falls back to the value just read into isRealKeyboard, so it has to come after it.
    dontDisplayIfAllRangeAvailable = GetBoolAttribute("dontDisplayIfAllRangeAvailable", node, style, isRealKeyboard, k);
    mouseInteraction = GetBoolAttribute("selector-mouse-interaction", node, style, true, k);
    constantSpacedNotes = GetBoolAttribute("constant-spaced-notes", node, style, false, k);
}

// ------------------------------------------------------------ creation

const std::vector<std::string>& KeyboardSelector::RoleNames()
{
    static const std::vector<std::string> names{"FirstNote", "LastNote",   "RootNote",
                                                "LowFading", "HighFading", "NotePressed"};
    return names;
}

KeyboardSelector::KeyboardSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParamList& params,
                                   const KeyboardSelectorAttributes& attributes)
    : SmartComponent(title),
      IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames())),
      KeyboardSelectorAttributes(attributes)
{
    mWhiteCount = static_cast<uint8_t>(CountWhiteKeys(firstKey, nbKeys));
    RegisterSignal<void(int, int)>("ActiveZoneDragged", &mZoneDragged);
    RegisterSignal<void(int)>("RootNoteDragged", &mRootDragged);
    // Masking to a byte gives -1 a meaning: it becomes 255, which SetZone turns into 127 for the
    // first note and 0 for the last, a range that holds no note.
    RegisterSlot<void(int, int)>("SetActiveZone", [this](int a, int b) {
        SetZone(static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(b & 0xFF));
    });
    RegisterSlot<void(int)>("SetActiveNote", [this](int n) {
        SetZone(static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n & 0xFF));
    });
    RegisterSlot<void(const std::string&)>("SetBlackActiveColor", [this](const std::string& t) {
        blackActive = juce::Colour(ParseHexColour(t));
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetWhiteActiveColor", [this](const std::string& t) {
        whiteActive = juce::Colour(ParseHexColour(t));
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetAllPressedColor", [this](const std::string& t) {
        const juce::Colour c(ParseHexColour(t));
        whitePressedActive = whitePressedInactive = blackPressedActive = blackPressedInactive = c;
        repaint();
    });
    if (isRealKeyboard && !Bound(kNotePressedRole))
        throw CException(title + ": Can't be real kbd if no note linked", kSelectorSource, __LINE__);
    if (Bound(kLowFadingRole) != Bound(kHighFadingRole))
        throw CException(title + ": You need to provide both 2 fading parameters or none", kSelectorSource, __LINE__);
    // With fades, the top fifth of the height is the fade strip and the keys are painted below it.
    // Without them the fraction set here is not applied and PaintContent shifts the keys by
    // whatever the member starts with.
    if (Bound(kLowFadingRole))
        mFadeFraction = 0.2f;
    if (Bound(kNotePressedRole)) {
        if (params.ids.empty() || params.ids.back() != GetOrderedId(kNotePressedRole))
            throw CException(title + ": NotePressed must be the last parameter.", kSelectorSource, __LINE__);
        // The pressed state uses one parameter per key, with consecutive ids starting at the
        // NotePressed one. The first is already in the list, so ids 1 to nbKeys - 1 above it are
        // added here. PressedId and UpdateViewFromModel rely on the same numbering: with firstKey
        // 36 and a base id of 200, note 40 is id 204.
        std::vector<int> more;
        for (int i = 1; i < nbKeys; ++i)
            more.push_back(GetOrderedId(kNotePressedRole) + i);
        if (!more.empty())
            InitParameterControllers(more);
    }
}

KeyboardSelector::~KeyboardSelector() = default;

KeyboardSelector* KeyboardSelector::Create(const XmlNode* node, const std::string& title,
                                           DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    KeyboardSelectorAttributes attributes;
    attributes.InitFromXML(node, title, shared);
    // The unique_ptr destroys the widget if the check below throws; on success, release passes
    // ownership to the caller. This pairing of first and last note is checked here and not in the
    // constructor, so building the widget directly skips it.
    auto selector = std::make_unique<KeyboardSelector>(title, shared.mControllerGenerator, list, attributes);
    if (selector->Bound(kFirstNoteRole) != selector->Bound(kLastNoteRole))
        throw CException(title + ": KeyboardSelector require both FirstNote and LastNote parameters, or none of them.",
                         kSelectorSource, __LINE__);
    return selector.release();
}

// ------------------------------------------------------------ parameters

uint8_t KeyboardSelector::NoteOf(Role role, uint8_t unbound)
{
    if (!Bound(role))
        return unbound;
    return NoteFromValue(GetParameterController(GetOrderedId(role))->GetValue());
}

// Does nothing for an unbound role, so callers can write without asking; the stored notes then
// carry the state alone.
void KeyboardSelector::WriteRole(Role role, float value, bool notify)
{
    if (Bound(role))
        SetParamValue(GetOrderedId(role), value, notify);
}

void KeyboardSelector::SetZone(uint8_t a, uint8_t b)
{
    mFirstNote = a <= 127 ? a : 127;
    mLastNote = b <= 127 ? b : 0;
    // The wanted last note is copied before the first write, because that write may come back
    // through UpdateViewFromModel and move mLastNote. Going from 40..50 to 60..70, the new first
    // note 60 lies above the old last note 50, which is pulled up to 60; the copy still holds 70
    // for the second write.
    const uint8_t last = mLastNote;
    WriteRole(kFirstNoteRole, ValueOfNote(mFirstNote), true);
    WriteRole(kLastNoteRole, ValueOfNote(last), true);
    repaint();
}

// Stores the note where the low fade ends and stops it at the high fade. The parameter holds a
// distance from the first note, not a note. With first note 40, a low fade of 45 gives note 85; if
// the high fade sits at 65, the note becomes 65 and the parameter is rewritten as 65 - 40 = 25
// over 127.
void KeyboardSelector::UpdateLowFade(uint8_t lowFade, uint8_t highFade, uint8_t f, uint8_t)
{
    if (!Bound(kLowFadingRole))
        return;
    mLowFadeNote = lowFade;
    if (highFade < lowFade) {
        mLowFadeNote = highFade;
        WriteRole(kLowFadingRole, static_cast<float>(highFade - f) / 127.0f, false);
    }
}

// Mirror of UpdateLowFade, with the distance counted down from the last note. With last note 80, a
// high fade of 40 gives note 40; if the low fade sits at 50, the note becomes 50 and the parameter
// is rewritten as 80 - 50 = 30 over 127.
void KeyboardSelector::UpdateHighFade(uint8_t lowFade, uint8_t highFade, uint8_t, uint8_t l)
{
    if (!Bound(kHighFadingRole))
        return;
    mHighFadeNote = highFade;
    if (highFade < lowFade) {
        mHighFadeNote = lowFade;
        WriteRole(kHighFadingRole, static_cast<float>(l - lowFade) / 127.0f, false);
    }
}

void KeyboardSelector::UpdateViewFromModel(int id)
{
    // A write made while an id is being handled can notify this method again for that id; such a
    // call is dropped here.
    if (id == mUpdatingId || id == -1)
        return;
    struct Guard
    {
        int& slot;
        // Runs however the function is left, an exception included. A slot left set would make
        // later changes of that parameter go unseen.
        ~Guard() { slot = -1; }
    } guard{mUpdatingId};
    mUpdatingId = id;
    const float v = GetParameterController(id)->GetValue();
    const int f = NoteOf(kFirstNoteRole, 0);
    // Unbound ends and fades get values that cannot trigger a correction: 128 is above any first
    // note, and a high fade of 128 is above a low fade of 0. Bound fades are turned from distances
    // into notes: first 40 with a low fade of 10 gives 50, last 80 with a high fade of 15 gives
    // 65.
    const int l = Bound(kLastNoteRole) ? NoteOf(kLastNoteRole, 0) : 128;
    const int lowFade = Bound(kLowFadingRole) ? f + NoteOf(kLowFadingRole, 0) : 0;
    const int highFade = Bound(kHighFadingRole) ? l - NoteOf(kHighFadingRole, 0) : 128;
    const auto clamp8 = [](int n) { return static_cast<uint8_t>(std::clamp(n, 0, 255)); };
    if (id == GetOrderedId(kFirstNoteRole)) {
        mFirstNote = static_cast<uint8_t>(f);
        // An end moved past the other takes it along: in a zone 40..50, a first note of 60 also
        // writes 60 to the last note. When that write is reported here, both ends are equal and
        // neither is written again.
        if (l < f)
            WriteRole(kLastNoteRole, v, true);
        UpdateLowFade(clamp8(lowFade), clamp8(highFade), clamp8(f), clamp8(l));
        UpdateHighFade(clamp8(lowFade), clamp8(highFade), clamp8(f), clamp8(l));
    } else if (id == GetOrderedId(kLastNoteRole)) {
        mLastNote = static_cast<uint8_t>(std::min(l, 127));
        if (l < f)
            WriteRole(kFirstNoteRole, v, true);
        UpdateHighFade(clamp8(lowFade), clamp8(highFade), clamp8(f), clamp8(l));
        UpdateLowFade(clamp8(lowFade), clamp8(highFade), clamp8(f), clamp8(l));
    } else if (id == GetOrderedId(kRootNoteRole)) {
        mRootNote = NoteFromValue(v);
        ComputeRootMarker();
    } else if (id == GetOrderedId(kLowFadingRole)) {
        UpdateLowFade(clamp8(lowFade), clamp8(highFade), clamp8(f), clamp8(l));
    } else if (id == GetOrderedId(kHighFadingRole)) {
        UpdateHighFade(clamp8(lowFade), clamp8(highFade), clamp8(f), clamp8(l));
    } else if (Bound(kNotePressedRole)) {
        // Ids outside the keyboard's run of pressed parameters are ignored. Any value above 0
        // counts as pressed, whatever its size, and the flag is stored by note number, not by key
        // index.
        const int k = id - GetOrderedId(kNotePressedRole);
        if (k >= 0 && k < nbKeys)
            mPressedKeys.set(static_cast<std::size_t>(firstKey + k), v > 0.0f);
    }
    repaint();
}

// Writes one role and tells the listeners. UpdateFromMouse passes its drag mode as `role`, so the
// modes for the ends, the root and the fades must have the same numbers as the roles. For a fade,
// `note` is a distance from the end of the zone.
void KeyboardSelector::SetRoleParam(int role, int note, bool dragging)
{
    const auto r = static_cast<Role>(role);
    if (!Bound(r))
        return;
    const float v = ValueOfNote(note);
    const int id = GetOrderedId(r);
    // The floats are compared, not the notes, so a value between two notes is snapped: 0.5 reads
    // as note 64 but is rewritten as 64 / 127 = 0.504. When nothing changes, a drag stops here and
    // does not signal again for each pixel, while a press still signals the current notes.
    if (v != GetParameterController(id)->GetValue())
        SetParamValue(id, v, true);
    else if (dragging)
        return;
    if (r == kFirstNoteRole || r == kLastNoteRole)
        mZoneDragged(mFirstNote, mLastNote);
    else if (r == kRootNoteRole)
        mRootDragged(mRootNote);
}

// ------------------------------------------------------------ layout

void KeyboardSelector::UpdateChildrenBounds()
{
    // The marker is placed from the key rectangles, so these come first.
    ComputeKeyRects();
    ComputeRootMarker();
    repaint();
}

void KeyboardSelector::InitAfterAllGUILoaded()
{
    // First note above last note stands for "no zone is being dragged"; mouseUp sends the same
    // pair when a drag ends.
    mZoneDragged(127, 0);
}

void KeyboardSelector::ComputeKeyRects()
{
    const float W = static_cast<float>(getWidth());
    const float hk = KeyAreaHeight();
    if (nbKeys == 0)
        return;
    if (constantSpacedNotes) {
        // Black and white notes get equal slices here, over the full key height, so no key
        // overlaps another beyond the rounding.
        const float u = W / static_cast<float>(nbKeys);
        for (int i = 0; i < nbKeys; ++i)
            mKeyRects[static_cast<std::size_t>(firstKey + i)] = Enclosing(static_cast<float>(i) * u, 0.0f, u, hk);
        return;
    }
    const float ww = W / static_cast<float>(std::max<int>(mWhiteCount, 1));
    int i = 0;
    juce::Rectangle<int>* previous = nullptr;
    for (int note = firstKey; note < firstKey + nbKeys; ++note) {
        if (!IsWhite(note))
            continue;
        juce::Rectangle<int> r = Enclosing(static_cast<float>(i) * ww, 0.0f, ww - 1.0f, hk);
        // Rounding can leave a gap between two white keys, which is closed by stretching the right
        // one to the left. setX moves the rectangle without changing its width, so the width has
        // to grow by the same amount to keep the right edge. With ww = 10, the keys 0..9 and
        // 10..19 become 0..9 and 9..19.
        if (previous != nullptr && r.getX() > previous->getRight()) {
            const int grow = r.getX() - previous->getRight();
            r.setX(previous->getRight());
            r.setWidth(r.getWidth() + grow);
        }
        mKeyRects[static_cast<std::size_t>(note)] = r;
        previous = &mKeyRects[static_cast<std::size_t>(note)];
        ++i;
    }
    // `p` is the centre of the current black key, summed up from the left edge of the first key.
    // With ww = 20, a width of 0.7 and C as first key, bw is 14, C sharp is centred at 19 and
    // covers 12..26, and D sharp is centred at 41 and covers 34..48.
    const float bw = std::trunc(ww * blackWidth);
    float p = 0.0f;
    int at = firstKey;
    while (true) {
        int next = at + 1;
        while (next < firstKey + nbKeys && IsWhite(next))
            ++next;
        if (next >= firstKey + nbKeys)
            break;
        // One step from the key visited last to the next black key.
        p += BlackStep(((at % 12) + 12) % 12) * ww;
        mKeyRects[static_cast<std::size_t>(next)] = Enclosing(p - bw / 2.0f, 0.0f, bw, hk * blackHeight);
        at = next;
    }
}

// Binary search for the first key whose right edge is not left of x. It works because right edges
// rise with the note number, black keys included: with ww = 20, C ends at 19, C sharp at 26 and D
// at 39. The height of the pointer is not considered, so a black key owns its whole column.
int KeyboardSelector::NoteFromX(int x) const
{
    int lo = firstKey;
    int hi = firstKey + nbKeys;  // one past the last key
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (mKeyRects[static_cast<std::size_t>(mid)].getRight() < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Right of the keyboard the result is one past the last key, which callers must be ready for,
    // except that a keyboard ending at 127 gives 127 so that the result stays a valid note. Left
    // of the keyboard the search ends on firstKey.
    if (lo >= firstKey + nbKeys)
        return firstKey + nbKeys - 1 == 127 ? 127 : firstKey + nbKeys;
    // A black key covers the right part of the white key before it, where the search still stops
    // at the white one. At x = 15 in the example above it finds C, which ends at 19, but C sharp
    // begins at 12 and wins.
    if (lo < firstKey + nbKeys - 1 && IsWhite(lo) && !IsWhite(lo + 1) &&
        mKeyRects[static_cast<std::size_t>(lo + 1)].getX() < x)
        return lo + 1;
    return lo;
}

void KeyboardSelector::ComputeRootMarker()
{
    // A root that is unbound or off the keyboard leaves an empty marker, which also keeps
    // UpdateFromMouse from starting a root drag.
    if (!Bound(kRootNoteRole) || mRootNote < firstKey || mRootNote > firstKey + nbKeys - 1) {
        mRootMarker = {};
        return;
    }
    const float W = static_cast<float>(getWidth());
    const float hk = KeyAreaHeight();
    const juce::Rectangle<int> r = mKeyRects[mRootNote];
    const float mw = 0.7f * W / static_cast<float>(std::max<int>(mWhiteCount, 1));
    const float mh = 0.15f * hk;
    int cx = r.getX() + r.getWidth() / 2;
    float y = 0.0f;
    // Tall black keys leave little room below them, so the marker goes between them instead. A
    // white root is then centred on the part left visible by its neighbours: D between C sharp
    // ending at 26 and D sharp starting at 34 gives 30, and the ends of the keyboard use the
    // widget's edges.
    if (blackHeight > 0.5f) {
        y = (mFadeFraction * hk + blackHeight * hk - mh) / 2.0f;
        if (IsWhite(mRootNote)) {
            const int left = mRootNote == firstKey ? 0 : mKeyRects[static_cast<std::size_t>(mRootNote - 1)].getRight();
            const int right = mRootNote == firstKey + nbKeys - 1
                                  ? getWidth()
                                  : mKeyRects[static_cast<std::size_t>(mRootNote + 1)].getX();
            cx = (left + right) / 2;
        }
    } else {
        // Otherwise the marker is centred in the band below the black keys. With hk = 100 and
        // blackHeight 0.5 it is 15 high and starts at 50 + (50 - 15) / 2 = 67.5.
        y = blackHeight * hk + ((1.0f - blackHeight) * hk - mh) / 2.0f;
    }
    mRootMarker = Enclosing(static_cast<float>(cx) - mw / 2.0f, y, mw, mh);
}

// ------------------------------------------------------------ mouse

void KeyboardSelector::UpdateFromMouse(const juce::MouseEvent& e, bool dragging)
{
    if (!mouseInteraction)
        return;
    const int x = e.x;
    const int y = e.y;
    const int note = NoteFromX(x);
    const int oldMode = mMode;
    // The mode is chosen on a move or a press and kept during a drag, so crossing another grab
    // area does not change what is being dragged. The root marker, with 5 pixels of tolerance,
    // comes before the fade strip, and the strip before the zone.
    if (!dragging) {
        const float H = static_cast<float>(getHeight());
        if (Bound(kRootNoteRole) && !mRootMarker.isEmpty() && mRootMarker.expanded(5).contains(x, y)) {
            mMode = kDragRootNote;
        } else if (static_cast<float>(y) < H * mFadeFraction && Bound(kLowFadingRole) && Bound(kHighFadingRole)) {
            const auto& lowR = mKeyRects[mLowFadeNote & 127];
            const auto& highR = mKeyRects[mHighFadeNote & 127];
            mMode = std::abs(lowR.getX() - x) < std::abs(highR.getRight() - x) ? kDragLowFading : kDragHighFading;
        } else if (note < mFirstNote) {
            mMode = kDragFirstNote;
        } else if (note > mLastNote) {
            mMode = kDragLastNote;
        } else {
            // Inside the zone, up to 6 notes from an end grab that end and the middle moves the
            // whole zone. In a zone 40..80, note 42 takes the first note, 60 the zone and 76 the
            // last note. Limiting the ends to the keyboard keeps an end that lies outside it
            // within reach.
            const int lower = std::max<int>(firstKey, mFirstNote);
            const int upper = std::min<int>(mLastNote, firstKey + nbKeys);
            const int dl = note - lower;
            const int du = upper - note;
            if (dl > 6) {
                mMode = du <= 6 ? kDragLastNote : kDragZone;
            } else if (du > 6) {
                mMode = kDragFirstNote;
            } else {
                // Both ends are within 6 notes, so the zone is split into thirds. For 60..66, t is
                // 2: notes 60 to 62 take the first note, 63 moves the zone, and 64 to 66 take the
                // last note.
                const int t = (mLastNote - mFirstNote) / 3;
                if (note - mFirstNote <= t)
                    mMode = kDragFirstNote;
                else if (t < mLastNote - note)
                    mMode = kDragZone;
                else
                    mMode = kDragLastNote;
            }
        }
    }
    switch (mMode) {
    case kDragFirstNote:
    case kDragLowFading: setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor); break;
    case kDragLastNote:
    case kDragHighFading: setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor); break;
    case kDragRootNote: setMouseCursor(juce::MouseCursor::DraggingHandCursor); break;
    case kDragZone: setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor); break;
    default: setMouseCursor(juce::MouseCursor::NormalCursor); break;
    }
    bool still = false;
    if (e.mods.isAnyMouseButtonDown()) {
        if (mMode == kDragZone) {
            // The press itself arrives before mouseDown arms the drag, so that pass just records
            // the note under the pointer. Later passes move the zone by the difference from the
            // last recorded note.
            int delta = mZoneDragArmed ? note - mZoneDragNote : 1;
            // The pointer is still on the note of the last step.
            still = mZoneDragArmed && delta == 0;
            if (mZoneDragArmed && !still) {
                // Limits the step so that both ends stay within 0..127 and the zone keeps its
                // width: 100..120 dragged up by 10 moves by 7, to 107..127.
                if (delta < 0)
                    delta = std::max(delta, -static_cast<int>(mFirstNote));
                else
                    delta = std::min(delta, 127 - static_cast<int>(mLastNote));
                // Both ends are read before either is written, since writing the first note can
                // push mLastNote along with it.
                const int f0 = mFirstNote;
                const int l0 = mLastNote;
                SetRoleParam(kFirstNoteRole, f0 + delta, dragging);
                SetRoleParam(kLastNoteRole, l0 + delta, dragging);
            }
            if (!still)
                mZoneDragNote = static_cast<uint8_t>(std::clamp(note, 0, 127));
        } else if (mMode == kDragLowFading) {
            // Fades are stored as distances from their end of the zone; a pointer outside that end
            // gives 0, not a negative distance.
            SetRoleParam(mMode, std::max(note - static_cast<int>(mFirstNote), 0), dragging);
        } else if (mMode == kDragHighFading) {
            SetRoleParam(mMode, std::max(static_cast<int>(mLastNote) - note, 0), dragging);
        } else {
            SetRoleParam(mMode, std::clamp(note, 0, 127), dragging);
        }
    }
    const auto fading = [](int m) { return m == kDragLowFading || m == kDragHighFading; };
    // DrawFadingZones brightens the bar in the fade modes, so entering or leaving them needs a
    // repaint even when no value has changed.
    if (mMode != oldMode && (fading(mMode) || fading(oldMode)))
        repaint();
}

int KeyboardSelector::PressedId(int note) const
{
    return GetOrderedId(kNotePressedRole) + (note - firstKey);
}

void KeyboardSelector::ReleaseRealKey()
{
    if (mRealPressedNote == kNoNote)
        return;
    // The id depends on the held note, so it is taken before the note is cleared. Clearing before
    // the write means that code reacting to the write already finds no key held.
    const int id = PressedId(mRealPressedNote);
    mRealPressedNote = kNoNote;
    SetParamValue(id, 0.0f, true);
}

void KeyboardSelector::PressRealKey(const juce::MouseEvent& e)
{
    const int note = NoteFromX(e.x);
    // Staying on the same key does not press it again. On a new key the old one is released first,
    // so the mouse holds one note at a time and a drag glides from key to key.
    if (note == mRealPressedNote)
        return;
    ReleaseRealKey();
    // Right of the last key the pointer is over no key of the keyboard: no
    // pressed parameter belongs to that note, so nothing is pressed there.
    if (note < firstKey || note > firstKey + nbKeys - 1)
        return;
    mRealPressedNote = static_cast<uint8_t>(note);
    SetParamValue(PressedId(note), 1.0f, true);
}

void KeyboardSelector::mouseMove(const juce::MouseEvent& e)
{
    if (!isRealKeyboard)
        UpdateFromMouse(e, false);
    SmartComponent::mouseMove(e);
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& e)
{
    if (isRealKeyboard) {
        PressRealKey(e);
    } else {
        UpdateFromMouse(e, false);
        // Armed after UpdateFromMouse, which has by now recorded the starting note; arming earlier
        // would measure the first step from the note of a previous drag.
        if (mMode == kDragZone)
            mZoneDragArmed = true;
    }
    SmartComponent::mouseDown(e);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (isRealKeyboard)
        PressRealKey(e);
    else
        UpdateFromMouse(e, true);
    SmartComponent::mouseDrag(e);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent&)
{
    if (isRealKeyboard) {
        ReleaseRealKey();
        return;
    }
    // Tells listeners that the drag is over, with an empty range for the zone and kNoNote for the
    // root. Fade drags send no signal while they run and none here.
    switch (mMode) {
    case kDragFirstNote:
    case kDragLastNote: mZoneDragged(127, 0); break;
    case kDragRootNote: mRootDragged(kNoNote); break;
    case kDragZone:
        mZoneDragArmed = false;
        mZoneDragged(127, 0);
        break;
    default: break;
    }
}

void KeyboardSelector::mouseExit(const juce::MouseEvent& e)
{
    // Leaving the fade modes removes the highlight of the fade bar; the next move over the widget
    // picks a mode again.
    mMode = kDragZone;
    repaint();
    SmartComponent::mouseExit(e);
}

// ------------------------------------------------------------ drawing

void KeyboardSelector::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (nbKeys == 0)
        return;
    if (dontDisplayIfAllRangeAvailable && mFirstNote <= firstKey && mLastNote >= firstKey + nbKeys)
        return;
    {
        // The saved state ends the shift and the clip cut-outs made by the key drawing before the
        // fades and the marker are painted. Keys are shifted below the fade strip, and the two
        // rows above them are excluded because black key outlines reach one pixel over the top.
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::translation(0.0f, static_cast<float>(getHeight()) * mFadeFraction));
        g.excludeClipRegion({0, -2, getWidth(), 2});
        // Black keys take themselves out of the clip region as they are drawn, so the white keys
        // can fill their full rectangles afterwards without covering them.
        DrawBlackKeys(g);
        DrawWhiteKeys(g);
    }
    DrawFadingZones(g);
    DrawRootMarker(g);
}

void KeyboardSelector::DrawBlackKey(juce::Graphics& g, int k, bool active)
{
    const juce::Rectangle<int> r = mKeyRects[static_cast<std::size_t>(k)];
    const bool pressed = IsPressed(k);
    if (fillBlackNotes) {
        g.setColour(pressed ? (active ? blackPressedActive : blackPressedInactive)
                            : (active ? blackActive : blackInactive));
        g.fillRect(r);
    } else {
        g.setColour(active ? blackActive : blackInactive);
        g.drawRect(r, 1);
        g.setColour(pressed ? (active ? blackPressedActive : blackPressedInactive)
                            : (active ? whiteActive : whiteInactive));
        // An outlined key keeps its border in the black colour and fills the inside with a white
        // one. blackHeightReduction is taken off at the top and the bottom: 50 high with 1 gives
        // 48.
        g.fillRect(r.getX() + 1, r.getY() + blackHeightReduction, std::max(r.getWidth() - 2, 0),
                   std::max(r.getHeight() - 2 * blackHeightReduction, 0));
    }
    g.excludeClipRegion({r.getX(), r.getY() - 1, r.getWidth(), r.getHeight() + 2});
}

void KeyboardSelector::DrawBlackKeyContour(juce::Graphics& g, int k, bool active, bool right)
{
    if (!blackActiveContour)
        return;
    const juce::Rectangle<int> r = mKeyRects[static_cast<std::size_t>(k)];
    // Draws a one pixel ring around the key in the white colour of its side of the zone. `right`
    // tells which neighbour's rectangle is cut out of the ring: the next key when true, the
    // previous one when false. The ring's parts leave the clip region too, so the white keys do
    // not paint over them.
    juce::RectangleList<int> region(r.expanded(1));
    region.subtract(r);
    if (right && k < firstKey + nbKeys - 1)
        region.subtract(mKeyRects[static_cast<std::size_t>(k + 1)].translated(1, 0));
    if (!right && k > firstKey)
        region.subtract(mKeyRects[static_cast<std::size_t>(k - 1)]);
    g.setColour(active ? whiteActive : whiteInactive);
    for (const auto& part : region) {
        g.fillRect(part);
        g.excludeClipRegion(part);
    }
}

void KeyboardSelector::DrawBlackKeys(juce::Graphics& g)
{
    const int end = firstKey + nbKeys;
    // The outlines go to the black keys on both sides of each zone boundary, where active and
    // inactive whites meet. A zone of a single black note gets two, one per side. With the last
    // note below the first the zone is empty, and the black keys are drawn inactive without
    // outlines.
    if (mLastNote >= mFirstNote) {
        const int upTo = std::min<int>(mLastNote, end);
        for (int k = firstKey; k < end; ++k) {
            if (IsWhite(k))
                continue;
            if (k < mFirstNote) {
                DrawBlackKey(g, k, false);
                if (k + 1 == mFirstNote)
                    DrawBlackKeyContour(g, k, false, false);
            } else if (k <= upTo) {
                DrawBlackKey(g, k, true);
                if (k == mFirstNote)
                    DrawBlackKeyContour(g, k, true, true);
                if (k == mLastNote)
                    DrawBlackKeyContour(g, k, true, false);
            } else {
                DrawBlackKey(g, k, false);
                if (k == mLastNote + 1)
                    DrawBlackKeyContour(g, k, false, true);
            }
        }
    } else {
        for (int k = firstKey; k < end; ++k)
            if (!IsWhite(k))
                DrawBlackKey(g, k, false);
    }
}

void KeyboardSelector::DrawWhiteKeys(juce::Graphics& g)
{
    const int W = getWidth();
    const int hk = static_cast<int>(KeyAreaHeight());
    const int end = firstKey + nbKeys;
    // The selection lines over the zone's white keys.
    if (mFirstNote >= firstKey && mLastNote >= firstKey) {
        // `s` and `e` are the slots of the first and last white key in the zone, and u is the
        // width of a slot: a note when spacing is constant, a white key otherwise. On a keyboard
        // from 60, the zone 61..64 contains 62 and 64, so s = 1, e = 2 and the lines are two white
        // keys long.
        float u = 0.0f;
        int s = -1, e = -1;
        if (constantSpacedNotes) {
            u = static_cast<float>(W) / static_cast<float>(nbKeys);
            for (int n = mFirstNote; n < end && s < 0; ++n)
                if (IsWhite(n))
                    s = n - firstKey;
            for (int n = std::min<int>(mLastNote, end - 1); n >= firstKey && e < 0; --n)
                if (IsWhite(n))
                    e = n - firstKey;
        } else {
            u = static_cast<float>(W) / static_cast<float>(std::max<int>(mWhiteCount, 1));
            int index = 0;
            for (int n = firstKey; n < end; ++n) {
                if (!IsWhite(n))
                    continue;
                if (s < 0 && n >= mFirstNote)
                    s = index;
                if (n <= mLastNote)
                    e = index;
                ++index;
            }
        }
        // A zone without white keys draws no lines: for 61 alone, s is the slot of 62 and e that
        // of 60, so e is below s. The lines are cut out of the clip, which keeps the border at the
        // end of this method from covering them.
        if (s >= 0 && e >= s) {
            g.setColour(blackActive);
            const auto line = [&](int y) {
                const juce::Rectangle<int> r =
                    Enclosing(static_cast<float>(s) * u, static_cast<float>(y), static_cast<float>(e - s + 1) * u, 1.0f);
                g.fillRect(r);
                g.excludeClipRegion(r);
            };
            line(0);
            line(hk - 1);
        }
    }
    int previousWhite = -1;
    int lastWhite = -1;
    for (int k = firstKey; k < end; ++k) {
        if (!IsWhite(k))
            continue;
        const juce::Rectangle<int> r = mKeyRects[static_cast<std::size_t>(k)];
        const bool in = InZone(k);
        g.setColour(IsPressed(k) ? (in ? whitePressedActive : whitePressedInactive) : (in ? whiteActive : whiteInactive));
        g.fillRect(r.getX() + 1, r.getY(), std::max(r.getWidth() - 1, 0), r.getHeight());
        // The column at the left edge separates two white keys and is active if either of them is
        // in the zone. A c-border-color other than transparent black replaces it on the C keys.
        if (cBorderColour.getARGB() != 0x00000000u && k % 12 == 0)
            g.setColour(cBorderColour);
        else
            g.setColour(in || (previousWhite >= 0 && InZone(previousWhite)) ? blackActive : blackInactive);
        g.fillRect(r.getX(), r.getY(), 1, r.getHeight());
        previousWhite = k;
        lastWhite = k;
    }
    // The separators are drawn on left edges, so the right edge of the last key needs its own.
    g.setColour(lastWhite >= 0 && InZone(lastWhite) ? blackActive : blackInactive);
    g.fillRect(W - 1, 0, 1, hk);
    g.setColour(blackInactive);
    g.fillRect(0, 0, W, 1);
    g.fillRect(0, hk - 1, W, 1);
}

void KeyboardSelector::DrawFadingZones(juce::Graphics& g)
{
    if (!Bound(kLowFadingRole))
        return;
    const float H = static_cast<float>(getHeight());
    const float c = std::trunc(H * mFadeFraction);
    const auto rect = [this](int n) { return mKeyRects[static_cast<std::size_t>(std::clamp(n, 0, 127))]; };
    g.setColour(fadingColour);
    // The fades follow the visible edges of the keys: a white key next to a black one is partly
    // covered, so the black key's edge is used in place of its own.
    float xa = static_cast<float>(rect(mFirstNote).getX() - (IsWhite(mFirstNote) ? 0 : 1));
    if (IsWhite(mFirstNote) && mFirstNote > 0 && !IsWhite(mFirstNote - 1))
        xa = static_cast<float>(rect(mFirstNote - 1).getRight() + 1);
    float xb = static_cast<float>(rect(mLowFadeNote).getX());
    if (IsWhite(mLowFadeNote) && mLowFadeNote > 0 && !IsWhite(mLowFadeNote - 1))
        xb = static_cast<float>(rect(mLowFadeNote - 1).getRight());
    float xc = static_cast<float>(rect(mHighFadeNote).getRight());
    if (IsWhite(mHighFadeNote) && mHighFadeNote < 127 && !IsWhite(mHighFadeNote + 1))
        xc = static_cast<float>(rect(mHighFadeNote + 1).getX());
    float xd = static_cast<float>(rect(mLastNote).getRight() + 1);
    if (IsWhite(mLastNote) && mLastNote < 127 && !IsWhite(mLastNote + 1))
        xd = static_cast<float>(rect(mLastNote + 1).getX() - 1);
    // The triangles narrow downwards: the low one is widest at the bottom of the strip, from xa to
    // xb, and shrinks to nothing at xa at the bottom of the widget. A fade of distance 0 has no
    // triangle.
    if (mFirstNote != mLowFadeNote) {
        juce::Path p;
        p.addTriangle(xa, c, xb, c, xa, H);
        g.fillPath(p);
    }
    if (mHighFadeNote != mLastNote) {
        juce::Path p;
        p.addTriangle(xc, c, xd, c, xd, H);
        g.fillPath(p);
    }
    const bool highlighted = mMode == kDragLowFading || mMode == kDragHighFading;
    g.setColour(highlighted ? fadingBarColour.interpolatedWith(juce::Colour(0xFFFFFFFFu), 0.2f) : fadingBarColour);
    g.fillRect(juce::Rectangle<float>(xb, 0.0f, xc - xb, c - 1.0f));
}

void KeyboardSelector::DrawRootMarker(juce::Graphics& g)
{
    if (!Bound(kRootNoteRole) || mRootNote < firstKey || mRootNote > firstKey + nbKeys - 1)
        return;
    const float offset = static_cast<float>(getHeight()) * mFadeFraction;
    // One neighbour on each side is enough, as the marker is 0.7 of a white key wide and centred
    // on or near the root.
    const int from = mRootNote == 0 ? 0 : mRootNote - 1;
    const int to = std::min<int>(mRootNote + 1, firstKey + nbKeys - 1);
    const auto keyRect = [&](int k) {
        return mKeyRects[static_cast<std::size_t>(k)].toFloat().translated(0.0f, offset).getSmallestIntegerContainer();
    };
    // The marker is painted twice, once for the keys inside the zone and once for those outside,
    // with the other kind clipped away, so it changes colour where the zone begins or ends.
    for (bool active : {true, false}) {
        juce::Graphics::ScopedSaveState state(g);
        juce::RectangleList<int> excluded;
        for (int k = std::max<int>(from, firstKey); k <= to; ++k)
            if (InZone(k) != active)
                excluded.add(keyRect(k));
        // Black keys overlap the white rectangles, so those of the wanted kind are taken back out
        // of the excluded area. With root 60 and a zone from 61, the active pass excludes 60 but
        // still paints where the marker lies over 61.
        for (int k = std::max<int>(from, firstKey); k <= to; ++k)
            if (!IsWhite(k) && InZone(k) == active)
                excluded.subtract(keyRect(k));
        for (const auto& r : excluded)
            g.excludeClipRegion(r);
        g.setColour(active ? rootActive : rootInactive);
        g.fillRect(mRootMarker);
    }
}

namespace {
// The selector's role list is built when the module loads.
[[maybe_unused]] const bool kKeyboardSelectorNamesBuilt = (KeyboardSelector::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
