/*
 * Turns the sequencer's parameters into a picture of the steps, and mouse gestures over the step
 * sliders into step values. Parameters are addressed by position: length first, playing step
 * second, then any ties, accents and two grid choices. The constructor reads them once,
 * UpdateAfterChildrenLoading adopts the child sliders, and from then on UpdateViewFromModel
 * refreshes the cached values and recolours the steps. The tools, slots and shifts write through
 * SetStepValue, which opens a gesture on a step's controller at its first change; EndTouched must
 * follow to close them. Painting reads only cached state and the steps' bounds.
 */
#include "jucekorvanelib/widgets/steps/StepSequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"
#include "jucekorvanelib/widgets/knobs/Slider.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSequencerSource = "StepSequencer";

// Both ends are included, so Range(1, 12) gives the twelve values 1 to 12; it is empty when from
// exceeds to.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

}  // namespace

// Fills out from the node and its style. The values already in out serve as fallbacks, so a
// default-constructed struct supplies the defaults; only the two step counts are mandatory and
// throw when neither the node nor the style has them.
void StepSequencer::GetStepSequencerAttributes(StepSequencerAttributes& out, const XmlNode* node,
                                               DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& n = shared.mNumericConstants;
    const float big = std::numeric_limits<float>::max();
    const std::size_t bigSize = std::numeric_limits<std::size_t>::max();
    if (FindAttribute("max-step", node, style) == nullptr)
        throw CException("Attribute (max-step) required not defined", kSequencerSource, __LINE__);
    if (FindAttribute("min-step", node, style) == nullptr)
        throw CException("Attribute (min-step) required not defined", kSequencerSource, __LINE__);
    out.maxStep = GetAttributeValue<std::size_t>("max-step", node, style, 0, n, bigSize);
    out.minStep = GetAttributeValue<std::size_t>("min-step", node, style, 0, n, bigSize);
    out.accentColour = AColour::GetColourAttribute("accent-color", node, style, out.accentColour, shared);
    out.currentColour = AColour::GetColourAttribute("current-color", node, style, out.currentColour, shared);
    // The fallback here is the current colour, not the axis colour already in out, so this has to
    // come after current-color has been read.
    out.axisColour = AColour::GetColourAttribute("axis-color", node, style, out.currentColour, shared);
    out.link = GetBoolAttribute("link", node, style, out.link, n);
    out.accent = GetBoolAttribute("accent", node, style, out.accent, n);
    out.autoLayout = GetBoolAttribute("auto-layout", node, style, out.autoLayout, n);
    out.glowOnAxis = GetBoolAttribute("glow-on-axis", node, style, out.glowOnAxis, n);
    out.drawGradient = GetBoolAttribute("draw-gradient", node, style, out.drawGradient, n);
    out.uniformStepsColour = GetBoolAttribute("uniform-steps-color", node, style, out.uniformStepsColour, n);
    out.resetValue = GetAttributeValue<float>("reset-value", node, style, out.resetValue, n, big);
    out.stepMargin = GetAttributeValue<float>("step-margin", node, style, out.stepMargin, n, big);
    out.gridColour = AColour::GetColourAttribute("grid-color", node, style, out.gridColour, shared);
    out.horizontalGrid = GetAttributeValue<std::size_t>("horizontal-grid", node, style, out.horizontalGrid, n, bigSize);
    out.verticalGrid = GetAttributeValue<std::size_t>("vertical-grid", node, style, out.verticalGrid, n, bigSize);
    // The alpha matters only to the gradient band, so the attribute is not even looked up when the
    // band is off and the default stays.
    if (out.drawGradient)
        out.gradientAlpha = GetAttributeValue<float>("gradient-alpha", node, style, out.gradientAlpha, n, big);
}

