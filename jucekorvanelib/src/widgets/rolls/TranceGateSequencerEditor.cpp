/*
 * Keeps a pattern of gates and ties in step with the bound parameters and draws it as a ring that
 * the mouse can edit. Parameter changes arrive in UpdateViewFromModel, which fills the pattern or
 * the step count and rebuilds the paths. Edits by mouse or slot change mPattern first and then
 * send and redraw it through WritePattern. The step count is held twice: mSegments drives the
 * geometry, mPattern.count the rotation and the tie limits. Hit testing, painting and the angle
 * lookup read what RebuildGeometry leaves in mSteps, so it must follow each change of size or
 * segment count.
 */
#include "jucekorvanelib/widgets/rolls/TranceGateSequencerEditor.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;


void RotateLeftBytes(uint8_t* bytes, int32_t count)
{
    // With a count of 0, bytes + 1 would lie past the end of the range given to std::rotate.
    if (count <= 1)
        return;
    std::rotate(bytes, bytes + 1, bytes + count);
}

void RotateRightBytes(uint8_t* bytes, int32_t count)
{
    if (count <= 1)
        return;
    std::rotate(bytes, bytes + count - 1, bytes + count);
}

}  // namespace

// The names stand in the order of the Param enum, because an enum value serves as the position in
// this list; a new parameter needs the same place in both.
TranceGateSequencerEditor::TranceGateSequencerEditor(const std::string& name, const DeclarativeUI::ParamList& params)
    : SmartComponent(name),
      IViewControlledWithParamList(params.generator, this,
                                   params.WithParamNames({"steps", "ties", "nb-steps", "current-step", "rotate-left",
                                                          "rotate-right"}))
{
    CheckRequiredParam(kSteps);
    CheckRequiredParam(kTies);
    CheckRequiredParam(kNbSteps);
}

TranceGateSequencerEditor* TranceGateSequencerEditor::Create(const XmlNode* node, const std::string& name,
                                                             DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    DeclarativeUI::ParamList params(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    // The unique_ptr frees the editor if reading a colour throws; the release at the end hands
    // ownership to the caller.
    std::unique_ptr<TranceGateSequencerEditor> editor(new TranceGateSequencerEditor(name, params));
    Colours& c = editor->mColours;
    auto colour = [&](const char* attribute, juce::Colour& member) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style)) {
            member = AColour::GetColourFromAttribute(a, shared);
            return true;
        }
        return false;
    };
    colour("step-off-color", c.stepOff);
    colour("step-on-color", c.stepOn);
    colour("step-hover-color", c.hover);
    // Comes after the hover colour is read, so a node that sets only step-hover-color gets it for
    // on steps too.
    if (!colour("step-hover-on-color", c.hoverOn))
        c.hoverOn = c.hover;
    colour("step-current-color-on", c.currentOn);
    colour("step-current-color-off", c.currentOff);
    return editor.release();
}

// ------------------------------------------------------------------ geometry

juce::Path TranceGateSequencerEditor::Segment(float from, float to) const
{
    juce::Path p;
    p.addPieSegment(mSquare, from, to, kInner);
    return p;
}

void TranceGateSequencerEditor::RebuildGeometry()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Leaves 2 scaled pixels on each side. In a smaller component d is zero or less and the steps
    // get empty paths, so nothing can be hit.
    const float d = std::min(w, h) - 4.0f * GetScaleFactor();
    mSquare = {(w - d) / 2.0f, (h - d) / 2.0f, d, d};
    const float a = kTwoPi / static_cast<float>(std::max<uint32_t>(mSegments, 1));
    for (uint32_t i = 0; i < kMaxSteps; ++i) {
        Step& s = mSteps[i];
        s.hit.clear();
        s.endAngle = 0.0f;
        if (i < mSegments && d > 0.0f) {
            // The gap is cut from hit but not from endAngle, so drags meet no dead zone between
            // steps. With 4 segments a is 1.571: step 1 is hit from 1.590 to 3.123 and ends at
            // 3.142.
            s.hit = Segment(static_cast<float>(i) * a + kGap, static_cast<float>(i + 1) * a - kGap);
            s.endAngle = static_cast<float>(i + 1) * a;
        }
    }
    RebuildDisplay();
}

// Gives a run of tied on steps one path, stored at its first step, and leaves the others in the
// run empty. With gates 0 to 3 on and ties on 0 and 1, step 0 gets a segment over steps 0 to 2 and
// step 3 its own.
void TranceGateSequencerEditor::RebuildDisplay()
{
    for (Step& s : mSteps)
        s.display.clear();
    const float a = kTwoPi / static_cast<float>(std::max<uint32_t>(mSegments, 1));
    if (mSquare.getWidth() > 0.0f) {
        uint32_t i = 0;
        while (i < mSegments) {
            uint32_t j = i + 1;
            // The last step starts no run, so a tie stored there is not drawn and no segment
            // crosses 12 o'clock.
            if (mPattern.gate[i] != 0 && static_cast<int32_t>(i) < mPattern.count - 1 && mPattern.tie[i] != 0)
                while (j < mSegments && mPattern.gate[j] != 0 && mPattern.tie[j - 1] != 0)
                    ++j;
            mSteps[i].display = Segment(static_cast<float>(i) * a + kGap, static_cast<float>(j) * a - kGap);
            i = j;
        }
    }
    repaint();
}

