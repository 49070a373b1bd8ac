#pragma once
// Fills the parts ("singles") of a multi preset one by one: one row of child
// components per single (a preset loader and optional single, previous, next,
// save and reset buttons and a group selector). Singles holding the same
// preset form a group: loading or renaming one single does it for its whole
// group. Every change is written back into the part list of the preset
// manager's current preset.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoaderComponent.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"

namespace Korvane::JuceKorvaneLib {

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener,
                                   public SavePopupListener
{
public:
    // The element's attributes.
    struct Settings
    {
        int32_t nbChild = 0;              // "nb-child"
        std::string singleType = "single";  // "single-type"
        std::string resetPresetName;      // "reset-preset-name"
    };

    // One row. Component pointers follow the components' lifetime.
    struct SingleEntry
    {
        int32_t index = -1;
        juce::Component::SafePointer<ButtonBase> nextButton;
        juce::Component::SafePointer<ButtonBase> previousButton;
        juce::Component::SafePointer<ButtonBase> saveButton;
        juce::Component::SafePointer<ButtonBase> resetButton;
        juce::Component::SafePointer<ButtonBase> singleButton;
        juce::Component::SafePointer<PresetLoaderComponent> loader;
        PresetDataId presetId;
        juce::Component::SafePointer<DeclarativeUI::SmartComponent> groupSelector;
        int32_t groupId = -1;
        bool suffixed = false;
    };

    PresetMultiLoaderComponent(const std::string& name, IPresetManager* manager, const Settings& settings,
                               int32_t slot);
    ~PresetMultiLoaderComponent() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;
    void OnPresetSelected(const PresetDataId& id, int slot, int part) override;
    void PopupSaveOk(const PresetDataId& id, bool fromPopup) override;

    void SendSingleStateChanged();
    void UpdateGroups();
    std::vector<SingleEntry> GetGroupList() const;
    void ChangeActiveGroup(int32_t direction);
    void LoadPresetIntoGroup(const std::string& loaderName);
    void WriteSinglesToPreset();
    void AssignSingleToGroup(int32_t single, int32_t group);
    void RenameSingle(const std::string& name, int32_t single);
    void ResetSingle(int32_t single);
    void ShowSingleModified(int32_t single);
    PresetDataId GetSinglePreset(int32_t single) const;
    // Previous (-1) and next (+1) buttons of a single.
    void StepSingle(int32_t single, int32_t direction);

    const std::vector<SingleEntry>& GetSingles() const { return mSingles; }
    int32_t GetCurrentGroupId() const { return mCurrentGroupId; }
    int32_t GetSlotNumber() const { return mSlot; }
    // How the group menu is shown (the toolkit's popup menu unless replaced).
    void SetMenuRunner(PresetMenuRunner runner) { mMenuRunner = std::move(runner); }

private:
    PresetDataId GetSlotId() const;
    std::vector<PresetDataId> GetSlotPartList() const;
    bool IsSingleIndex(int32_t single) const;
    void OpenGroupMenu(int32_t single);
    void AskReset(int32_t single);
    void NotifyModified(int32_t slot);
    // The controller's undo history, reached through the preset manager;
    // null when the manager has none.
    IUndoSystem* FindUndoSystem() const;
    // Records an entry whose actions run on this component; the history may
    // outlive the editor, and its actions then do nothing.
    void RecordUndoEntry(IUndoSystem& undo, const std::string& name,
                         std::function<void(PresetMultiLoaderComponent&)> redo,
                         std::function<void(PresetMultiLoaderComponent&)> undoAction);
    // Runs a user action from an event callback; a failure is logged.
    void RunGuarded(const char* what, const std::function<void()>& action);

    int32_t mNbChild;
    std::string mSingleType;
    std::string mResetPresetName;
    IPresetManager* mPresetManager;
    IPresetSavePopup* mSavePopup = nullptr;
    IPresetMessagePopup* mMessagePopup = nullptr;
    int32_t mSaveIndex = -1;
    int32_t mSlot;
    std::vector<SingleEntry> mSingles;
    int32_t mCurrentGroupId = -1;
    boost::signals2::signal<void(int, int)> mChildrenStateChanged;
    boost::signals2::signal<void(const std::string&)> mGroupPresetNameChanged;
    boost::signals2::signal<void(const std::string&)> mGroupIdChanged;
    boost::signals2::signal<void(int)> mSingleWasReset;
    PresetMenuRunner mMenuRunner;
};

} // namespace Korvane::JuceKorvaneLib