// Checks the parameter count against the blocks in use, then caches their starting values. With 16
// steps, ties and accents, position 0 is the length, 1 the playing step, 2 to 17 the ties, 18 to
// 33 the accents, and 34 and 35 the grid choices. The child sliders do not exist for this object
// yet, so mSteps stays empty until UpdateAfterChildrenLoading.
StepSequencer::StepSequencer(const std::string& name, const StepSequencerAttributes& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), ISmartComponentListener(name + "_Listener"),
      mAttr(attributes), mHorizontalChoices(Range(1, 12)), mVerticalChoices(Range(1, 24))
{
    const std::size_t n = mAttr.maxStep;
    // The subtraction-based ranges and the use of the first and last step further on rely on there
    // being steps at all; this makes zero and one impossible.
    if (n < 2)
        throw CException("Invalid number of steps, must be at least 2", kSequencerSource, __LINE__);
    // Number of positions ahead of the per-step blocks. With ties it is 2, for the length and the
    // playing step.
    const std::size_t c0 = mAttr.link ? 2 : 1;
    const std::size_t count = GetEntries().size();
    if (mAttr.link && count < n + c0)
        throw CException("[StepSequencer] Not enough link parameters given", kSequencerSource, __LINE__);
    const std::size_t a = n + c0;
    if (mAttr.accent && count < n + a)
        throw CException("[StepSequencer] Not enough accent parameters given", kSequencerSource, __LINE__);
    // Appended to 1 to 12, these make fifteen default choices for the horizontal grid; the
    // vertical grid keeps its plain 1 to 24.
    mHorizontalChoices.insert(mHorizontalChoices.end(), {16, 24, 32});
    // The grid choices follow the last block in use: with ties and no
    // accents they come after the ties rather than inside them.
    mFirstGridParam = mAttr.accent ? a + n : (mAttr.link ? n + c0 : c0 + 1);
    // Replaces the default choices by the parameter's own item texts, read as integers. A missing
    // parameter or an empty item list leaves the defaults alone. Text that does not begin with a
    // number becomes 0, which the painting code treats as a grid without divisions.
    auto readChoices = [&](std::size_t position, std::vector<int>& choices) {
        if (position >= count || GetParamIdFromIdx(static_cast<int>(position)) == -1)
            return;
        const std::vector<std::string>& items = GetParamItemList(GetParamIdFromIdx(static_cast<int>(position)));
        if (items.empty())
            return;
        choices.clear();
        for (const std::string& item : items)
            choices.push_back(std::atoi(item.c_str()));
    };
    readChoices(mFirstGridParam, mHorizontalChoices);
    readChoices(mFirstGridParam + 1, mVerticalChoices);
    // All three hold one entry per step from here on, whether or not ties and accents are in use,
    // so later code may index them by step.
    mTies.assign(n, 0.0f);
    mAccents.assign(n, 0.0f);
    mLayoutWidths.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (mAttr.link)
            mTies[i] = ParamValueAt(2 + i);
        if (mAttr.accent)
            mAccents[i] = ParamValueAt(a + i);
    }
    // Maps a normalised value to an index among the controller's discrete values. With 16 values,
    // 0.5 gives 8, and 1.0 gives 16, which the clamp brings back to 15. No parameter or no
    // discrete values gives 0.
    auto index = [this](std::size_t position) {
        const int id = GetParamIdFromIdx(static_cast<int>(position));
        if (id == -1)
            return 0;
        DeclarativeUI::IParameterController* c = GetParameterController(id);
        const int values = c->GetNbValues();
        return values > 0 ? std::clamp(static_cast<int>(c->GetValue() * static_cast<float>(values)), 0, values - 1) : 0;
    };
    mPlaying = index(1);
    mLength = index(0);
    RegisterSlot<void(int)>("SelectCurrentTool", std::function<void(int)>([this](int tool) { SelectTool(tool); }));
    RegisterSlot<void()>("EraseAll", std::function<void()>([this] { EraseAll(); }));
    // Draws a fresh value for every step straight from the random device. The distribution is
    // meant to stay below 1, but rounding in float can yield exactly 1, hence the cap. One
    // EndTouched after the loop closes all the gestures together.
    RegisterSlot<void()>("Randomize", std::function<void()>([this] {
        std::random_device device;
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        for (std::size_t i = 0; i < mAttr.maxStep; ++i)
            SetStepValue(i, std::min(uniform(device), 0.9999999f));
        EndTouched();
    }));
    RegisterSlot<void()>("ShiftLeft", std::function<void()>([this] { Shift(true); }));
    RegisterSlot<void()>("ShiftRight", std::function<void()>([this] { Shift(false); }));
}

