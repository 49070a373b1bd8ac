/*
 * Lets the user pick which presets to work on and start their validation. Opening the selector
 * rebuilds its list from the controller; a choice arrives in comboBoxChanged, which loads the pack
 * by its shown text and then asks for validation. The button asks for the same validation without
 * loading, and both requests have an effect only while the controller's current tab is 0.
 */
#include "jucekorvanelib/SoundDesignManager/ToolbarSoundDesigner.h"

#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

ComboBoxSoundDesigner::ComboBoxSoundDesigner(SoundDesignerModeController& controller) : mController(controller)
{
    setTextWhenNothingSelected("Select Bank");
    setJustificationType(juce::Justification::centred);
    // Drawn like the plug-in's own combo boxes.
    setLookAndFeel(&ALookAndFeel::GetInstance());
}

ComboBoxSoundDesigner::~ComboBoxSoundDesigner()
{
    setLookAndFeel(nullptr);
}

// Clearing also drops the selection, without telling the listeners, so choosing the same pack
// again counts as a change and loads it again. If Guarded stops a failure, names stays empty and
// only the two fixed entries appear.
void ComboBoxSoundDesigner::RefillItems()
{
    clear(juce::dontSendNotification);
    std::vector<std::string> names;
    mController.Guarded([&] { names = mController.GetPackNames(); });
    // Ids follow the position in names, gaps included: "A", an empty name and "B" give ids 1 and
    // 3, and the fixed entries get 4 and 5, so no id occurs twice.
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            addItem(names[i], static_cast<int>(i) + 1);
    addSeparator();
    addItem(kFullResultList, static_cast<int>(names.size()) + 1);
    addItem(kFromSelection, static_cast<int>(names.size()) + 2);
}

void ComboBoxSoundDesigner::showPopup()
{
    RefillItems();
    juce::ComboBox::showPopup();
}

ToolbarSoundDesigner::ToolbarSoundDesigner(SoundDesignerModeController& controller)
    : mController(controller), mPackSelector(controller)
{
    mValidate.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff008000));
    mValidate.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff0000ff));
    mValidate.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    mValidate.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    mValidate.setLookAndFeel(&mLookAndFeel);
    mValidate.addListener(this);
    mPackSelector.addListener(this);
    addAndMakeVisible(mPackSelector);
    addAndMakeVisible(mValidate);
}

ToolbarSoundDesigner::~ToolbarSoundDesigner()
{
    mValidate.setLookAndFeel(nullptr);
}

void ToolbarSoundDesigner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::transparentBlack);
}

void ToolbarSoundDesigner::resized()
{
    const int w = getWidth();
    mPackSelector.setBounds(0, 0, w / 2, getHeight());
    mValidate.setBounds(w / 2, 0, w / 2, getHeight());
}

void ToolbarSoundDesigner::ValidateIfOnValidationTab()
{
    if (mController.mCurrentTab == 0)
        mController.RunTask([this] { mController.ValidatePack(); });
}

void ToolbarSoundDesigner::buttonClicked(juce::Button* button)
{
    if (button == &mValidate)
        ValidateIfOnValidationTab();
}

void ToolbarSoundDesigner::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &mPackSelector)
        return;
    // Loading is done directly and before the validation task is requested, so that task works on
    // the new selection.
    mController.Guarded([this] { mController.LoadPack(mPackSelector.getText().toStdString()); });
    ValidateIfOnValidationTab();
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
