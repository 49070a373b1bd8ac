/*
 * Lets a slider show and edit a second parameter, the modulation amount, while assign mode is on;
 * outside that mode drawing is left to WithFeedback. SetAttributes finds the amount and the
 * optional activation parameter by title and registers slots that change mode, colours and
 * polarity at run time. In assign mode HandleMouseEvent swaps the event's parameter id for the
 * amount's, and the sensitivity and value methods act on that id. SetAssignMode and
 * UpdateViewFromModel keep the display state and the HasModulation signal up to date.
 */
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithModulationDisplay::WithModulationDisplay() = default;
WithModulationDisplay::~WithModulationDisplay() = default;

namespace {

constexpr const char* kWithModulationDisplaySource = "jucekorvanelib/src/widgets/sliders/features/WithModulationDisplay";

// Packs the held keys and buttons into one mask. The bits have to agree with those in
// mAmountClickMods and mBaseClickMods, since HandleMouseEvent compares them directly.
int ModifierBits(const juce::ModifierKeys& m)
{
    int bits = 0;
    if (m.isShiftDown())
        bits |= 1;
    if (m.isCtrlDown())
        bits |= 2;
    if (m.isAltDown())
        bits |= 4;
    if (m.isLeftButtonDown())
        bits |= 16;
    if (m.isRightButtonDown())
        bits |= 32;
    if (m.isMiddleButtonDown())
        bits |= 64;
    return bits;
}

int BitCount(int bits)
{
    int n = 0;
    // Clears the lowest set bit on each pass, so 6 goes to 4 and then 0, giving 2.
    for (; bits != 0; bits &= bits - 1)
        ++n;
    return n;
}

}  // namespace

void WithModulationDisplay::DescribeAttributes(AttributeDescriptionMap& m)
{
    WithFeedback::DescribeAttributes(m);
    using FeatureSupport::AddField;
    using T = AttributeType;
    using W = WithModulationDisplay;
    AddField<W>(m, "mod-color", &W::mModColor, T::Colour, juce::Colour(0xffe88723u));
    AddField<W>(m, "mod-inactive-color", &W::mModInactiveColor, T::Colour, juce::Colour(0xffa0a0a0u));
    AddField<W>(m, "mod-no-amount-color", &W::mModNoAmountColor, T::Colour, juce::Colour(0xffa0a0a0u));
    AddField<W>(m, "mod-hover-color", &W::mModHoverColor, T::Colour, juce::Colour(0x00ffffffu));
    AddField<W>(m, "mod-amount-click", &W::mAmountClickMods, T::Int, 0);
    AddField<W>(m, "mod-base-click", &W::mBaseClickMods, T::Int, 1);
    AddField<W>(m, "mod-reverse", &W::mModReverse, T::Bool, false);
    AddField<W>(m, "mod-range-multiplier", &W::mRangeMultiplier, T::Double, 1.0f);
    AddField<W>(m, "mod-dead-zone", &W::mDeadZone, T::Double, 0.075f);
    AddField<W>(m, "show-empty-amount", &W::mShowEmptyAmount, T::Bool, false);
    AddField<W>(m, "use-dest-index-as-feedback-offset", &W::mUseDestIndexAsFeedbackOffset, T::Bool, false);
    AddField<W>(m, "mod-assign-always-on", &W::mAssignAlwaysOn, T::Bool, false);
}

