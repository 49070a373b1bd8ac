#pragma once
// The toolbar's MIDI configuration menu: a menu button whose pop-up menu
// saves, deletes, exports and imports configurations, sets the user
// configuration of the connected controller and lists the user and factory
// configurations to choose from, and a label with the current
// configuration's name ("*" while its working copy is modified).
#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"

namespace Korvane::JuceKorvaneLib {

class KorvaneToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public MidiConfigManager::IListener
{
public:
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

    KorvaneToolbarMidiConfig(const std::string& name, IMidiAssignmentManager* manager, std::string extension);
    ~KorvaneToolbarMidiConfig() override;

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

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void ConfigChanged() override { RefreshNameLabel(); }
    void AssignmentChanged(int32_t, int32_t, int32_t, float, float, bool) override { RefreshNameLabel(); }
    void MinMaxChanged(int32_t, int32_t, float, float, bool) override { RefreshNameLabel(); }
    void RelativeChanged(int32_t, bool) override { RefreshNameLabel(); }

private:
    void RefreshNameLabel();
    int32_t FallbackControllerIndex() const;
    std::vector<std::string> ListedFactoryNames() const;

    IMidiAssignmentManager* mManager;
    std::string mExtension;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    juce::File mLastExportFolder;
    NameRequest mNameRequest;
    FileRequest mFileRequest;
    QuestionRequest mQuestionRequest;
};

}  // namespace Korvane::JuceKorvaneLib
