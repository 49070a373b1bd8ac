/*
 * Shows a roll's notes by velocity, turns mouse gestures into selections and velocity changes, and
 * paints the roll's range above its steps. The velocity roll works on two copies: mNotes holds the
 * settled notes and mEdit the ones a gesture is changing, with mEditFlag choosing which is shown.
 * Mouse handlers pass mEdit to the roll as they go, and Finish settles it and hands the result
 * over. Changes from the roll come back through OnNotesChanged and OnRangeChanged. The range
 * display takes the same two calls but edits nothing.
 */
#include "jucekorvanelib/widgets/rolls/FreeVelocityRoll.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/widgets/rolls/RollParams.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// This is 0.95 / 127, the height left above the handle shared out over the velocities.
// kDragVelocitySpan is its inverse, so a dragged handle keeps pace with the pointer.
constexpr float kVelocityStep = 0.007480315f;  // handle height fraction per velocity step
// Height of a note's handle as a fraction of the widget. The lasso test also uses it as a width,
// there in steps.
constexpr float kHandle = 0.05f;

// A missing attribute gives an empty name; otherwise string constants in the text are resolved
// first.
std::string RollNameOf(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    const XmlAttribute* a = FindAttribute("free-rezir-roll", node, style);
    if (a == nullptr)
        return {};
    return shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
}


// The two bits are set and cleared together. Masking with their complement leaves the selection
// bit alone.
constexpr uint8_t kHoverBits = FreeRezirRollNote::kHighlighted | FreeRezirRollNote::kHovered;

}  // namespace

// ------------------------------------------------------------------ velocity roll

template <std::size_t N>
FreeVelocityRoll<N>::FreeVelocityRoll(const std::string& name, const DeclarativeUI::ParamList& params,
                                      uint32_t trackMaxLength, const std::string& rollName)
    : SmartComponent(name),
      IViewControlledWithParamList(params.generator, this,
                                   params.WithParamNames(RollParams::FreeVelocityRollRoleNames())),
      mTrackMaxLength(trackMaxLength),
      mRollName(rollName)
{
    // Carries the lowest and highest selected velocity, as sent by EmitVelocityRange.
    RegisterSignal<void(int, int)>("SelectedVelocityRangeChanged", &mVelocityRangeSignal);
}

template <std::size_t N>
FreeVelocityRoll<N>::~FreeVelocityRoll() = default;

// The new widget sits in a unique_ptr while its attributes are read, so an exception on the way
// frees it. The caller receives a raw pointer and with it the ownership.
template <std::size_t N>
FreeVelocityRoll<N>* FreeVelocityRoll<N>::Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    DeclarativeUI::ParamList params(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    const int trackMaxLength = GetIntAttributeWithMax("track-max-length", node, style, 32, INT_MAX);
    const std::string rollName = RollNameOf(node, style, shared);
    // A negative length is raised to 0 before the cast, since as an unsigned number it would
    // become a huge step count.
    std::unique_ptr<FreeVelocityRoll> roll(
        new FreeVelocityRoll(name, params, static_cast<uint32_t>(std::max(trackMaxLength, 0)), rollName));
    Style& s = roll->mStyle;
    // An absent attribute leaves the colour given in Style.
    auto colour = [&](const char* attribute, juce::Colour& member) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            member = AColour::GetColourFromAttribute(a, shared);
    };
    colour("bg-dark", s.bgDark);
    colour("bg-light", s.bgLight);
    colour("col-inactive-color", s.inactive);
    colour("lines-color", s.lines);
    colour("notes-color", s.notes);
    colour("hovered-note-color", s.hoveredNote);
    colour("edited-note-color", s.editedNote);
    colour("track-length-color", s.trackLength);
    colour("playback-line-color", s.playbackLine);
    s.drawCircles = GetBoolAttribute("notes-draw-circle", node, style, true, shared.mNumericConstants);
    s.prettyAlpha = GetBoolAttribute("pretty-alpha", node, style, false, shared.mNumericConstants);
    colour("pretty-alpha-color", s.prettyAlphaColour);
    colour("selected-note-pretty-alpha-color", s.selectedPrettyAlphaColour);
    s.prettyAlphaAmount = GetAttributeValue<float>("pretty-alpha-amount", node, style, 0.1f, FLT_MAX);
    s.notesHeight = GetAttributeValue<float>("notes-height", node, style, 20.0f, FLT_MAX);
    // Kept for InitAfterAllGUILoaded, which needs it to look up the roll.
    roll->SetSharedContext(&shared);
    return roll.release();
}

