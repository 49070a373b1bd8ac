/*
 * Routes clicks and parameter updates of a toggle button to its own on/off parameter or, in edit
 * mode, to a modulation amount. The constructor checks the parameter entries once, and the other
 * methods index entries 1 and 2 on the strength of that. mEditMode and mFeedbackState are the
 * shared view state: SetModulationAvailable and UpdateViewFromModel change them, while enablement,
 * painting and tooltip texts read them. A press runs through mouseDown and then mouseUp, with
 * mMouseConsumed carrying the outcome of the first to the second.
 */
#include "jucekorvanelib/widgets/buttons/ModulableButton.h"

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kModulableSource = "jucekorvanelib/src/widgets/buttons/ModulableButton";

}  // namespace

ModulableButton::ModulableButton(const std::string& name, bool toggleMode,
                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int>& paramIds)
    : ButtonControlled(name, toggleMode, generator, paramIds)
{
    // This size check has to come first, because discreteWith indexes the entries without a bounds
    // check of its own.
    if (GetEntries().size() < 2)
        throw CException("ModulableButton need a param for the on/off value and a param for the modulation.",
                         kModulableSource, 17);
    // An entry without a controller fails this test too, so it is rejected in the same way as one
    // with the wrong number of values.
    const auto discreteWith = [this](std::size_t index, int values) {
        const auto& entry = GetEntries()[index];
        return entry.controller != nullptr && entry.controller->IsDiscrete() &&
               entry.controller->GetNbValues() == values;
    };
    if (!discreteWith(1, 2))
        throw CException("ModulableButton: Mod Amount must be a On/Off parameter.", kModulableSource, 21);
    // The feedback entry is optional, but once present it must have four values, since states 0 to
    // 3 are compared by number in the enablement and painting code.
    if (GetEntries().size() >= 3) {
        mHasFeedback = true;
        if (!discreteWith(2, 4))
            throw CException("ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, Note "
                             "Assigned On, and On.",
                             kModulableSource, 27);
    }
}

ModulableButton* ModulableButton::Create(const XmlNode* node, const std::string& name,
                                         DeclarativeUI::IMidiAssignmentManager* midiParent,
                                         DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    // Held in a unique_ptr so that an exception in the constructor or in a later setup step does
    // not leak the button; release() at the end passes ownership to the caller.
    auto button = std::make_unique<ModulableButton>(name, toggle.toggleMode, shared.mControllerGenerator, params.List());
    button->SetToggleAttributes(toggle);
    DeclarativeUI::ApplyParameterNames(node, name, shared, params, *button, false);
    button->InitMidiAssignables(midiParent, button.get());
    button->SetButtonControlledAttributes(node, "modbutton", name, shared);
    // Without a mod-color attribute the button keeps kDefaultModColour.
    if (const XmlAttribute* a = FindAttribute("mod-color", node, style))
        button->mModColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    // The attribute names double as the image keys that the paint methods pass to GetImage, so
    // both places must use the same spelling.
    for (const char* key : {"img-assigned-on", "img-assigned-off"})
        if (const XmlAttribute* a = FindAttribute(key, node, style)) {
            const std::string file =
                shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
            if (!file.empty() && file != "NO_IMAGE")
                button->ReloadImage(key, file);
        }
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, shared.mParamTooltipManager, params);
    return button.release();
}

float ModulableButton::ModAmount()
{
    const auto& entry = GetEntries()[1];
    return entry.controller != nullptr ? entry.controller->GetValue() : 0.0f;
}

void ModulableButton::ToggleModAmount()
{
    // Any amount above zero counts as on, so 0.3 switches to 0 and 0 switches to 1.
    // UpdateViewFromModel and the painting use the same threshold.
    SetParamValue(GetParamIdFromIdx(std::size_t{1}), ModAmount() > 0.0f ? 0.0f : 1.0f, true);
}

void ModulableButton::EmitHasModulation(int value)
{
    // The signal exists only once RegisterSignalImpl has been asked for "HasModulation"; until
    // then there is nothing to emit.
    if (mHasModulation)
        (*mHasModulation)(value);
}

void ModulableButton::ApplyEnablement()
{
    // States 1 and 2 mean that an assignment drives the value, so the button is disabled for them.
    // Edit mode overrides this, because the amount must stay switchable even on a driven button.
    setEnabled(mEditMode || mFeedbackState == 0 || mFeedbackState == 3);
}

void ModulableButton::SetModulationAvailable(bool editMode)
{
    // A repeated call with the same mode must not emit the signal or repaint again.
    if (editMode == mEditMode)
        return;
    // The mode has to change before the update below, which emits and repaints for the amount only
    // while mEditMode is set. When the mode is left, that update does nothing, so the 0 is emitted
    // explicitly at the end.
    mEditMode = editMode;
    UpdateViewFromModel(GetParamIdFromIdx(std::size_t{1}));
    ApplyEnablement();
    repaint();
    if (!mEditMode)
        EmitHasModulation(0);
}

