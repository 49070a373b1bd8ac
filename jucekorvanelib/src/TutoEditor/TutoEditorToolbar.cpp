/*
 * Turns button clicks and menu choices into controller operations, and switches one row of the
 * window between a normal, a naming and a confirmation state. SetMode shows and hides the parts of
 * each state, while resized lays them out together over the same area. Menu choices arrive later
 * through HandleMenuChoice, and the controller's messages come back through a sink into the title
 * label. Migration and parsing act on whole sets of tutorials and are started from here as well.
 */
#include "jucekorvanelib/TutoEditor/TutoEditorToolbar.h"

#include <algorithm>
#include <filesystem>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"
#include "jucekorvanelib/TutoEditor/TutoEditorWindow.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/dialogs/KorvaneDialog.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

bool TutoEditorToolbar::IsAllowedName(const juce::String& name)
{
    // An empty name passes this test, because it holds no forbidden character; buttonClicked turns
    // it away beforehand.
    return name.containsOnly(kAllowedNameCharacters);
}

TutoEditorToolbar::TutoEditorToolbar(TutoEditorController* controller, ContentWindow* content)
    : mController(controller), mContent(content), mParserPaths(DefaultTutoParserPaths())
{
    mMenuButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008Bu));
    mMigrationButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008B8Bu));
    mSaveButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000u));
    for (juce::Button* button : {static_cast<juce::Button*>(&mMenuButton), static_cast<juce::Button*>(&mMigrationButton),
                                 static_cast<juce::Button*>(&mSaveButton)})
        button->setLookAndFeel(&mLookAndFeel);
    mTitleLabel.setJustificationType(juce::Justification::centred);
    // The row texts reach 10 pixels under the editor and the Yes button
    // beside them: clicks there go to those.
    for (juce::Label* label : {&mNamingLabel, &mNameTakenLabel, &mDeleteLabel})
        label->setInterceptsMouseClicks(false, false);
    // What went wrong in a file operation shows where the tutorial's name is.
    juce::Component::SafePointer<TutoEditorToolbar> self(this);
    // The controller keeps this function and may call it after the toolbar is gone. The safe
    // pointer becomes null then, and the message is dropped here.
    mController->SetMessageSink([self](const std::string& message) {
        if (self != nullptr)
            self->mTitleLabel.setText(message, juce::dontSendNotification);
    });

    addAndMakeVisible(mMenuButton);
    // Added hidden and shown only for a migration window. Nothing later shows it again, so once a
    // menu choice or a finished migration hides it, it stays hidden for this toolbar.
    addChildComponent(mMigrationButton);
    mMigrationButton.setVisible(mController->IsMigration());
    addAndMakeVisible(mTitleLabel);
    // Starts hidden, as no tutorial has been chosen yet; loading one from the menu or a return to
    // the normal mode shows it.
    addChildComponent(mSaveButton);
    for (juce::Component* child : {static_cast<juce::Component*>(&mNamingLabel), static_cast<juce::Component*>(&mNameEditor),
                                   static_cast<juce::Component*>(&mNamingSaveButton),
                                   static_cast<juce::Component*>(&mCancelButton),
                                   static_cast<juce::Component*>(&mNameTakenLabel),
                                   static_cast<juce::Component*>(&mYesButton), static_cast<juce::Component*>(&mNoButton),
                                   static_cast<juce::Component*>(&mDeleteLabel)})
        addChildComponent(child);
    // One listener serves every button, and buttonClicked tells them apart by address. A new
    // button has to be added to this list and to that chain.
    for (juce::Button* button : {static_cast<juce::Button*>(&mMenuButton), static_cast<juce::Button*>(&mMigrationButton),
                                 static_cast<juce::Button*>(&mSaveButton), static_cast<juce::Button*>(&mNamingSaveButton),
                                 static_cast<juce::Button*>(&mCancelButton), static_cast<juce::Button*>(&mYesButton),
                                 static_cast<juce::Button*>(&mNoButton)})
        button->addListener(this);
}

TutoEditorToolbar::~TutoEditorToolbar()
{
    // JUCE components must not refer to a look-and-feel that is being destroyed. These are the
    // same three buttons that received it in the constructor.
    for (juce::Button* button : {static_cast<juce::Button*>(&mMenuButton), static_cast<juce::Button*>(&mMigrationButton),
                                 static_cast<juce::Button*>(&mSaveButton)})
        button->setLookAndFeel(nullptr);
}

