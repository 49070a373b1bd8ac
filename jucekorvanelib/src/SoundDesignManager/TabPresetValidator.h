#pragma once
// The "Validation" tab: the issues of the last run grouped by error type in
// an errors and a warnings section, each group with its lines, "Fix" and
// "Fix All" where the type has a repair, the six assignment checks of the
// next run, and the export of the report.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

class GroupPresetToValidate;
class TabPresetValidator;

// "[HELP] " and what the automatic fix of the type does; empty for none.
std::string GetFixHelp(int code);
// Types 0 to 17 have an automatic fix.
bool IsFixableCode(int code);

class PresetValidatorContainer : public juce::Component
{
public:
    void Add(std::unique_ptr<GroupPresetToValidate> group);
    void Clear();
    const std::vector<std::unique_ptr<GroupPresetToValidate>>& GetGroups() const { return mGroups; }
    int GetSummedHeight() const;

private:
    std::vector<std::unique_ptr<GroupPresetToValidate>> mGroups;
};

class CustomLabelListener : public juce::Label
{
public:
    CustomLabelListener(GroupPresetToValidate& group, int row);
    void mouseDown(const juce::MouseEvent& event) override;
    int mRow;
    std::string mFilePath;

private:
    GroupPresetToValidate& mGroup;
};

class LinePresetToValidate : public juce::Component, public juce::Button::Listener
{
public:
    LinePresetToValidate(GroupPresetToValidate& group, const PresetIssue& issue, int row, bool fixOffered);
    ~LinePresetToValidate() override;
    void SetIssue(const PresetIssue& issue, int row);
    CustomLabelListener& GetLabel() { return mLabel; }
    juce::TextButton* GetFixButton() { return mFix.get(); }
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    GroupPresetToValidate& mGroup;
    PresetIssue mIssue;
    SDLookAndFeel mLookAndFeel;
    CustomLabelListener mLabel;
    std::unique_ptr<juce::TextButton> mFix;
};

class GroupPresetToValidate : public juce::Component,
                              public juce::ListBoxModel,
                              public juce::Button::Listener
{
public:
    static constexpr int kFixAllWidth = 40;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kGap = 5;
    static constexpr int kRowHeight = 25;
    static constexpr int kToggleSize = 12;

    GroupPresetToValidate(TabPresetValidator& tab, int code, std::vector<PresetIssue> issues, bool fixOffered,
                          SoundDesignerModeController& controller, int width, int referenceHeight);
    ~GroupPresetToValidate() override;

    int GetCode() const { return mCode; }
    bool IsFixOffered() const { return mFixOffered; }
    const std::vector<PresetIssue>& GetIssues() const { return mIssues; }
    juce::Label& GetTitle() { return mTitle; }
    juce::ListBox& GetList() { return mList; }
    juce::ToggleButton& GetToggle() { return mToggle; }
    juce::TextButton& GetFixAll() { return mFixAll; }
    const std::string& GetHelp() const { return mHelp; }
    std::function<void()> mOnHeightChanged;

    // A press on a line's label: selects the row; a double click opens the
    // preset of the issue.
    void OnLinePressed(int row, const juce::MouseEvent& event, const std::string& path);
    // The fix of one line.
    void FixLine(PresetIssue& issue);
    TabPresetValidator& GetTab() { return mTab; }

    int getNumRows() override { return static_cast<int>(mIssues.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

private:
    TabPresetValidator& mTab;
    bool mFixOffered;
    SoundDesignerModeController& mController;
    int mCode;
    std::vector<PresetIssue> mIssues;
    SDLookAndFeel mLookAndFeel;
    juce::ListBox mList;
    juce::ToggleButton mToggle;
    juce::TextButton mFixAll{"Fix All"};
    juce::Label mTitle;
    std::string mHelp;
    int mExpandedHeight = 0;
};

class TabPresetValidator : public juce::Component, public juce::Button::Listener, public ObserverSoundDesigner
{
public:
    static constexpr int kBottomStrip = 94;

    TabPresetValidator(SoundDesignerModeController& controller, int width, int height);
    ~TabPresetValidator() override;

    void OnTaskEnded(const int& currentTab) override;
    // Rebuilds the groups from the controller's lists.
    void Rebuild();
    // Every other group of both sections deselects its rows.
    void DeselectAllBut(GroupPresetToValidate* keep);
    // Loads the preset of the issue through the browser.
    void OpenPreset(const std::string& path);

    PresetValidatorContainer& GetErrors() { return mErrorsContainer; }
    PresetValidatorContainer& GetWarnings() { return mWarningsContainer; }
    juce::GroupComponent& GetErrorsFrame() { return mErrorsFrame; }
    juce::GroupComponent& GetWarningsFrame() { return mWarningsFrame; }
    juce::Viewport& GetErrorsViewport() { return mErrorsViewport; }
    juce::Viewport& GetWarningsViewport() { return mWarningsViewport; }
    juce::GroupComponent& GetChecksFrame() { return mChecksFrame; }
    juce::ToggleButton& GetCheck(int index) { return *mChecks[static_cast<size_t>(index)]; }
    juce::TextButton& GetExportButton() { return mExport; }
    SoundDesignerModeController& GetController() { return mController; }
    // The width from which both sections stand side by side (half the user
    // area of the main display).
    void SetWideThreshold(int width) { mWideThreshold = width; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    void Fill(PresetValidatorContainer& container, const PresetIssueList& list);
    void PlaceSection(juce::GroupComponent& frame, juce::Viewport& viewport, PresetValidatorContainer& container,
                      juce::Rectangle<int> area);

    SoundDesignerModeController& mController;
    SDLookAndFeel mLookAndFeel;
    juce::GroupComponent mWarningsFrame{"warnings", "Warnings "};
    juce::Viewport mWarningsViewport;
    PresetValidatorContainer mWarningsContainer;
    juce::GroupComponent mErrorsFrame{"errors", "Errors "};
    juce::Viewport mErrorsViewport;
    PresetValidatorContainer mErrorsContainer;
    juce::TextButton mExport{"Export"};
    juce::GroupComponent mChecksFrame{"checks", "Assignment Checks"};
    std::vector<std::unique_ptr<juce::ToggleButton>> mChecks;
    juce::Colour mBackground{0xff27272d};
    int mWideThreshold = 0;
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
