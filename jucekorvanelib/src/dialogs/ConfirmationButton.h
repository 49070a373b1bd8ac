#pragma once
// A parameter button that asks before it acts: a press opens the editor's
// shared message popup as a warning with the button's question and "Ok" /
// "Cancel"; "Ok" then performs the press and its release on the button, as a
// plain parameter button would have; "Cancel" only closes the popup. The
// question stays open until it is answered.
#include <memory>
#include <string>

#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

namespace DeclarativeUI {
class SShared;
}  // namespace DeclarativeUI

class ConfirmationButton : public ButtonControlled
{
public:
    static constexpr const char* kPopupName = "MessagePopup";

    ConfirmationButton(const std::string& name, bool toggleMode, DeclarativeUI::IParameterControllerGenerator* generator,
                       int paramId);
    ~ConfirmationButton() override;

    // "confirmationbutton": the parameter button's set-up, triggering on
    // the press whatever the description says, and "info-text".
    static ConfirmationButton* Create(const XmlNode* node, const std::string& name,
                                      DeclarativeUI::IMidiAssignmentManager* midiParent, DeclarativeUI::SShared& shared);

    void SetInfoText(const std::string& text) { mInfoText = text; }
    const std::string& GetInfoText() const { return mInfoText; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    void SetMessagePopup(MessagePopup* popup) { mMessagePopup = popup; }
    bool HasPendingPress() const { return mPendingPress != nullptr; }
    // The press waiting for an answer; none when there is none.
    const juce::MouseEvent* GetPendingPress() const { return mPendingPress.get(); }

    // ---- Button ----
    void mouseDown(const juce::MouseEvent& e) override;
    // Finds the shared popup (it replaces the button's initial on/off signals).
    void InitAfterAllGUILoaded() override;

private:
    // "Ok": the stored press and its release on the button.
    bool Confirm();

    MessagePopup* mMessagePopup = nullptr;
    std::string mInfoText;
    std::unique_ptr<juce::MouseEvent> mPendingPress;
    DeclarativeUI::SShared* mShared = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