// The roll may be built after this widget, so the lookup by name waits until the whole editor
// exists. Clearing the pointer afterwards makes a second call do nothing.
template <std::size_t N>
void FreeVelocityRoll<N>::InitAfterAllGUILoaded()
{
    if (mShared != nullptr)
        this->AttachToRollNamed(mRollName, *mShared);
    mShared = nullptr;
}

// Pixels per step: 640 pixels over 32 steps give 20. A track of no steps gives 0 instead of a
// division by zero.
template <std::size_t N>
float FreeVelocityRoll<N>::StepWidth() const
{
    return mTrackMaxLength == 0 ? 0.0f : static_cast<float>(getWidth()) / static_cast<float>(mTrackMaxLength);
}

// Top of the handle as a fraction of the height, measured downwards: velocity 1 gives 0.95, so its
// handle ends at the bottom edge, and velocity 127 gives about 0.0075.
template <std::size_t N>
float FreeVelocityRoll<N>::HandleTop(const FreeRezirRollNote& n) const
{
    return 0.95f - static_cast<float>(n.velocity - 1) * kVelocityStep;
}

// Keeps the best candidate of each kind in one pass over the shown notes, so a selected note wins
// even where an unselected one starts nearer to the point.
template <std::size_t N>
int FreeVelocityRoll<N>::HitTestNote(float x, float y) const
{
    const Notes& b = GetShownNotes();
    const float h = static_cast<float>(getHeight());
    const float sw = StepWidth();
    int best[2] = {-1, -1};  // unselected, selected
    float bestDistance[2] = {FLT_MAX, FLT_MAX};
    for (std::size_t i = 0; i < b.count; ++i) {
        const FreeRezirRollNote& n = b[i];
        const float top = HandleTop(n) * h;
        if (y < top || y > top + kHandle * h)
            continue;
        // The start belongs to the note and the end doesn't, so of two notes that touch, the point
        // on their border hits the later one.
        if (!(n.start * sw <= x && x < n.End() * sw))
            continue;
        const float distance = x - n.start * sw;
        const int k = n.IsSelected() ? 1 : 0;
        // The strict comparison keeps the lower index when two notes of the same kind start
        // together.
        if (distance < bestDistance[k]) {
            bestDistance[k] = distance;
            best[k] = static_cast<int>(i);
        }
    }
    return best[1] >= 0 ? best[1] : best[0];
}

// With nothing selected, receivers get 128 and -1, a low end above the high end, and must take
// that as an empty range. Selected velocities of 40 and 90 send 40 and 90.
template <std::size_t N>
void FreeVelocityRoll<N>::EmitVelocityRange(const Notes& notes)
{
    int lo = 128;
    int hi = -1;
    for (std::size_t i = 0; i < notes.count; ++i)
        if (notes[i].IsSelected()) {
            lo = std::min(lo, static_cast<int>(notes[i].velocity));
            hi = std::max(hi, static_cast<int>(notes[i].velocity));
        }
    mVelocityRangeSignal(lo, hi);
}

template <std::size_t N>
void FreeVelocityRoll<N>::OnNotesChanged(const Notes& notes)
{
    // Drops a running edit, so that GetShownNotes turns to the notes just received and not to the
    // older mEdit.
    mEditFlag = false;
    mNotes = notes;
    EmitVelocityRange(mNotes);
    repaint();
}