// UpdateAfterChildrenLoading registered this object as a listener on each step, so it has to be
// taken off before it goes away.
StepSequencer::~StepSequencer()
{
    for (SmartComponent* s : mSteps)
        s->RemoveListener(this);
}

// Reads the attributes and the parameter list, builds the sequencer, then connects MIDI assignment
// and tooltips. The caller receives a raw pointer and takes over the object.
StepSequencer* StepSequencer::Create(const XmlNode* node, const std::string& name,
                                     DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared)
{
    StepSequencerAttributes attributes;
    GetStepSequencerAttributes(attributes, node, shared);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    // Held by a smart pointer until the last line so that an exception in the set-up calls below
    // frees the sequencer instead of leaking it.
    std::unique_ptr<StepSequencer> sequencer(
        new StepSequencer(name, attributes, shared.mControllerGenerator, params.List()));
    sequencer->InitMidiAssignables(midiManager, sequencer.get());
    DeclarativeUI::RegisterParamTooltip(sequencer.get(), *sequencer, shared.mParamTooltipManager, params);
    return sequencer.release();
}

// A position without a parameter reads as 0, which the rest of the class takes as not tied and not
// accented.
float StepSequencer::ParamValueAt(std::size_t position)
{
    const int id = GetParamIdFromIdx(static_cast<int>(position));
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

void StepSequencer::SelectTool(int tool)
{
    // kDirect lies outside the accepted range: it is a temporary state entered by a right press,
    // not a tool to be chosen.
    if (tool < kDraw || tool > kErase)
        return;
    mTool = tool;
    // The tool to go back to when a right-button drag has ended.
    mReturnTool = tool;
}

void StepSequencer::EraseAll()
{
    for (std::size_t i = 0; i < mAttr.maxStep; ++i)
        SetStepValue(i, mAttr.resetValue);
    EndTouched();
}

// Rotates the values of the active steps only; those beyond the sequence length keep theirs. With
// length 3 and values 0.1, 0.2, 0.3, left gives 0.2, 0.3, 0.1 and right gives 0.3, 0.1, 0.2.
void StepSequencer::Shift(bool left)
{
    // The length comes from a parameter, so it is limited to the steps really present; before the
    // children are loaded this gives 0 and nothing happens.
    const int l = std::clamp(mLength, 0, static_cast<int>(mSteps.size()));
    if (l < 2)
        return;
    // All values are copied before any is written, since writing in place would overwrite
    // neighbours still to be read.
    std::vector<float> values;
    for (int i = 0; i < l; ++i)
        values.push_back(StepValue(static_cast<std::size_t>(i)));
    if (left)
        std::rotate(values.begin(), values.begin() + 1, values.end());
    else
        std::rotate(values.begin(), values.end() - 1, values.end());
    for (int i = 0; i < l; ++i)
        SetStepValue(static_cast<std::size_t>(i), values[static_cast<std::size_t>(i)]);
    EndTouched();
}

// The one route by which tools and slots change a step. Steps out of range are ignored and values
// are clamped to 0 to 1. Every caller has to finish with EndTouched, at once or on mouse-up, or
// the gesture stays open.
void StepSequencer::SetStepValue(std::size_t step, float value)
{
    if (step >= mAttr.maxStep || step >= mSteps.size())
        return;
    // insert reports true only the first time a step is added, so a drag crossing the same step
    // many times still opens a single gesture. It has to begin before the value changes.
    if (mTouched.insert(step).second) {
        if (auto* c = StepController(step))
            c->BeginGesture();
    }
    SetStepSliderValue(step, std::clamp(value, 0.0f, 1.0f));
}

// Closes the gestures opened by SetStepValue, one per touched step. Clearing the set lets the next
// edit open new ones, and makes a second call harmless.
void StepSequencer::EndTouched()
{
    for (std::size_t step : mTouched)
        if (auto* c = StepController(step))
            c->EndGesture();
    mTouched.clear();
}

// The controller of the first parameter bound to the step's slider, or null when the child is not
// a controlled view. It indexes mSteps unchecked, so callers pass only steps that SetStepValue has
// let through.
DeclarativeUI::IParameterController* StepSequencer::StepController(std::size_t step)
{
    auto* view = dynamic_cast<IViewControlled*>(mSteps[step]);
    return view != nullptr ? view->GetParameterController(view->GetParamIdFromIdx(0)) : nullptr;
}

float StepSequencer::StepValue(std::size_t step) const
{
    if (ISlider* s = mSliderViews[step])
        return s->GetSliderValue(s->GetParamIdFromIdx(0));
    Slider* older = mOlderSliders[step];
    const float v = older->GetParamValue();
    return older->IsReversed() ? 1.0f - v : v;
}

void StepSequencer::SetStepSliderValue(std::size_t step, float value)
{
    if (ISlider* s = mSliderViews[step])
        s->SetNormalizedValue(value);
    else
        mOlderSliders[step]->SetValue(value);
}

// Sets opposite flags on the two slider families: one has a switch that disables dragging, the
// other a switch saying the selector drives it. Both need to change together with mTool, or slider
// and sequencer would both answer the same drag, or neither.
void StepSequencer::SetStepsDragThemselves(bool on)
{
    for (std::size_t i = 0; i < mSteps.size(); ++i) {
        if (ISlider* s = mSliderViews[i]) {
            s->mDisableDrag = !on;
            s->mUnboundedDrag = on;
        } else {
            mOlderSliders[i]->mDrivenBySelector = !on;
            mOlderSliders[i]->mUnboundedDrag = on;
        }
    }
}

// Reloads ties, accents, playing step and length into the cache. It changes no step's colour or
// width; callers run UpdateStepColours afterwards for that.
void StepSequencer::RefreshFromParams()
{
    const std::size_t n = mAttr.maxStep;
    const std::size_t c0 = mAttr.link ? 2 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (mAttr.link)
            mTies[i] = ParamValueAt(2 + i);
        if (mAttr.accent)
            mAccents[i] = ParamValueAt(n + c0 + i);
    }
    // With 16 steps a value of 0.5 gives step 8, and 1.0 gives 16, held at the last index, 15.
    mPlaying = std::clamp(static_cast<int>(static_cast<float>(n) * ParamValueAt(1)), 0, static_cast<int>(n) - 1);
    // The length runs linearly from minStep to maxStep. With 1 and 16, a value of 0.5 gives 1 +
    // 7.5 = 8.5, rounded to 9.
    const float l = static_cast<float>(mAttr.minStep) +
                    ParamValueAt(0) * (static_cast<float>(mAttr.maxStep) - static_cast<float>(mAttr.minStep));
    const int length = static_cast<int>(std::round(l));
    // The length shows only in the greyed area that this component paints itself, so a change
    // needs a repaint of the whole row, not of single steps.
    if (length != mLength) {
        mLength = length;
        repaint();
    }
}