// Switches the parts that belong to one mode. The migration button and the name-taken notice are
// not handled here, so the callers hide them themselves.
void TutoEditorToolbar::SetMode(int mode)
{
    mMode = mode;
    const bool normal = mode == kNormal;
    mMenuButton.setVisible(normal);
    mTitleLabel.setVisible(normal);
    mSaveButton.setVisible(normal);
    const bool naming = mode == kNaming;
    mNamingLabel.setVisible(naming);
    mNameEditor.setVisible(naming);
    mNamingSaveButton.setVisible(naming);
    mCancelButton.setVisible(naming);
    // Any value other than kNormal and kNaming shows the confirmation row, so a further mode would
    // need its own case here.
    const bool confirming = !normal && !naming;
    mYesButton.setVisible(confirming);
    mNoButton.setVisible(confirming);
    mDeleteLabel.setVisible(confirming);
    // Steps can be edited only in the normal mode; naming and confirming hide that part of the
    // content.
    if (mContent != nullptr)
        mContent->ShowStepEditing(normal);
}

void TutoEditorToolbar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

void TutoEditorToolbar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // One fifth of the width is the unit for every button. At a width of 1000 the menu takes 0 to
    // 200, the title 200 to 800 and Save 800 to 1000.
    const int c = w / 5;
    mMenuButton.setBounds(0, 0, c, h);
    mMigrationButton.setBounds(c + 5, 0, c, h);
    mTitleLabel.setBounds(c, 0, w - 2 * c, h);
    mSaveButton.setBounds(w - c, 0, c, h);
    // The naming and delete rows keep their places while their two buttons
    // fit; in a narrower toolbar the buttons end at its right edge and the
    // text before them gives up the room, so that both stay clickable.
    const int namingButtons = std::max(0, std::min(400, w - 2 * c));
    // At a width of 1000 the buttons start at 400, so the editor spans 200 to 400, Save 400 to 600
    // and Cancel 600 to 800. At 500 a button is 100 wide and the buttons start at 300: the editor
    // spans 150 to 300 and Cancel ends exactly at 500.
    const int nameX = std::min(200, namingButtons / 2);
    mNamingLabel.setBounds(10, 0, nameX, h);
    mNameEditor.setBounds(nameX, 0, namingButtons - nameX, h);
    mNamingSaveButton.setBounds(namingButtons, 0, c, h);
    mCancelButton.setBounds(namingButtons + c, 0, c, h);
    mNameTakenLabel.setBounds(10, 0, nameX, h);
    // The same rule with a limit of 200. At a width of 300 a button is 60 wide, so Yes starts at
    // 180 and No ends at 300.
    const int deleteButtons = std::max(0, std::min(200, w - 2 * c));
    mDeleteLabel.setBounds(10, 0, deleteButtons, h);
    mYesButton.setBounds(deleteButtons, 0, c, h);
    mNoButton.setBounds(deleteButtons + c, 0, c, h);
}

void TutoEditorToolbar::ShowMenu()
{
    juce::PopupMenu menu;
    menu.addItem(kNew, "New");
    menu.addItem(kDuplicate, "Duplicate");
    juce::PopupMenu load;
    // Without a player the Load submenu is simply empty.
    const std::vector<std::string> names =
        mController->GetTutoAction() != nullptr ? mController->GetTutoAction()->GetTutoNames() : std::vector<std::string>{};
    // The id carries the position in the list: the third name gets kFirstLoad + 2, and
    // HandleMenuChoice subtracts kFirstLoad again. The fixed ids must stay out of this range,
    // because the switch there is tried first.
    for (std::size_t i = 0; i < names.size(); ++i)
        load.addItem(kFirstLoad + static_cast<int>(i), names[i]);
    menu.addSubMenu("Load", load);
    menu.addSeparator();
    menu.addItem(kParse, "Parse Google Docs");
    menu.addSeparator();
    menu.addItem(kDelete, "Delete");
    menu.addItem(kExport, "Export");
    menu.addItem(kExportAll, "Export All");
    menu.addSeparator();
    menu.addItem(kRun, "Run Tuto");
    const auto options = juce::PopupMenu::Options().withTargetComponent(&mMenuButton)
                             .withMinimumWidth(mMenuButton.getWidth());
    // The menu returns at once and reports its choice later, when the toolbar may already have
    // been deleted.
    juce::Component::SafePointer<TutoEditorToolbar> self(this);
    DeclarativeUI::ShowPopupMenuAsync(menu, options, [self](int id) {
        if (self != nullptr)
            self->HandleMenuChoice(id);
    });
}