template <std::size_t N>
void FreeVelocityRoll<N>::OnRangeChanged(float start, float end)
{
    mRangeStart = start;
    mRangeEnd = end;
    repaint();
}

// The parameter's place in the ordered ids is its Param value. Ids that aren't in the list leave
// before the controller is fetched and dereferenced.
template <std::size_t N>
void FreeVelocityRoll<N>::UpdateViewFromModel(int paramId)
{
    const std::vector<int>& ids = GetOrderedIds();
    const auto it = std::find(ids.begin(), ids.end(), paramId);
    if (paramId == -1 || it == ids.end())
        return;
    DeclarativeUI::IParameterController& c = *GetParameterController(paramId);
    const float sw = StepWidth();
    const float scale = GetScaleFactor();
    // Repaints a narrow band around a vertical line instead of the whole widget. With the line at
    // x = 100 and a scale of 1 it covers 98 to 109, a margin on both sides for rounding.
    auto strip = [&](float step) {
        repaint(static_cast<int>(std::floor(step * sw - 2.0f * scale)), 0,
                static_cast<int>(std::ceil(10.0f * scale)) + 1, getHeight());
    };
    switch (static_cast<std::size_t>(it - ids.begin())) {
    case kIsRunning: {
        const bool running = c.GetValue() >= 0.5f;
        if (running != mRunning) {
            mRunning = running;
            strip(mPlayPosition);
        }
        break;
    }
    case kPosition: {
        // The value is a fraction of the longest track: 0.25 of 32 steps is step 8.
        const float position = c.GetValue() * static_cast<float>(mTrackMaxLength);
        if (position != mPlayPosition) {
            // The band at the old position must be repainted too, or the line would stay visible
            // there.
            strip(mPlayPosition);
            mPlayPosition = position;
            strip(mPlayPosition);
        }
        break;
    }
    case kTrackLength: {
        // The index counts from 0, so index 15 means 16 steps.
        const int32_t length = c.GetValueIndex() + 1;
        if (length != mTrackLength) {
            // Only the stretch between the two lengths changes. From 16 to 24 steps at 20 pixels
            // each, x is 318 and w is 170. Both need the old length, so they are worked out before
            // mTrackLength is overwritten.
            const float x = static_cast<float>(std::min(length, mTrackLength)) * sw - 2.0f * scale;
            const float w = static_cast<float>(std::abs(length - mTrackLength)) * sw + 10.0f * scale;
            mTrackLength = length;
            repaint(static_cast<int>(std::floor(x)), 0, static_cast<int>(std::ceil(w)) + 1, getHeight());
        }
        break;
    }
    default:
        break;
    }
}

// Moves the hover mark to the note under the pointer and shows it to the roll as an edit, without
// settling anything. The index found in the shown copy fits mNotes as well, because edits change
// flags and velocities but not the count or order of the notes.
template <std::size_t N>
void FreeVelocityRoll<N>::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    for (std::size_t i = 0; i < mNotes.count; ++i)
        mNotes[i].flags &= static_cast<uint8_t>(~kHoverBits);
    const int hit = HitTestNote(e.position.x, e.position.y);
    if (hit >= 0) {
        mNotes[static_cast<std::size_t>(hit)].flags |= kHoverBits;
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    mEdit = mNotes;
    this->SetRollEditedNotes(mEdit);
    mEditFlag = true;
    repaint();
}