// Applies the cached state to the step sliders. The playing colour wins over the accent colour,
// and any other step returns to the default. Colours and sizes are set only when they differ,
// which avoids needless repaints while the sequence plays.
void StepSequencer::UpdateStepColours()
{
    for (std::size_t i = 0; i < mSteps.size() && i < mAttr.maxStep; ++i) {
        SmartComponent* s = mSteps[i];
        juce::Colour c = mDefaultStepColour;
        if (static_cast<int>(i) == mPlaying)
            c = mAttr.currentColour;
        else if (mAttr.accent && mAccents[i] > 0.0f)
            c = mAttr.accentColour;
        auto& fg = s->GetCurrentDrawable().GetForeground();
        if (fg.GetColour() != c) {
            fg.SetColour(c);
            s->repaint();
        }
        // A tied step is stretched up to the left edge of the next one, covering the margin
        // between them; an untied one returns to its recorded layout width. The last step has no
        // neighbour to reach, so it is left out.
        if (mAttr.link && i + 1 < mSteps.size()) {
            const int w = mTies[i] > 0.0f ? mSteps[i + 1]->getX() - s->getX() : mLayoutWidths[i];
            if (w > 0 && w != s->getWidth())
                s->setSize(w, s->getHeight());
        }
    }
}

// Adopts the children as steps and requires exactly maxStep of them, each from one of the two
// slider families. The three vectors are filled in parallel, so one index addresses the same step
// in all of them.
void StepSequencer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (GetChildCount() != mAttr.maxStep)
        throw CException("Incompatible number of steps and sliders in sequencer", kSequencerSource, __LINE__);
    mSteps.clear();
    mSliderViews.clear();
    mOlderSliders.clear();
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        SmartComponent* child = GetChildAt(i);
        auto* view = dynamic_cast<ISlider*>(child);
        auto* older = dynamic_cast<Slider*>(child);
        if (view == nullptr && older == nullptr)
            throw CException("Incompatible number of steps and sliders in sequencer", kSequencerSource, __LINE__);
        mSteps.push_back(child);
        mSliderViews.push_back(view);
        // A child that is both kinds counts as the first, so exactly one of the two pointers is
        // set for each step.
        mOlderSliders.push_back(view == nullptr ? older : nullptr);
    }
    // The first step stands for all: its colours become the row's. They have to be read before
    // UpdateStepColours runs, because that overwrites foregrounds and the default could otherwise
    // be taken from a highlighted step.
    SmartComponent* first = mSteps.front();
    mStepBackground = first->GetCurrentDrawable().GetBackground().GetColour();
    mDefaultStepColour = first->GetCurrentDrawable().GetForeground().GetColour();
    mInactiveColour = first->GetDisabledDrawable().GetBackground().GetColour();
    for (SmartComponent* s : mSteps)
        s->AddListener(this);
    // Gestures start out with the sequencer; the sliders drag themselves only during a
    // right-button press.
    SetStepsDragThemselves(false);
    for (std::size_t i = 0; i < mSteps.size(); ++i)
        mLayoutWidths[i] = mSteps[i]->getWidth();
}

