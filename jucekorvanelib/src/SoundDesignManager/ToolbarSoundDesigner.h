#pragma once
// The toolbar of the sound-design window: the pack selector (the packs of
// the database, then "Full Result List" and "From Selection") and the button
// that validates the selection again.
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

class SoundDesignerModeController;

class ComboBoxSoundDesigner : public juce::ComboBox
{
public:
    explicit ComboBoxSoundDesigner(SoundDesignerModeController& controller);
    ~ComboBoxSoundDesigner() override;
    // Refills the items from the controller's packs; the two result-list
    // entries come last.
    void RefillItems();
    // Every opening of the list, by mouse or keyboard, refills it first.
    void showPopup() override;

private:
    SoundDesignerModeController& mController;
};

class ToolbarSoundDesigner : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit ToolbarSoundDesigner(SoundDesignerModeController& controller);
    ~ToolbarSoundDesigner() override;

    ComboBoxSoundDesigner& GetPackSelector() { return mPackSelector; }
    juce::TextButton& GetValidateButton() { return mValidate; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

private:
    void ValidateIfOnValidationTab();

    SoundDesignerModeController& mController;
    SDLookAndFeel mLookAndFeel;
    ComboBoxSoundDesigner mPackSelector;
    juce::TextButton mValidate{"Refresh Validation"};
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
