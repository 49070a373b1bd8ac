#pragma once
// The cascading menus through which the user picks a preset: packs, then
// types (or subtypes, or characteristic groups), then presets, with ticks on
// the entries that match the preset shown now. While a menu is built every
// preset item is recorded, so that a chosen result id turns back into a
// preset; the same record is the ordered list that previous and next buttons
// walk.
//
// The menu is built as a plain tree (PresetMenu); the editor turns it into
// the toolkit's popup menu and hands the chosen result id back.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

// One entry of the preset list.
struct PresetMenuItem
{
    PresetDataId id;
    int32_t childIndex = 0;  // part of a multi; -1 for an item of the browser's result list
};

// A popup menu: items with a result id, sub-menus, separators and headers.
struct PresetMenu
{
    enum class Kind
    {
        Item,
        SubMenu,
        Separator,
        Header
    };
    struct Entry
    {
        Kind kind = Kind::Item;
        int32_t resultId = 0;
        std::string text;
        bool enabled = true;
        bool ticked = false;
        std::vector<Entry> subMenu;
    };
    std::vector<Entry> entries;

    void AddItem(int32_t resultId, std::string text, bool enabled, bool ticked);
    void AddSubMenu(std::string name, PresetMenu menu, bool enabled, bool ticked);
    void AddSeparator();
    void AddHeader(std::string text);
    // An enabled item, or a sub-menu that has one.
    bool ContainsAnyActiveItem() const;
    void Clear() { entries.clear(); }
};

// What the menus ask of the preset browser controller.
class IPresetMenuSource
{
public:
    virtual ~IPresetMenuSource() = default;
    virtual std::vector<std::string> GetAvailablePacks(int32_t factoryKind, int32_t presetMode, int32_t productId) = 0;
    virtual std::vector<std::string> GetAvailableTypes(int32_t presetMode, const std::string& pack,
                                                       int32_t factoryKind, int32_t productId) = 0;
    virtual std::vector<PresetDataId> GetPresets(int32_t presetMode, int32_t productId) = 0;
    virtual std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                                int32_t factoryKind, const std::string& type,
                                                                int32_t productId, const std::string& subtype,
                                                                const std::vector<std::string>& characteristics,
                                                                bool list) = 0;
    virtual bool HasTypeSelection() = 0;
    virtual bool HasSubtypeSelection() = 0;
    virtual bool IsFiltered() = 0;
    virtual int32_t GetDisplayMode() = 0;
    virtual std::vector<PresetDataId> GetResultList() = 0;
};

// What the menus read of the preset manager.
class IPresetMenuContext
{
public:
    virtual ~IPresetMenuContext() = default;
    virtual PresetDataId GetCurrentId() = 0;
    virtual std::vector<PresetDataId> GetCurrentChildren() = 0;
    virtual int32_t GetEditedSlot() = 0;
    virtual std::string GetModifiedMarker() = 0;
    // Throws std::runtime_error "The preset Browser Controller hasn't been
    // created yet" when there is none.
    virtual IPresetMenuSource& GetBrowser() = 0;
};

class PresetPopupMenu : public IPresetManager::IListener
{
public:
    struct CharacteristicGroup
    {
        std::string name;
        std::vector<std::string> values;
    };

    PresetPopupMenu(IPresetMenuContext* context, int32_t presetMode, bool displayMultiChild, bool circular);

    void OnPresetManagerChanged() override { mItems.clear(); }
    void OnCurrentPresetChanged() override {}

    // Builds the packs menu (kind 0) or the types menu (kind 1) into `menu`.
    // Without `show` it answers -1; with it, the caller shows `menu` and
    // hands the chosen result to HandleResult.
    int32_t ShowPopupMenu(int32_t menuKind, bool show, PresetMenu* menu = nullptr);
    // Turns a chosen result id into the current preset: r when it names an
    // item, 0 (logged) when it is past the list; r <= 0 unchanged.
    int32_t HandleResult(int32_t r);

    void BuildPacksMenu(PresetMenu& menu);
    void BuildTypesMenu(const std::string& pack, int32_t factoryKind, PresetMenu& menu);
    void BuildPresetsMenu(const std::string& pack, int32_t factoryKind, const std::string& type,
                          const std::string& subtype, const std::vector<std::string>& characteristics,
                          PresetMenu& menu);
    void AddPresetItems(const std::vector<PresetDataId>& presets, PresetMenu& menu);
    void BuildFilterMenu(PresetMenu& menu);

    // "Group+Group[Value[Value;Group|Default;Default" text of the
    // characteristic groups, and the other options.
    void SetPopupOptions(const std::string& characteristics, bool showSubtypes, bool preserveTypeOrder);
    static std::vector<CharacteristicGroup> ParseCharacteristicGroups(const std::string& text);

    // Matchers of the previous and next buttons.
    bool MatchesForNext(const PresetMenuItem& item) const;
    bool MatchesForPrevious(const PresetMenuItem& item) const;

    const std::vector<PresetMenuItem>& GetItems() const { return mItems; }
    std::vector<PresetMenuItem>& GetItems() { return mItems; }
    const PresetDataId& GetCurrent() const { return mCurrent; }
    void SetCurrent(const PresetDataId& id, int32_t childIndex)
    {
        mCurrent = id;
        mCurrentChildIndex = childIndex;
    }
    int32_t GetCurrentChildIndex() const { return mCurrentChildIndex; }
    int32_t GetProductId() const { return mProductId; }
    int32_t GetPackMode() const { return mPackMode; }
    int32_t GetListPosition() const { return mListPosition; }
    void SetListPosition(int32_t position) { mListPosition = position; }
    bool IsCircular() const { return mCircular; }
    void SetShowFilterMenu(bool show) { mShowFilterMenu = show; }
    // Where the owner shows the menus: attached to `anchor` (not owned), at
    // least `width` wide; null shows them at the mouse position.
    void SetAnchor(juce::Component* anchor, int32_t width)
    {
        mAnchor = anchor;
        mAnchorWidth = width;
    }
    juce::Component* GetAnchor() const { return mAnchor; }
    int32_t GetAnchorWidth() const { return mAnchorWidth; }
    void SetSubtypeTypes(std::vector<std::string> types) { mSubtypeTypes = std::move(types); }
    const std::vector<CharacteristicGroup>& GetCharacteristicGroups() const { return mCharacteristicGroups; }
    int32_t GetFilterItemCount() const { return mFilterItemCount; }
    int32_t GetAllPresetsItemCount() const { return mAllPresetsItemCount; }

private:
    bool MatchesCurrent(const PresetMenuItem& item) const;
    bool IsFilteredState(IPresetMenuSource& browser) const;

    IPresetMenuContext* mContext;
    int32_t mPresetMode;
    bool mDisplayMultiChild;
    int32_t mProductId = 60;
    int32_t mPackMode = 2;
    bool mShowFilterMenu = true;
    juce::Component* mAnchor = nullptr;
    int32_t mAnchorWidth = 0;
    bool mShowSubtypes = false;
    bool mCircular;
    std::vector<CharacteristicGroup> mCharacteristicGroups;
    std::vector<std::string> mSubtypeTypes;
    bool mPreserveTypeOrder = false;
    PresetDataId mCurrent;
    int32_t mCurrentChildIndex = 0;
    std::vector<PresetMenuItem> mItems;
    int32_t mListPosition = 0;
    int32_t mFilterItemCount = 0;
    int32_t mAllPresetsItemCount = 0;
};

} // namespace Korvane::JuceKorvaneLib