// Sorts a press into three cases: on empty space it clears the selection and starts a lasso, on a
// selected note it keeps the selection so that a drag moves the whole group, and on an unselected
// note it selects that one alone.
template <std::size_t N>
void FreeVelocityRoll<N>::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const int hit = HitTestNote(e.position.x, e.position.y);
    // Set after the hit test: with the flag raised earlier, the test could read an mEdit left over
    // from a previous gesture.
    mEditFlag = true;
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The start point is kept in steps and as a fraction of the height for the lasso, and in
    // pixels for the velocity drag. The floor of 1 on both sizes avoids a division by zero.
    mDownStep = e.position.x / w * static_cast<float>(mTrackMaxLength);
    mDownFraction = e.position.y / h;
    mDownY = e.position.y;
    if (hit < 0) {
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].flags = 0;
        // Equal ends make the range a cursor at the nearest step: a press at 5.35 puts it at 5.
        const float s = std::round(mDownStep);
        mRangeStart = mRangeEnd = s;
        this->SetRollRange(s, s);
        mLassoFlag = true;
    } else if (mNotes[static_cast<std::size_t>(hit)].IsSelected()) {
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].flags &= static_cast<uint8_t>(~kHoverBits);
    } else {
        for (std::size_t i = 0; i < mNotes.count; ++i)
            mNotes[i].flags = 0;
        FreeRezirRollNote& n = mNotes[static_cast<std::size_t>(hit)];
        n.SetSelected(true);
        // The range is widened to whole steps around the note: 3.25 to 4.5 becomes 3 to 5.
        mRangeStart = std::floor(n.start);
        mRangeEnd = std::ceil(n.End());
        this->SetRollRange(mRangeStart, mRangeEnd);
    }
    mEdit = mNotes;
    this->SetRollEditedNotes(mEdit);
    repaint();
    EmitVelocityRange(mEdit);
}

// Changes mEdit and leaves mNotes as it was at the press, so each event is worked out from the
// starting point and not from the event before.
template <std::size_t N>
void FreeVelocityRoll<N>::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    if (mLassoFlag) {
        const float step = e.position.x / w * static_cast<float>(mTrackMaxLength);
        const float fraction = e.position.y / h;
        // The smaller coordinate and the absolute distance let the lasso be pulled in all
        // directions from the press.
        mLassoX = std::min(mDownStep, step);
        mLassoY = std::min(mDownFraction, fraction);
        mLassoW = std::fabs(step - mDownStep);
        mLassoH = std::fabs(fraction - mDownFraction);
        for (std::size_t i = 0; i < mEdit.count; ++i) {
            FreeRezirRollNote& n = mEdit[i];
            const float top = HandleTop(n);
            // Length of the overlap in time, negative when the two are apart. Just the first 0.05
            // step of a note counts: a lasso from 4.5 to 6 misses a note starting at 4, however
            // long it is.
            const float time = std::min(n.start + kHandle, mLassoX + mLassoW) - std::max(n.start, mLassoX);
            const float band = std::min(top + kHandle, mLassoY + mLassoH) - std::max(top, mLassoY);
            // The selection is set afresh from the rectangle, so notes it no longer covers are
            // dropped as it shrinks.
            n.SetSelected(time > 0.0f && band > 0.0f);
        }
        EmitVelocityRange(mEdit);
        mRangeStart = std::round(mLassoX);
        mRangeEnd = std::round(mLassoX + mLassoW);
        this->SetRollRange(mRangeStart, mRangeEnd);
        repaint();
    } else {
        // Starting over from mNotes keeps changes from adding up between events, and notes held at
        // a limit get their spacing back when the pointer returns.
        mEdit = mNotes;
        // Upwards is negative y, hence the sign. In a widget 200 pixels high, 10 pixels up give
        // 6.68, cut to 6.
        const int change = static_cast<int>(-std::round(e.position.y - mDownY) * kDragVelocitySpan / h);
        // The sum is an int, so it can pass below 0 or above 255 without wrapping before it is
        // held to 1 ... 127.
        for (std::size_t i = 0; i < mEdit.count; ++i)
            if (mEdit[i].IsSelected())
                mEdit[i].velocity = static_cast<uint8_t>(std::clamp(mEdit[i].velocity + change, 1, 127));
        EmitVelocityRange(mEdit);
    }
    this->SetRollEditedNotes(mEdit);
    repaint();
}

