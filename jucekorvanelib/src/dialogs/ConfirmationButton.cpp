#include "jucekorvanelib/dialogs/ConfirmationButton.h"

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"

namespace Korvane::JuceKorvaneLib {

ConfirmationButton::ConfirmationButton(const std::string& name, bool toggleMode,
                                       DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : ButtonControlled(name, toggleMode, generator, paramId)
{
}

ConfirmationButton::~ConfirmationButton() { mPendingPress.reset(); }

ConfirmationButton* ConfirmationButton::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::IMidiAssignmentManager* midiParent,
                                               DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    auto button =
        std::make_unique<ConfirmationButton>(name, toggle.toggleMode, shared.mControllerGenerator, params.mainId);
    button->ConfigureFromXML(node, "confirmationbutton", name, midiParent, shared, toggle, params);
    button->SetTrigOnMouseDown(true);
    if (FindAttribute("info-text", node, shared.GetStyle(node)) != nullptr)
        button->mInfoText = shared.ResolveText(GetStringAttribute("info-text", node, shared.GetStyle(node), ""),
                                               shared.mStringConstants);
    button->mShared = &shared;
    return button.release();
}

void ConfirmationButton::InitAfterAllGUILoaded()
{
    if (mShared != nullptr)
        mMessagePopup = mShared->GetRequiredComponentAs<MessagePopup>(kPopupName, GetComponentName(), "");
}

void ConfirmationButton::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    // A copy that outlives the toolkit's event: whole-pixel positions, no
    // pen data, from the main mouse source.
    const juce::Point<float> position = e.position.roundToInt().toFloat();
    const juce::Point<float> downPosition = e.mouseDownPosition.roundToInt().toFloat();
    mPendingPress = std::make_unique<juce::MouseEvent>(
        juce::Desktop::getInstance().getMainMouseSource(), position, e.mods, e.pressure, 0.0f, 0.0f, 0.0f, 0.0f,
        e.eventComponent, e.originalComponent, e.eventTime, downPosition, e.mouseDownTime, e.getNumberOfClicks(),
        false);
    if (mMessagePopup == nullptr)
        return;
    MessagePopup& popup = *mMessagePopup;
    popup.Reset(IMessagePopup::Warning);
    if (popup.mMessage != nullptr)
        popup.SetMessageText(mInfoText);
    // Each answer button takes the width of its text.
    if (IButton* ok = popup.mButtons[0].button) {
        popup.SetupButton(0, "Ok", [this] { return Confirm(); }, true);
        ok->FitWidthToText();
    }
    if (IButton* cancel = popup.mButtons[1].button) {
        popup.SetupButton(1, "Cancel", [] { return true; }, true);
        cancel->FitWidthToText();
    }
    popup.ShowPopup();
}

bool ConfirmationButton::Confirm()
{
    if (mPendingPress == nullptr)
        return true;
    // Kept while the press runs: the handlers below may press again.
    const std::unique_ptr<juce::MouseEvent> press = std::move(mPendingPress);
    const juce::MouseEvent& e = *press;
    // The release reaches the base handling (the "Up" gui event and the
    // listeners) once: through the button's own release when that runs and
    // lands on the button, directly otherwise, as when the MIDI-learn hook
    // took the click.
    bool released = false;
    if (!IgnoresMouse())
    {
        ButtonControlled::mouseDown(e);
        if (isEnabled() && !mClickTakenByController)
        {
            ButtonControlled::mouseUp(e);
            released = IsReleaseOnButton(e);
        }
    }
    if (!released)
        SmartComponent::mouseUp(e);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
