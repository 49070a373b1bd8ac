#pragma once
// The tutorial editor's hold on the open tutorial file: its parsed document
// and its steps, and the operations that write to disk (saving, new,
// duplicate, delete, backup before the parser regenerates the folder, and
// export). A file-system error never leaves an operation: it ends in a
// message for the toolbar. A tutorial file is written beside its target and
// renamed over it, so a failed save keeps the previous file.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/TutoEditor/StepController.h"

namespace Korvane::JuceKorvaneLib {
class TutorialAction;
class TutoZoneSelection;
namespace DeclarativeUI {
class SmartComponent;
class SShared;
}
}

namespace Korvane::JuceKorvaneLib::TutoEditor {

// What a click on the main editor does while a tutorial is open.
enum class TutoEditMode { None = 0, ComponentSelection = 1, ZoneEditing = 2, SignalTargetSelection = 3 };

// The views of the editor (toolbar, step list, step editor): told after
// every change of the tutorial, its steps or the current step.
class TutoCompObserver
{
public:
    virtual ~TutoCompObserver() = default;
    virtual void Update() = 0;
};

// A button of the main editor the current step sends a signal to.
struct SignalTarget
{
    std::string mName;
    int mSlot = 1;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
};

// A component of its own ("Tuto Editor", never shown) so that the main
// editor's listener registration initialises it once it is registered on
// every component.
class TutoEditorController : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::SmartComponent
{
public:
    static constexpr std::size_t kNoStep = static_cast<std::size_t>(-1);
    static constexpr int kMaxSignalRows = 6;

    // The index of a tutorial that is not in the player's list.
    static constexpr int kUnlistedTuto = 255;
    using MessageSink = std::function<void(const std::string&)>;

    TutoEditorController(TutorialAction* tutoAction, TutoZoneSelection* zoneSelection);
    ~TutoEditorController() override;

    // The main editor's component table, where step names are looked up,
    // and the components zones without a parent are attached to by place:
    // handed over first, read when the registration calls
    // InitAfterAllGUILoaded.
    void SetSharedContext(DeclarativeUI::SShared& shared) { mShared = &shared; }
    void InitAfterAllGUILoaded() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared);
    TutorialAction* GetTutoAction() const { return mTutoAction; }
    // Set when the window was opened to migrate the tutorials' zones.
    void SetMigration(bool migration) { mMigrationAllowed = migration; }
    bool IsMigration() const { return mMigrationAllowed; }
    // Writes `text` beside `path` and renames it over the file; false (with
    // a message) when that fails, the file unchanged.
    bool WriteTutorialText(const std::string& path, const std::string& text);
    TutoZoneSelection* GetZoneSelection() const { return mZoneSelection; }

    // Gives every zone of the layer without a component one: the named
    // parent, else the toolbar, the bottom bar or the main viewport by the
    // zone's place, with the zone's distance below that component's top.
    void AttachZones();

    // ---- views ----
    void AddObserver(TutoCompObserver* observer);
    void RemoveObserver(TutoCompObserver* observer);
    void NotifyObservers();

    // ---- steps ----
    // Loads the listed tutorial of that name, else the first listed one.
    void LoadTutoFromName(const std::string& name);
    // Inserts a new screen after the current step and makes it current.
    void NewStep();
    // The first step with that id; nothing without one.
    void SelectStep(int id);
    void RemoveStep(int id);
    // Moves the current step one place earlier or later, in the list and
    // in the document.
    void MoveCurrentStepUp();
    void MoveCurrentStepDown();
    std::size_t GetCurrentStepIndex() const { return mCurrentStep; }
    StepController* GetCurrentStep() { return mCurrentStep < mSteps.size() ? &mSteps[mCurrentStep] : nullptr; }

