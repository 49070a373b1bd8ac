#pragma once
// The "Utilities" tab: the edits applied to every preset of the selection
// (affixes, name case, instrument, macros, one parameter, variations, the
// effect settings of a base preset, the host format) and
// the filters by parameter value and by sound designer. Almost every button
// hands its operation to the controller as a task.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/SoundDesignManager/TypeaheadEditor.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// The comparison code of an operator of the Get list ("==" 0 ... "!=" 5);
// -1 for any other text.
int ComparisonCodeOf(const std::string& text);
// The whole text read as a number; none when empty or not all of it reads.
std::optional<float> ParseWholeFloat(const std::string& text);

class TabUtils : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public ObserverSoundDesigner
{
public:
    explicit TabUtils(SoundDesignerModeController& controller);
    ~TabUtils() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    juce::TextEditor& GetAffixEditor() { return mAffix; }
    juce::ComboBox& GetPositionBox() { return mPosition; }
    juce::ComboBox& GetAddRemoveBox() { return mAddRemove; }
    juce::TextButton& GetAffixButton() { return mAffixOk; }
    juce::TextButton& GetNameCaseButton() { return mNameCase; }
    juce::ComboBox& GetInstrumentBox() { return mInstrument; }
    juce::TextButton& GetInstrumentButton() { return mInstrumentSet; }
    juce::TextButton& GetResetButton(int index) { return *mReset[static_cast<size_t>(index)]; }
    juce::TextButton& GetRenameButton(int index) { return *mRename[static_cast<size_t>(index)]; }
    juce::TextButton& GetReformatButton() { return mReformat; }
    juce::TextEditor& GetMacroName(int index) { return mMacroNames[static_cast<size_t>(index)]; }
    juce::TextButton& GetCheckButton() { return mCheck; }
    TypeaheadEditor& GetParameterEditor() { return *mParameter; }
    juce::ComboBox& GetOperatorBox() { return mOperator; }
    juce::TextEditor& GetValueEditor() { return mValue; }
    juce::TextButton& GetGetSetButton() { return mGetSet; }
    juce::TextButton& GetResetResultListButton() { return mResetResultList; }
    juce::ComboBox& GetDesignerBox() { return mDesigners; }
    juce::TextEditor& GetBaseFxEditor() { return mBaseFx; }
    juce::TextButton& GetDuplicateFxButton() { return mDuplicateFx; }
    juce::TextButton& GetConvertToMultiButton() { return mConvertToMulti; }
    bool HasVariationRow() const { return mVariation != nullptr; }
    juce::Label& GetLabel(int index) { return *mLabels[static_cast<size_t>(index)]; }
    size_t GetLabelCount() const { return mLabels.size(); }

private:
    juce::Label& AddLabel(const std::string& text);
    void Style(juce::TextButton& button, juce::Colour colour);

    SoundDesignerModeController& mController;
    SDLookAndFeel mLookAndFeel;
    juce::Colour mBackground{0xff27272d};
    int mSeparatorThickness = 2;

    std::vector<std::unique_ptr<juce::Label>> mLabels;
    juce::TextEditor mAffix;
    juce::ComboBox mPosition;
    juce::ComboBox mAddRemove;
    juce::TextButton mAffixOk{"OK"};
    juce::TextButton mNameCase{"AAA -> Aaa"};
    juce::ComboBox mInstrument;
    juce::TextButton mInstrumentSet{"SET"};
    std::array<std::unique_ptr<juce::TextButton>, 5> mReset;
    std::array<std::unique_ptr<juce::TextButton>, 5> mRename;
    juce::TextButton mReformat{"Reformat All"};
    std::array<juce::TextEditor, 4> mMacroNames;
    juce::TextButton mCheck{"Check"};
    std::unique_ptr<TypeaheadEditor> mParameter;
    juce::ComboBox mOperator;
    juce::TextEditor mValue;
    juce::TextButton mGetSet{"GET"};
    juce::TextButton mResetResultList{"Reset RL"};
    std::unique_ptr<juce::ComboBox> mVariation;
    std::unique_ptr<juce::TextButton> mConvert;
    juce::ComboBox mDesigners;
    juce::TextEditor mBaseFx;
    juce::TextButton mDuplicateFx{"Duplicate FX"};
    juce::TextButton mConvertToMulti{"Convert to Multi"};
    // The labels of the rows, by row.
    juce::Label* mAffixLabel = nullptr;
    juce::Label* mFormatLabel = nullptr;
    juce::Label* mInstrumentLabel = nullptr;
    juce::Label* mResetLabel = nullptr;
    juce::Label* mRenameLabel = nullptr;
    juce::Label* mNamesLabel = nullptr;
    juce::Label* mParameterLabel = nullptr;
    juce::Label* mVariationLabel = nullptr;
    juce::Label* mDesignersLabel = nullptr;
    juce::Label* mDuplicateFxLabel = nullptr;
    juce::Label* mMultiLabel = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
