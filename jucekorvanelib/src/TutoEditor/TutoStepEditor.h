#pragma once
// The right-hand side of the tutorial editor: the current step's title,
// preload preset, signal targets and texts, the spell warnings of its texts
// and the buttons that switch the controller's edit mode. It owns no
// tutorial data: every edit goes straight into the controller's current
// step, and every notification of the controller rebuilds the rows.
#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/TutoEditor/TELookAndFeel.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

// One text or image entry of the step, with its style and "Remove".
class SubstepComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener,
                         public juce::ComboBox::Listener,
                         public TutoCompObserver
{
public:
    SubstepComponent(int row, TutoEditorController* controller);
    ~SubstepComponent() override;

    void Update() override {}
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

    int GetRow() const { return mRow; }

private:
    Substep* CurrentSubstep() const;

    // Made in this order; the look and feel outlives the button using it.
    TELookAndFeel mLookAndFeel;
    int mRow = 0;

public:
    juce::TextEditor mText;
    juce::ComboBox mStyle;
    juce::TextButton mRemoveButton{"Remove"};

private:
    TutoEditorController* mController = nullptr;
};

class TutoStepEditor : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ComboBox::Listener,
                       public TutoCompObserver
{
public:
    static constexpr juce::uint32 kBackground = 0xFF27272D;
    static constexpr int kFieldWidth = 250;
    static constexpr int kRowHeight = 30;
    static constexpr int kWarningLineHeight = 16;
    static constexpr int kSubstepHeight = 60;
    static constexpr int kSubstepGap = 5;
    static constexpr int kMargin = 10;
    static constexpr int kSignalRows = TutoEditorController::kMaxSignalRows;

    explicit TutoStepEditor(TutoEditorController* controller);
    ~TutoStepEditor() override;

    void Update() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    void RefreshSignalTargets();
    void CommitZones();
    void ReleaseSignalTargets();

    std::vector<SubstepComponent*> GetSubsteps() const;
    const std::vector<std::unique_ptr<juce::Label>>& GetWarningLabels() const { return mWarningLabels; }
    juce::Viewport& GetSubstepViewport() { return mSubstepViewport; }
    juce::Viewport& GetWarningViewport() { return mWarningViewport; }
    juce::TextButton& GetSignalButton(int row) { return *mSignalButtons.at(row); }
    juce::ComboBox& GetSlotBox(int row) { return *mSlotBoxes.at(row); }

private:
    bool CanEdit() const;

    // The parts are made in this order; the look and feel outlives the
    // buttons using it.
    TELookAndFeel mLookAndFeel;
    TutoEditorController* mController = nullptr;

public:
    juce::Label mTitleLabel{{}, "Step Title "};
    juce::TextEditor mTitleEditor;
    juce::Label mPresetLabel;
    juce::TextButton mSavePresetButton{"Save current state as preloaded preset"};

private:
    juce::Component mSubstepList;
    juce::Viewport mSubstepViewport;

public:
    juce::TextButton mAddButton{"Add Text"};

private:
    juce::Component mWarningList;
    juce::Viewport mWarningViewport;

public:
    juce::Label mWarningTitle{{}, "Spell warnings:"};
    juce::TextButton mSelectionButton{"Component Selection"};
    juce::TextButton mZonesButton{"Zones Editor"};
    juce::TextButton mSpellButton{"Check Spell"};

private:
    std::map<int, std::unique_ptr<juce::TextButton>> mSignalButtons;
    std::map<int, std::unique_ptr<juce::ComboBox>> mSlotBoxes;
    std::vector<std::unique_ptr<SubstepComponent>> mSubsteps;
    std::vector<std::unique_ptr<juce::Label>> mWarningLabels;
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