void TranceGateSequencerEditor::resized()
{
    SmartComponent::resized();
    RebuildGeometry();
}

float TranceGateSequencerEditor::AngleAt(juce::Point<float> p) const
{
    // Passing x before y puts zero at 12 o'clock and lets the angle grow clockwise: straight right
    // gives pi/2, straight left gives -pi/2, which becomes 3 pi/2.
    float angle = std::atan2(p.x - static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f - p.y);
    if (angle < 0.0f)
        angle += kTwoPi;
    return angle;
}

// Looks at the angle alone, so a drag that leaves the ring still finds a step. With 4 segments,
// 1.6 is past the end of step 0 (1.571) and falls in step 1.
uint32_t TranceGateSequencerEditor::StepOfAngle(float angle) const
{
    const uint32_t n = std::max<uint32_t>(std::min(mSegments, kMaxSteps), 1);
    for (uint32_t i = 0; i < n; ++i)
        if (mSteps[i].endAngle >= angle)
            return i;
    // Rounding can leave an angle just short of a full turn past the last
    // end: it belongs to the last step.
    return n - 1;
}

int TranceGateSequencerEditor::StepAt(juce::Point<float> p) const
{
    for (uint32_t i = 0; i < mSegments && i < kMaxSteps; ++i)
        if (mSteps[i].hit.contains(p))
            return static_cast<int>(i);
    return -1;
}

bool TranceGateSequencerEditor::hitTest(int x, int y)
{
    return StepAt({static_cast<float>(x), static_cast<float>(y)}) >= 0;
}

// ------------------------------------------------------------------ pattern

void TranceGateSequencerEditor::WritePattern()
{
    // Sends all 32 entries and not just the first count, so steps beyond a shortened pattern are
    // kept for when it grows again.
    SetParamData(GetOrderedId(kSteps), DeclarativeUI::DataView{mPattern.gate.data(), static_cast<int32_t>(kMaxSteps)},
                 true);
    SetParamData(GetOrderedId(kTies), DeclarativeUI::DataView{mPattern.tie.data(), static_cast<int32_t>(kMaxSteps)},
                 true);
    RebuildDisplay();
}

// Moves ties along with their gates and leaves sending and redrawing to the caller. With 4 steps,
// ties 1 0 0 0 become 0 0 0 1, which is not drawn but which RotateRight brings back.
void TranceGateSequencerEditor::RotateLeft()
{
    RotateLeftBytes(mPattern.gate.data(), std::min<int32_t>(mPattern.count, kMaxSteps));
    RotateLeftBytes(mPattern.tie.data(), std::min<int32_t>(mPattern.count, kMaxSteps));
}

void TranceGateSequencerEditor::RotateRight()
{
    RotateRightBytes(mPattern.gate.data(), std::min<int32_t>(mPattern.count, kMaxSteps));
    RotateRightBytes(mPattern.tie.data(), std::min<int32_t>(mPattern.count, kMaxSteps));
}

void TranceGateSequencerEditor::Duplicate()
{
    // The displayed count follows the step-count parameter only once its
    // change comes back; the sequence's own count guards a second
    // duplication before that, so 2N never passes the 32 entries.
    if (mSegments > 16 || mPattern.count > 16)
        return;
    const int32_t c = std::max<int32_t>(mPattern.count, 0);
    for (int32_t i = 0; i < c; ++i) {
        mPattern.gate[static_cast<std::size_t>(c + i)] = mPattern.gate[static_cast<std::size_t>(i)];
        mPattern.tie[static_cast<std::size_t>(c + i)] = mPattern.tie[static_cast<std::size_t>(i)];
    }
    // The old last step now lies inside the pattern, where a tie left on it would join it to the
    // copy.
    if (c > 0)
        mPattern.tie[static_cast<std::size_t>(c - 1)] = 0;
    mPattern.count = 2 * c;
    // Index 0 stands for 2 steps: doubling 8 gives 16 steps, index 14.
    SetParamDiscreteIndex(GetOrderedId(kNbSteps), 2 * c - 2, true);
    WritePattern();
}

// A tie needs both its steps on, so switching a step off drops the tie leading into it as well as
// its own.
void TranceGateSequencerEditor::ClearTiesAround(uint32_t i)
{
    if (i > 0)
        mPattern.tie[i - 1] = 0;
    mPattern.tie[i] = 0;
}

