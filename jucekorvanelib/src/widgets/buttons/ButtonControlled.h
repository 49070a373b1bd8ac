#pragma once
// The declarative button bound to one parameter ("buttoncontrolled",
// "icon-buttoncontrolled"): each state has its parameter value, a click
// writes the new state's value inside one edit gesture, and a change of the
// parameter from anywhere else sets the state. The mapping can be inverted,
// the button can be MIDI-only (it never writes, it only signals), and a
// switch-off from the parameter side can fade the button out in steps of
// 10 ms ("automatic-reset-ms"). While MIDI learn is shown, the button paints
// the learn colour through its image.
#include <cstdint>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class ButtonControlled;

struct ButtonControlledAttributes
{
    bool mInverted = false;      // "invert"
    float mStateOnValue = 1.0f;  // normalized value of the on state
    float mStateOffValue = 0.0f;
    bool mMidiOnly = false;      // "midi-only": never writes the parameter
};

// The fade of a switch-off that comes from the parameter: the button's
// opacity steps down every 10 ms and the button shows off once it is below
// one half. The steps are timed on the animation clock, so a timer that
// fires late runs every step that is due.
class ButtonTimerReset : public juce::Timer
{
public:
    explicit ButtonTimerReset(ButtonControlled* owner) : mButton(owner) {}
    ~ButtonTimerReset() override;
    void timerCallback() override;
    // Starts the fade from the button's current state.
    void Start(float startState);

    ButtonControlled* mButton;
    int mResetMs = 0;
    int mTicksLeft = 0;
    float mStartState = 0.0f;

private:
    // One step; false when it was the last.
    bool Step();
    void Schedule(int periodMs);

    bool mRunning = false;
    int64_t mDueNs = 0;
};

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled, public ButtonControlledAttributes
{
public:
    ButtonControlled(const std::string& name, bool toggleMode, DeclarativeUI::IParameterControllerGenerator* generator,
                     int paramId);
    ButtonControlled(const std::string& name, bool toggleMode, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& paramIds);
    ~ButtonControlled() override;

    // The creation of "buttoncontrolled" and "icon-buttoncontrolled".
    static ButtonControlled* Create(const XmlNode* node, const std::string& elementName, const std::string& name,
                                    DeclarativeUI::IMidiAssignmentManager* midiParent, DeclarativeUI::SShared& shared);
    // Everything after the construction: toggle attributes, icon, switch,
    // the parameter attributes, names, MIDI learn and the tooltip.
    void ConfigureFromXML(const XmlNode* node, const std::string& elementName, const std::string& name,
                          DeclarativeUI::IMidiAssignmentManager* midiParent, DeclarativeUI::SShared& shared,
                          const ToggleAttributes& toggle, const DeclarativeUI::ParametersAttributes& params);
    void SetButtonControlledAttributes(const XmlNode* node, const std::string& elementName, const std::string& name,
                                       DeclarativeUI::SShared& shared);

    // Writes the state's value to the parameter (one gesture) when the
    // parameter holds another value.
    virtual void ApplyToggleStateToParameter();

    void SetStateOnValue(float value) { mStateOnValue = value; }
    void SetStateOffValue(float value) { mStateOffValue = value; }
    float GetStateOnValue() const { return mStateOnValue; }
    float GetStateOffValue() const { return mStateOffValue; }
    ButtonTimerReset& GetResetTimer() { return mTimerReset; }
    // The first bound controller; null while unbound.
    DeclarativeUI::IParameterController* FirstController();

    // ---- Button ----
    void SetToggleState(bool on) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    using Button::RegisterSignalImpl;
    using Button::RegisterSlotImpl;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

protected:
    void PaintButtonOverlay(juce::Graphics& g) override;

private:
    ButtonTimerReset mTimerReset{this};

protected:
    bool mClickTakenByController = false;
};

}  // namespace Korvane::JuceKorvaneLib
