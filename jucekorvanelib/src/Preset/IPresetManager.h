#pragma once
// The preset manager of one plug-in instance as the rest of the plug-in sees
// it: the current preset and its file, the edited slot of a multi, saves into
// the user library and the preset database, single/multi conversions,
// temporary preset files, and the notifications of its listeners on the
// message thread.
//
// Parameter values are never touched here directly: they go through the
// preset parameter wrapper (IPresetParamWrapper). The controller's manager
// derives from this class and gives the virtual operations whose base does
// nothing their meaning.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "jucekorvanelib/DeclarativeUI/IGuiMacroStore.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class IOutputHWManager;
class IPresetParamWrapper;
class PresetBrowserController;
class PresetIssueList;
class PresetLoader;
class IUndoSystem;
class IPresetManagerMessageListener;
struct ExportResult;

// One load request, copied by value.
struct PresetLoadRequest
{
    std::wstring path;            // full path of the preset file
    int32_t slot = 0;             // 0 whole preset, 1 or 2 a part of a multi
    int32_t targetProductId = 0;  // product the preset is loaded for
    int32_t readOption = 1;       // handed to the preset file reader
    bool markModified = false;    // mark the current preset modified afterwards
    int32_t setIndex = 1;         // 0 live set (synchronous), 1 loading set (asynchronous)
};

// Result of CheckPresetBeforeSave.
struct PresetSaveCheck
{
    bool ok = true;
    std::string title;
    std::string message;
};

// Result of SavePresetFileAndUpdatePresetList.
struct PresetSaveResult
{
    std::string path;
    bool ok = false;
};

// The three flags read from the mode files.
struct PresetModeFlags
{
    bool soundDesignFilePresent = false;
    bool soundDesignMode = false;
    bool validatorMode = false;
};

// Told of the preset browser's changes by the browser controller (a host
// integration may watch the browser through it).
class IBrowserObserver
{
public:
    virtual ~IBrowserObserver() = default;
    // The filter lists' items were read again.
    virtual void OnFilterListsChanged() {}
    // A value the browser controller hands on (false after a like changed).
    virtual void OnBrowserNotified(bool value) { (void)value; }
};

// It is also the store of the GUI macros of its instrument slots, which the
// UI builder reaches through the store's interface.
class IPresetManager : public DeclarativeUI::IGuiMacroStore
{
public:
    // Message codes of SendPresetManagerMessage.
    enum MessageCode : int32_t
    {
        kMessagePresetSelected = 0,
        kMessageCurrentPresetChanged = 1,
        kMessageManagerChanged = 2,
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The manager's state was reset or reloaded.
        virtual void OnPresetManagerChanged() = 0;
        // A preset became current, or the current preset changed between
        // single and multi.
        virtual void OnCurrentPresetChanged() = 0;
        // A load has finished.
        virtual void OnPresetLoadingEnded() {}
        // The interface now shows `id` for that slot and part (-1 = the
        // slot's preset itself).
        virtual void OnPresetSelected(const PresetDataId& id, int slot, int part)
        {
            (void)id;
            (void)slot;
            (void)part;
        }
        // The manager goes away (an editor may outlive it): the listener
        // forgets it and does not remove itself.
        virtual void OnPresetManagerDestroyed() {}
    };

