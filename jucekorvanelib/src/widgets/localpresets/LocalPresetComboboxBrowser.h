#pragma once
// A combobox over the presets of a local preset manager. Its menu lists the
// factory presets, then the user presets (a folder part of a name, "folder/
// name", becomes a section header), and may offer "Save", "Save As" and one
// custom entry; choosing a preset loads it into the browser's target, the
// cross at the right of a user preset asks for its removal. Slots step
// through the presets, reload, unselect and load or save the preset named
// "Global". The controlled variant takes its target from a discrete
// parameter. LocalPresetPopupItem draws one preset entry of the menu.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/actions/LocalPresetManager.h"
#include "jucekorvanelib/widgets/combobox/ComboboxView.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;
class TextInputPopup;
class LocalPresetPopupItem;

// What one opening of the browser's menu is made of; it lives while the
// menu is shown.
struct LocalPresetMenuContext
{
    juce::PopupMenu menu;
    // The preset entries (the menu holds them through the toolkit's wrappers).
    std::vector<std::unique_ptr<LocalPresetPopupItem>> items;
    juce::Font font;
    juce::Colour textColour;
    juce::Colour highlightedTextColour;
    juce::Colour highlightedBackgroundColour;
    int itemHeight = 0;
    // Set by an entry whose remove cross was pressed.
    bool removeRequested = false;
};

class LocalPresetPopupItem : public DeclarativeUI::SmartComponent
{
public:
    // The remove cross of the icon font (U+E905).
    static constexpr const char* kRemoveGlyph = "\xEE\xA4\x85";
    // A press right of this fraction of the width asks for the removal.
    static constexpr float kRemoveZone = 0.85f;

    LocalPresetPopupItem(const std::string& name, LocalPresetMenuContext* context, bool removable, bool current);

    bool IsRemovable() const { return mRemovable; }
    bool IsCurrent() const { return mCurrent; }
    void SetHighlightTextColour(juce::Colour c) { mHighlightTextColour = c; }
    juce::Colour GetHighlightTextColour() const { return mHighlightTextColour; }
    // Highlighted by the menu (the mouse or the keys are on it).
    bool IsHighlighted() const;

    // The layout of the painting for a size: the name's box and the cross's.
    struct Layout
    {
        juce::Rectangle<int> text;
        juce::Rectangle<int> icon;
    };
    Layout ComputeLayout(int w, int h) const;

    // Hovered by the mouse, or highlighted by the menu's keys.
    bool IsHovered() const override;
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;

private:
    juce::Font mIconFont;
    bool mRemovable = false;
    bool mCurrent = false;
    juce::Colour mHighlightTextColour;
    LocalPresetMenuContext* mContext = nullptr;
};

class LocalPresetComboboxBrowser : public ComboboxView, public LocalPresetManager::GuiHandler
{
public:
    static constexpr const char* kGlobalPreset = "Global";
    static constexpr const char* kRemoveQuestion = "Are you sure you want to remove this preset ?";
    static constexpr const char* kSaveAsGlyph = "\xEE\xA8\x9C";  // U+EA1C
    static constexpr int kMaxNameLength = 256;
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;
    // "localpresetcombobrowser".
    static LocalPresetComboboxBrowser* Create(const XmlNode* node, const std::string& name,
                                              DeclarativeUI::SShared& shared);
    // The combobox view's attributes, then the browser's own.
    void SetLocalPresetBrowserAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;

    // ---- LocalPresetManager::GuiHandler ----
    void OnPresetNameChanged(uint32_t target, const std::string& name) override;

    // The menu of the current lists (the manager's lists as they are now),
    // with the ids it gives: preset entries are their combined index + 1.
    void FillMenu(LocalPresetMenuContext& context);
    // Acts on a menu choice (0: none).
    void HandleMenuChoice(int choice, bool removeRequested);
    // Ids of the entries that are not presets.
    int GetSaveId() const { return mSaveId; }
    int GetSaveAsId() const { return mSaveAsId; }
    int GetCustomId() const { return mCustomId; }

    void RefreshPresetDisplay(bool targetChanged);
    bool SavePreset(const std::string& name, bool asNew);
    bool RemovePendingPreset();

    int GetCurrentPresetIndex() const { return mCurrentPresetIndex; }
    const std::string& GetCurrentPresetName() const { return mCurrentPresetName; }
    int GetTargetId() const { return mTargetId; }
    int GetPendingRemoval() const { return mPendingRemoval; }
    bool UsesGlobal() const { return mUseGlobal; }
    bool ShowsPresetName() const { return mShowPresetName; }
    bool ShowsSave() const { return mShowSave; }
    const std::string& GetNoneText() const { return mNoneText; }
    const std::string& GetHeaderText() const { return mHeaderText; }
    const std::string& GetCustomItemText() const { return mCustomItemText; }
    uint32_t GetHoverTextColour() const { return mHoverTextColour; }
    uint32_t GetHoverBackgroundColour() const { return mHoverBackgroundColour; }

protected:
    void PaintOverlay(juce::Graphics& g) override { (void)g; }
    void SetTargetId(int target) { mTargetId = target; }
    // The builder's context, until the whole GUI is loaded.
    DeclarativeUI::SShared* mShared = nullptr;

private:
    LocalPresetManager* Manager() const { return mManager; }
    std::size_t FactoryCount() const;
    std::size_t PresetCount() const;
    // Loads a combined index into the target; the error popup on failure.
    bool LoadIndex(int index);
    void ShowError();
    void StepPreset(int delta);
    int GlobalUserPosition() const;
    void OpenSaveAsPopup();

    std::string mCurrentPresetName;
    int mCurrentPresetIndex = -1;
    uint32_t mHoverTextColour = 0;
    uint32_t mHoverBackgroundColour = 0;
    std::string mHeaderText;
    bool mShowPresetName = false;
    bool mShowSave = false;
    std::string mNoneText = "None";
    std::string mCustomItemText;
    bool mUseGlobal = false;
    int mTargetId = 0;

    TextInputPopup* mTextInputPopup = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    int mPendingRemoval = -1;
    int mSaveId = 0;
    int mSaveAsId = 0;
    int mCustomId = 0;
    std::unique_ptr<boost::signals2::signal<void()>> mCustomItemClicked;
    std::unique_ptr<boost::signals2::signal<void(int)>> mGlobalPresetClicked;
};

class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public DeclarativeUI::IViewControlled
{
public:
    LocalPresetComboboxBrowserControlled(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    // "localpresetcombobrowser_controlled": the browser's attributes, "param"
    // (a discrete parameter) and "target-id-offset".
    static LocalPresetComboboxBrowserControlled* Create(const XmlNode* node, const std::string& name,
                                                        DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;
    int GetTargetIdOffset() const { return mTargetIdOffset; }

private:
    int mTargetIdOffset = 0;
};

}  // namespace Korvane::JuceKorvaneLib