void WithModulationDisplay::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                          const SliderParameters& params)
{
    WithFeedback::SetAttributes(node, name, shared, params);
    ISlider* s = GetSlider();
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    // Leaves the member untouched when neither the node nor its style has the attribute, so the
    // current colour acts as the default.
    const auto colour = [&](const char* n, juce::Colour& out) {
        if (const XmlAttribute* a = FindAttribute(n, node, style))
            out = AColour::GetColourFromAttribute(a, shared);
    };
    colour("mod-color", mModColor);
    colour("mod-inactive-color", mModInactiveColor);
    colour("mod-no-amount-color", mModNoAmountColor);
    colour("mod-hover-color", mModHoverColor);
    mAmountClickMods = ISlider::GetMouseModifiersAttribute("mod-amount-click", node, style, mAmountClickMods, shared);
    mBaseClickMods = ISlider::GetMouseModifiersAttribute("mod-base-click", node, style, mBaseClickMods, shared);
    mAmountParamIdx = FeatureSupport::FindTitle(params, "mod-amount");
    if (mAmountParamIdx < 0)
        throw CException("(" + name + ") : WithModulationDisplay requires a multiple-param with title \"mod-amount\" ",
                         kWithModulationDisplaySource, 39);
    // Optional, unlike the amount: a negative index means the modulation counts as activated.
    mActivatedParamIdx = FeatureSupport::FindTitle(params, "mod-activated");
    constexpr float kMax = std::numeric_limits<float>::max();
    mModReverse = GetBoolAttribute("mod-reverse", node, style, mModReverse, constants);
    mRangeMultiplier = GetAttributeValue<float>("mod-range-multiplier", node, style, mRangeMultiplier, constants, kMax);
    mDeadZone = GetAttributeValue<float>("mod-dead-zone", node, style, mDeadZone, constants, kMax);
    mShowEmptyAmount = GetBoolAttribute("show-empty-amount", node, style, mShowEmptyAmount, constants);
    mUseDestIndexAsFeedbackOffset = GetBoolAttribute("use-dest-index-as-feedback-offset", node, style,
                                                     mUseDestIndexAsFeedbackOffset, constants);
    mAssignAlwaysOn = GetBoolAttribute("mod-assign-always-on", node, style, mAssignAlwaysOn, constants);
    if (mHideSliderIfNotAssigned)
        mShowSliderWhenAssigning =
            GetBoolAttribute("show-slider-when-assigning", node, style, mShowSliderWhenAssigning, constants);

    s->RegisterSignal<void(int)>("HasModulation", &mHasModulation);
    // A colour is stored when it differs from the current one; the slider
    // repaints for it only while an amount is drawn.
    const auto colourSlot = [this, s](const std::string& name, juce::Colour WithModulationDisplay::*member) {
        // Both callbacks outlive this call and need the same flag, hence the shared ownership. The
        // setter records whether the colour changed and the second callback reads it, so the
        // setter has to run first.
        auto changed = std::make_shared<bool>(false);
        s->RegisterColourSlot(
            name,
            [this, member, changed](juce::Colour c) {
                *changed = c != this->*member;
                if (*changed)
                    this->*member = c;
            },
            [this, changed] { return *changed && mAssignMode && Amount() != kNeutralAmount; });
    };
    colourSlot("SetModColor", &WithModulationDisplay::mModColor);
    colourSlot("SetModHoverColor", &WithModulationDisplay::mModHoverColor);
    s->RegisterSlot<void()>("SetAmountUnipolar", std::function<void()>([this] { SetAmountBipolar(false); }));
    s->RegisterSlot<void()>("SetAmountBipolar", std::function<void()>([this] { SetAmountBipolar(true); }));
    s->RegisterSlot<void(int)>("SetAmountPolarity", std::function<void(int)>([this](int v) { SetAmountBipolar(v != 0); }));
    s->RegisterSlot<void(int)>("ShowHideModulation", std::function<void(int)>([this](int v) { SetAssignMode(v != 0); }));
    // Comes last because entering assign mode reads the amount index and emits HasModulation, both
    // set up above.
    SetAssignMode(mAssignAlwaysOn);
}

// Gives -1 when the title was not found or the slider currently has fewer entries than the stored
// index needs.
int WithModulationDisplay::AmountId()
{
    ISlider* s = GetSlider();
    return mAmountParamIdx >= 0 && mAmountParamIdx < static_cast<int>(s->GetEntries().size())
               ? s->GetParamIdFromIdx(mAmountParamIdx)
               : -1;
}

int WithModulationDisplay::ActivatedId()
{
    ISlider* s = GetSlider();
    return mActivatedParamIdx >= 0 && mActivatedParamIdx < static_cast<int>(s->GetEntries().size())
               ? s->GetParamIdFromIdx(mActivatedParamIdx)
               : -1;
}

float WithModulationDisplay::Amount()
{
    return FeatureSupport::ValueAt(*GetSlider(), mAmountParamIdx);
}

bool WithModulationDisplay::AmountIsNonZero()
{
    const float a = Amount();
    return !std::isnan(a) && a != kNeutralAmount;
}

float WithModulationDisplay::GetModulationBase()
{
    return FeatureSupport::MainValue(*GetSlider());
}

void WithModulationDisplay::SetAssignMode(bool on)
{
    // With mod-assign-always-on the mode can be entered but not left again, whatever
    // ShowHideModulation sends.
    if ((mAssignAlwaysOn && mAssignMode) || on == mAssignMode)
        return;
    ISlider* s = GetSlider();
    mAssignMode = on;
    if (mShowSliderWhenAssigning) {
        if (on && !s->isVisible())
            s->Show();
        else if (!on && s->isVisible() && !mAssigned)
            s->Hide();
    }
    const bool nonZero = AmountIsNonZero();
    mHasModulation(nonZero && on ? 1 : 0);
    s->mDisplayState = on || (mAssigned && mHideMainParam) ? 2 : 0;
    // The rest position is the middle for a bipolar parameter and 0 otherwise. With the value at
    // rest and no amount, no repaint is requested.
    const float rest = s->GetEntries().empty() ? 0.0f : (s->IsBipolar(s->GetPaintedParamId()) ? 0.5f : 0.0f);
    if (FeatureSupport::PaintedValue(*s) != rest || nonZero)
        s->repaint();
}