// Ends a gesture for both mouseUp and mouseExit: the edit is settled into mNotes, the lasso is
// cleared and the roll receives the result.
template <std::size_t N>
void FreeVelocityRoll<N>::Finish()
{
    // Without a running edit, mEdit may be older than the notes last received from the roll, so
    // mNotes stands.
    if (mEditFlag)
        mNotes = mEdit;
    mLassoFlag = false;
    mLassoX = mLassoY = mLassoW = mLassoH = 0.0f;
    // With no roll attached, the edit simply stays in this widget.
    if (FreeRezirRoll<N>* roll = this->GetRoll())
        roll->TakeNotesFromListener(this, mNotes);
    mEditFlag = false;
    repaint();
}

template <std::size_t N>
void FreeVelocityRoll<N>::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    Finish();
}

template <std::size_t N>
void FreeVelocityRoll<N>::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    Finish();
}

// Softer notes are paler and darker in the same hue: a fraction of 0 keeps 30% of the saturation
// and 60% of the brightness, and 1 keeps both in full.
template <std::size_t N>
juce::Colour FreeVelocityRoll<N>::GetNoteColour(float v) const
{
    const juce::Colour base = mStyle.notes;
    return juce::Colour::fromHSV(base.getHue(), std::min(1.0f, base.getSaturation() * (0.7f * v + 0.3f)),
                                 std::min(1.0f, base.getBrightness() * (0.4f * v + 0.6f)), base.getFloatAlpha());
}

// The order of drawing is the stacking order: background, step lines, notes, the part past the
// track's end, the playback line and the lasso.
template <std::size_t N>
void FreeVelocityRoll<N>::PaintContent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float sw = StepWidth();
    const float scale = GetScaleFactor();
    // Columns of four steps, all in the dark colour.
    if (mTrackMaxLength > 3) {
        g.setColour(mStyle.bgDark);
        g.fillRect(0.0f, 0.0f, w, h);
    }
    g.setColour(mStyle.lines);
    for (uint32_t i = 0; i < mTrackMaxLength; ++i)
        g.fillRect(std::round(static_cast<float>(i) * sw), 0.0f, 1.0f, h);

    const Notes& b = GetShownNotes();
    const float c = scale * mStyle.notesHeight;
    // Draws one note as a circle at its start and a bar for its length. At velocity 64, with h =
    // 200 and c = 20, v is about 0.496 and the centre lies near y = 100.7, so that the circle
    // stays inside the widget at both ends of the scale.
    auto draw = [&](const FreeRezirRollNote& n, bool hoveredPass) {
        const float v = static_cast<float>(n.velocity - 1) / 127.0f;
        const bool selected = n.IsSelected();
        const float thickness = selected ? 2.0f : 1.0f;
        const float noteWidth = n.length * sw;
        const float x = n.start * sw;
        const float y = (h - c) * (1.0f - v) + c / 2.0f;
        const juce::Colour line = hoveredPass ? mStyle.hoveredNote : mStyle.editedNote;
        // A note no wider than the circle gets no bar. Otherwise the bar starts at the circle's
        // right edge, or at the note's start when circles are off.
        if (noteWidth > c) {
            g.setColour(line);
            const float from = x + (mStyle.drawCircles ? c : 0.0f);
            g.fillRect(from, y - thickness / 2.0f, x + noteWidth - from, thickness);
            if (mStyle.prettyAlpha) {
                const juce::Colour area = selected ? mStyle.selectedPrettyAlphaColour : mStyle.prettyAlphaColour;
                const float amount = mStyle.prettyAlphaAmount;
                // The amount is held to 0 ... 1 before the cast, as a larger product wouldn't fit
                // the byte. An amount of 0.1 gives 26.
                const uint8_t alpha =
                    amount <= 0.0f ? 0 : (amount >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(255.0f * amount)));
                // The gradient is fixed to the widget's height and not to the note, so the area
                // under a loud note starts more opaque than that under a soft one. It has faded
                // out at 0.9 of the height.
                g.setGradientFill(juce::ColourGradient(area.withAlpha(alpha), 0.0f, 0.0f, area.withAlpha(uint8_t{0}),
                                                       0.0f, 0.9f * h, false));
                g.fillRect(x, y, noteWidth, h);
            }
        }
        if (mStyle.drawCircles) {
            juce::Colour fill = GetNoteColour(v);
            // Half a turn of the hue gives a hovered note the opposite colour.
            if (hoveredPass)
                fill = fill.withRotatedHue(0.5f);
            const juce::Rectangle<float> square(x, (h - c) * (1.0f - v), c, c);
            g.setColour(fill);
            // Selected notes are filled; the others show just their outline.
            if (selected)
                g.fillEllipse(square);
            g.drawEllipse(square, thickness);
        }
    };
    auto hovered = [](const FreeRezirRollNote& n) { return (n.flags & FreeRezirRollNote::kHovered) != 0; };
    // Three passes put selected notes over unselected ones and the hovered one on top. The
    // conditions exclude each other, so no note is drawn twice.
    for (std::size_t i = 0; i < b.count; ++i)
        if (!b[i].IsSelected() && !hovered(b[i]))
            draw(b[i], false);
    for (std::size_t i = 0; i < b.count; ++i)
        if (b[i].IsSelected() && !hovered(b[i]))
            draw(b[i], false);
    for (std::size_t i = 0; i < b.count; ++i)
        if (hovered(b[i]))
            draw(b[i], true);

    // A full track keeps its line inside the widget and greys nothing.
    const float end = static_cast<float>(mTrackLength) * sw;
    const float x = end == w ? end - 2.0f * scale : end;
    g.setColour(mStyle.trackLength);
    g.fillRect(x, 0.0f, 1.0f, h);
    if (end < w && x + 1.0f < w) {
        // Drawn after the notes, so with an opaque colour it hides those beyond the track's end.
        g.setColour(mStyle.inactive);
        g.fillRect(x + 1.0f, 0.0f, w - x - 1.0f, h);
    }
    if (mRunning) {
        g.setColour(mStyle.playbackLine);
        g.fillRect(mPlayPosition * sw, 0.0f, 1.0f, h);
    }
    if (mLassoFlag) {
        g.setColour(juce::Colours::white);
        // The lasso is kept in steps and height fractions and becomes pixels here.
        g.drawRect(juce::Rectangle<float>(mLassoX * sw, mLassoY * h, mLassoW * sw, mLassoH * h), 2.0f);
    }
}

