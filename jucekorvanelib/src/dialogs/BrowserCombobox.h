#pragma once
// The editable drop-down in which a bank or a preset subtype is chosen or
// typed: a text field child and a button child that opens a menu of the
// browser's bank names, or of the preset types with their subtypes (each type
// a sub-menu ending with " + New", under which a new subtype is typed).
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

class ButtonBase;
class IPresetManager;
class PresetBrowserController;
class TextBox;

namespace DeclarativeUI {
class SShared;
}

class BrowserCombobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum Kind : int32_t
    {
        kTypes = 0,
        kPacks = 1,
        kNothing = 2,
    };
    static constexpr const char* kNewSubtypeItem = " + New";
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

    // Throws std::runtime_error when the preset manager has no browser
    // controller (a null manager is accepted: a popup outside any instance).
    BrowserCombobox(const std::string& name, IPresetManager* manager, int32_t kind = kNothing,
                    bool fixedButtonWidth = false);
    ~BrowserCombobox() override;

    // "browsercombobox": "item-type" (required: "Types", "Packs" or any
    // other text for an empty menu) and "fixed-button-w".
    static BrowserCombobox* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The text field and the button among the children (null when absent).
    TextBox* GetTextBox() const { return mTextBox; }
    ButtonBase* GetButton() const { return mButton; }
    int32_t GetKind() const { return mKind; }

    // The items of the menu for the kind: bank names, or type names.
    void FillItems();
    void ReloadItems() { FillItems(); }
    int GetReloadCount() const { return mFillCount; }
    const std::vector<std::string>& GetItems() const { return mItems; }
    const std::vector<std::string>& GetSubtypes() const { return mSubtypes; }

    // The text field is typed into or rests; "TextIsEditable" follows.
    void SetTextEditable(bool editable);
    // Builds and runs the menu (through the installed menu runner).
    void OpenMenu();

    // Types: the type of the chosen subtype, or the type under which a new
    // subtype is typed; empty when not set.
    const std::string& GetChosenCategory() const { return mChosenCategory; }
    void SetChosenCategory(const std::string& category) { mChosenCategory = category; }
    const std::string& GetPreviousCategory() const { return mPreviousCategory; }
    void SetPreviousCategory(const std::string& category) { mPreviousCategory = category; }
    bool IsNewSubtypeMode() const { return mNewSubtypeMode; }
    void LeaveNewSubtypeMode() { mNewSubtypeMode = false; }
    int32_t GetChosenIndex() const { return mChosenIndex; }
    bool IsNarrowed() const { return mNarrowed; }

    // The shown text is the text field's.
    void SetText(const std::string& text) override;
    std::string GetText() const override;

    void UpdateAfterChildrenLoading() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    // Disabled, or enabled under a parent that is not showing: the field
    // rests and the button hides; enabled and shown: the field edits and
    // the button shows.
    void enablementChanged() override;

    // ---- the children's events ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool accepted) override;
    void onSmartComponentReturnKey(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentArrowKey(DeclarativeUI::SmartComponent* component, bool up) override;
    void onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component) override;

private:
    // Re-applies the enabled state once an ancestor's visibility lets the
    // combobox show.
    class ShowWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowWatcher(BrowserCombobox& owner);
        void componentMovedOrResized(bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override;

    private:
        BrowserCombobox& mOwner;
    };

    PresetBrowserController* Controller() const;
    void RunPacksMenu();
    void RunTypesMenu();
    void ClickButton();
    // The text field is set and reports an accepted edit.
    void ChooseText(const std::string& text);
    void SetEllipsis(bool narrow);

    TextBox* mTextBox = nullptr;
    ButtonBase* mButton = nullptr;
    bool mNarrowed = false;
    int32_t mChosenIndex = -1;
    bool mNewSubtypeMode = false;
    IPresetManager* mPresetManager = nullptr;
    std::vector<std::string> mItems;
    std::vector<std::string> mSubtypes;
    int32_t mKind = kNothing;
    std::string mChosenCategory;
    std::string mPreviousCategory;
    bool mFixedButtonWidth = false;
    bool mSilent = false;
    int mFillCount = 0;
    bool mRestedWhileHidden = false;
    boost::signals2::signal<void(int)> mTextIsEditable;
    ShowWatcher mShowWatcher;
};

}  // namespace Korvane::JuceKorvaneLib