void WithModulationDisplay::SetDestIndex(std::size_t index)
{
    if (mUseDestIndexAsFeedbackOffset) {
        // Computed from mDataOffset each time, so repeated calls do not add up: index 3 with size
        // 4 and offset 8 gives 20. The history is cleared because it was gathered at the previous
        // offset.
        mCurrentDataOffset = static_cast<uint64_t>(index) * mDataSize + mDataOffset;
        ClearHistory();
        if (mAssigned)
            GetSlider()->repaint();
    }
    mDestIndex = index;
}

void WithModulationDisplay::SetAmountBipolar(bool bipolar)
{
    if (bipolar == mAmountBipolar)
        return;
    mAmountBipolar = bipolar;
    if (mAssignMode && AmountIsNonZero())
        GetSlider()->repaint();
}

// Works through the paramId reference and returns false in every case. With amount mask 0 and base
// mask 1, a plain left drag edits the amount, while holding shift keeps the original parameter.
bool WithModulationDisplay::HandleMouseEvent(int, const juce::MouseEvent& e, int& paramId)
{
    if (!mAssignMode)
        return false;
    const int held = ModifierBits(e.mods);
    if ((mAmountClickMods & ~held) != 0)
        return false;
    // When both masks are satisfied the one with more bits wins, and a tie goes to the base.
    if ((mBaseClickMods & ~held) == 0 && BitCount(mBaseClickMods) >= BitCount(mAmountClickMods))
        return false;
    const int id = AmountId();
    if (id != -1)
        paramId = id;
    return false;
}

float WithModulationDisplay::GetDragSensitivity(const juce::MouseEvent& e, int paramId)
{
    if (!mAssignMode || paramId != AmountId())
        return ISlider::kUseDefaultSensitivity;
    // The sign is flipped for a reversed amount to match PaintContent, which mirrors the drawn
    // depth.
    if (!e.mods.isCtrlDown() && !e.mods.isRightButtonDown())
        return mModReverse ? -(1.0f / 375.0f) : 1.0f / 375.0f;
    return mModReverse ? -ISlider::kUseDefaultSensitivity : ISlider::kUseDefaultSensitivity;
}

// Adds resistance at points of interest: the neutral amount 0.5 and the two amounts where base
// plus depth reaches the end of the range. The value is held there until the movement overshoots
// by the dead zone, which is then taken off.
SliderNewValue WithModulationDisplay::ComputeNewValue(float v, float d, int paramId)
{
    if (paramId != AmountId() || mDeadZone == 0.0f)
        return {ISlider::kNewValueNotHandled, false};
    float n = v + d;
    const float dz = mDeadZone;
    bool re = false;
    bool crossing = true;
    // With a dead zone of 0.075, going from 0.52 by -0.05 lands on 0.47 and is held at 0.5. Going
    // by -0.12 lands on 0.40 and becomes 0.475, which is clear of the middle and asks for a
    // reanchor.
    if (v > 0.5f && n <= 0.5f) {
        n = std::min(n + dz, 0.5f);
        re = n < 0.49f;
    } else if (v < 0.5f && n >= 0.5f) {
        n = std::max(n - dz, 0.5f);
        re = n > 0.51f;
    } else if (v == 0.5f) {
        re = std::fabs(d) > 0.01f;
    } else {
        crossing = false;
    }
    const float m = GetModulationBase();
    // With the base near 0 or 1 one of the range ends nearly coincides with the neutral amount,
    // for example 0.49 for a base of 0.02. Stopping here avoids applying the dead zone twice for
    // one crossing.
    if (crossing && (m < 0.02f || m > 0.98f))
        return {n, re};
    // Taking the depth as 2v - 1, base plus depth is below 0 when 2v + m < 1 and above 1 when 2v +
    // m > 2. For a base of 0.25 the limits are the amounts 0.375 and 0.875.
    const bool oldBelow = 2.0f * v + m < 1.0f;
    const bool oldAbove = 2.0f * v + m > 2.0f;
    bool newBelow = 2.0f * n + m < 1.0f;
    bool newAbove = 2.0f * n + m > 2.0f;
    const float lowEnd = (1.0f - m) / 2.0f;
    const float highEnd = 1.0f - m / 2.0f;
    if (!oldBelow && newBelow) {
        n = std::min(lowEnd, n + dz);
        newBelow = 2.0f * n + m - 0.98f < 0.0f;
    } else if (oldBelow && !newBelow) {
        n = std::max(n - dz, lowEnd);
        newBelow = 2.0f * n + m - 0.01f < 1.01f;
    } else if (!oldAbove && newAbove) {
        // With a base of 0.25, going from 0.85 to 0.90 passes 0.875 and is held there; reaching
        // 0.98 gives 0.905. The flag is then tested again with a margin of 0.02, so a value held
        // at the limit does not count as having crossed it. The other three branches mirror this.
        n = std::max(highEnd, n - dz);
        newAbove = 2.0f * n + m - 0.01f > 2.01f;
    } else if (oldAbove && !newAbove) {
        n = std::min(highEnd, n + dz);
        newAbove = 2.0f * n + m - 0.98f > 1.0f;
    }
    const bool reanchor = re || newBelow != oldBelow || newAbove != oldAbove;
    return {n, reanchor};
}

