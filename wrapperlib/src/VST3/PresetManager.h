#pragma once
// The preset manager of the plug-in's controller: the preset-manager
// interface bound to one controller, with the two-step asynchronous load
// (Step 1 on the loader's worker, Step 2 on the message thread), the usage
// statistics of the instance and the sound-design-mode switch file.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::WrapperLib {

class AsyncPresetLoader;
class BaseController;
struct SampleExportInfo;

class PresetManager : public JuceKorvaneLib::IPresetManager
{
public:
    explicit PresetManager(BaseController* controller);
    ~PresetManager() override;

    // The controller's context object; null without a controller.
    void* GetControllerContext() override;
    // New builders of the product's GUI for slot 0 of the calling thread's
    // set, with the editor's services (the widget previews of the developer
    // tools), and the controller's editor builder.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder>
    CreateControllerComponent(JuceKorvaneLib::DeclarativeUI::SmartComponent* view) override;
    JuceKorvaneLib::DeclarativeUI::UIBuilder* GetEditorUIBuilder() override;
    bool CanLoadPresets(int32_t a, int32_t b, int32_t c) override;
    bool IsInstrumentIdA(int32_t id) override { return id == 172 || id == 431; }
    bool IsInstrumentIdB(int32_t id) override { return id == 601; }
    bool IsInstrumentIdC(int32_t id) override { return id == 570; }
    bool IsInstrumentIdD(int32_t id) override { return id == 511; }
    bool IsInstrumentIdE(int32_t id) override { return id == 155; }
    void MergeUsageData(const nlohmann::json& value) override;
    // The controller's record (none without a controller).
    nlohmann::json GetProductInformation(int32_t productId) const override;
    // The store's catalogue and pack content, through the controller.
    void UpdatePurchasablePacks() override;
    void StopAudioDemo() override;
    void NotifyDatabaseUpdated() override;
    bool RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind) override;
    void AddUsageEvent(const std::string& category, const std::string& event, int32_t value) override;
    void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                       int32_t revision) override;
    bool IsSoundDesignMode() override { return mModeFlags.soundDesignMode; }
    bool NotifyBrowserEvent() override;
    bool SkipInfoCharacteristicSets() override;
    void NotifyBrowserKey() override;
    void SelectMidiController(const std::string& name) override;
    void SetSoundDesignMode(int32_t mode) override;
    bool IsSoundDesignModeFilePresent() override { return mModeFlags.soundDesignFilePresent; }
    bool IsValidatorMode() override { return mModeFlags.validatorMode; }
    void RefreshSoundStore(int32_t a, int32_t b, int32_t c) override;
    // The validator's sample check: every sample that the preset uses is
    // looked for in its product's samples folder and its name is checked.
    void CheckPresetSamples(JuceKorvaneLib::PresetIssueList& issues, const JuceKorvaneLib::PresetData& preset) override;
    // Preferences live in the main slot's preference file, which is written
    // at once when one changes.
    bool GetPreference(const std::string& name, float& out, int32_t flag = 0) override;
    void SetPreference(const std::string& name, float value, int32_t flag = 0, int32_t extra = 0) override;
    bool GetTextPreference(const std::string& key, std::string& out, int32_t flag = 0) override;
    void SetTextPreference(const std::string& key, const std::string& text, int32_t flag = 0,
                           int32_t extra = 0) override;
    bool IsControllerFlagA() override;
    bool IsControllerFlagB() override { return mFlagB.load(); }
    bool IsControllerFlagC() override;
    bool IsPresetLoading() override { return mPresetLoading.load(); }
    bool AreSlotsLoadingSamples() override;
    bool IsApplyingState() override;
    bool IsPresetLoadingOrFlagA() override { return IsPresetLoading() || IsControllerFlagA(); }
    void SetControllerFlagB(int32_t value) override { mFlagB.exchange(value != 0); }
    void SetPresetLoading(bool loading, int32_t slot) override;
    void UpdatePresetModeParam(int32_t slot) override;
    void SetCurrentPreset(const JuceKorvaneLib::PresetData& preset, const std::wstring& path, int32_t slot) override;
    // The controller's undo history, and the undo bracket of a preset load
    // it keeps.
    JuceKorvaneLib::IUndoSystem* GetUndoSystem() override;
    void* GetUndoSystemGetter() override;
    void CancelUndoTransaction(int32_t ignored, int32_t a, int32_t b) override;
    void BeginUndoTransaction(int32_t part) override;
    void EndUndoTransaction() override;
    bool LoadPreset(JuceKorvaneLib::PresetData& preset, const JuceKorvaneLib::PresetLoadRequest& request,
                    int32_t flag) override;
    bool SavePreset(const JuceKorvaneLib::PresetData& preset, int32_t slot, bool makeCurrent) override;
    // Whether the keyboard's save button may save the current preset: a user
    // preset, or any preset in sound-design mode.
    virtual bool CanSaveCurrentPreset();
    std::string GetSlotProductDisplayName(int32_t slot) override;
    // The instrument's internal parameter 11 (nothing when it declares none).
    void SetReservedParam11(float value) override;
    // The instrument's parameter 12: set from an item index, set, read.
    void SetReservedParam12FromIndex(float index) override;
    void SetReservedParam12(float value) override;
    float GetReservedParam12Value() override;
    void ResetReservedParam55() override;
    // A text for the controller keyboard's display, kept there.
    void SendToOutputHWManager(const std::string& message) override;
    JuceKorvaneLib::IOutputHWManager* GetOutputHWManager() override;
    void OnPlaylistClicked() override;
    bool CheckParamFile(int32_t productId) override;
    void SelectPresetOfSlot(int32_t paramId, int32_t slot, int32_t part) override;
    void SetEditedSlot(int32_t slot) override;
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyParameters) override;
    std::string GetParamNameFromDisplayName(const std::string& displayName) override;
    std::pair<std::string, std::string> FormatParamValue(int32_t productId, const std::string& name, float value,
                                                         const std::tuple<int32_t, int32_t, int32_t>& version) override;
    std::string GetParamDisplayNameForSlot(int32_t productId, const std::string& name) override;
    // Reads the product's description through the controller.
    bool PrepareProductDescription(int32_t productId) override;
    // Plays a demo song on the controller's URL player, when it has one.
    void PlayPreviewAudio(const std::wstring& url) override;
    // Removes a part of the current preset (a named preset of a bank only).
    void RemoveSlot(int32_t slot);
    bool ControllerQueryG(int32_t a, int32_t b, int32_t c);
    // The loaded playlist item on the controller keyboard's display.
    bool HasPlaylistDisplay() override;
    void ShowPlaylistInfo(const std::string& item, const std::string& song) override;
    bool ConvertToMulti() override;
    bool ConvertToSingle(int32_t slot) override;
    // The macros of a part, rebuilt from the hardware controls bound to them
    // (all, or the one of `macroIndex`), and the reload of a part's macro
    // mappings, both through the controller's mapping manager; false without
    // a controller.
    bool GenerateMacro(int32_t slot, std::optional<int32_t> macroIndex) override;
    bool LoadMacroMapping(int32_t slot, std::optional<int32_t> macroIndex) override;
    // Repairs the macro mappings of the current preset whose range leaves 0..1.
    bool UpdateMacroMappings() override;
    bool ApplyPresetToController(const JuceKorvaneLib::PresetData& preset, int32_t ignored, int32_t value) override;
    // Applies a preset record (as ApplyPresetToController) and answers the
    // text the browser selects for it (the selection key recorded with it);
    // nothing when the preset could not be applied.
    std::optional<std::string> ApplyPresetData(const JuceKorvaneLib::PresetData& preset, const std::string& selectionKey);
    JuceKorvaneLib::PresetData GetCurrentPresetData() override;
    // The preference store of a slot's handle: read in the set of the
    // calling thread, written in the set that the loader reports for it.
    bool QuerySlotHandleA(const std::string& key, std::string& out, int32_t slot) override;
    bool QuerySlotHandleB(const std::string& key, float& out, int32_t slot) override;
    void SetSlotHandleValueA(const std::string& key, const std::string& value, bool send, int32_t slot) override;
    void SetSlotValueDirect(int32_t paramId, float value, bool send, int32_t slot) override;
    void SetSlotHandleValueB(const std::string& key, float value, bool send, int32_t slot) override;
    // Turns the items of a sysex sound bank into presets of the bank
    // "<bankName>_Sysex", through the controller's bank reader, and adds them
    // to the database; nothing when the controller reads no such bank.
    void ImportSysexBank(const std::string& sourcePath, std::vector<JuceKorvaneLib::PresetData>& presets,
                         const std::string& bankName) override;
    bool CanImportSysexBank(const std::string& sourcePath, std::vector<JuceKorvaneLib::PresetData>& presets,
                            const std::string& bankName) override;
    // Whether MIDI learn is on; false without a controller.
    bool IsControllerFlagD(int32_t a, int32_t b, int32_t c) override;
    bool ControllerQueryE(int32_t a, int32_t b, int32_t c) override;
    // Writes the controller's NKS parameter pages ("<product>_NKS2.txt").
    void ControllerExport(int32_t a, int32_t b, int32_t c) override;
    void UpdateControllerText(const std::string& text) override;
    bool ControllerQueryF(int32_t a, int32_t b, int32_t c) override;
    // The sample files of exported and imported presets, through the controller.
    void CollectPresetFilesForExport(JuceKorvaneLib::PresetData& preset,
                                     std::vector<JuceKorvaneLib::FileToExport>& files, bool inApp) override;
    void InstallPresetFilesFromImport(JuceKorvaneLib::PresetData& preset,
                                      std::vector<JuceKorvaneLib::FileToImport>& files, bool flag) override;

    // What LoadPreset hands to the message thread.
    struct PresetLoadStep2
    {
        JuceKorvaneLib::PresetData preset;
        JuceKorvaneLib::PresetLoadRequest request;
        int32_t setIndex = 0;
    };
    bool RunLoadStep2(const PresetLoadStep2& record);
    // After a load of `slot`: its slot objects run their preset locks, their
    // linked groups and their samples manager; true when a lock changed a value.
    bool ReapplySlotActions(uint32_t slot);
    // Loads swap engines (engine cache and engine swapping both on) instead
    // of fading the slot out.
    bool IsSwapRoad() const;

    // Load state: the controller's terminate sets abortLoads; a host state
    // restore clears the two step flags.
    void AbortLoads() { mAbortLoads.exchange(true); }
    // No load step posted to the message thread runs from now on (called by
    // the controller's terminate where no message is being handled).
    void StopPostedSteps() { mPostedStepsLive->store(false); }
    void ClearLoadState();
    bool IsStep2Pending() const { return mStep2Pending.load(); }
    bool IsStep2Running() const { return mStep2Running.load(); }
    // A load is under way: its values are being set, or its second step
    // still commits it (the announcement and the host's restart included).
    bool IsLoadInProgress() { return IsPresetLoading() || mCommittingLoad.load(); }
    AsyncPresetLoader* GetAsyncLoader() const;
    // The preset that was current until now, reported as used (once per change).
    void ReportPresetUsage();
    const nlohmann::json& GetUsageData() const { return mUsage; }
    // The session summary written when the controller terminates: merged
    // into the usage data, which is then reported.
    void ReportClosingData();
    void SetModeFlags(const JuceKorvaneLib::PresetModeFlags& flags) { mModeFlags = flags; }
    // Whether the browser shows the sound store (message thread).
    bool IsSoundStoreOpen() const { return mSoundStoreOpen; }
    void SetSoundStoreOpen(bool open) { mSoundStoreOpen = open; }
    // Whether the editor's GUI is to be built again; a successful build
    // clears it.
    bool IsGuiRebuildPending() const { return mGuiRebuildPending; }
    void SetGuiRebuildPending(bool pending) { mGuiRebuildPending = pending; }

    // GUI macros ("__SKIN__", "__LANGUAGE__", ...) per instrument slot, kept
    // for the life of the instance so that a rebuilt editor finds them.
    bool GetStringMacro(const std::string& name, std::string& out, uint32_t slot) override;
    bool GetDoubleMacro(const std::string& name, double& out, uint32_t slot) override;
    void SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot) override;
    void SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot) override;

