/*
 * Implements a push button that moves a discrete parameter from one index to another. A press or
 * release reaches Advance, which converts the first controller's normalized value to an index,
 * asks NextIndex for the target and writes the result to all bound parameters. The set of skipped
 * indices is shared by the constructor's check, NextIndex and the run-time slot. A press taken by
 * the parameter controller is remembered, so that the matching release does nothing either.
 */
#include "jucekorvanelib/widgets/buttons/CircularButton.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kCircularSource = "Korvane::JuceKorvaneLib::CircularButton::CircularButton";
constexpr const char* kCircularCreateSource = "Korvane::JuceKorvaneLib::CircularButton::Create";

}  // namespace

CircularButton::CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               int paramId, int step, bool wrap, std::unordered_set<int> skippedValues)
    : Button(name, false), IViewControlled(generator, paramId, this), mStep(step), mWrap(wrap),
      mSkippedValues(std::move(skippedValues))
{
    // At least one index must remain selectable: with 4 values, 3 skipped ones pass (3 < 3 is
    // false) and 4 are refused (3 < 4). The member is tested, not the argument, which has already
    // been moved from. Without a controller there is nothing to check against.
    if (DeclarativeUI::IParameterController* c = FirstController())
        if (c->GetNbValues() - 1 < static_cast<int>(mSkippedValues.size()))
            throw CException("[CircularButton] You should not skip as many values as the number of discrete values of "
                             "the parameter controlled",
                             kCircularSource, __LINE__);
}

CircularButton* CircularButton::Create(const XmlNode* node, const std::string& name,
                                       DeclarativeUI::IMidiAssignmentManager* midiParent,
                                       DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    const XmlNode* style = shared.GetStyle(node);
    const int step = GetAttributeValue<int>("step", node, style, 1, shared.mNumericConstants, 2147483647);
    const bool wrap = GetBoolAttribute("wrap", node, style, true, shared.mNumericConstants);
    // Being a set, it counts a repeated index once: "1,1,2" skips two values.
    std::unordered_set<int> skipped;
    if (const XmlAttribute* a = FindAttribute("values-skipped", node, style)) {
        const std::string text =
            shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        std::vector<std::string> pieces;
        SplitString(text, pieces, ",", false);
        for (const std::string& piece : pieces) {
            try {
                // std::stoi passes over leading spaces, so "1, 3" gives 1 and 3. It throws for
                // text without a number and for one that does not fit an int; both are reported
                // with the piece that failed.
                skipped.insert(std::stoi(piece));
            } catch (const std::exception&) {
                throw CException("[CircularButton] " + name + ": \"" + piece + "\" of values-skipped is not an index.",
                                 kCircularCreateSource, __LINE__);
            }
        }
    }
    auto button = std::make_unique<CircularButton>(name, shared.mControllerGenerator, params.mainId, step, wrap,
                                                   std::move(skipped));
    button->SetToggleAttributes(toggle);
    DeclarativeUI::ApplyParameterNames(node, name, shared, params, *button, true);
    button->InitMidiAssignables(midiParent, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, shared.mParamTooltipManager, params);
    return button.release();
}

// Null means that the button has no parameter to step. Callers must test for it; the empty check
// also keeps front() from being called on an empty container.
DeclarativeUI::IParameterController* CircularButton::FirstController()
{
    if (!HasController() || GetEntries().empty())
        return nullptr;
    return GetEntries().front().controller.get();
}