// With auto-layout, spreads the steps across the width with the scaled margin between them,
// keeping their vertical position and height. Without it, or before the steps are known, the base
// class's layout stands.
void StepSequencer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (!mAttr.autoLayout || mSteps.empty())
        return;
    const ADrawable& d = GetCurrentDrawable();
    float b = 0.0f;
    if (d.GetBorderEnabled()) {
        b = d.GetBorder().GetScaledThickness();
        if (b > 0.0f && b < 0.1f)
            b = 0.1f;
    }
    const float wPrime = static_cast<float>(getWidth()) - 2.0f * b;
    const int m = static_cast<int>(GetScaleFactor() * mAttr.stepMargin);
    const int n = static_cast<int>(mSteps.size());
    // Lays out only if there is room for all margins plus at least one pixel per step; otherwise
    // the steps keep their bounds.
    if (wPrime - 2.0f * b > static_cast<float>(m * (n - 1) + n)) {
        float x = b;
        for (int k = 0; k < n; ++k) {
            SmartComponent* s = mSteps[static_cast<std::size_t>(k)];
            // Each width is the space still left, less the margins to come, divided by the steps
            // to come, so rounding errors are absorbed along the way. With no border, width 100,
            // margin 4 and three steps: 92/3 rounds to 31, then 61/2 to 31, then 30 remains,
            // ending exactly at 100.
            const int w = static_cast<int>(std::round((wPrime - x - static_cast<float>((n - 1 - k) * m)) /
                                                      static_cast<float>(n - k)));
            s->setBounds(static_cast<int>(x), s->getY(), w, s->getHeight());
            x += static_cast<float>(w + m);
        }
    }
    // The plain widths have to be recorded before UpdateStepColours, which stretches tied steps
    // and uses these to shrink them back.
    if (mAttr.link) {
        for (std::size_t i = 0; i < mSteps.size(); ++i)
            mLayoutWidths[i] = mSteps[i]->getWidth();
        UpdateStepColours();
    }
}