    explicit IPresetManager(std::unique_ptr<PresetLoader> loader);
    ~IPresetManager() override;
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // ---- GUI macros: without a store behind them (the base) the getters
    // answer false and the setters do nothing ----
    bool GetStringMacro(const std::string& name, std::string& out, uint32_t slot) override;
    bool GetDoubleMacro(const std::string& name, double& out, uint32_t slot) override;
    void SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot) override;
    void SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot) override;

    // ---- controller services (the base answers the default) ----
    virtual void* GetControllerContext();
    // A new builder of the product's GUI whose root is `view`, owned by the
    // caller; none here.
    virtual std::unique_ptr<DeclarativeUI::UIBuilder> CreateControllerComponent(DeclarativeUI::SmartComponent* view);
    // The builder of the running editor (the controller owns it); none here.
    virtual DeclarativeUI::UIBuilder* GetEditorUIBuilder();
    virtual bool CanOverwritePreset(const PresetDataId& id);
    virtual bool CanLoadPresets(int32_t a, int32_t b, int32_t c);
    virtual bool IsInstrumentIdA(int32_t productId);
    virtual bool IsInstrumentIdB(int32_t productId);
    virtual bool IsInstrumentIdC(int32_t productId);
    virtual bool IsInstrumentIdD(int32_t productId);
    virtual bool IsInstrumentIdE(int32_t productId);
    virtual void UpdatePurchasablePacks();
    // Stops the store's demo song playing (nothing without a player).
    virtual void StopAudioDemo();
    // The preset database was updated (a population ended): unless the
    // browser controller is still populating, its lists are read again
    // (OnPresetListChanged). Throws std::runtime_error "The preset Browser
    // Controller hasn't been created yet" without one. The plug-in's manager
    // has the sound store reload its packs first.
    virtual void NotifyDatabaseUpdated();
    // Asks the store's content service for a pack's files, placed into
    // targetFolder (the pack's own folder); kind "samples" or empty for the whole
    // pack. False when no controller stands behind the manager or the
    // request was not accepted; the end is reported to the store controller.
    virtual bool RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind);
    virtual void MergeUsageData(const nlohmann::json& value);
    virtual void AddUsageEvent(const std::string& category, const std::string& event, int32_t value);
    virtual void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                               int32_t revision);
    virtual void RefreshSoundStore(int32_t a, int32_t b, int32_t c);
    virtual bool IsSoundDesignMode();
    // The browser's hook on its events (a selection change, a step, a store
    // page check); true only where the product acts on them.
    virtual bool NotifyBrowserEvent() { return false; }
    // True leaves out the information viewer's characteristic sets.
    virtual bool SkipInfoCharacteristicSets() { return false; }
    // A browser key or a previous/next step reached the browser; the
    // plug-in's manager tells its controller.
    virtual void NotifyBrowserKey() {}
    // The MIDI controller of that name is chosen (the browser's MIDI
    // controller menu); the plug-in's manager selects it in its controller.
    virtual void SelectMidiController(const std::string& name);
    // The information record of a product (a JSON object of its links and
    // texts); none by default.
    virtual nlohmann::json GetProductInformation(int32_t productId) const;
    virtual void SetSoundDesignMode(int32_t mode);
    virtual bool IsSoundDesignModeFilePresent();
    virtual bool IsValidatorMode();
    // The instance's preferences, numbers and texts by name, kept from one
    // run of the host to the next by the plug-in's manager (this base keeps
    // them for its own life only). A read answers false, and leaves the out
    // value as it was, when nothing is stored under the name.
    virtual bool GetPreference(const std::string& name, float& out, int32_t flag = 0);
    virtual void SetPreference(const std::string& name, float value, int32_t flag = 0, int32_t extra = 0);
    virtual bool GetTextPreference(const std::string& key, std::string& out, int32_t flag = 0);
    virtual void SetTextPreference(const std::string& key, const std::string& text, int32_t flag = 0,
                                   int32_t extra = 0);
    virtual void CheckPresetSamples(PresetIssueList& issues, const PresetData& preset);
    virtual void SetReservedParam11(float value);
    // Opens the manager's NKS2 viewer; this product has none.
    virtual void OpenNks2Viewer() {}
    virtual void SetReservedParam12FromIndex(float index);
    virtual void SendToOutputHWManager(const std::string& message);
    virtual void SetReservedParam12(float value);
    virtual float GetReservedParam12Value();
    virtual bool IsControllerFlagA();
    virtual bool IsControllerFlagB();
    virtual bool IsPresetLoading();
    // True while the controller reports that its engine slots are still
    // loading a preset's samples.
    virtual bool AreSlotsLoadingSamples();
    // True while a whole state is applied (a host state, an undo step): the
    // current preset and many parameters change within one message, and
    // views that follow the current preset may bring themselves up to date
    // once it is over rather than at each step.
    virtual bool IsApplyingState() { return false; }
    virtual bool IsPresetLoadingOrFlagA();
    virtual void SetControllerFlagB(int32_t value);
    virtual void SetPresetLoading(bool loading, int32_t slot);
    virtual bool IsPresetActionPending();
    virtual void SetPresetActionPending(bool pending);
    virtual void UpdatePresetModeParam(int32_t slot);
    virtual bool IsControllerFlagC();

    // ---- current preset, loading, saving ----
    virtual void RequestPresetLoad(const PresetLoadRequest& request);
    virtual void SetCurrentPreset(const PresetData& preset, const std::wstring& path, int32_t slot);
    virtual void SetCurrentPresetFavourite(bool favourite);
    // The current preset takes an edited identity (its information was
    // changed in the browser) as a preset of the given instrument.
    virtual void SetCurrentPresetId(const PresetDataId& id, int32_t instrumentId);
    virtual void ClearCurrentPresetComment();
    virtual void SelectPresetOfSlot(int32_t paramId, int32_t slot, int32_t part);
    // Marks the current preset, or the part of the given slot, as modified
    // and tells the listeners which one.
    void MarkPresetModified(int32_t slot, int32_t part) { SelectPresetOfSlot(-1, slot, part); }
    // Set by a local preset manager for the duration of each of its loads.
    virtual void SetLocalPresetLoading(bool loading) { mLocalPresetLoading = loading; }
    virtual bool IsLocalPresetLoading() const { return mLocalPresetLoading; }
    virtual bool LoadPreset(PresetData& preset, const PresetLoadRequest& request, int32_t flag);
    virtual bool SavePreset(const PresetData& preset, int32_t slot, bool makeCurrent);
    virtual std::string GetSlotProductDisplayName(int32_t slot);
    virtual bool ConvertToMulti();
    virtual bool ConvertToSingle(int32_t slotRemoved);
    virtual void SetEditedSlot(int32_t slot);
    virtual bool GenerateMacro(int32_t slot, std::optional<int32_t> macroIndex);
    virtual bool LoadMacroMapping(int32_t slot, std::optional<int32_t> macroIndex);
    virtual bool UpdateMacroMappings();
    virtual bool ApplyPresetToController(const PresetData& preset, int32_t ignored, int32_t option);
    virtual PresetData GetCurrentPresetData();
    // Whether the macros of the preset now applied are usable: their ranges
    // lie in 0..1.
    virtual bool AreMacrosUsable();
    virtual bool CheckParamFile(int32_t value);
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyParameters);
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual PresetData GetEditedPresetData();
    virtual PresetData GetSlotPresetData(int32_t slot);

    // ---- temporary preset files (paths returned as UTF-8 in `out`) ----
    virtual bool WriteSlotToTempPresetFile(std::string& out, int32_t slot);
    virtual bool WriteEditedToTempPresetFile(std::string& out);
    virtual bool WritePresetToTempPresetFile(std::string& out, const PresetData& preset);
    virtual bool WriteFileSlotToTempPresetFile(std::string& out, int32_t slot, const std::string& file, int32_t part);

    // ---- further controller services ----
    virtual void ImportSysexBank(const std::string& sourcePath, std::vector<PresetData>& presets,
                                 const std::string& bankName);
    virtual bool CanImportSysexBank(const std::string& sourcePath, std::vector<PresetData>& presets,
                                    const std::string& bankName);
    // Whether the product converts hardware sysex dumps into presets
    // (through ImportSysexBank); the import dialogs then offer "*.syx".
    virtual bool CanConvertSysex();
    // The preference store of a slot, by key: a text or a number read
    // (false when the key is not stored), or written (then the slot's
    // parameters go to its engine when `send` is set).
    virtual bool QuerySlotHandleA(const std::string& key, std::string& out, int32_t slot);
    virtual bool QuerySlotHandleB(const std::string& key, float& out, int32_t slot);
    virtual void SetSlotHandleValueA(const std::string& key, const std::string& value, bool send, int32_t slot);
    // Stores `value` as the value of `paramId` in the controller's table of
    // values per slot (then sends the slot's preferences to its engine when
    // `send` is set).
    virtual void SetSlotValueDirect(int32_t paramId, float value, bool send, int32_t slot);
    virtual void SetSlotHandleValueB(const std::string& key, float value, bool send, int32_t slot);
    virtual bool IsControllerFlagD(int32_t a, int32_t b, int32_t c);
    virtual bool ControllerQueryE(int32_t a, int32_t b, int32_t c);
    virtual void ControllerExport(int32_t a, int32_t b, int32_t c);
    // The controller-keyboard manager of the instance; none by default.
    virtual IOutputHWManager* GetOutputHWManager();
    // A controller keyboard that shows the loaded playlist item is
    // connected, and what it shows of it (the item's display name, its
    // song's name); none by default.
    virtual bool HasPlaylistDisplay() { return false; }
    virtual void ShowPlaylistInfo(const std::string& item, const std::string& song) { (void)item, (void)song; }
    // A playlist was clicked in the playlists menu: the controller keyboard
    // hears of it; nothing by default.
    virtual void OnPlaylistClicked() {}
    // The current row of the open playlist, for an instrument that keeps it
    // in a list parameter; nothing by default.
    virtual void SetPlaylistPosition(double position) { (void)position; }
    // The playlists switch the recording of undo steps for the preset load
    // that follows; nothing by default.
    virtual void SetUndoRecording(bool on) { (void)on; }
    // While false, a playlist item's load forgets the current item's uuid
    // first; true by default.
    virtual bool KeepsPlaylistItemOnLoad() { return true; }
    // The observer of the preset browser; none by default.
    virtual IBrowserObserver* GetBrowserObserver() { return nullptr; }
    virtual void UpdateControllerText(const std::string& text);
    virtual bool ControllerQueryF(int32_t a, int32_t b, int32_t c);
    virtual std::string GetParamNameFromDisplayName(const std::string& displayName);
    virtual void CollectPresetFilesForExport(PresetData& preset, std::vector<FileToExport>& files, bool flag);
    virtual void InstallPresetFilesFromImport(PresetData& preset, std::vector<FileToImport>& files, bool flag);
    virtual std::string GetParamDisplayName(int32_t id);
    virtual std::string GetParamName(int32_t id);
    virtual std::vector<int32_t> GetPresetParamIds(int32_t slot);
    // The display name and value text of a product's parameter at a
    // normalized value, as a preset saved by that product version (major,
    // minor, patch) shows it.
    virtual std::pair<std::string, std::string> FormatParamValue(int32_t productId, const std::string& name,
                                                                 float value,
                                                                 const std::tuple<int32_t, int32_t, int32_t>& version);
    virtual std::string GetParamDisplayNameForSlot(int32_t productId, const std::string& name);
    // Makes the parameter descriptions of a product available (reads its
    // description file when this process has not yet); false when there is
    // none to read, and always for product 0.
    virtual bool PrepareProductDescription(int32_t productId);
    virtual std::vector<int32_t> GetFlaggedPresetParamIds(int32_t slot);
    // Plays the audio at that address on the controller's URL player (a
    // store's demo song); nothing without a controller or a player.
    virtual void PlayPreviewAudio(const std::wstring& url);
    virtual void ResetReservedParam55();
    // The controller's undo history: by default the one its undo-system
    // getter hands out, null without one.
    virtual IUndoSystem* GetUndoSystem();
    virtual void* GetUndoSystemGetter();
    virtual void BeginUndoTransaction(int32_t slot);
    virtual void EndUndoTransaction();
    virtual void CancelUndoTransaction(int32_t ignored = 0, int32_t a = 0, int32_t b = 0);

    // ---- non-virtual operations ----
    // Set while an undo or redo step puts a preset back, so that the browser
    // tells that selection from one the user makes.
    void SetApplyingUndo(bool applying) noexcept { mApplyingUndo = applying; }
    bool IsApplyingUndo() const noexcept { return mApplyingUndo; }
    PresetBrowserController& GetPresetBrowserController();
    PresetBrowserController* FindPresetBrowserController() const { return mBrowserController.get(); }
    // Set by the sound store's controller when it is made: the browser's
    // active filters then open the store's packs.
    void SetSoundStoreCreated(bool created) { mSoundStoreCreated = created; }
    bool IsSoundStoreCreated() const { return mSoundStoreCreated; }
    void SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller);

    // Listeners run on the message thread; SendPresetManagerMessage may be
    // called from any thread.
    void SendPresetManagerMessage(int32_t code);
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    void NotifyListeners();
    // Every preset popup menu among the listeners forgets the entries it
    // built; the other listeners are not told.
    void RefreshPresetPopupMenus();
    void NotifyCurrentPresetChanged();

    void SetCurrentIdentityForHost(const PresetDataId& id, int32_t hostProduct);
    void SetPartPresetName(const std::string& name, int32_t slot, int32_t part);
    std::vector<PresetDataId>& GetEditedPartList();
    std::string GetModifiedMarker() const { return mModified ? ModifiedPresetMarker : ""; }
    void CheckPresetParamWrapper() const;

    bool CopyPartParameters(int32_t fromPart, int32_t toPart);
    bool LoadPresetIntoPart(const PresetDataId& id, int32_t sourcePart, int32_t targetPart);

    PresetSaveCheck CheckPresetBeforeSave(const PresetDataId& id);
    PresetSaveResult SavePresetFileAndUpdatePresetList(const PresetData& preset, int32_t slot, bool keepVersions,
                                                       int32_t refresh);
    // While set, the next successful save leaves the browser's result list
    // alone (the save clears the flag again); batch saves set it per preset.
    void SetImporting(bool importing) { mImporting = importing; }
    bool IsImporting() const { return mImporting; }
    void AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions);
    void MakeUniquePresetName(PresetDataId& id);
    void MakeUniqueBankName(std::string& bank);

    ExportResult ExportPresets(const std::wstring& destination, std::vector<PresetData>& presets);
    bool PresetFileExists(const PresetDataId& id);
    std::pair<PresetData, bool> ReadPresetFromDatabase(const PresetDataId& id);
    bool IsPresetVersionSupported(const PresetData& preset, int32_t productId);

    // ---- state access ----
    const PresetData& GetCurrentPreset() const { return mCurrentPreset; }
    PresetData& GetCurrentPreset() { return mCurrentPreset; }
    const std::wstring& GetCurrentPath() const { return mCurrentPath; }
    int32_t GetCurrentSlot() const { return mCurrentSlot; }
    int32_t GetEditedSlot() const { return mEditedSlot; }
    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }
    // Set by the information panel only while its "Save" follows changes it
    // has just written to the presets.
    bool IsSavingFromInfoPanel() const { return mSavingFromInfoPanel; }
    void SetSavingFromInfoPanel(bool saving) { mSavingFromInfoPanel = saving; }
    // Set by the information panel while the result list is refreshed after
    // it wrote one preset's information.
    bool IsRefreshingPresetList() const { return mRefreshingPresetList; }
    void SetRefreshingPresetList(bool refreshing) { mRefreshingPresetList = refreshing; }
    // The part chosen for editing and keyboard control, as part / 3 (0..1).
    float GetPartSelection() const { return mPartSelection; }
    void SetPartSelection(float value) { mPartSelection = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    // When set, presets may be added to the "Factory" bank.
    bool CanWriteFactoryPresets() const { return mCanWriteFactoryPresets; }
    void SetCanWriteFactoryPresets(bool allowed) { mCanWriteFactoryPresets = allowed; }
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);
    PresetLoader* GetPresetLoader() const { return mLoader.get(); }
    const std::filesystem::path& GetSaveRoot() const { return mSaveRoot; }
    void SetSaveRoot(const std::filesystem::path& root) { mSaveRoot = root; }
    // The identity, slot and part last announced by message code 0.
    void SetNotified(const PresetDataId& id, int32_t slot, int32_t part);
    const PresetDataId& GetNotifiedId() const { return mNotifiedId; }
    int32_t GetNotifiedSlot() const { return mNotifiedSlot; }
    int32_t GetNotifiedPart() const { return mNotifiedPart; }
    bool HasListeners() const { return !mListeners.empty(); }

    // Handles one message on the message thread (codes 0, 1, 2).
    void HandlePresetManagerMessage(int32_t code);