void TranceGateSequencerEditor::UpdateViewFromModel(int paramId)
{
    const std::vector<int>& ids = GetOrderedIds();
    const auto it = std::find(ids.begin(), ids.end(), paramId);
    if (paramId == -1 || it == ids.end())
        return;
    DeclarativeUI::IParameterController& c = *GetParameterController(paramId);
    switch (static_cast<std::size_t>(it - ids.begin())) {
    case kSteps:
    case kTies: {
        const DeclarativeUI::DataView d = c.GetData();
        auto& target = it - ids.begin() == kSteps ? mPattern.gate : mPattern.tie;
        // A null block copies nothing, and a short one replaces only its own length: 16 bytes
        // leave entries 16 to 31 as they were.
        const std::size_t n =
            d.data == nullptr ? 0 : std::min<std::size_t>(static_cast<uint8_t>(d.size), kMaxSteps);
        std::copy_n(d.data, n, target.begin());
        RebuildDisplay();
        break;
    }
    case kNbSteps: {
        // Value 0 gives 2 steps; 0.5 gives 15.5, cut to 15, so 17 steps; 1 gives 31, clamped to
        // 30, so 32 steps.
        const int k = std::clamp(static_cast<int>(c.GetValue() * 31.0f), 0, 30);
        const uint32_t steps = static_cast<uint32_t>(k + 2);
        // Compares with mSegments because Duplicate has already raised mPattern.count when its
        // change comes back.
        if (steps != mSegments) {
            mSegments = steps;
            mPattern.count = static_cast<int32_t>(steps);
            RebuildGeometry();
        }
        break;
    }
    case kCurrentStep: {
        const uint32_t step =
            static_cast<uint32_t>(std::clamp(c.GetValueIndex(), 0, static_cast<int>(kMaxSteps) - 1));
        if (step != mCurrentStep) {
            mCurrentStep = step;
            repaint();
        }
        break;
    }
    case kRotateLeft:
        // Acts only above 0, so the trigger's return to 0 does not rotate again.
        if (c.GetValueIndex() > 0) {
            RotateLeft();
            WritePattern();
        }
        break;
    case kRotateRight:
        if (c.GetValueIndex() > 0) {
            RotateRight();
            WritePattern();
        }
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ mouse

void TranceGateSequencerEditor::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    if (mDragMode != kNoDrag)
        return;
    const int step = StepAt(e.position);
    const bool hovered = step >= 0;
    const uint32_t index = hovered ? static_cast<uint32_t>(step) : mHoverIndex;
    if (hovered != mHovered || index != mHoverIndex) {
        mHovered = hovered;
        mHoverIndex = index;
        repaint();
    }
}

void TranceGateSequencerEditor::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (mHovered) {
        mHovered = false;
        repaint();
    }
}

void TranceGateSequencerEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const int step = StepAt(e.position);
    mPressOnStep = step >= 0;
    if (!mPressOnStep)
        return;
    const uint32_t i = static_cast<uint32_t>(step);
    mPressIndex = i;
    mHoverIndex = i;
    mHovered = true;
    mPressedWasOn = mPattern.gate[i] != 0;
    const bool right = e.mods.isRightButtonDown();
    // An off step comes on at the press. An on step waits for mouseUp, since the press may begin a
    // tying drag; the right button clears it at once.
    if (!right && !mPressedWasOn) {
        mPattern.gate[i] = 1;
        WritePattern();
    } else if (right && mPressedWasOn) {
        mPattern.gate[i] = 0;
        ClearTiesAround(i);
        WritePattern();
    }
}

void TranceGateSequencerEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const uint32_t n = StepOfAngle(AngleAt(e.position));
    const uint32_t p = mHoverIndex;
    mHoverIndex = n;
    mHovered = true;
    const uint32_t count = std::max<uint32_t>(mSegments, 1);
    // The modulo makes 12 o'clock an ordinary border: with 16 steps, going from 0 to 15 is
    // backwards. Movement within one step matches neither direction and changes no gate.
    const bool backwards = n == (p + count - 1) % count;
    const bool forwards = n == (p + 1) % count;
    if (!backwards && !forwards)
        return;
    // The first border crossed fixes the mode for the whole drag. The snapshot already holds the
    // change made by mouseDown, so undoing the drag keeps it.
    if (mDragMode == kNoDrag) {
        mDragMode = e.mods.isRightButtonDown() ? kErase : (mPressedWasOn ? kTie : kPaintOn);
        mSnapshot = mPattern;
        mDragBackwards = backwards;
        mReverting = false;
    } else if (backwards != mDragBackwards) {
        // A turn switches between editing and undoing. After a press on step 4 and a drag to 6,
        // moving back to 5 restores 6, and moving to 4 restores 5.
        mDragBackwards = backwards;
        mReverting = !mReverting;
    }
    const int32_t stepCount = mPattern.count;
    if (!mReverting) {
        if (mDragMode == kErase) {
            mPattern.gate[n] = 0;
            ClearTiesAround(n);
        } else {
            mPattern.gate[n] = 1;
        }
        if (mDragMode == kTie) {
            // Going forwards, the link is the tie of the step just left; going backwards, it is
            // the entered step's own. Neither is set across 12 o'clock.
            if (!backwards && n > 0)
                mPattern.tie[n - 1] = 1;
            if (backwards)
                mPattern.tie[n] = static_cast<int32_t>(n) < stepCount - 1 ? 1 : 0;
        }
    } else {
        mPattern.gate[p] = mSnapshot.gate[p];
        if (mPattern.gate[p] == 0)
            ClearTiesAround(p);
        // Restores the link that was made on entering p, which depends on the direction of the
        // edit being undone.
        if (backwards) {
            if (p > 0)
                mPattern.tie[p - 1] = mSnapshot.tie[p - 1];
        } else {
            mPattern.tie[p] = static_cast<int32_t>(p) < stepCount - 1 &&
                                      static_cast<int32_t>(p) < mSnapshot.count - 1 && mSnapshot.tie[p] != 0
                                  ? 1
                                  : 0;
        }
        // Back at the pressed step the drag is undone, so going on past it edits again in the new
        // direction.
        if (mHovered && mPressOnStep && mHoverIndex == mPressIndex)
            mReverting = false;
    }
    WritePattern();
}

void TranceGateSequencerEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // Switches a step off on a plain click. A drag that crossed a border has set mDragMode, so
    // coming back to the pressed step leaves it on.
    if (mDragMode == kNoDrag && mPressOnStep && mPressedWasOn && !e.mods.isRightButtonDown() &&
        StepAt(e.position) == static_cast<int>(mPressIndex)) {
        mPattern.gate[mPressIndex] = 0;
        ClearTiesAround(mPressIndex);
        WritePattern();
    }
    mDragMode = kNoDrag;
    mPressOnStep = false;
}

// ------------------------------------------------------------------ painting and slots

void TranceGateSequencerEditor::PaintContent(juce::Graphics& g)
{
    // Under the even-odd rule the segment becomes a hole in the rectangle, so what is painted
    // later cannot cover the highlight, not even the long segment of a tied run.
    auto fillAndExclude = [&](const juce::Path& segment, juce::Colour colour) {
        g.setColour(colour);
        g.fillPath(segment);
        juce::Path outside;
        outside.addRectangle(getLocalBounds().toFloat().expanded(1.0f));
        outside.addPath(segment);
        outside.setUsingNonZeroWinding(false);
        g.reduceClipRegion(outside);
    };
    // The current step goes first and is left out of the hover test, so its colours win. The bound
    // is needed because the step may lie past a short pattern.
    if (mCurrentStep < mSegments)
        fillAndExclude(mSteps[mCurrentStep].hit,
                       mPattern.gate[mCurrentStep] != 0 ? mColours.currentOn : mColours.currentOff);
    if (mHovered && mHoverIndex != mCurrentStep && mHoverIndex < mSegments)
        fillAndExclude(mSteps[mHoverIndex].hit, mPattern.gate[mHoverIndex] != 0 ? mColours.hoverOn : mColours.hover);
    for (uint32_t i = 0; i < kMaxSteps; ++i)
        if (!mSteps[i].display.isEmpty()) {
            g.setColour(mPattern.gate[i] != 0 ? mColours.stepOn : mColours.stepOff);
            g.fillPath(mSteps[i].display);
        }
}

bool TranceGateSequencerEditor::RegisterSlotImpl(const std::string& name)
{
    if (name == "DuplicateSequence") {
        RegisterSlot<void()>(name, std::function<void()>([this] { Duplicate(); }));
        return true;
    }
    if (name == "RotateLeft" || name == "RotateRight") {
        const bool left = name == "RotateLeft";
        RegisterSlot<void()>(name, std::function<void()>([this, left] {
                                 left ? RotateLeft() : RotateRight();
                                 WritePattern();
                             }));
        return true;
    }
    if (name == "SetStepOnColor" || name == "SetCurrentStepOnColor") {
        // The lambda refers to a member of this editor, so the slot must not be called once the
        // editor is gone.
        juce::Colour& target = name == "SetStepOnColor" ? mColours.stepOn : mColours.currentOn;
        RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                         [this, &target](const std::string& text) {
                                                             // A colour name or a hexadecimal value; an
                                                             // unreadable text gives transparent white.
                                                             target = AColour::StringToColour(text).value_or(
                                                                 juce::Colour(0x00FFFFFFu));
                                                             repaint();
                                                         }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

}  // namespace Korvane::JuceKorvaneLib