// A change of either grid parameter only picks a new division and repaints. Any other id,
// including -1, refreshes the whole step state.
void StepSequencer::UpdateViewFromModel(int paramId)
{
    const int g = GetParamIdFromIdx(static_cast<int>(mFirstGridParam));
    const int g1 = GetParamIdFromIdx(static_cast<int>(mFirstGridParam + 1));
    auto choose = [&](const std::vector<int>& choices, std::size_t& target) {
        if (choices.empty())
            return;
        const float v = GetParameterController(paramId)->GetValue();
        // With the fifteen default horizontal choices, 0.5 gives 7.5, cut to index 7, which is 8
        // divisions; 1.0 gives 15, held at index 14, which is 32.
        const std::size_t i = std::min(static_cast<std::size_t>(std::max(0.0f, static_cast<float>(choices.size()) * v)),
                                       choices.size() - 1);
        target = static_cast<std::size_t>(std::max(choices[i], 0));
        repaint();
    };
    if (paramId != -1 && mFirstGridParam < GetEntries().size() && paramId == g) {
        choose(mHorizontalChoices, mAttr.horizontalGrid);
        return;
    }
    if (paramId != -1 && mFirstGridParam + 1 < GetEntries().size() && paramId == g1) {
        choose(mVerticalChoices, mAttr.verticalGrid);
        return;
    }
    RefreshFromParams();
    UpdateStepColours();
}

// Finds the last step whose left edge is at or before x. A margin therefore belongs to the step on
// its left, and anything left of the row gives step 0. Without steps the result is -1.
int StepSequencer::StepAt(float x) const
{
    int step = 0;
    for (std::size_t i = 0; i < mSteps.size(); ++i)
        if (x >= static_cast<float>(mSteps[i]->getX()))
            step = static_cast<int>(i);
    return std::min(step, static_cast<int>(mSteps.size()) - 1);
}

// Applies the current tool at a height in the sequencer's own coordinates. The horizontal position
// has already been turned into mStepUnderMouse, which must be up to date before the call.
void StepSequencer::ApplyTool(float x, float y)
{
    (void)x;
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The top edge is 1 and the bottom 0: in a height of 200, y = 50 gives 0.75. Positions above
    // or below the row are held at the limits.
    const float v = std::clamp((h - y) / h, 0.0f, 1.0f);
    switch (mTool) {
    case kDraw: SetStepValue(static_cast<std::size_t>(mStepUnderMouse), v); break;
    case kLine: {
        const int from = std::min(mPressStep, mStepUnderMouse);
        const int to = std::max(mPressStep, mStepUnderMouse);
        if (from == to) {
            SetStepValue(static_cast<std::size_t>(from), v);
            break;
        }
        // The pressed end keeps its value while the other end follows the mouse, whichever side it
        // is on. Pressing step 2 at 0.2 and dragging to step 6 at 0.6 puts step 4 at t = 0.5, so
        // 0.4.
        const float vFrom = from == mPressStep ? mPressValue : v;
        const float vTo = from == mPressStep ? v : mPressValue;
        for (int i = from; i <= to; ++i) {
            const float t = static_cast<float>(i - from) / static_cast<float>(to - from);
            SetStepValue(static_cast<std::size_t>(i), vFrom + (vTo - vFrom) * t);
        }
        break;
    }
    case kErase: SetStepValue(static_cast<std::size_t>(mStepUnderMouse), mAttr.resetValue); break;
    // Under kDirect the slider handles the value itself, so nothing is written here.
    default: break;
    }
}