protected:
    // Root of temporary files and of PresetFileExists: the folder of the
    // browser controller's preset location, else the presets root.
    std::filesystem::path GetPresetFilesRoot() const;
    bool WriteTempPresetFile(std::string& out, const PresetData& preset, const std::vector<std::string>& names);
    void StampVersionsIfWrapper();

    std::set<IListener*> mListeners;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    std::filesystem::path mSaveRoot;
    std::unique_ptr<PresetBrowserController> mBrowserController;
    std::unique_ptr<PresetLoader> mLoader;
    PresetData mCurrentPreset;
    bool mModified = false;
    bool mSavingFromInfoPanel = false;
    bool mApplyingUndo = false;
    bool mRefreshingPresetList = false;
    float mPartSelection = 0.0f;
    bool mCanWriteFactoryPresets = false;
    std::wstring mCurrentPath;
    int32_t mCurrentSlot = 0;
    int32_t mEditedSlot = 0;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    bool mImporting = false;
    PresetDataId mNotifiedId;
    int32_t mNotifiedSlot = 0;
    int32_t mNotifiedPart = -1;
    bool mPresetActionPending = false;
    bool mSoundStoreCreated = false;
    bool mLocalPresetLoading = false;
    std::map<std::string, float> mPreferences;
    std::map<std::string, std::string> mTextPreferences;
    std::string mResourcesFolder;
};

// Reads "sounddesignmode.txt" and "validatormode.txt" in the maker's folder
// under the program-data folder.
PresetModeFlags ReadPresetModeFiles();
// The same from an explicit folder.
PresetModeFlags ReadPresetModeFilesIn(const std::filesystem::path& folder);
// Whether the internal sound-design mode is on with its full rights: the
// browsers then let factory content be deleted and imported into.
inline bool HasSoundDesignRights(IPresetManager* manager)
{
    return manager != nullptr && manager->IsSoundDesignMode();
}
// Removes <presets root>/tmp with all it holds; true when anything was removed.
bool RemoveTempPresetFolder();

} // namespace Korvane::JuceKorvaneLib
