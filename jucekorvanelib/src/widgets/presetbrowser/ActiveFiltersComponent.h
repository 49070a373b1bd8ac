#pragma once
// The row of the filters in force: one button per active filter, which
// removes that filter when pressed, and a last element that clears them all.
// The row mirrors the browser controller's active filter list; a suggestion
// of the search bar is one such filter offered before it applies.
#include <functional>
#include <string>
#include <vector>

#include "jucekorvanelib/PresetBrowser/ActiveFilterList.h"
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"

namespace Korvane::JuceKorvaneLib {

class ActiveFiltersComponent : public SimpleFilledComponent, public IActiveFiltersView
{
public:
    static constexpr const char* kItemSuffix =
        ": Active filter, press Enter to remove it or arrow keys to navigate through other active filters.";
    // The cross glyph of the icon font.
    static constexpr const char* kCrossGlyph = "\xEE\xA4\x85";

    ActiveFiltersComponent(const std::string& name, const Options& options);
    // "activefilterscomponent".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    ActiveFilterList* GetActiveFilterList() const { return mActiveFilterList; }

    // ---- IActiveFiltersView ----
    void ShowActiveFilters(const std::vector<std::string>& names) override { FillWithNames(names, false, true); }
    void SetActiveFilterList(ActiveFilterList* list) override { mActiveFilterList = list; }

    // ---- the list ----
    bool IsNameSelected(const std::string& name) const override { return (void)name, true; }
    void UpdateItemExtras(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    bool keyPressed(const juce::KeyPress& key) override;
    // The clear-all element hides when it stands alone.
    void UpdateLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component) override;

private:
    bool IsClearAllItem(const juce::Component* c) const;
    IPresetBrowserView* Browser() const;

    ActiveFilterList* mActiveFilterList = nullptr;
};

// One suggestion of the search bar: pressing it applies its filter. The
// suggestions drop-down places it, numbers it and colours it.
class SearchResultComponent : public DeclarativeUI::SmartComponent
{
public:
    // What a press does with the result's index (the search bar applies the
    // result); without one the filter runs itself.
    using Apply = std::function<void(int index)>;
    // Keys the suggestion does not take itself (the drop-down's arrows).
    using KeyHandler = std::function<bool(const juce::KeyPress& key)>;

    // Throws std::runtime_error for a category above 8.
    SearchResultComponent(FilterCategory category, const std::string& value, int index,
                          DatabaseBrowserController* controller, SoundStoreController* store, Apply apply = {});

    const ActiveFilter& GetFilter() const { return mFilter; }
    const std::string& GetValue() const { return mFilter.value; }
    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    void SetKeyHandler(KeyHandler keys) { mKeys = std::move(keys); }

    // The colours the suggestions' dialog hands over: the text colour, a
    // second colour, and the item's own background, shown while it is the
    // dialog's selected suggestion (white, 0xFFFFFF, stands for none).
    struct Colours
    {
        juce::Colour text;
        juce::Colour second;
        juce::Colour own;
    };
    // The text takes the text colour.
    void SetItemColours(const Colours& colours);
    const Colours& GetItemColours() const { return mColours; }
    // The own background; transparent when none was handed over.
    juce::Colour GetOwnBackground() const;

    // A rounded background under the text (transparent: none).
    void SetItemBackground(juce::Colour colour);
    juce::Colour GetItemBackground() const { return mBackground; }
    void SetItemTextColour(juce::Colour colour);
    juce::Colour GetItemTextColour() const;
    void SetItemCornerSize(float size) { mItemCornerSize = size; }

    void mouseDown(const juce::MouseEvent& e) override;
    // Return applies the suggestion; other keys go to the key handler.
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void PaintContent(juce::Graphics& g) override;

private:
    // Its accessibility handler: a button whose press applies the suggestion.
    class SearchResultComponentAH;

    void Press();

    ActiveFilter mFilter;
    int mIndex = 0;
    Apply mApply;
    KeyHandler mKeys;
    juce::Colour mBackground;
    Colours mColours;
    float mItemCornerSize = 0.0f;
};

}  // namespace Korvane::JuceKorvaneLib