void StepSequencer::onSmartComponentMouseDown(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e)
{
    // The event is relative to the step that was hit; adding the child's origin gives the
    // sequencer coordinates that StepAt and ApplyTool expect.
    const float x = static_cast<float>(child->getX()) + e.position.x;
    const float y = static_cast<float>(child->getY()) + e.position.y;
    if (x < 0.0f || y < 0.0f)
        return;
    // With the draw tool, a right press hands the drag to the slider under the mouse until the
    // button is released.
    if (e.mods.isRightButtonDown() && mTool == kDraw) {
        mTool = kDirect;
        SetStepsDragThemselves(true);
    }
    // The press position is kept as the fixed end of a line and as the reference for noticing that
    // a drag has left its first step.
    mPressStep = mStepUnderMouse = StepAt(x);
    const float h = static_cast<float>(std::max(getHeight(), 1));
    mPressValue = (h - y) / h;
    ApplyTool(x, y);
    RefreshFromParams();
    UpdateStepColours();
    repaint();
}

// Drag events keep coming from the step where the press began, even when the mouse is over
// another, so the step is looked up again from the position each time.
void StepSequencer::onSmartComponentDrag(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e)
{
    if (mTool == kDirect)
        return;
    const float x = static_cast<float>(child->getX()) + e.position.x;
    const float y = static_cast<float>(child->getY()) + e.position.y;
    mStepUnderMouse = StepAt(x);
    // Once the mouse is over another step, the pressed slider is told that it left and its tooltip
    // flag is dropped; mouse-up sets the flag again.
    if (mStepUnderMouse != mPressStep) {
        child->mouseExit(e);
        if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(child))
            view->mTooltipShown = false;
    }
    ApplyTool(x, y);
    RefreshFromParams();
    UpdateStepColours();
    repaint();
}

void StepSequencer::onSmartComponentMouseUp(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e)
{
    if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(child))
        view->mTooltipShown = true;
    // Ends the temporary direct mode: the chosen tool returns and the sliders stop dragging
    // themselves.
    if (mTool == kDirect) {
        mTool = mReturnTool;
        SetStepsDragThemselves(false);
    }
    if (e.mods.isRightButtonDown())
        mTool = mReturnTool;
    // Every gesture the tools opened ends here, the released step's too: a
    // step slider that does not drag itself opens none of its own.
    EndTouched();
}

// Draws the grid and, over it, the step backgrounds. Column lines are stronger on the beat, with
// the spacing chosen by the number of divisions; below 12 all lines have full strength.
void StepSequencer::PaintContent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const std::size_t nc = std::max<std::size_t>(mAttr.horizontalGrid, 1);
    juce::Colour last = mAttr.gridColour;
    // Runs to nc inclusive because n columns need n + 1 lines. A division count of 0 was raised to
    // 1, which avoids dividing by zero and leaves just the two outer lines.
    for (std::size_t i = 0; i <= nc; ++i) {
        float beat = 1.0f;
        if (nc == 12)
            beat = i % 3 == 0 ? 1.0f : 0.35f;
        else if (nc == 16)
            beat = i % 4 == 0 ? 1.0f : 0.35f;
        else if (nc == 32)
            beat = i % 8 == 0 ? 1.0f : (i % 4 == 0 ? 0.675f : 0.35f);
        else if (nc > 12)
            beat = i % 8 == 0 ? 1.0f : 0.35f;
        last = mAttr.gridColour.withMultipliedAlpha(beat);
        g.setColour(last);
        g.drawRect(juce::Rectangle<float>(1.0f + static_cast<float>(i) * (w - 2.0f) / static_cast<float>(nc), 1.0f, 2.0f,
                                          h - 2.0f),
                   1.0f);
    }
    // The top and bottom lines take the strength of the final column line, so the corners match.
    g.setColour(last);
    g.drawRect(juce::Rectangle<float>(1.0f, 1.0f, w - 2.0f, 2.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(1.0f, h - 1.0f, w - 2.0f, 2.0f), 1.0f);
    const std::size_t nr = mAttr.verticalGrid;
    if (nr > 1) {
        g.setColour(mAttr.gridColour.withMultipliedAlpha(0.35f));
        for (std::size_t j = 1; j < nr; ++j)
            g.drawRect(juce::Rectangle<float>(1.0f, 1.0f + static_cast<float>(j) * (h - 2.0f) / static_cast<float>(nr),
                                              w - 2.0f, 2.0f),
                       1.0f);
    }
    juce::Colour group = mStepBackground;
    // Starting from a fully transparent copy makes the first group differ from an opaque
    // background and so keep its full colour.
    juce::Colour previous = mStepBackground.withAlpha(static_cast<uint8_t>(0));
    for (std::size_t i = 0; i < mSteps.size(); ++i) {
        // Shades the steps in groups of four, alternating because each group is compared with the
        // one before: steps 0 to 3 are full, 4 to 7 have 0.6 of the alpha, 8 to 11 are full again.
        // With uniform colours every group stays full.
        if (i % 4 == 0) {
            group = mStepBackground;
            if (group == previous && !mAttr.uniformStepsColour)
                group = group.withMultipliedAlpha(0.6f);
            previous = group;
        }
        g.setColour(group);
        g.fillRect(mSteps[i]->getBounds());
    }
}

