#pragma once
// The toolbar's MIDI configuration menu: a menu button whose pop-up menu
// saves, deletes, exports and imports configurations, sets the user
// configuration of the connected controller and lists the user and factory
// configurations to choose from, and a label with the current
// configuration's name ("*" while its working copy is modified). Names to
// save under come from the GUI's save dialog "MidiSavePopup", questions go to
// the message popup and files come from the editor's file dialogs, unless a
// caller installs its own requests; the controller combobox of the MIDI
// settings chooses the configuration of a controller. Bound to the
// controller's assignment parameter, it hands every assignment of the
// configuration it selects to that parameter, so that the parameter widgets'
// MIDI-learn overlays show them, and takes the old ones back first.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"

namespace Korvane::JuceKorvaneLib {

class IMessagePopup;
class TextBox;
namespace DeclarativeUI {
class SShared;
}

class KorvaneToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                 public DeclarativeUI::IViewControlled,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public MidiConfigManager::IListener,
                                 public juce::TextEditor::Listener,
                                 public juce::MultiTimer
{
public:
    static constexpr const char* kSaveDialogName = "MidiSavePopup";
    static constexpr const char* kSaveEditorName = "Save MidiConfig Name Editor";
    static constexpr const char* kSaveOkName = "MidiConfig Save Buttons Ok";
    static constexpr const char* kSaveCancelName = "MidiConfig Save Buttons Cancel";
    static constexpr const char* kSaveDiscardName = "MidiConfig Save Buttons Discard";
    static constexpr const char* kSaveLabelName = "Save MidiConfig Name Label";
    static constexpr const char* kSaveTitleName = "MidiConfig_Save Title";
    static constexpr const char* kControllerComboboxName = "Midi_Settings_Select_MidiController";
    static constexpr int kTimerFocusEditor = 0;
    static constexpr int kTimerMenuButtonExit = 1;
    static constexpr const char* kMenuButtonName = "Toolbar_MidiConfig_MidiMenu";
    static constexpr const char* kNameLabelName = "Toolbar_MidiConfig_ConfigName";

    // Menu item ids.
    enum : int
    {
        kSaveAs = 1,
        kSave,
        kDelete,
        kSetUserDefault,
        kResetFactoryDefault,
        kImport,
        kExport,
        kFirstUserConfig = 1000,
        kFirstFactoryConfig = 2000,
    };

    // One item of the menu as built from the manager's state.
    struct MenuItem
    {
        int id = 0;  // 0: a section header or a separator
        std::string text;
        bool enabled = true;
        bool ticked = false;
    };

    // Without a generator the widget hands the assignments to no parameter.
    KorvaneToolbarMidiConfig(const std::string& name, IMidiAssignmentManager* manager, std::string extension,
                             DeclarativeUI::SShared* shared = nullptr,
                             DeclarativeUI::IParameterControllerGenerator* generator = nullptr);
    ~KorvaneToolbarMidiConfig() override;

    // Hands every assignment of the current configuration to the bound
    // parameter, then tells the manager's listeners that the configuration
    // changed.
    void PublishAssignments();
    // Hands the bound parameter a removal of every current assignment, then
    // the record that ends the removals (parameter, controller and channel
    // -1); done before the configuration changes.
    void ClearAssignments();
    void UpdateViewFromModel(int) override {}

    // The menu as it would open now; item texts of headers and a separator
    // ("-") have the id 0.
    std::vector<MenuItem> BuildMenuItems() const;
    // Opens the menu at the menu button; the choice is handled when made.
    void OpenMenu();
    void HandleMenuChoice(int id);

    // Saves the working copy as a user configuration of that name and
    // selects it.
    bool SaveCurrentConfigAs(const std::string& name);
    void SelectConfig(const std::string& name, bool factory);
    std::string GetNameLabelText() const;

    // Where the name of a configuration to save comes from (the save dialog
    // of the GUI); the answer goes to the callback, nothing when cancelled.
    using NameRequest = std::function<void(const std::string& proposed, std::function<void(std::string)> answer)>;
    void SetNameRequest(NameRequest request) { mNameRequest = std::move(request); }
    // Where the files of import and export come from; empty: cancelled.
    using FileRequest = std::function<std::string(bool forSaving, const std::string& suggested)>;
    void SetFileRequest(FileRequest request) { mFileRequest = std::move(request); }

    // The questions of the message pop-up: a title, a text and the button
    // texts; the answer is the index of the button pressed, -1 when closed.
    using QuestionRequest = std::function<void(const std::string& title, const std::string& text,
                                               const std::vector<std::string>& buttons, std::function<void(int)> answer)>;
    void SetQuestionRequest(QuestionRequest request) { mQuestionRequest = std::move(request); }
    // Runs `action` at once when the working copy is not modified; else asks
    // whether to discard the changes (the action runs) or to save them first
    // (the save dialog opens, the action is dropped). Without a way to ask,
    // nothing that would lose the changes runs.
    void RunUnlessUnsavedChanges(std::function<void()> action);

    const std::string& GetExtension() const { return mExtension; }

    // ---- the save dialog ----
    // Shows it with the current configuration's name in its editor.
    void OpenSaveDialog();
    // Ok or Return: saves under the typed name (asking before it replaces a
    // user configuration); an empty name asks for one.
    void ConfirmSaveDialog();
    void CancelSaveDialog();
    void DiscardSaveDialog();
    // The action that the dialog runs before it saves or when the changes
    // are discarded.
    void SetPendingAction(std::function<void()> action) { mPendingAction = std::move(action); }
    DeclarativeUI::SmartComponent* GetSaveDialog() const { return mSaveDialog.getComponent(); }
    // The display order of the controller combobox's items: the maker's
    // supported controllers first (those the list lacks are left out), then
    // the others as they come.
    static std::vector<int32_t> ControllerOrder(const std::vector<std::string>& items);

    void UpdateAfterChildrenLoading() override;
    // Finds the save dialog and the message popup (both required) and the
    // controller combobox, then shows the fallback configuration's state.
    void InitAfterAllGUILoaded() override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void ConfigChanged() override { RefreshNameLabel(); }
    void AssignmentChanged(int32_t, int32_t, int32_t, float, float, bool) override { RefreshNameLabel(); }
    void MinMaxChanged(int32_t, int32_t, float, float, bool) override { RefreshNameLabel(); }
    void RelativeChanged(int32_t, bool) override { RefreshNameLabel(); }
    // Logs the new controller configuration and tells whether the fader and
    // the MIDI assignment views apply to it ("ShowHideFader",
    // "ShowHideMidiAssign": 1 shown, 0 hidden).
    void FallbackConfigChanged() override;

    // ---- juce::TextEditor::Listener (the save dialog's editor) ----
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    // ---- juce::MultiTimer ----
    void timerCallback(int timerID) override;

private:
    // A question through the installed request, else the message popup;
    // false when there is no way to ask.
    bool Ask(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
             std::function<void(int)> answer);
    void ImportFromFile(const std::string& path);
    void OrderControllerCombobox();
    // The controller combobox's item was chosen: the configuration of that
    // controller (behind the unsaved-changes question).
    void ControllerChosen();
    void ExportToFile(const std::string& path);
    void RefreshNameLabel();
    int32_t FallbackControllerIndex() const;
    void SendAssignmentRecord(const MidiAssignmentRecord& record);
    // Calls `each` with every assignment of the current configuration.
    void ForEachAssignment(const std::function<void(int32_t cc, int32_t channel, const MidiAssignmentInfo&)>& each) const;
    std::vector<std::string> ListedFactoryNames() const;

    IMidiAssignmentManager* mManager;
    std::string mExtension;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    juce::File mLastExportFolder;
    NameRequest mNameRequest;
    FileRequest mFileRequest;
    QuestionRequest mQuestionRequest;
    DeclarativeUI::SShared* mShared;
    // Shared components that the widget does not listen to: forgotten when
    // they go.
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mSaveDialog;
    TextBox* mSaveEditor = nullptr;
    DeclarativeUI::SmartComponent* mSaveOk = nullptr;
    DeclarativeUI::SmartComponent* mSaveCancel = nullptr;
    DeclarativeUI::SmartComponent* mSaveDiscard = nullptr;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mSaveLabel;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mSaveTitle;
    std::string mSaveLabelText;
    std::string mSaveTitleText;
    IMessagePopup* mMessagePopup = nullptr;
    juce::Component::SafePointer<juce::Component> mMessagePopupComponent;
    DeclarativeUI::SmartComponent* mControllerCombobox = nullptr;
    // The combobox's item chosen in its menu: its click comes with the
    // press that opens the menu, before the choice.
    boost::signals2::scoped_connection mControllerChosen;
    std::function<void()> mPendingAction;
    boost::signals2::signal<void(int)> mShowHideFader;
    boost::signals2::signal<void(int)> mShowHideMidiAssign;
};

}  // namespace Korvane::JuceKorvaneLib