private:
    // Writes into the slot object of the set the loader reports for the
    // calling thread, then hands the slot's values to its engine when `send`.
    template <class Write>
    void WriteSlotOfCurrentSet(int32_t slot, bool send, Write&& write);
    BaseController* mController;
    int64_t mStartTime = 0;
    int64_t mLastPresetTime = 0;
    bool mHasPresetTime = false;
    JuceKorvaneLib::PresetModeFlags mModeFlags;
    std::mutex mLoadMutex;
    std::atomic<bool> mStep2Running{false};
    std::atomic<bool> mCommittingLoad{false};
    std::atomic<bool> mStep2Pending{false};
    std::atomic<bool> mAbortLoads{false};
    // Shared with the load steps posted to the message thread, which may be
    // handled after this manager is gone.
    std::shared_ptr<std::atomic<bool>> mPostedStepsLive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> mFlagB{false};
    std::atomic<bool> mPresetLoading{false};
    nlohmann::json mUsage;
    // The sample descriptions of the products the validator met, by product id.
    std::vector<std::pair<int32_t, std::shared_ptr<const SampleExportInfo>>> mSampleExporters;
    bool mSoundStoreOpen = false;
    bool mGuiRebuildPending = false;
    std::mutex mMacroMutex;
    std::map<std::pair<uint32_t, std::string>, std::string> mStringMacros;
    std::map<std::pair<uint32_t, std::string>, double> mDoubleMacros;
};

} // namespace Korvane::WrapperLib