// ------------------------------------------------------------------ range display

template <std::size_t N>
FreeRezirRollRangeDisplay<N>::FreeRezirRollRangeDisplay(const std::string& name, uint32_t trackMaxLength,
                                                        const std::string& rollName)
    : SmartComponent(name), mTrackMaxLength(trackMaxLength), mRollName(rollName)
{
}

template <std::size_t N>
FreeRezirRollRangeDisplay<N>::~FreeRezirRollRangeDisplay() = default;

// Reads what the constructor needs and leaves the style to ReadWidgetAttributes. The caller owns
// the returned widget.
template <std::size_t N>
FreeRezirRollRangeDisplay<N>* FreeRezirRollRangeDisplay<N>::Create(const XmlNode* node, const std::string& name,
                                                                   DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const int trackMaxLength = GetIntAttributeWithMax("track-max-length", node, style, 32, INT_MAX);
    const std::string rollName = RollNameOf(node, style, shared);
    // Any capacity asked for builds the one the editor has.
    (void)GetIntAttributeWithMax("nb-notes", node, style, static_cast<int>(N), INT_MAX);
    auto* display = new FreeRezirRollRangeDisplay(name, static_cast<uint32_t>(std::max(trackMaxLength, 0)), rollName);
    display->SetSharedContext(&shared);
    return display;
}

