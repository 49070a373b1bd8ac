/*
 * Ties a two-state button to a parameter in both directions. Create reads the XML, builds the
 * button and hands the rest to ConfigureFromXML. A click goes through SetToggleState into
 * ApplyToggleStateToParameter, which writes the value of the new state. A parameter change enters
 * at UpdateViewFromModel, which sets the state with the base class's Button::SetToggleState, so
 * nothing is written back. A switch-off on that path can run through ButtonTimerReset, whose
 * mTicksLeft has to be filled in before Start.
 */
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kAttributesSource = "Korvane::JuceKorvaneLib::ButtonControlled::SetButtonControlledAttributes";
constexpr int64_t kNsPerMs = 1'000'000;

// The index of a normalized value among n values.
int IndexOf(float x, int n)
{
    // With n = 4, x = 0.5 gives 2, and x = 1.0 gives 4, which the clamp brings back to 3. Fewer
    // than one value yields index 0.
    return n < 1 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
}

// The leading decimal integer of a text; none without one or out of range.
std::optional<int> LeadingInt(const std::string& text)
{
    try {
        // stoi skips leading blanks and stops at the first non-digit, so "250ms" reads as 250.
        // Both of its exceptions derive from std::exception.
        return std::stoi(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// ------------------------------------------------------------ fade

ButtonTimerReset::~ButtonTimerReset()
{
    stopTimer();
}

// The caller sets mTicksLeft first. The first step falls due after mResetMs or 10 ms, whichever is
// shorter.
void ButtonTimerReset::Start(float startState)
{
    mStartState = startState;
    mRunning = true;
    mDueNs = DeclarativeUI::ActionClock::NowNs();
    Schedule(std::min(mResetMs, 10));
}

void ButtonTimerReset::Schedule(int periodMs)
{
    mDueNs += static_cast<int64_t>(std::max(periodMs, 1)) * kNsPerMs;
    const int64_t wait = mDueNs - DeclarativeUI::ActionClock::NowNs();
    // The wait is rounded up to whole milliseconds so that the callback does not come just before
    // the due time, and kept within 1 to 10 ms.
    startTimer(static_cast<int>(std::clamp<int64_t>((wait + kNsPerMs - 1) / kNsPerMs, 1, 10)));
}

void ButtonTimerReset::timerCallback()
{
    if (mButton == nullptr)
        return;
    stopTimer();
    // Each step moves mDueNs forward, so a late callback catches up here, and one that comes early
    // runs no step and is armed again below.
    while (mRunning && DeclarativeUI::ActionClock::NowNs() >= mDueNs)
        mRunning = Step();
    if (mRunning) {
        const int64_t wait = mDueNs - DeclarativeUI::ActionClock::NowNs();
        startTimer(static_cast<int>(std::clamp<int64_t>((wait + kNsPerMs - 1) / kNsPerMs, 1, 10)));
    }
}

bool ButtonTimerReset::Step()
{
    const float steps = std::ceil(static_cast<float>(mResetMs) * 0.1f);
    // With mResetMs = 100 and a start state of 1 there are 10 steps: the first gives 9 / 10 = 0.9,
    // the sixth 4 / 10 = 0.4, which is below one half and switches the button off. A start state
    // of 0 gives alpha 0 at the first step.
    const float alpha = steps > 0.0f ? static_cast<float>(mTicksLeft - 1) * mStartState / steps : 0.0f;
    mButton->SetComponentAlpha(alpha, false);
    const bool more = mTicksLeft > 1;
    if (more) {
        // Uses the tick count before it is lowered. The result is raised to at least 1 ms below,
        // so the due time moves on even when the difference is zero or negative.
        const int period = std::min(mResetMs - 10 * mTicksLeft, 10);
        --mTicksLeft;
        mDueNs += static_cast<int64_t>(std::max(period, 1)) * kNsPerMs;
    }
    if (alpha < 0.5f) {
        // The parameter side switched it off: the parameter is not written.
        mButton->Button::SetToggleState(false);
        // The off state is shown at full opacity. The remaining steps lower the alpha again and
        // end here too, so the fade is not seen after the switch.
        mButton->SetComponentAlpha(1.0f, false);
    }
    return more;
}

// ------------------------------------------------------------ creation

ButtonControlled::ButtonControlled(const std::string& name, bool toggleMode,
                                   DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : Button(name, toggleMode), IViewControlled(generator, paramId, this)
{
}

// With several ids the view still takes its state from the front entry, through FirstController.
ButtonControlled::ButtonControlled(const std::string& name, bool toggleMode,
                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int>& paramIds)
    : Button(name, toggleMode), IViewControlled(generator, paramIds, this)
{
}

ButtonControlled::~ButtonControlled()
{
    // The timer holds a plain pointer to this button, so it is stopped before the rest of the
    // button is torn down.
    mTimerReset.stopTimer();
}

ButtonControlled* ButtonControlled::Create(const XmlNode* node, const std::string& elementName, const std::string& name,
                                           DeclarativeUI::IMidiAssignmentManager* midiParent,
                                           DeclarativeUI::SShared& shared)
{
    // The main parameter id and the toggle mode are constructor arguments, so both are read before
    // the button exists.
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    // The unique_ptr frees the button if the configuration throws, as it does on a bad attribute.
    // On success release passes ownership to the caller.
    auto button = std::make_unique<ButtonControlled>(name, toggle.toggleMode, shared.mControllerGenerator, params.mainId);
    button->ConfigureFromXML(node, elementName, name, midiParent, shared, toggle, params);
    return button.release();
}

void ButtonControlled::ConfigureFromXML(const XmlNode* node, const std::string& elementName, const std::string& name,
                                        DeclarativeUI::IMidiAssignmentManager* midiParent,
                                        DeclarativeUI::SShared& shared, const ToggleAttributes& toggle,
                                        const DeclarativeUI::ParametersAttributes& params)
{
    SetToggleAttributes(toggle);
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    if (elementName == "icon-buttoncontrolled" || GetBoolAttribute("is-icon", node, style, false, k))
        SetIcon(GetIconAttribute(node, shared));
    if (GetBoolAttribute("switch", node, style, false, k))
        SetSwitch(ReadSwitchAttributes(node, shared));
    // Throws on invalid attributes, which happens before the MIDI and tooltip registrations below.
    SetButtonControlledAttributes(node, elementName, name, shared);
    DeclarativeUI::ApplyParameterNames(node, name, shared, params, *this, true);
    InitMidiAssignables(midiParent, this);
    DeclarativeUI::RegisterParamTooltip(this, *this, shared.mParamTooltipManager, params);
}

void ButtonControlled::SetButtonControlledAttributes(const XmlNode* node, const std::string& elementName,
                                                     const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const auto fail = [&](const std::string& text) {
        throw CException("buttoncontrolled " + name + ": " + text, kAttributesSource, __LINE__);
    };
    if (const XmlAttribute* a = FindAttribute("invert", node, style)) {
        mInverted = GetXmlBoolAttribute(a, name);
        // On the way through Create the reset time and the state values are not read yet, so this
        // refresh works with their defaults and does not fade. UpdateAfterChildrenLoading
        // refreshes again later.
        UpdateViewFromModel(-1);
    }
    if (const XmlAttribute* a = FindAttribute("automatic-reset-ms", node, style)) {
        const std::string text(a->value(), a->value_size());
        const std::optional<int> ms = LeadingInt(text);
        if (!ms)
            fail("automatic-reset-ms \"" + text + "\" is not a number of milliseconds.");
        // Zero or a negative number is accepted and means no fade, as UpdateViewFromModel tests
        // for less than 1.
        mTimerReset.mResetMs = *ms;
        if (shared.mRecordUsedComponents)
            shared.mUsedComponents.insert(elementName + "_" + "automatic-reset-ms");
    }
    // A state's value as a normalized value, or as an index of a discrete parameter.
    const auto stateValue = [&](const char* state, float& out, const char* blank) {
        const std::string plain = std::string("state-") + state + "-value";
        const std::string discrete = std::string("state-") + state + "-discrete-value";
        const bool hasPlain = FindAttribute(plain, node, style) != nullptr;
        const bool hasDiscrete = FindAttribute(discrete, node, style) != nullptr;
        if (hasPlain && hasDiscrete)
            fail(plain + " and " + discrete + " are exclusive.");
        if (hasPlain)
            out = GetAttributeValue<float>(plain, node, style, out, k, 3.40282347e38f);
        if (!hasDiscrete)
            return;
        // The index is checked against the first bound parameter, which therefore has to be bound
        // and discrete.
        const int v = GetAttributeValue<int>(discrete, node, style, 0, k, 2147483647);
        const int id = GetParamIdFromIdx(0);
        if (!HasController() || !IsParamDiscrete(id))
            fail("can't use " + discrete + " with non-discrete parameter" + blank +
                 (HasController() ? GetParamName(id) : std::string()));
        const int n = GetParamNbValues(id);
        if (v >= n)
            fail("using " + discrete + "=\"" + std::to_string(v) + "\" but param has " + std::to_string(n) +
                 " discrete values.");
        // Index 2 of 5 values becomes 2 / 4 = 0.5, which IndexOf maps back to 2. A parameter with
        // a single value gets 0 instead of a division by zero.
        out = n - 1 != 0 ? static_cast<float>(v) / static_cast<float>(n - 1) : 0.0f;
    };
    stateValue("on", mStateOnValue, ".");
    stateValue("off", mStateOffValue, " ");
    if (const XmlAttribute* a = FindAttribute("midi-only", node, style))
        mMidiOnly = GetXmlBoolAttribute(a, elementName);
}

// ------------------------------------------------------------ state and parameter

DeclarativeUI::IParameterController* ButtonControlled::FirstController()
{
    if (!HasController() || GetEntries().empty())
        return nullptr;
    return GetEntries().front().controller.get();
}

void ButtonControlled::SetToggleState(bool on)
{
    // The state changes first because ApplyToggleStateToParameter reads it back through
    // GetToggleState.
    Button::SetToggleState(on);
    ApplyToggleStateToParameter();
}

void ButtonControlled::ApplyToggleStateToParameter()
{
    DeclarativeUI::IParameterController* c = FirstController();
    if (c == nullptr)
        return;
    const bool on = GetToggleState();
    // Inversion swaps the two values: an inverted button that is on writes mStateOffValue.
    const float target = on != mInverted ? mStateOnValue : mStateOffValue;
    const float current = std::clamp(c->GetValue(), 0.0f, 1.0f);
    // An equal value ends here, so no empty gesture is opened and no signal is sent.
    if (current == target)
        return;
    if (!mMidiOnly) {
        c->BeginGesture();
        SetParamValueOnAll(target, true);
        c->EndGesture();
    }
    // Sent in MIDI-only mode as well, where it is the sole effect of the click.
    if (mValueWithIdSignal)
        (*mValueWithIdSignal)(c->GetParamId(), on ? mStateOnValue : mStateOffValue);
}

void ButtonControlled::UpdateViewFromModel(int)
{
    DeclarativeUI::IParameterController* c = FirstController();
    if (c == nullptr)
        return;
    const float v = std::clamp(c->GetValue(), 0.0f, 1.0f);
    bool on = v > 0.0f;
    if (c->IsDiscrete()) {
        const int n = c->GetNbValues();
        // Discrete values are compared by index: with 3 values and an on value of 1.0 (index 2), a
        // parameter at 0.5 has index 1 and counts as off. For a continuous parameter anything
        // above 0 is on.
        on = IndexOf(mStateOnValue, n) == IndexOf(v, n);
    }
    if (on != GetToggleState() && mValueSignal)
        (*mValueSignal)(static_cast<double>(v));
    if (on != mInverted) {
        Button::SetToggleState(true);
        mTimerReset.stopTimer();
        return;
    }
    mTimerReset.stopTimer();
    // Rounded up, so 45 ms makes 5 ticks. Step divides by the same count.
    mTimerReset.mTicksLeft = static_cast<int>(std::ceil(static_cast<float>(mTimerReset.mResetMs) * 0.1f));
    // Read before the state is changed: a button that is already off starts at 0 and has nothing
    // to fade.
    const float start = GetToggleState() ? 1.0f : 0.0f;
    if (mTimerReset.mResetMs < 1) {
        mTimerReset.mStartState = start;
        Button::SetToggleState(false);
        return;
    }
    SetComponentAlpha(1.0f, false);
    mTimerReset.Start(start);
}

void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    // The bound value is shown once the attributes are in place. The id is ignored by
    // UpdateViewFromModel.
    UpdateViewFromModel(-1);
}

// ------------------------------------------------------------ mouse

void ButtonControlled::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    DeclarativeUI::IParameterController* c = FirstController();
    // The controller may claim the click. The flag is kept so that mouseUp also drops the matching
    // release.
    mClickTakenByController = c != nullptr && c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    if (mClickTakenByController)
        return;
    const bool before = GetToggleState();
    if (IsTrigOnMouseDown() && ClickSideAllowed(e))
        SetToggleState(!before);
    // Goes past Button::mouseDown, since the state has been flipped above.
    SmartComponent::mouseDown(e);
    // A change of state has been written already.
    if (IsTrigOnMouseDown() && GetToggleState() == before)
        ApplyToggleStateToParameter();
}

void ButtonControlled::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse() || mClickTakenByController)
        return;
    // Compared after Button::mouseUp: an unchanged state is applied here, which does nothing if
    // the parameter already holds its value.
    const bool before = GetToggleState();
    Button::mouseUp(e);
    // An Alt-click of the edit tools writes nothing.
    if (!(IsTrigOnMouseDown() && IsToggleMode()) && !(IsBuilderEditMode() && e.mods.isAltDown()) &&
        GetToggleState() == before)
        ApplyToggleStateToParameter();
}

// ------------------------------------------------------------ painting

void ButtonControlled::PaintButtonOverlay(juce::Graphics& g)
{
    Button::PaintButtonOverlay(g);
    // An unbound button stops here, before entry 0 is looked up.
    if (!isEnabled() || GetEntries().empty())
        return;
    if (!GetMidiAssignable(GetParamIdFromIdx(0)).PaintMidiAssignment(g))
        return;
    FillImageMask(g, GetImageForState(GetToggleState()));
}

const AttributeDescriptionMap& ButtonControlled::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all instances, so it must not depend on the
    // state of one button.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = Button::GetAttributeDescriptions();
        m.name = "buttoncontrolled";
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
