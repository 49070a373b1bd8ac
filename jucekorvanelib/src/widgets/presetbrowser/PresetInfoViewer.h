#pragma once
// The preset information panel beside the browser: name, sound designer,
// artist, comments, type and bank of the current preset, or of the presets
// selected in the result list, with their characteristics in three sets. In
// edit mode the fields are editable and an edit is written to every preset
// the panel stands for through the browser controller (which refuses names
// that cannot become files and keeps the old file when the new one cannot be
// written). It also deletes the selected presets after a question. Only the
// user's own edits write: the panel's refresh (a preset switched by a host,
// a program change, a state) saves nothing, what was being typed for the
// presets shown before is dropped, and a name shown cut to its box is kept
// whole.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/CoalescedCall.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/PresetBrowser/PresetEntry.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

class BrowserCombobox;
class DatabaseBrowserController;
class MessagePopup;
class SmartFilledComponent;
class TextBox;

namespace DeclarativeUI {
class SShared;
}

class PresetInfoViewer : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public IPresetManager::IListener
{
public:
    static constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr const char* kExtendedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'+,;:!?=<>#/\\\"";
    static constexpr int32_t kOwnInstrument = 66;

    // Throws std::runtime_error when the manager has no browser controller.
    PresetInfoViewer(const std::string& name, IPresetManager* manager);
    ~PresetInfoViewer() override;

    // "preset-viewer": "editable-characteristics" (default true).
    static PresetInfoViewer* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void InitAsynchronouslyAtTheEnd() override;
    bool keyPressed(const juce::KeyPress& key) override;

    // Reads the information again (the current preset, or the selection).
    void UpdateInfo();
    void ShowInfo();
    bool CanEdit() const;
    void UpdateEditState();
    void SetEditable(bool editable);
    // Writes the fields to every preset shown; false when nothing was
    // written (refused, or nothing to write).
    bool SaveChanges();
    void SavePreset(int save);
    void DeleteSelectedPresetsWithConfirmation();

    bool IsEditMode() const { return mEditMode; }
    void SetEditableCharacteristics(bool on) { mEditableCharacteristics = on; }
    bool HasEditableCharacteristics() const { return mEditableCharacteristics; }
    const PresetEntry& GetInfo() const { return Editor().GetEdited(); }
    std::size_t GetPresetCount() const { return mInfoEditor != nullptr ? mInfoEditor->GetKeyIds().size() : 0; }
    TextBox* GetNameEditor() const { return mNameEditor; }
    TextBox* GetSoundDesignerEditor() const { return mSoundDesignerEditor; }
    TextBox* GetArtistEditor() const { return mArtistEditor; }
    TextBox* GetCommentsEditor() const { return mCommentsEditor; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    SmartFilledComponent* GetCharacteristicsView() const { return mCharacteristicsView; }
    DeclarativeUI::SmartComponent* GetPlaylistTitle() const { return mPlaylistTitle; }
    const std::vector<std::pair<std::string, SmartFilledComponent*>>& GetCharacteristicsSets() const
    {
        return mCharacteristicsSets;
    }

    // ---- the editors' events ----
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool accepted) override;

    // ---- IPresetManager::IListener ----
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override;
    void OnPresetManagerDestroyed() override { mPresetManager = nullptr; }

private:
    DatabaseBrowserController& Controller() const;
    // Made with the database side of the browser controller on first use.
    PresetInfoEditor& Editor() const;
    DatabaseBrowserController* FindController() const;
    bool HasBrowser() const;
    // Throws std::runtime_error when the manager has no browser controller.
    void RequireBrowserController() const;
    std::vector<std::string> SelectedKeyIds() const;
    int32_t SelectedRowCount() const;
    bool IsPlaylistPreset() const;
    // The current preset's own lock or the browser controller's.
    bool IsEditLocked() const;
    // "<song>: <item>" of the playlist's current item when it is that file
    // (or the file loaded last); empty otherwise.
    void ShowPlaylistTitle(const std::string& presetFile);
    void FillCharacteristicsView(const PresetInfoEditor::Characteristics& shown);
    void FillCharacteristicsSets(const PresetInfoEditor::Characteristics& shown);
    void ShowCharacteristics();
    void AddOrRemoveCharacteristicsView(const std::string& name, int add);
    void AddOrRemoveCharacteristicsSet(const std::string& name, int add);
    void FocusResultList();
    void ShowOperationCanceled(const std::string& message);
    void SetSelectorText(BrowserCombobox* selector, const std::string& text);
    void ShowCurrentName();
    // The name box shows `name`; the panel remembers it and the box's text.
    void ShowName(const std::string& name);
    // What is being typed in the fields is dropped, unsaved.
    void DropPendingEdits();
    // The panel shows the current preset (unless several rows are selected).
    void FollowCurrentPreset();
    // After a state: the current preset, or the rows selected meanwhile.
    void ShowAfterState();

    // The builder's table of components, else the process-wide one.
    template <class T>
    T* RequireShared(const char* name) const;

    IPresetManager* mPresetManager = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    SmartFilledComponent* mCharacteristicsView = nullptr;
    std::vector<std::pair<std::string, SmartFilledComponent*>> mCharacteristicsSets;
    MessagePopup* mMessagePopup = nullptr;
    mutable std::unique_ptr<PresetInfoEditor> mInfoEditor;
    bool mEditMode = false;
    bool mEditableCharacteristics = true;
    bool mArtistCleared = false;
    // Set while the panel fills its fields and lists: nothing is saved then.
    bool mShowing = false;
    std::string mShownName;
    std::string mShownNameText;
    DeclarativeUI::SmartComponent* mPlaylistTitle = nullptr;
    TextBox* mNameEditor = nullptr;
    TextBox* mSoundDesignerEditor = nullptr;
    TextBox* mArtistEditor = nullptr;
    TextBox* mCommentsEditor = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    std::map<std::string, std::vector<std::string>> mCharacteristicsByType;
    boost::signals2::signal<void()> mSave;
    boost::signals2::signal<void()> mSaveAs;
    boost::signals2::signal<void()> mDisableEdit;
    // While a whole state is applied the panel follows the current preset
    // once, after it: one message later than asked, so that the browser's
    // own follow-up of the state (its row selection, whose events this
    // pending update stands for) is over by then, whichever was asked first.
    bool mFollowWaitsForBrowser = false;
    DeclarativeUI::CoalescedCall mFollowAfterState{[this] {
        if (std::exchange(mFollowWaitsForBrowser, false))
            mFollowAfterState.Request();
        else
            ShowAfterState();
    }};
};

}  // namespace Korvane::JuceKorvaneLib