// Colours without an attribute keep their Style value, while the sizes fall back to the numbers
// given here, which match those in Style.
template <std::size_t N>
void FreeRezirRollRangeDisplay<N>::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style,
                                                        DeclarativeUI::SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    auto colour = [&](const char* attribute, juce::Colour& member) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            member = AColour::GetColourFromAttribute(a, shared);
    };
    colour("range-color", mStyle.range);
    colour("selected-notes-color", mStyle.selectedNotes);
    colour("cursor-color", mStyle.cursor);
    mStyle.rangeHeight = GetAttributeValue<float>("range-height", node, style, 20.0f, FLT_MAX);
    mStyle.selectedNotesHeight = GetAttributeValue<float>("selected-notes-height", node, style, 4.0f, FLT_MAX);
    mStyle.cursorHeight = GetAttributeValue<float>("cursor-height", node, style, 20.0f, FLT_MAX);
    mStyle.cursorWidth = GetAttributeValue<float>("cursor-width", node, style, 10.0f, FLT_MAX);
}

// Attaches once the roll is sure to exist, then forgets the shared context so that the lookup
// isn't repeated.
template <std::size_t N>
void FreeRezirRollRangeDisplay<N>::InitAfterAllGUILoaded()
{
    if (mShared != nullptr)
        this->AttachToRollNamed(mRollName, *mShared);
    mShared = nullptr;
}

template <std::size_t N>
void FreeRezirRollRangeDisplay<N>::OnNotesChanged(const Notes& notes)
{
    mNotes = notes;
    repaint();
}

template <std::size_t N>
void FreeRezirRollRangeDisplay<N>::OnRangeChanged(float start, float end)
{
    mRangeStart = start;
    mRangeEnd = end;
    repaint();
}

// Shows a cursor when both ends of the range are equal and a band otherwise. The spans of the
// selected notes are drawn last, over either of them.
template <std::size_t N>
void FreeRezirRollRangeDisplay<N>::PaintContent(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const float sw = mTrackMaxLength == 0 ? 0.0f : static_cast<float>(getWidth()) / static_cast<float>(mTrackMaxLength);
    const float scale = GetScaleFactor();
    const juce::Colour background = GetCurrentDrawable().GetBackground().GetColour();
    g.setColour(background);
    g.fillRect(g.getClipBounds());
    if (mRangeStart != mRangeEnd) {
        float lo = mRangeStart;
        float hi = mRangeEnd;
        // A range that doesn't run forwards is replaced by an empty one, so the selected notes
        // alone decide the band. With none selected, hi stays at -1 and no band is drawn.
        if (!(mRangeStart < mRangeEnd)) {
            lo = static_cast<float>(mTrackMaxLength) + 1.0f;
            hi = -1.0f;
        }
        // Selected notes stretch the band: a range of 4 to 8 with a selected note from 7.5 to 9
        // shows 4 to 9.
        for (std::size_t i = 0; i < mNotes.count; ++i)
            if (mNotes[i].IsSelected()) {
                lo = std::min(lo, mNotes[i].start);
                hi = std::max(hi, mNotes[i].End());
            }
        if (hi > lo) {
            g.setColour(mStyle.range);
            g.fillRect(lo * sw, 0.0f, (hi - lo) * sw, scale * mStyle.rangeHeight);
        }
    } else {
        const float ch = scale * mStyle.cursorHeight;
        const float cw = scale * mStyle.cursorWidth;
        const float x = mRangeStart * sw;
        g.setColour(mStyle.cursor);
        g.fillRect(x - 1.5f * scale, h - ch, 3.0f * scale, ch);
        juce::Path triangle;
        // Points down from the top of the cursor line: with a width of 10 the tip lies 5 pixels
        // below the base.
        triangle.addTriangle(x, h - ch + cw / 2.0f, x - cw / 2.0f, h - ch, x + cw / 2.0f, h - ch);
        g.fillPath(triangle);
    }
    g.setColour(mStyle.selectedNotes);
    for (std::size_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].IsSelected())
            g.fillRect(mNotes[i].start * sw, 0.0f, mNotes[i].length * sw, scale * mStyle.selectedNotesHeight);
}

// The member bodies are in this source file, so a capacity links only if it is instantiated here.
// Another one needs its lines here and in the header.
template class FreeVelocityRoll<1024>;
template class FreeRezirRollRangeDisplay<1024>;

}  // namespace Korvane::JuceKorvaneLib