void TutoEditorToolbar::HandleMenuChoice(int id)
{
    // JUCE reports 0 for a menu closed without a choice.
    if (id == 0)
        return;
    TutorialAction* action = mController->GetTutoAction();
    switch (id) {
    case kNew:
    case kDuplicate:
        mMigrationButton.setVisible(false);
        SetMode(kNaming);
        // Remembered until the name is confirmed, when buttonClicked passes it to NewTutorial;
        // CancelNaming clears it.
        mDuplicate = id == kDuplicate;
        return;
    case kDelete:
        SetMode(kDeleteConfirmation);
        return;
    case kExport:
    case kExportAll: {
        const std::string title =
            id == kExport ? "Export current tutorial into: " : "Export all tutorials into: ";
        std::string folder;
        // A chooser function, when set, replaces the system dialog. In both cases an empty folder
        // means no choice was made, and nothing is exported.
        if (mFolderChooser) {
            folder = mFolderChooser(title);
        } else {
            juce::FileChooser chooser(title, {}, "*");
            if (chooser.browseForDirectory())
                folder = chooser.getResult().getFullPathName().toStdString();
        }
        if (!folder.empty())
            mController->Export(folder, id == kExportAll);
        return;
    }
    case kRun:
        // The order matters: the steps are saved before the player reads its folder again, and the
        // index is looked up after that, since a fresh list can place the tutorial elsewhere.
        if (mController->IsLoaded() && action != nullptr) {
            mController->Save();
            action->ReloadTutorials();
            action->CloseTuto();
            // A tutorial made in this window is listed only now.
            const int index = mController->ResolveCurrentTutoIndex();
            if (index != TutoEditorController::kUnlistedTuto)
                action->LoadTuto(index);
            else
                mController->ShowMessage("The tutorial is not in the tutorial folder: " + mController->GetCurrentTutoPath());
        }
        return;
    case kParse:
        OpenParseDialog();
        return;
    default:
        break;
    }
    const std::vector<std::string> names = action != nullptr ? action->GetTutoNames() : std::vector<std::string>{};
    // Undoes the numbering of ShowMenu against the list as it is now: kFirstLoad + 2 gives index
    // 2, which is accepted only if there are at least three names. Other ids are just logged.
    const std::size_t index = static_cast<std::size_t>(id - kFirstLoad);
    if (id >= kFirstLoad && index < names.size()) {
        mController->LoadTutoFromName(names[index]);
        mTitleLabel.setText(names[index], juce::dontSendNotification);
        mSaveButton.setVisible(true);
        mMigrationButton.setVisible(false);
    } else {
        CLog::Log("TutoEditor", kLogError, "[ButtonClicked] id ", id, " not found");
    }
}

// Leaves the naming row after a cancel and also after a successful creation. The notice needs
// hiding here because SetMode does not touch it.
void TutoEditorToolbar::CancelNaming()
{
    mDuplicate = false;
    SetMode(kNormal);
    mNameTakenLabel.setVisible(false);
}

void TutoEditorToolbar::buttonClicked(juce::Button* button)
{
    if (button == &mMenuButton) {
        ShowMenu();
    } else if (button == &mMigrationButton) {
        RunMigration();
    } else if (button == &mSaveButton) {
        mController->Save();
    } else if (button == &mNamingSaveButton) {
        const juce::String name = mNameEditor.getText();
        // No file is made without a name (it would be ".xml").
        if (name.isEmpty())
            return;
        if (!IsAllowedName(name)) {
            // The message replaces the typed name in the editor itself. The row stays in naming
            // mode and mDuplicate is kept, so another name can be tried for the same operation.
            mNameEditor.setText("Wrong character in tutorial name !", juce::dontSendNotification);
            return;
        }
        // A refused name also leaves the naming mode and mDuplicate as they are.
        if (!mController->NewTutorial(name.toStdString(), mDuplicate)) {
            // The notice takes the prompt's place; both texts at once
            // would print over each other.
            mNamingLabel.setVisible(false);
            mNameTakenLabel.setVisible(true);
            return;
        }
        mTitleLabel.setText(name, juce::dontSendNotification);
        CancelNaming();
    } else if (button == &mCancelButton) {
        CancelNaming();
    } else if (button == &mYesButton) {
        mController->DeleteTutorial();
        mTitleLabel.setText({}, juce::dontSendNotification);
        SetMode(kNormal);
    } else if (button == &mNoButton) {
        SetMode(kNormal);
    }
}