// Carries regular drawing, whatever its name suggests: the axis, the band behind the playing step,
// the greyed steps beyond the length and the disabled overlay. Without steps only the base class
// paints.
void StepSequencer::PaintDebugBounds(juce::Graphics& g)
{
    if (mSteps.empty()) {
        SmartComponent::PaintDebugBounds(g);
        return;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.saveState();
    // Keeps the axis, band and greying between the left edge of the first step and the right edge
    // of the last.
    g.reduceClipRegion(juce::Rectangle<int>(mSteps.front()->getX(), 0,
                                            mSteps.back()->getRight() - mSteps.front()->getX(), getHeight()));
    juce::Path axis;
    axis.startNewSubPath(0.0f, h / 2.0f);
    axis.lineTo(w, h / 2.0f);
    auto* lf = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
    if (mAttr.glowOnAxis && lf != nullptr) {
        lf->DrawGlowingPath(g, axis, 2.0f, 16.0f, mAttr.axisColour);
    } else {
        g.setColour(mAttr.axisColour);
        g.fillRect(juce::Rectangle<float>(0.0f, h / 2.0f - 1.0f, w, 2.0f));
    }
    if (mAttr.drawGradient && mPlaying >= 0 && static_cast<std::size_t>(mPlaying) < mSteps.size()) {
        const SmartComponent* playing = mSteps[static_cast<std::size_t>(mPlaying)];
        const float r = static_cast<float>(playing->getRight());
        const float wp = static_cast<float>(playing->getWidth());
        const float a = mAttr.gradientAlpha;
        const uint8_t alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(a * 255.0f));
        // The band fades in over five step widths and is strongest at the playing step's right
        // edge. For a right edge of 330 and a width of 30 it starts at 180.
        const float start = r - 5.0f * wp;
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(static_cast<uint8_t>(0)), start, 0.0f,
                                               mAttr.axisColour.withAlpha(alpha), r, 0.0f, false));
        const float from = mPlaying < 5 ? 0.0f : start;
        g.fillRect(juce::Rectangle<float>(from, 0.0f, r - from, h));
    }
    // The length, read as an index, is the first inactive step: length 12 of 16 greys steps 12 to
    // 15. At full length the index is past the end and nothing is greyed.
    if (mLength >= 0 && static_cast<std::size_t>(mLength) < mSteps.size()) {
        const SmartComponent* first = mSteps[static_cast<std::size_t>(mLength)];
        g.setColour(mInactiveColour);
        g.fillRect(juce::Rectangle<int>(first->getPosition(), mSteps.back()->getBounds().getBottomRight()));
    }
    g.restoreState();
    SmartComponent::PaintDebugBounds(g);
    // Drawn after the clip is restored and after the base class, so the overlay covers the entire
    // component. A disabled parent counts as well.
    if (!isEnabled() || (getParentComponent() != nullptr && !getParentComponent()->isEnabled())) {
        g.setColour(juce::Colour(GetDisabledOverlayColour()));
        g.fillRect(getLocalBounds());
    }
}

}  // namespace Korvane::JuceKorvaneLib