    // ---- modes ----
    // Outlines the components of the mode and shows the zone layer only
    // while zones are edited.
    void ApplyMode();
    // Reads the current step's components and signal targets from the
    // component table.
    void RebuildSelection();
    DeclarativeUI::SmartComponent* GetSignalComponent(int row) const;
    // Gives every target of that name the slot, and the current step's signal.
    void SetSignalSlot(const std::string& name, int slot);
    const std::map<int, SignalTarget>& GetSignalTargets() const { return mSignalTargets; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetSelectedComponents() const { return mSelectedComponents; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // Forgets the zone layer when the main editor deletes it.
    void OnZoneSelectionDeleted() { mZoneSelection = nullptr; }

    TutoEditMode mMode = TutoEditMode::None;
    int mSignalRow = 0;

    // Where the toolbar shows the operations' messages.
    void SetMessageSink(MessageSink sink) { mMessageSink = std::move(sink); }
    // Where the steps' preload presets lie, and that folder relative to the
    // presets root as the steps name it.
    void SetStepPresetFolder(std::string folder, std::string subfolder = "Tutorials")
    {
        mStepPresetFolder = std::move(folder);
        mStepPresetSubfolder = std::move(subfolder);
    }
    // Writes the current state as a preset file and answers its path (the
    // preset manager's part).
    void SetPresetWriter(std::function<std::string()> writer) { mPresetWriter = std::move(writer); }
    // Moves the written preset to "<tutorial>_Step<N>" in the step preset
    // folder (N the current step's 1-based position) and makes it that
    // step's preset; nothing without a current step.
    void SavePresetForStep();

    // Parses the file and makes one step per screen; a screen that cannot be
    // read is logged and left out.
    bool LoadTutoFromPath(const std::string& path);
    // Writes every step into the document and the document to the open file.
    bool Save();
    // False when the name is taken or not a plain file name.
    bool NewTutorial(const std::string& name, bool duplicate);
    void DeleteTutorial();
    void BackupTutorials();
    void Export(const std::string& folder, bool all);
    // Rewrites the "<zone " tags of `text` from `start` on with the zone
    // layer's zones attached to a component.
    void RewriteZoneTags(std::string& text, std::size_t start) const;
    static std::string MakeTimestamp();

    // Builds the spell checker from "dictionary/en_US.aff" and ".dic" of the
    // resources folders (the system's English dictionary when either is
    // missing there), with the product's "dictionary/en_US_korvane.dic"
    // added; none when no dictionary is found.
    void InitSpellChecker();
    bool HasSpellChecker() const { return mSpellChecker != nullptr; }
    // Appends a line "word -> suggestion suggestion " for each rejected word.
    void SpellCheck(const std::string& text);
    std::vector<std::string>& SpellWarnings() { return mSpellWarnings; }
    // Lets the player read its tutorial folder again.
    void ReloadTutorialList();

    std::string TutoFolder() const;
    const std::string& GetCurrentTutoPath() const { return mCurrentTutoPath; }
    int GetCurrentTutoIndex() const { return mCurrentTutoIndex; }
    // Finds the open file again in the player's list (after the list was
    // read again); kUnlistedTuto when it is not there.
    int ResolveCurrentTutoIndex();
    bool IsLoaded() const { return mLoaded; }
    std::vector<StepController>& Steps() { return mSteps; }
    XmlDocument* Document() const { return mDocument.get(); }
    // The last message given to the toolbar.
    const std::string& GetLastMessage() const { return mLastMessage; }

    // The first line of every new tutorial file.
    static const char* const kTemplate;

    // Logs the text and hands it to the toolbar.
    void ShowMessage(const std::string& text);

private:
    // Zones of the current step into the layer, selection, views.
    void RefreshAfterStepChange(bool notifyBeforeSelection);
    void KeepDrawnZones();
    void SetHighlight(const std::vector<DeclarativeUI::SmartComponent*>& components, bool on);
    void SetSignalOutlines(bool on, int onlyRow = -1);
    std::size_t FindStep(int id) const;
    DeclarativeUI::SmartComponent* FindComponent(const std::string& name) const;
    bool SaveUnguarded();

    TutorialAction* mTutoAction = nullptr;
    TutoZoneSelection* mZoneSelection = nullptr;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<StepController> mSteps;
    std::string mCurrentTutoPath;
    std::string mStepPresetFolder;
    std::string mStepPresetSubfolder = "Tutorials";
    std::function<std::string()> mPresetWriter;
    int mCurrentTutoIndex = 0;
    bool mLoaded = false;
    MessageSink mMessageSink;
    std::unique_ptr<SpellChecker> mSpellChecker;
    std::vector<std::string> mSpellWarnings;
    std::string mLastMessage;
    std::size_t mCurrentStep = kNoStep;
    DeclarativeUI::SShared* mShared = nullptr;
    bool mMigrationAllowed = false;
    DeclarativeUI::SmartComponent* mRootComponent = nullptr;
    DeclarativeUI::SmartComponent* mToolbarContainer = nullptr;
    DeclarativeUI::SmartComponent* mMainViewport = nullptr;
    DeclarativeUI::SmartComponent* mBottomBar = nullptr;
    std::vector<TutoCompObserver*> mObservers;
    std::vector<DeclarativeUI::SmartComponent*> mSelectedComponents;
    std::map<int, SignalTarget> mSignalTargets;
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
