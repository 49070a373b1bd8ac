#pragma once
// The bar at the top of the tutorial editor: the file menu, the open
// tutorial's name and Save; New and Duplicate turn it into a naming row,
// Delete into a confirmation row.
#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/TutoEditor/TELookAndFeel.h"
#include "jucekorvanelib/TutoEditor/TutoParser.h"

namespace Korvane::JuceKorvaneLib {
class KorvaneDialog;
}

namespace Korvane::JuceKorvaneLib::TutoEditor {

class ContentWindow;
class TutoEditorController;

class TutoEditorToolbar : public juce::Component, public juce::Button::Listener
{
public:
    enum Mode { kNormal = 0, kNaming = 1, kDeleteConfirmation = 2 };
    enum MenuId { kNew = 1, kDuplicate = 2, kDelete = 3, kExport = 4, kExportAll = 5, kRun = 6, kParse = 7,
                  kFirstLoad = 8 };
    // The 74 characters a tutorial or step name may hold.
    static constexpr const char* kAllowedNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static bool IsAllowedName(const juce::String& name);
    static constexpr juce::uint32 kBackground = 0xFF27272D;

    TutoEditorToolbar(TutoEditorController* controller, ContentWindow* content);
    ~TutoEditorToolbar() override;

    void SetMode(int mode);
    int GetMode() const { return mMode; }
    void buttonClicked(juce::Button* button) override;
    // The menu's choice, as the menu hands it back.
    void HandleMenuChoice(int id);
    // Gives the zones of every listed tutorial without a parent the one the
    // live editor's layout picks, and writes the files again.
    void RunMigration();
    // The parse dialog's "Parse" button.
    bool ParseTutorials(KorvaneDialog& dialog);
    void OpenParseDialog();
    KorvaneDialog* GetParseDialog() const { return mParseDialog.get(); }
    void SetParserPaths(TutoParserPaths paths) { mParserPaths = std::move(paths); }

    // Asks for a folder, empty when dismissed; a file chooser unless set.
    using FolderChooser = std::function<std::string(const std::string& title)>;
    void SetFolderChooser(FolderChooser chooser) { mFolderChooser = std::move(chooser); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextButton mMenuButton{"Menu"};
    juce::TextButton mMigrationButton{"Migration"};
    juce::Label mTitleLabel;
    juce::TextButton mSaveButton{"Save"};
    juce::Label mNamingLabel{{}, "Define the tutorial title:"};
    juce::TextEditor mNameEditor;
    juce::TextButton mNamingSaveButton{"Save"};
    juce::TextButton mCancelButton{"Cancel"};
    juce::Label mNameTakenLabel{{}, "Name already exists, save under another name."};
    juce::TextButton mYesButton{"Yes"};
    juce::TextButton mNoButton{"No"};
    juce::Label mDeleteLabel{{}, "Delete the current tutorial ?"};

private:
    void ShowMenu();
    void CancelNaming();

    TutoEditorController* mController = nullptr;
    ContentWindow* mContent = nullptr;
    TELookAndFeel mLookAndFeel;
    std::unique_ptr<KorvaneDialog> mParseDialog;
    TutoParserPaths mParserPaths;
    FolderChooser mFolderChooser;
    bool mDuplicate = false;
    int mMode = kNormal;
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