void WithModulationDisplay::PaintContent(juce::Graphics& g)
{
    if (!mAssignMode) {
        WithFeedback::PaintContent(g);
        return;
    }
    ISlider* s = GetSlider();
    // Turns the amount into a signed depth: 0.5 gives 0, 0.75 gives 0.5 and 0 gives -1.
    float e = 2.0f * Amount() - 1.0f;
    if (mModReverse)
        e = -e;
    if (e == 0.0f && !mShowEmptyAmount)
        return;
    juce::Colour colour;
    // Inactive takes precedence over hover, and hover over the normal colours. A hover colour with
    // zero alpha, such as the described default, turns hover highlighting off.
    if (mActivatedParamIdx >= 0 && !(FeatureSupport::ValueAt(*s, mActivatedParamIdx) > 0.5f))
        colour = mModInactiveColor;
    else if (mModHoverColor.getAlpha() != 0 && s->IsSliderHovered())
        colour = mModHoverColor;
    else
        colour = e == 0.0f ? mModNoAmountColor : mModColor;
    const int amountId = AmountId();
    const juce::Colour overlay(amountId != -1 ? s->GetMidiAssignable(amountId).GetMidiAssignmentColour()
                                              : 0x00ffffffu);
    s->PaintValueRange(g, GetModulationBase(), MapModulationDepth(e * mRangeMultiplier), colour, overlay,
                       mAmountBipolar);
    // Drawn after the range so that the feedback lies on top of it.
    if (mOverModulation)
        WithFeedback::PaintContent(g);
}

void WithModulationDisplay::UpdateViewFromModel(int paramId)
{
    WithFeedback::UpdateViewFromModel(paramId);
    ISlider* s = GetSlider();
    if (mAssignedParamIdx >= 0) {
        s->mDisplayState = mAssignMode || (mAssigned && mHideMainParam) ? 2 : 0;
        if (mShowSliderWhenAssigning) {
            // Outside assign mode nothing below applies, as it concerns the amount display; within
            // it the slider is shown even without an assignment.
            if (!mAssignMode)
                return;
            if (!mAssigned)
                s->Show();
        }
    }
    const int amountId = AmountId();
    const int activatedId = ActivatedId();
    if (!mAssignMode || (paramId != amountId && paramId != activatedId))
        return;
    const float a = Amount();
    const bool act = mActivatedParamIdx < 0 || FeatureSupport::ValueAt(*s, mActivatedParamIdx) > 0.5f;
    // Compares with the last seen state, so an update that changes neither the amount nor the
    // activation causes no repaint.
    if ((paramId == amountId && a != mLastAmount) || (paramId == activatedId && act != mLastActivated))
        s->repaint();
    mLastAmount = a;
    mLastActivated = act;
    // Listeners get 1 only when the modulation is activated and the amount is away from neutral.
    mHasModulation(act && a != kNeutralAmount ? 1 : 0);
}

void WithModulationDisplay::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    const int id = AmountId();
    if (!mAssignMode || id == -1)
        return;
    ISlider* s = GetSlider();
    std::string text = s->GetParamValueText(id);
    // Flips the sign in the text to match the mirrored drawing: "-12" becomes "12" and "12"
    // becomes "-12". Zero and text that does not start with a number stay as they are, because
    // std::atof yields 0 for them.
    if (mModReverse && !text.empty()) {
        if (text[0] == '-')
            text.erase(0, 1);
        else if (std::atof(text.c_str()) > 0.0)
            text = "-" + text;
    }
    TooltipContent record;
    record.paramId = id;
    record.displayName = s->GetParamDisplayName(id);
    record.valueText = text;
    record.colour = mModColor.getARGB();
    list.push_back(record);
}

}  // namespace Korvane::JuceKorvaneLib
