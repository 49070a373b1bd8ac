#pragma once
// The drop-down under the preset browser's search field: one row per
// category of suggestions (types, subtypes, styles, banks, the sound
// store), each suggestion a button that applies its filter, walked with the
// arrow keys. The dialog runs the suggestion statements itself.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/PresetBrowser/ActiveFilterList.h"
#include "jucekorvanelib/PresetBrowser/SearchSuggestions.h"
#include "jucekorvanelib/widgets/presetbrowser/ActiveFiltersComponent.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;
class IPresetManager;
class SmartSearchBarPresetBrowser;
class SoundStoreController;

class SearchResultDialog : public DeclarativeUI::SmartComponent, private juce::FocusChangeListener
{
public:
    static constexpr int kItemSpacing = 10;
    static constexpr int kItemExtraWidth = 30;
    static constexpr int kWidthPerCharacter = 16;
    static constexpr int kItemCornerSize = 10;
    static constexpr int kItemHeight = 45;
    static constexpr float kItemFontHeight = 28.0f;

    struct Colours
    {
        juce::Colour itemBackground;
        juce::Colour itemText;
        juce::Colour itemTextActive;
    };

    // Throws std::runtime_error "The preset Browser Controller hasn't been
    // created yet" without a browser controller.
    // Without a database controller (a browser controller over no preset
    // database) nothing is ever proposed.
    SearchResultDialog(const std::string& name, DatabaseBrowserController* controller, SoundStoreController* store,
                       const Colours& colours, int resultWidth);
    ~SearchResultDialog() override;

    // "search-result-dialog".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    void SetSearchBar(SmartSearchBarPresetBrowser* bar) { mSearchBar = bar; }
    SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar; }

    // Fills the rows with the suggestions for the text and shows them at
    // (x, y) of the parent, `width` wide; closes when none fits.
    void ShowResults(const std::string& text, int x, int y, int width);
    void Close();
    void UpdateResultColours();
    void SelectNextResult();
    void SelectPreviousResult();
    void SelectNextCategoryRow();
    void SelectPreviousCategoryRow();
    // The selection is dropped (none selected) and the items recoloured.
    void ClearSelection();

    bool IsOpen() const { return mOpen; }
    const std::vector<SearchResultComponent*>& GetItems() const { return mItems; }
    SearchResultComponent* GetItem(int64_t index) const;
    // The selected item, null for none.
    SearchResultComponent* GetSelectedItem() const;
    int64_t GetSelectedIndex() const { return mSelectedIndex; }
    int GetVisibleZoneCount() const { return mVisibleZones; }
    DeclarativeUI::SmartComponent* GetZone(int slot) const { return mZones[static_cast<size_t>(slot)]; }
    DeclarativeUI::SmartComponent* GetResultContainer(int slot) const
    {
        return mResults[static_cast<size_t>(slot)];
    }

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    // Hidden until there is something to propose.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void Hide() override { Close(); }
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void globalFocusChanged(juce::Component* focused) override;
    // The colours each suggestion is handed when it is made.
    SearchResultComponent::Colours ItemColours() const;
    void Select(int64_t index);
    void LayOutZones();
    // The row of a suggestion.
    static int SlotOf(const SearchResultComponent& item);

    bool mOpen = false;
    DatabaseBrowserController* mController = nullptr;
    SoundStoreController* mStore = nullptr;
    SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    std::array<DeclarativeUI::SmartComponent*, SearchSuggestions::kResultSlotCount> mResults{};
    std::array<DeclarativeUI::SmartComponent*, SearchSuggestions::kResultSlotCount> mZones{};
    std::vector<SearchResultComponent*> mItems;
    int64_t mSelectedIndex = -1;
    bool mHasSelection = false;
    int mVisibleZones = 0;
    int mZoneHeight = 0;
    Colours mColours;
    int mResultWidth = 0;
    bool mLoaded = false;
};

}  // namespace Korvane::JuceKorvaneLib
