#pragma once
// The "save as" popup of the preset browser: the name, sound designer,
// artist, bank, subtype and comment of the preset about to be saved, checked
// and confirmed before the view that opened it writes anything. The popup
// never writes a file or a row itself: its listener does, once the checks
// and the overwrite question let the save go ahead.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Preset/PresetSaveAsHelper.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

namespace Korvane::JuceKorvaneLib {

class BrowserCombobox;
class IButton;
class ICharacteristicsList;
class IPresetManager;
class TextBox;

class PresetSavePopup : public ATopLevelComponent,
                        public PresetSaveAsHelper,
                        public PopupsHelper,
                        public IPresetSavePopup,
                        public juce::Timer
{
public:
    // Names, banks, designers and artists.
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    // Comments and subtypes.
    static constexpr const char* kFreeTextCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'+,;:!?=<>#/\\\"";
    static constexpr int32_t kOwnInstrumentNameLength = 13;
    static constexpr int32_t kOtherNameLength = 32;
    static constexpr int32_t kPackLength = 24;
    static constexpr int32_t kDesignerLength = 21;
    static constexpr int32_t kTypeLength = 20;
    static constexpr int32_t kCommentLength = 250;
    static constexpr int kFocusDelayMs = 500;

    PresetSavePopup(const std::string& name, IPresetManager* manager);
    ~PresetSavePopup() override;

    // "preset-save-popup".
    static PresetSavePopup* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // Binds the children (CException when a required one is missing).
    void InitAfterAllGUILoaded() override;

    // ---- IPresetSavePopup ----
    void Open(const PresetDataId& current, SavePopupListener* listener, int32_t part) override;
    void ShowSavePopup() override { Show(); }

    void Show() override;
    void Hide() override;

    // Runs the checks; when none stops the save the listener hears of it.
    virtual void Save();
    // A visible preset of exactly this name, instrument and bank, in a bank
    // of the identity's kind; false without a browser controller.
    virtual bool PresetExistsInDatabase(const PresetDataId& id);
    // All banks in sound-design mode, the user banks otherwise.
    virtual std::vector<std::string> GetPackNames();
    virtual std::map<std::string, std::vector<std::string>> GetCharacteristicValues();

    // ---- PresetSaveAsHelper ----
    PresetDataId GetPresetDataIdFromForm() override;
    bool CheckPresetValidity(const PresetDataId& id) override;
    bool CheckCaseSensitiveConflict(const PresetDataId& id) override;
    bool ConfirmFactoryOverwrite(const PresetDataId& id) override;
    bool ConfirmOverwrite(const PresetDataId& id) override;

    void timerCallback() override;

    // ---- listened children ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool changed) override;
    void onSmartComponentReturnKey(DeclarativeUI::SmartComponent* component) override;

    TextBox* GetNameEditor() const { return mNameEditor; }
    TextBox* GetDesignerEditor() const { return mDesignerEditor; }
    TextBox* GetArtistEditor() const { return mArtistEditor; }
    TextBox* GetCommentEditor() const { return mCommentEditor; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    IButton* GetOkButton() const { return mOkButton; }
    IButton* GetCancelButton() const { return mCancelButton; }
    DeclarativeUI::SmartComponent* GetTitle() const { return mTitle; }
    bool HasEditableCharacteristics() const { return mEditableCharacteristics; }
    void SetEditableCharacteristics(bool editable) { mEditableCharacteristics = editable; }
    SavePopupListener* GetListener() const { return mListener; }
    // The characteristic lists found, with their category, in the order
    // Styles, Genres, Characteristics.
    const std::vector<std::pair<std::string, ICharacteristicsList*>>& GetCharacteristicLists() const
    {
        return mCharacteristicLists;
    }

private:
    // The selector's text field committed and closed for editing.
    void RestTypeSelector();
    void AskOverwrite(const std::string& question);
    std::string SelectorText(const BrowserCombobox* selector) const;
    void SetSelectorText(BrowserCombobox* selector, const std::string& text);

    DeclarativeUI::SShared* mShared = nullptr;
    SavePopupListener* mListener = nullptr;
    TextBox* mNameEditor = nullptr;
    TextBox* mDesignerEditor = nullptr;
    TextBox* mArtistEditor = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    TextBox* mCommentEditor = nullptr;
    IButton* mCancelButton = nullptr;
    IButton* mOkButton = nullptr;
    DeclarativeUI::SmartComponent* mTitle = nullptr;
    std::vector<std::pair<std::string, ICharacteristicsList*>> mCharacteristicLists;
    bool mEditableCharacteristics = true;
};

}  // namespace Korvane::JuceKorvaneLib
