#pragma once
// The preset toolbar of the editor: the current preset's name, previous and
// next with one deferred load for a burst of steps, the heart, save in place
// or through the save popup, the settings and preset information menus, the
// load results and the background picture of the information panel. Its
// buttons are children from the GUI description, found by name. It reaches
// the browser controller through the preset manager on every use.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <nlohmann/json.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/CoalescedCall.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Preset/PresetManagerMenuContext.h"
#include "jucekorvanelib/Preset/PresetPopupMenu.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace Korvane::JuceKorvaneLib {
namespace SoundDesignManager {
class SoundDesignWindowOpener;
class SoundDesignerWindow;
}
namespace TutoEditor {
class TutoEditorWindow;
}

class ATopLevelComponent;
class Button;
namespace DeclarativeUI {
class SShared;
class UIBuilder;
}

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public SavePopupListener,
                             public PopupsHelper,
                             public IPresetLoadResultView,
                             public juce::MultiTimer
{
public:
    static constexpr int kLoadTimer = 0;
    static constexpr int32_t kOwnProduct = 66;
    static constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

    // One entry of a menu built by the toolbar: a text and what it does.
    // Menus are built afresh at every opening; each item runs its own action.
    struct MenuActions
    {
        std::vector<std::function<void()>> actions;
        int Add(std::function<void()> action)
        {
            actions.push_back(std::move(action));
            return static_cast<int>(actions.size());
        }
        void Run(int result) const
        {
            if (result > 0 && result <= static_cast<int>(actions.size()) && actions[result - 1])
                actions[result - 1]();
        }
    };

    BrowserToolbarPreset(const std::string& name, IPresetManager* manager, bool standalone, int32_t integrationMode,
                         int32_t slotIndex);
    ~BrowserToolbarPreset() override;

    // "browser_toolbar_preset": reads the element's attributes, gives the
    // controller its file extensions (unless hosted) and makes the toolbar.
    template <class Toolbar>
    static Toolbar* CreateFromNode(const XmlNode* node, const std::string& name, IPresetManager* manager,
                                   DeclarativeUI::SShared& shared, DeclarativeUI::UIBuilder* builder);

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool keyPressed(const juce::KeyPress& key) override;

    // ---- children ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    // ---- preset manager ----
    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;
    void OnPresetLoadingEnded() override;
    void OnPresetSelected(const PresetDataId& id, int slot, int part) override;
    void OnPresetManagerDestroyed() override;

    // ---- save popup ----
    void PopupSaveOk(const PresetDataId& id, bool fromPopup) override;
    void PopupClosed() override;

    // ---- the asynchronous loader's result (0 loaded, 1 missing, 2 refused) ----
    void ShowPresetLoadResult(int32_t code) override { ShowLoadResult(code); }
    void ShowCurrentPreset(const PresetDataId& id, const std::filesystem::path& path) override;

    void timerCallback(int timerId) override;

    // ---- operations a derived toolbar may replace ----
    virtual void ImportBackupFile(const std::string& path) { (void)path; }
    virtual void OnPresetButtonClicked();
    virtual void HidePresetPopupContainer();
    // The popup container ("PresetToolbarPopup Container") or the save popup
    // is on screen.
    bool IsOverlayShown() const;
    virtual void ShowLoadResult(int32_t status);
    virtual void UpdateFavoriteButton();
    virtual void EmitPresetName();
    virtual bool IsPlaylistPreset();
    virtual void SavePreset(SaveRequest& request);
    virtual void OnNewPreset() {}
    virtual bool NextOverride() { return false; }
    virtual bool PreviousOverride() { return false; }
    virtual void UpdateBanner();
    virtual void SetInstrumentsImagePath(const std::string& path) { (void)path; }
    virtual void EmitSave() { mSave(1); }
    // Settings menu builders, in menu order.
    virtual bool AddNewPresetItem(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddSaveItems(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddDeleteItem(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddOpeningPresetItem(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddImportExportItems(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddResizeMenu(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddThemeMenu(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddAudioMidiSettingsItem(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddTutorialsItem(juce::PopupMenu& menu, MenuActions& actions);
    // The sound design manager's window and the tutorial editor's window of
    // the debug entries: a new opening replaces the sound design window; the
    // tutorial editor opens once until it is closed.
    void OpenSoundDesignWindow();
    // Makes the sound design window over a main display of that size; a
    // derived toolbar may open its own.
    virtual SoundDesignManager::SoundDesignerWindow* CreateSoundDesignWindow(int width, int height);
    // The GUI is built again, so that what depends on the sound design mode
    // follows it.
    void RefreshSoundDesignView();
    void OpenTutorialEditorWindow();
    // Null while no tutorial editor is open.
    TutoEditor::TutoEditorWindow* GetTutorialEditorWindow() const { return mTutorialEditorWindow.get(); }
    virtual void AddHelpMenu(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddAboutItem(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddDebugItems(juce::PopupMenu& menu, MenuActions& actions);
    virtual void AddSettingsMenuExtras(juce::PopupMenu& menu, MenuActions& actions) { (void)menu, (void)actions; }
    virtual void AddDiscoverSimilarItem(juce::PopupMenu& menu, MenuActions& actions);
    // One entry per tag of the database, ticked when any of the presets the
    // menu acts on carries it; choosing it removes or adds that tag.
    virtual void AddTagItems(juce::PopupMenu& menu, MenuActions& actions, const PresetDataId& id);
    // "Add To Playlist": one entry per playlist of the instrument, each adding
    // the presets the menu acts on, then "+ New Playlist".
    virtual void AddPlaylistMenu(juce::PopupMenu& menu, MenuActions& actions, const PresetDataId& id);
    // The files the preset information menu acts on: the selected result
    // rows, or the preset of `id` for at most one selected row.
    std::vector<std::string> GetTaggingTargets(const PresetDataId& id) const;
    virtual void ShowPackInBrowser(const std::string& pack, bool flag);
    virtual void ShowPresetInfoMenu();
    virtual void FocusLibraryButton();

    // ---- import and export ----
    // The open dialog (several files in sound designer mode) over the
    // patterns, then Import for each chosen file and, when all succeeded,
    // the success message and a refresh of the result list. The dialog is
    // asynchronous: `done` runs once the files were handled or the dialog
    // was cancelled. A waiting popup stays up meanwhile and is hidden on
    // every exit; any failure is shown as a message, never thrown.
    virtual void ChooseFilesToImport(const std::string& wildcard, std::function<void()> done = {});
    // Imports one file by its extension: a sysex dump, a playlist, a backup
    // (handed to ImportBackupFile), else preset files and archives. True
    // when imported (and, for a single preset, loaded); failures show their
    // message here. Throws only without a browser controller.
    virtual bool Import(const std::string& path);
    // The current preset, or every preset of a bank, into an archive chosen
    // in the save dialog, with the waiting and error popups.
    virtual void ExportPreset();
    virtual void ExportBank(const std::string& bank);
    // The time stamp of proposed export names: 20240131_14h05.
    static std::string ExportTimeStamp(const juce::Time& time);

    void OpenSettingsMenu();
    void LoadNextPreset();
    void LoadPreviousPreset();
    void ScheduleSelectedPresetLoad();
    // Shows the name and (re)starts the load timer for that file.
    void SchedulePresetLoad(const PresetDataId& selected, const std::string& path);
    void LoadPresetFromSlotToolbar(const std::string& path, int32_t slot);
    // The name followed by the modified mark, shortened with "..." before the
    // mark until it fits the button.
    std::string FitNameToWidth(const Button& button, const std::string& name) const;
    void ShowMessage(const std::string& title, const std::string& text);
    void UpdateBackgroundImage(const PresetDataId& id);
    // "<type>\<n>\" of the type's picture folders (n from the name's hash),
    // empty when the type has none.
    std::string GetBackgroundSubfolder(const PresetDataId& id) const;
    PresetDataId GetDisplayedPresetId() const;
    bool IsMandatoryButtonsDefined() const;

    // The controller over the preset database; std::runtime_error when the
    // manager has none.
    DatabaseBrowserController& GetController() const;
    DatabaseBrowserController* FindController() const;

    // ---- options of the GUI element ----
    struct Options
    {
        bool inlineDelete = false;
        bool enableSave = true;
        bool updateFiltersAfterImport = true;
        bool usingPlaylists = true;
        int32_t presetLoadDelay = 10;
        bool popupShowSubtype = false;
        bool popupPreserveTypeOrder = true;
        std::string popupShownCharacteristics;
        std::vector<std::string> popupSubtypeTypes;
        // "instruments-img-path" of the element itself; none when absent.
        std::optional<std::string> instrumentsImagePath;
        DeclarativeUI::UIBuilder* uiBuilder = nullptr;
    };
    const Options& GetOptions() const { return mOptions; }
    // Applies the options (the popup settings go to the preset popup menu).
    void SetOptions(const Options& options);
    // The build context whose components the toolbar finds its popups in.
    void SetBuildContext(DeclarativeUI::SShared* shared) { mShared = shared; }

    const std::string& GetSelectedPresetPath() const { return mSelectedPresetPath; }
    const std::unordered_map<std::string, int>& GetBackgroundCounts() const { return mBackgroundCounts; }
    const std::string& GetBackgroundRoot() const { return mBackgroundRoot; }
    int32_t GetSlotIndex() const { return mSlotIndex; }
    Button* GetPresetButton() const { return mPresetButton; }
    Button* GetFavoriteButton() const { return mFavoriteButton; }
    Button* GetNextButton() const { return mNextButton; }
    Button* GetPreviousButton() const { return mPreviousButton; }
    Button* GetSettingsButton() const { return mSettingsButton; }
    PresetPopupMenu& GetPresetPopupMenu() { return mPresetPopupMenu; }
    std::string& LastChooserFolder() { return mLastChooserFolder; }

    // The 64-bit FNV-1a hash of the bytes.
    static uint64_t Fnv1a64(const std::string& bytes);

protected:
    // What an export writes and how it is announced.
    struct ExportPlan
    {
        std::string proposedName;
        std::string dialogTitle;
        std::string usageAction;
        nlohmann::json usageValue;
        // The dialog's patterns; a chosen name without extension takes the
        // first pattern's, as the systems' own save dialogs give it.
        std::string filters;
        std::function<std::vector<PresetData>()> collect;
    };
    void RunExport(const std::string& popupTitle, const std::string& waitingText, const std::string& defaultError,
                   const std::function<ExportPlan()>& makePlan);
    void FinishExport(const std::vector<std::string>& paths, const ExportPlan& plan, const std::string& defaultError);
    void FinishImport(const std::vector<std::string>& paths, const std::function<void()>& done);
    bool ImportSysex(const std::string& path);
    bool ImportPresetFiles(const std::string& path);
    // The message popup as a waiting message (no button), hidden by
    // HideWaitingMessage unless another message replaced it since.
    void ShowWaitingMessage(const std::string& title, const std::string& text);
    void HideWaitingMessage();
    void ShowErrorMessage(const std::string& text);
    // Where the dialogs start: the last chosen folder, else the documents.
    std::string ChooserStartFolder() const;

    // Shows a menu built with its actions and runs the chosen one.
    void RunMenu(const juce::PopupMenu& menu, const MenuActions& actions, const juce::PopupMenu::Options& options);
    void ScanBackgroundFolders();
    juce::Component& AccessibleTitleHolder();
    bool IsSavePopupShown() const;
    // A component of the editor by name: the build context's, else the
    // process-wide table's.
    juce::Component* FindShared(const std::string& name) const;

    IPresetManager* mPresetManager;
    DeclarativeUI::SShared* mShared = nullptr;
    DeclarativeUI::SmartComponent* mPresetBrowser = nullptr;
    Button* mPresetButton = nullptr;
    Button* mSettingsButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mPreviousButton = nullptr;
    Button* mFavoriteButton = nullptr;
    Button* mLibraryButton = nullptr;
    DeclarativeUI::SmartComponent* mBanner = nullptr;
    DeclarativeUI::SmartComponent* mBackgroundComponent = nullptr;
    ATopLevelComponent* mPopupContainer = nullptr;
    IPresetSavePopup* mSavePopup = nullptr;
    juce::Component* mSavePopupComponent = nullptr;
    std::string mVersionMessage;
    std::string mSelectedPresetPath;
    int32_t mSaveSlot = 0;
    std::string mLastChooserFolder;
    bool mWaitingShown = false;
    int32_t mSlotIndex;
    bool mStandalone;
    int32_t mIntegrationMode;
    std::string mDebugModeName = "debug";
    bool mAudioSettingsEnabled = false;
    // A menu of this toolbar is open (its loop runs).
    bool mRunningMenu = false;
    bool mNameAnnounced = false;
    std::unordered_map<std::string, int> mBackgroundCounts;
    std::string mImagesFolder;
    std::string mBackgroundRoot;
    PresetManagerMenuContext mMenuContext;
    PresetPopupMenu mPresetPopupMenu;
    Options mOptions;

    boost::signals2::signal<void(int)> mCustomItemClicked;
    boost::signals2::signal<void()> mLoadAnyPreset, mLoadPreset, mLoadPresetMulti;
    boost::signals2::signal<void(int)> mIsPlaylistPreset;
    boost::signals2::signal<void(const std::string&)> mChangeCurrentPresetName, mChangeCurrentPresetMultiName;
    boost::signals2::signal<void()> mStartLoadPresetMulti, mStopLoadPresetMulti, mStartLoadPreset, mStopLoadPreset;
    boost::signals2::signal<void()> mOpenAudioSettings, mOpenAbout, mImportSuccessful;
    boost::signals2::signal<void(int)> mSave;
    boost::signals2::signal<void()> mSaveDone, mTutoClicked, mZoomIn, mZoomOut, mPresetLoadedAllDone, mDeletePreset,
        mDeletePlaylistPreset;
    boost::signals2::signal<void(int)> mIsStandalone;
    boost::signals2::signal<void()> mCreateNewPlaylist, mPresetSelectedInToolbar, mDiscoverSimilarPresets;
    // The windows the debug entries open, owned until they close.
    std::unique_ptr<SoundDesignManager::SoundDesignWindowOpener> mSoundDesignWindow;
    std::unique_ptr<TutoEditor::TutoEditorWindow> mTutorialEditorWindow;
    std::shared_ptr<BrowserToolbarPreset*> mAlive = std::make_shared<BrowserToolbarPreset*>(this);
    // The browser's list and its panel follow the current preset once a
    // whole state applied in one message is over.
    void ShowCurrentPresetInBrowser();
    DeclarativeUI::CoalescedCall mBrowserAfterState{[this] { ShowCurrentPresetInBrowser(); }};
};

// Reads the attributes of a toolbar element into the toolbar's options.
BrowserToolbarPreset::Options ReadToolbarOptions(const XmlNode* node, DeclarativeUI::SShared& shared,
                                                 DeclarativeUI::UIBuilder* builder);
// Gives the controller the element's preset and backup extensions (left
// alone while the editor is hosted; std::runtime_error without a controller).
void ApplyToolbarExtensions(const XmlNode* node, IPresetManager* manager, DeclarativeUI::SShared& shared);

template <class Toolbar>
Toolbar* BrowserToolbarPreset::CreateFromNode(const XmlNode* node, const std::string& name, IPresetManager* manager,
                                              DeclarativeUI::SShared& shared, DeclarativeUI::UIBuilder* builder)
{
    ApplyToolbarExtensions(node, manager, shared);
    const Options options = ReadToolbarOptions(node, shared, builder);
    auto toolbar = std::make_unique<Toolbar>(name, manager, shared.mStandalone, shared.mHostKind,
                                             static_cast<int32_t>(shared.mSlotIndex));
    toolbar->SetOptions(options);
    toolbar->SetBuildContext(&shared);
    return toolbar.release();
}

}  // namespace Korvane::JuceKorvaneLib