void ModulableButton::UpdateViewFromModel(int paramId)
{
    if (paramId == -1) {
        // Everything: the button's own value, then the feedback state.
        ButtonControlled::UpdateViewFromModel(-1);
        if (mHasFeedback)
            UpdateViewFromModel(GetParamIdFromIdx(std::size_t{2}));
        return;
    }
    // The amount is not shown outside edit mode, so its changes are dropped here.
    // SetModulationAvailable asks for this update again when the mode is entered.
    if (paramId == GetParamIdFromIdx(std::size_t{1})) {
        if (mEditMode) {
            EmitHasModulation(ModAmount() > 0.0f ? 1 : 0);
            repaint();
        }
        return;
    }
    if (mHasFeedback && paramId == GetParamIdFromIdx(std::size_t{2})) {
        const auto& entry = GetEntries()[2];
        if (entry.controller == nullptr)
            return;
        // Turns the normalized value into an index from 0 to n - 1. With four values, 1/3 gives
        // 1.33 and so state 1, 2/3 gives state 2, and 1.0 gives 4, which the clamp brings back to
        // 3.
        const int n = entry.controller->GetNbValues();
        const int state = n < 1 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * entry.controller->GetValue()),
                                                 0, n - 1);
        if (state != mFeedbackState) {
            mFeedbackState = state;
            ApplyEnablement();
            repaint();
        }
        return;
    }
    ButtonControlled::UpdateViewFromModel(paramId);
}

void ModulableButton::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    DeclarativeUI::IParameterController* c = FirstController();
    // The controller is offered the press first. If it takes it, mouseUp must skip its half as
    // well, so the answer is kept in a member; without a controller it is false, which also clears
    // an earlier press.
    mMouseConsumed = c != nullptr && c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    if (mMouseConsumed)
        return;
    // Edit mode goes straight to SmartComponent::mouseDown, past the button classes in between, so
    // a click changes the amount and leaves the toggle state alone.
    if (mEditMode) {
        if (IsTrigOnMouseDown())
            ToggleModAmount();
        SmartComponent::mouseDown(e);
        return;
    }
    // The state before the press tells whether the click changed the toggle. The parameter is
    // written explicitly below only if the state is the same afterwards.
    const bool before = GetToggleState();
    if (IsTrigOnMouseDown() && ClickSideAllowed(e))
        SetToggleState(!before);
    SmartComponent::mouseDown(e);
    if (IsTrigOnMouseDown() && GetToggleState() == before)
        ApplyToggleStateToParameter();
}

void ModulableButton::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse() || mMouseConsumed)
        return;
    if (mEditMode) {
        // Counterpart of the test in mouseDown: the amount switches on press or on release, never
        // on both, so one click toggles it once.
        if (!IsTrigOnMouseDown())
            ToggleModAmount();
        SmartComponent::mouseUp(e);
        return;
    }
    const bool before = GetToggleState();
    Button::mouseUp(e);
    // No explicit write follows when a toggle button already acted on the press, when alt is held
    // in builder edit mode, or when Button::mouseUp changed the toggle state.
    if (!(IsTrigOnMouseDown() && IsToggleMode()) && !(IsBuilderEditMode() && e.mods.isAltDown()) &&
        GetToggleState() == before)
        ApplyToggleStateToParameter();
}

bool ModulableButton::RegisterSignalImpl(const std::string& name)
{
    if (name == "HasModulation") {
        mHasModulation = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, mHasModulation.get());
        return true;
    }
    return ButtonControlled::RegisterSignalImpl(name);
}

void ModulableButton::PaintButtonImage(juce::Graphics& g)
{
    // States 1 and 2 replace the normal image; states 0 and 3 use the ordinary drawing of the base
    // class. The modulation colour goes on afterwards, so it lies over whichever image was drawn.
    if (mFeedbackState == 2)
        DrawButtonImage(g, GetImage("img-assigned-on"));
    else if (mFeedbackState == 1)
        DrawButtonImage(g, GetImage("img-assigned-off"));
    else
        Button::PaintButtonImage(g);
    if (mEditMode && ModAmount() > 0.0f) {
        FillWithColour(g, juce::Colour(mModColour));
        DrawBorder(g);
    }
}

void ModulableButton::PaintButtonOverlay(juce::Graphics& g)
{
    Button::PaintButtonOverlay(g);
    if (!GetMidiAssignable(GetParamIdFromIdx(0)).PaintMidiAssignment(g))
        return;
    // Picks the image by the same states as PaintButtonImage, so that the mask follows the shape
    // of the image on screen.
    const juce::Image image = mFeedbackState == 2   ? GetImage("img-assigned-on")
                              : mFeedbackState == 1 ? GetImage("img-assigned-off")
                                                    : GetImageForState(GetToggleState());
    FillImageMask(g, image);
}

void ModulableButton::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    ButtonControlled::GetParamDisplayInfos(list);
    // A driven button shows the assigned state instead of its own value. State 2 reads "On
    // (Controlled by an ASSIGN source)" normally and just "On" in edit mode.
    if (!list.empty() && (mFeedbackState == 1 || mFeedbackState == 2))
        list.front().valueText = std::string(mFeedbackState == 2 ? "On" : "Off") +
                                 (mEditMode ? "" : " (Controlled by an ASSIGN source)");
    if (!mEditMode)
        return;
    // In edit mode the tooltip also shows whether the amount is on.
    const auto& entries = GetEntries();
    if (entries.size() < 2 || !entries[1].controller)
        return;
    const int amountId = entries[1].paramId;
    TooltipContent record;
    record.paramId = amountId;
    record.displayName = GetParamDisplayName(amountId);
    record.valueText = ModAmount() > 0.0f ? "On" : "Off";
    record.normalizedText = GetParamValueString(amountId);
    record.paramName = GetParamName(amountId);
    list.push_back(std::move(record));
}

}  // namespace Korvane::JuceKorvaneLib