// With 5 values and step 1, index 4 goes to (5 + 1 + 4) % 5 = 0 when wrapping and stays at 4 when
// clamped. Adding n keeps the left side of % from going negative for steps down to -n: step -1
// from 0 gives 4. Requires n > 0, which Advance checks.
int CircularButton::NextIndex(int current, int n) const
{
    const int last = n - 1;
    const auto move = [&](int target) { return mWrap ? (target + n) % n : std::clamp(target, 0, last); };
    int next = mWrap ? (n + mStep + current) % n : std::clamp(current + mStep, 0, last);
    // Passing over the skipped values. In wrap mode every candidate of the
    // cycle has been seen after n of them: when all are skipped the value
    // stays where it is.
    int previous = -1;
    int candidates = 0;
    // The walk goes one index at a time in the direction of the step, whatever its size. With 5
    // values, 1 and 2 skipped, step 1 and wrap, index 0 tries 1, then 2, and lands on 3. Without
    // wrap, clamping repeats the same index at an end, and the comparison with previous stops the
    // loop there.
    while (mSkippedValues.count(next) != 0 && next != previous) {
        if (++candidates >= n) {
            CLog::Log("param", kLogWarning, "[CircularButton] ", GetComponentName(),
                      ": every value of its parameter is skipped, the value stays at ", current);
            return current;
        }
        const int candidate = next + (mStep < 1 ? -1 : 1);
        previous = next;
        next = move(candidate);
    }
    return next;
}

void CircularButton::Advance()
{
    DeclarativeUI::IParameterController* c = FirstController();
    if (c == nullptr)
        return;
    const int n = c->GetNbValues();
    // Must come before NextIndex, which divides by n when wrapping.
    if (n <= 0) {
        CLog::Log("param", kLogError, "Parameter is not discrete for circular button");
        return;
    }
    const float v = std::clamp(c->GetValue(), 0.0f, 1.0f);
    const int last = n - 1;
    // Splits 0..1 into n equal bands: with 5 values, 0.5 gives 2, while 1.0 gives 5 and is clamped
    // to 4. Values are written as index / (n - 1), and they read back as the same index: 3 is
    // written as 0.75, and 5 * 0.75 = 3.75 truncates to 3.
    const int current = std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, last);
    const int next = NextIndex(current, n);
    // A parameter with a single value has last = 0; it gets 0 instead of a division by zero.
    const float value = last != 0 ? static_cast<float>(next) / static_cast<float>(last) : 0.0f;
    c->BeginGesture();
    SetParamValueOnAll(value, true);
    c->EndGesture();
    // The signal carries the id of the first parameter, even when several were written.
    if (mValueWithIdSignal)
        (*mValueWithIdSignal)(c->GetParamId(), value);
}

// A flag of 1 adds the index and every other flag removes it; repeating a call changes nothing.
// The constructor's limit is not applied here, so all values can end up skipped, a case NextIndex
// handles.
void CircularButton::SetValueSkipped(int index, int flag)
{
    if (flag == 1)
        mSkippedValues.insert(index);
    else
        mSkippedValues.erase(index);
}

void CircularButton::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    DeclarativeUI::IParameterController* c = FirstController();
    // The controller is offered the press first, with the right-button state. The answer is stored
    // because mouseUp needs it too.
    mClickTakenByController = c != nullptr && c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    if (mClickTakenByController)
        return;
    Button::SetToggleState(true);
    if (IsTrigOnMouseDown())
        Advance();
    SmartComponent::mouseDown(e);
}

void CircularButton::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse() || mClickTakenByController)
        return;
    Button::SetToggleState(false);
    // With trigger on press the value has already moved in mouseDown. In the builder's edit mode,
    // a release with Alt held unlights the button without stepping the parameter.
    if (!IsTrigOnMouseDown() && !(IsBuilderEditMode() && e.mods.isAltDown()))
        Advance();
    SmartComponent::mouseUp(e);
}

bool CircularButton::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetValueSkipped") {
        RegisterSlot<void(int, int)>(name, std::function<void(int, int)>([this](int index, int flag) {
                                         SetValueSkipped(index, flag);
                                     }));
        return true;
    }
    return Button::RegisterSlotImpl(name);
}

void CircularButton::PaintButtonOverlay(juce::Graphics& g)
{
    Button::PaintButtonOverlay(g);
    // The entries are tested first because index 0 exists only on a bound button. The image mask
    // is filled after the normal overlay, so it lies on top.
    if (GetEntries().empty() || !GetMidiAssignable(GetParamIdFromIdx(0)).PaintMidiAssignment(g))
        return;
    FillImageMask(g, GetImageForState(GetToggleState()));
}

}  // namespace Korvane::JuceKorvaneLib
