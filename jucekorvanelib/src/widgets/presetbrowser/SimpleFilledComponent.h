#pragma once
// The list of names shown as a row or a grid of toggle buttons: the filter
// lists of the preset browser, the row of active filters and the editable
// lists derive from it. The list owns one item button per name, lays them out
// from a few options of its GUI element (a grid of a fixed number of items
// per row, optionally scrolled a few rows at a time, or rows that flow and
// wrap), keeps the selection in the toggle state of the buttons, moves the
// keyboard focus between its items with the arrow keys (or lets Tab visit
// every item) and talks to the rest of the GUI through named signals and
// slots only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/PresetBrowser/SmartFilledController.h"
#include "jucekorvanelib/actions/AccessibilityLayer.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class EditableButton;
class MessagePopup;
class TextInputPopup;
namespace DeclarativeUI {
class SShared;
}

class SimpleFilledComponent : public DeclarativeUI::SmartComponent,
                              public DeclarativeUI::ISmartComponentListener,
                              public IFilterListView,
                              public DeclarativeUI::IFilledListAccessibility
{
public:
    static constexpr uint32_t kNoColour = DeclarativeUI::SmartComponent::kNoColour;
    static constexpr const char* kAddElementName = " + ";
    static constexpr const char* kArrowKeysHint = ", use arrow keys to navigate through.";
    static constexpr const char* kTabHint = ", use tab to navigate through.";

    enum NotMatching : int
    {
        kShowNotMatching = 0,
        kObscureNotMatching = 1,
        kHideNotMatching = 2,
    };

    // What the element's attributes (or its predefined style's) give.
    struct Options
    {
        int itemHeight = 0;
        int elemByRow = 0;
        int maxRows = 0;
        int padding = 0;
        bool bottomPadding = false;
        int itemCornerSize = 0;
        int itemBorderThickness = 0;
        uint32_t itemActiveColour = kNoColour;
        uint32_t itemBgColour = kNoColour;
        uint32_t itemHoverColour = kNoColour;
        uint32_t hoverActiveColour = kNoColour;
        uint32_t itemDisableColour = kNoColour;
        uint32_t itemBgDisableColour = kNoColour;
        uint32_t itemBorderDisableColour = kNoColour;
        uint32_t textColourHover = kNoColour;
        uint32_t textColourActive = kNoColour;
        uint32_t borderColourActive = kNoColour;
        uint32_t borderHoverColour = kNoColour;
        uint32_t titleTextColour = kNoColour;
        uint32_t titleTextSelectedColour = kNoColour;
        std::string imgOn, imgOff, imgOnHover, imgOffHover, imgDisable;
        std::string defaultSelected;
        bool lastElement = false;
        std::string lastElementName;
        int notMatching = kObscureNotMatching;
        bool multipleSelectionUsingCommand = true;
        int nbCharBeforeEllipsize = 0;
        bool dynamicWidth = false;
        bool displayTitleOutOfElement = false;
        std::string titleBounds;
        float titleFontSizeRatio = 1.0f;
        int titleJustification = 36;
        bool isTitleButton = false;
        bool elementResize = false;
        std::string elementBounds;
        std::string imagePath;
        std::string imageType = "png";
        bool separator = false;
        uint32_t separatorColour = kNoColour;
        bool cross = false;
        float highlightAlpha = 0.6f;
        bool previewPanel = false;
        bool closeOnClick = true;
        bool adaptToChildrenWidth = false;
        // The glyph every item button shows, when the element gives any of
        // the icon attributes ("icon-font", "icon-text", ...).
        std::optional<Button::IconAttributes> icon;
    };

    // Throws CException "Attribute (item-h) required not defined" without
    // an item height.
    static Options ReadOptions(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    // "simplefilledcomponent".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    // Four comma-separated integers x, y, w, h; any other text gives none.
    static std::vector<int> ParseBounds(const std::string& text);

    SimpleFilledComponent(const std::string& name, const Options& options);
    ~SimpleFilledComponent() override;

    // ---- the list's operations ----
    virtual std::vector<std::string> GetSelectedNames() const;
    virtual std::vector<std::string> GetAllNames() const;
    virtual bool IsNameMatching(const std::string& name) const;
    virtual bool IsNameSelected(const std::string& name) const;
    virtual bool IsNameDisabled(const std::string& name) const;
    virtual void CommitAddedName(const std::string& name);
    virtual void FocusFirstItem(bool forward);
    virtual void FocusList();
    virtual void FillWithNames(const std::vector<std::string>& names, bool trackChanges, bool clearChanges);
    virtual void SetItemCount(size_t count);
    // Throws std::out_of_range for an index beyond the buttons.
    virtual void UpdateItem(size_t index);
    virtual void HighlightItem(size_t index);
    virtual void ScrollToItem(size_t index);
    virtual void UpdateLayout();
    virtual std::string GetAddElementName() const { return kAddElementName; }
    virtual void SetNameSelected(bool selected, const std::string& name, bool additive, bool notify);
    virtual void SetNamesSelected(const std::vector<std::string>& names, bool additive, bool notify);
    virtual void ClearSelection(bool refilter);
    virtual juce::Colour GetItemBackgroundColour(size_t index, bool selected) const;
    virtual std::string GetItemImagePath(const std::string& name, bool hover, bool useDefault);
    virtual void PlaceItemExtras(size_t index);
    virtual void UpdateItemExtras(EditableButton& button, const std::string& name, bool selected, bool matching);

    void SelectNames(const std::vector<std::string>& names, bool notify);
    // Throws std::out_of_range for an index beyond the buttons.
    void SetItemText(size_t index, const std::string& name);
    void PlaceSeparators();
    void ClearHighlight();
    void HandleItemClick(DeclarativeUI::SmartComponent* component);
    void MoveFocus(bool forward);
    void ScrollRows(bool forward);
    // Throws for a text that is not a hexadecimal number.
    void SetTextColourActive(const std::string& text);
    int LayoutGrid(int perRow);
    int LayoutFlow();
    void SetShowSelectedOnlyState(bool only);
    void SetItemInputRestriction(const std::string& allowedCharacters);
    std::set<std::string> GetVisibleNames() const;

    // ---- state read by owners and tests ----
    const Options& GetOptions() const { return mOptions; }
    size_t GetItemCount() const { return mItemCount; }
    size_t GetButtonCount() const { return mItemButtons.size(); }
    EditableButton* GetItemButton(size_t index) const;
    // The item showing that text (first match), else null.
    EditableButton* FindItem(const std::string& name) const;
    int IndexOfButton(const juce::Component* c) const;
    size_t GetRowCount() const { return mRowCount; }
    int GetFirstVisibleIndex() const { return mFirstVisibleIndex; }
    bool IsShowingAll() const { return mShowAll; }
    size_t GetFocusedIndex() const { return mFocusedIndex; }
    int GetHighlightedIndex() const { return mHighlightValid ? mHighlightedIndex : -1; }
    bool IsArrowKeysNavigation() const { return mArrowKeysNavigation; }
    // Arrow-key mode makes the list one Tab stop (its items leave its
    // layer); tab mode makes each item one (they join the layer after it).
    void SetArrowKeysNavigation(bool on) override;
    // The suffix of the titles given from now on and of the items shown.
    void SetItemAccessibilitySuffix(const std::string& suffix) override;
    // In tab mode, inserts the item buttons that are not yet in the list's
    // layer after the list (and after the buttons already there), in display
    // order; with arrow keys the items stay out of the layer.
    void JoinAccessibilityLayer() override;
    const std::string& GetItemAccessibilitySuffix() const { return mItemAccessibilitySuffix; }
    void SetConsumeTabFromItems(bool on) { mConsumeTabFromItems = on; }
    void SetCommandMultiSelectEnabled(bool on) { mCommandMultiSelectEnabled = on; }
    bool IsShowingSelectedOnly() const { return mShowSelectedOnly; }
    void SetLastItemSelectedWidth(int w) { mLastItemSelectedWidth = w; }
    int GetLastItemSelectedWidth() const { return mLastItemSelectedWidth; }
    const std::vector<std::pair<std::string, bool>>& GetPendingChanges() const { return mPendingChanges; }
    bool IsTrackingChanges() const { return mTrackChanges; }
    void AddPendingChange(const std::string& name, bool selected);
    bool IsInitialised() const { return mInitialised; }
    float GetListScale() const { return mScale; }
    // The i-th drawable the items take from the list.
    const IDrawable& GetItemDrawable(size_t i) const { return *mItemDrawables.at(i); }
    // The separator components between grid rows.
    size_t GetSeparatorCount() const { return mSeparators.size(); }
    DeclarativeUI::SmartComponent* GetSeparator(size_t row) const;
    // The title child of an item (drawn outside the item), else null.
    juce::Component* GetItemTitle(size_t index) const;
    // The popups found once the GUI is loaded: the message popup is
    // required, the text-input popup may be missing (null).
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    TextInputPopup* GetTextInputPopup() const { return mTextInputPopup; }
    // The build whose components hold the popups; without one they are
    // looked up in the process-wide table.
    void SetBuildContext(DeclarativeUI::SShared* shared) { mShared = shared; }

    // ---- IFilterListView: how a filter category drives the list ----
    void FillWithNames(const std::vector<std::string>& names, int32_t row, bool reset) override;
    void HighlightItem(int32_t index, float value) override;
    void ScrollToItem(int32_t index) override;
    void UpdateItem(int32_t index) override;
    void SetShowSelectedOnly(bool only) override { SetShowSelectedOnlyState(only); }
    void SetListVisible(bool visible) override { setVisible(visible); }
    bool IsListShowing() const override { return isShowing(); }
    // A list keeps its items in step while its page or panel is hidden.
    bool UpdatesWhileHidden() const override { return true; }
    std::string GetItemImagePath(const std::string& name, bool hovered) override
    {
        return GetItemImagePath(name, hovered, true);
    }
    // The "image-path" option as the image manager resolves it (empty when
    // the option is).
    std::string GetImageFolder() const override;
    // A category's panel open state is the list's on/off state.
    void SetOpenState(bool open) override { SetSelected(open); }
    // Out of its toolkit parent, not destroyed (its owner keeps it).
    void RemoveFromParent() override;
    // Sends "UpdateListenersColor" with the title colour of the selection.
    void UpdateListenersColour() override;
    void HideParent() override;
    bool IsItemDisabled(const std::string& name) const override { return IsNameDisabled(name); }

    // ---- SmartComponent ----
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateChildrenBounds() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    // ---- the item buttons' events ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component) override;

protected:
    // The list's border thickness as its items take it: at least 0.1 when
    // positive, none without the list's border option.
    float ItemBorderThickness() const;
    // Runs a slot body; anything it throws is logged and leaves the list as
    // it was before the call.
    template <class F>
    void RunSlot(const char* name, F&& body);
    void SetUpItemButton(EditableButton& button);
    // The list's size as the nearest declarative ancestor keeps it for its
    // own layout (the height alone while the width stays).
    void PlaceInParent(int width, int height);
    void ApplyItemColours(EditableButton& button);
    bool IsSpecialName(const std::string& name) const;
    bool IsLastElementItem(const juce::Component* c) const;
    int VisibleItemCount() const;
    int LastVisibleIndex() const;
    // Bounds read from "title-bounds" / "element-bounds" (empty when absent
    // or malformed).
    const std::vector<int>& GetTitleBounds() const { return mTitleBounds; }
    const std::vector<int>& GetElementBounds() const { return mElementBounds; }
    bool HasWindow() const { return mFirstVisibleIndex != -1 && !mShowAll && mOptions.maxRows >= 1; }

    Options mOptions;
    std::vector<std::unique_ptr<EditableButton>> mItemButtons;
    size_t mItemCount = 0;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mSeparators;
    std::map<size_t, std::unique_ptr<juce::Component>> mTitles;
    size_t mRowCount = 0;
    int mFirstVisibleIndex = -1;
    bool mShowAll = true;
    bool mArrowKeysNavigation = true;
    size_t mFocusedIndex = 0;
    bool mConsumeTabFromItems = true;
    bool mCommandMultiSelectEnabled = true;
    std::string mItemAccessibilitySuffix = kArrowKeysHint;
    std::string mAllowedCharacters;
    int mMaxInputLength = 0;
    float mScale = 1.0f;
    bool mInitialised = false;
    bool mTrackChanges = false;
    std::vector<std::pair<std::string, bool>> mPendingChanges;
    int mHighlightedIndex = 0;
    bool mHighlightValid = false;
    bool mShowSelectedOnly = false;
    int mLastItemSelectedWidth = 0;
    std::unordered_map<std::string, std::string> mImagePathCache;
    std::vector<std::unique_ptr<IDrawable>> mItemDrawables;
    DeclarativeUI::SShared* mShared = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    TextInputPopup* mTextInputPopup = nullptr;
    juce::Component::SafePointer<juce::Component> mZoomable;
    bool mInLayout = false;
    bool mUpdatingItem = false;
    std::vector<int> mTitleBounds;
    std::vector<int> mElementBounds;

    boost::signals2::signal<void(const std::string&, int)> mAddOrRemoveNames;
    boost::signals2::signal<void(const std::string&)> mSelectedNames;
    boost::signals2::signal<void()> mElementClicked;
    boost::signals2::signal<void(const std::string&)> mElementClickedString;
    boost::signals2::signal<void()> mLastAdditionalElementClicked;
    boost::signals2::signal<void(const std::string&)> mUpdateListenersColor;
    boost::signals2::signal<void(int)> mIsEmpty;
    boost::signals2::signal<void()> mReorganized;
    boost::signals2::signal<void(const std::string&)> mComponentChanged;
    boost::signals2::signal<void(int)> mDisablePrevious;
    boost::signals2::signal<void(int)> mDisableNext;
    boost::signals2::signal<void(int)> mHideSeeAll;
};

}  // namespace Korvane::JuceKorvaneLib