// Takes each listed tutorial through the player and the controller together, and replaces zone
// tags in the raw file text instead of saving the document. The text is changed in memory step by
// step and written once at the end.
void TutoEditorToolbar::RunMigration()
{
    TutorialAction* action = mController->GetTutoAction();
    if (action == nullptr)
        return;
    for (const std::string& name : action->GetTutoNames()) {
        CLog::Log("gui", kLogInfo, "Migration", "Start migrating tuto: ", name);
        action->LoadTuto(action->GetTutoIdFromName(name));
        mController->LoadTutoFromName(name);
        const std::string path = mController->GetCurrentTutoPath();
        std::string text = ReadFileToString(Platform::ToNativePath(path));
        // An unreadable file and an empty one look the same here; the file is not written and the
        // next tutorial follows.
        if (text.empty()) {
            CLog::Log("gui", kLogWarning, "Migration", "Can not read tuto file: ", path);
            continue;
        }
        // The zones need a component first, because RewriteZoneTags writes the zones attached to
        // one. Position 0 covers the first step, so the loop starts with index 1.
        mController->AttachZones();
        mController->RewriteZoneTags(text, 0);
        std::size_t at = 0;
        static const std::string kScreenEnd = "</screen>";
        for (std::size_t i = 1; i < mController->Steps().size(); ++i) {
            action->GoToStep(1);
            mController->SelectStep(static_cast<int>(i));
            // Each pass begins just behind the end tag of the previous screen: with three steps
            // the rewriting starts at 0, after the first "</screen>" and after the second. Text
            // before that position is left alone, so it stays valid for the next search. With
            // fewer end tags than steps the loop stops, and what was rewritten so far is still
            // written.
            at = text.find(kScreenEnd, at);
            if (at == std::string::npos)
                break;
            mController->AttachZones();
            at += kScreenEnd.size();
            mController->RewriteZoneTags(text, at);
        }
        action->CloseTuto();
        mController->WriteTutorialText(path, text);
    }
    CLog::Log("gui", kLogInfo, "Migration", "End migration of all tuto");
    mMigrationButton.setVisible(false);
}

void TutoEditorToolbar::OpenParseDialog()
{
    // Destroys an earlier dialog before the new one is built; the assignment alone would build the
    // new one while the old one still existed.
    mParseDialog.reset();
    mParseDialog = std::make_unique<KorvaneDialog>("TEST", 500, 150, this, true);
    mParseDialog->SetTitle("Parse Tutorials from Google Docs");
    mParseDialog->SetDescription("WARNING ! Parsing tutorials from Google Docs will erase the current ones, hence "
                                 "deleting zones and linked presets. A backup will be created in the tutorial root "
                                 "folder.");
    mParseDialog->AddTextEditor("tuto_id", "Tuto ID", "Tuto ID", 75, 150, {});
    // The callback may hold the bare pointer because the toolbar owns the dialog through
    // mParseDialog. That member also keeps the dialog alive after this method returns, as it is
    // not modal.
    mParseDialog->AddButton("Parse", [this](KorvaneDialog* dialog) { return ParseTutorials(*dialog); });
    mParseDialog->ShowNonModal();
}

bool TutoEditorToolbar::ParseTutorials(KorvaneDialog& dialog)
{
    // The entered values are gathered before the id is read; "tuto_id" must match the name given
    // to the text editor in OpenParseDialog.
    dialog.CollectResults();
    const std::string id = dialog.GetAttributeValue("tuto_id");
    if (id.empty()) {
        dialog.SetDescription("Error parsing the tutorial (internal).");
        return false;
    }
    // The namespace is spelled out because this method has the same name and would hide the free
    // function. Its message replaces the dialog's description on success and on failure alike.
    const TutoParseResult result = TutoEditor::ParseTutorials(*mController, id, mParserPaths);
    dialog.SetDescription(result.message);
    return result.ok;
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
