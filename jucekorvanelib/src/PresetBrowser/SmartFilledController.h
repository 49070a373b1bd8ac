#pragma once
// The filter categories of the preset browser (banks, types, subtypes,
// styles, instruments, sound designers, artists): the names each offers,
// the user's selection, the names that still lead to presets under the
// other categories' selections, and the condition its selection puts on the
// preset rows. The lists that show a category are reached through
// IFilterListView.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;
class SmartFilledController;
namespace DeclarativeUI {
class SmartComponent;
}

// A list, grid or home-panel widget bound to a filter category.
class IFilterListView
{
public:
    virtual ~IFilterListView() = default;
    // Shows the names, scrolled to `row`; `reset` forgets the old rows.
    virtual void FillWithNames(const std::vector<std::string>& names, int32_t row, bool reset) = 0;
    virtual void HighlightItem(int32_t index, float value) { (void)index, (void)value; }
    virtual void ScrollToItem(int32_t index) { (void)index; }
    virtual void UpdateItem(int32_t index) { (void)index; }
    virtual void SetShowSelectedOnly(bool only) { (void)only; }
    virtual void SetOpenState(bool open) { (void)open; }
    virtual void SetListVisible(bool visible) { (void)visible; }
    virtual bool IsListShowing() const { return true; }
    // The widget keeps its rows up to date while hidden.
    virtual bool UpdatesWhileHidden() const { return false; }
    // The image file shown above an item (empty: none).
    virtual std::string GetItemImagePath(const std::string& name, bool hovered)
    {
        return (void)name, (void)hovered, std::string();
    }
    // The widget's image folder option, resolved (empty: no images).
    virtual std::string GetImageFolder() const { return {}; }
    virtual void UpdateListenersColour() {}
    // The widget leaves its parent (it is not destroyed).
    virtual void RemoveFromParent() {}
    // Hides the widget's parent (a category not in use).
    virtual void HideParent() {}
    // The item of that name cannot be used (it or a parent is disabled).
    virtual bool IsItemDisabled(const std::string& name) const { return (void)name, false; }
    // The category that fills the widget from now on; false for a widget
    // that takes none (it is no filter list).
    virtual bool BindController(SmartFilledController* controller) { return (void)controller, false; }
};

// What configures one category.
struct FilterTableInfo
{
    std::string table;
    std::string column;  // column of Preset_Id holding the item's key_id
    std::string displayName;
    std::string alias;
    std::string conditionColumn;
    std::string conditionValue;
    int32_t conditionOperator = 0;  // 0 " = ", 1 " != ", other: none
    bool sortItems = true;
    bool multiSelect = false;
};

class SmartFilledController
{
public:
    static constexpr const char* kAllItem = "All";

    SmartFilledController() = default;
    virtual ~SmartFilledController() = default;
    SmartFilledController(const SmartFilledController&) = delete;
    SmartFilledController& operator=(const SmartFilledController&) = delete;

    virtual void Init(const FilterTableInfo& info, DatabaseBrowserController* owner);
    virtual void RemoveComponent(IFilterListView* view);
    virtual void ClearComponents();
    virtual SqlPiece BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where, const std::string& alias,
                                     const SqlPiece& extraColumns, const std::string& prefix) const;
    virtual void FillItems(const SqlPiece& sql, bool pruneSelection);
    virtual void SortItems(std::vector<std::string>& list) const;
    virtual std::string GetItemImagePath(const std::string& name);
    // A widget's click on an item; `ctrlHeld` adds to the selection panel-wise.
    virtual void OnItemClicked(bool closePopup, bool ctrlHeld);
    // A list that previews its items instead of selecting them: the clicked
    // item's table name (a product's display name mapped back to its table
    // name), description and image go to the browser's description view,
    // with the item's place on the screen and in its row. Nothing for a
    // null item.
    virtual void ShowItemDescription(DeclarativeUI::SmartComponent* item, float size, bool firstInRow,
                                     bool lastInRow);
    virtual void ClearSelection(bool notify);
    virtual void RefreshComponents();
    virtual void NotifySelectionChanged();
    virtual void SetHighlightedIndex(int32_t index, float value);
    virtual void ToggleHighlightedItem();
    virtual std::vector<int32_t> GetShownIndices() const;
    virtual std::vector<std::string> GetShownItems() const;
    virtual std::vector<int32_t> GetMatchingIndices() const;
    virtual int32_t GetNextShownIndex(int32_t index, int32_t step, bool clampStep) const;
    virtual std::string GetItemName(int32_t index) const;
    virtual void OnSelectionReplaced() {}
    virtual int32_t IndexOfItem(const std::string& name) const;
    // The selection's condition on the preset rows; joins it needs go to
    // `joins`.
    virtual void BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins);

    void AddComponent(IFilterListView* view);
    // A name the user typed into a list: a new item, matching and selected;
    // every widget is filled again.
    void CommitAddedItem(const std::string& name);
    DatabaseBrowserController* GetOwner() const { return mOwner; }
    void SetHomeView(IFilterListView* view) { mHomeComponent = view; }
    void SetOpen(bool open);
    void SetShowAllItem(bool show, bool outsideList);
    void ToggleItem(const std::string& name, bool additive, bool notify);
    void SetSelectedItems(const std::vector<std::string>& names, bool notify);
    std::vector<std::string> GetSelectedItems() const { return {mSelectedItems.begin(), mSelectedItems.end()}; }
    size_t GetSelectedCount() const { return mSelectedItems.size(); }
    void SetMatchingItems(const std::set<std::string>& names);
    bool IsMatching(const std::string& name) const { return mMatchingItems.count(name) != 0; }
    bool IsItemShown(const std::string& name, bool allowEmpty) const;
    void BuildKeyCondition(const std::string& separator, SqlPiece& condition, const std::vector<std::string>& names);

    const FilterTableInfo& GetInfo() const { return mInfo; }
    const std::vector<std::string>& GetItems() const { return mItems; }
    const std::set<std::string>& GetMatchingItems() const { return mMatchingItems; }
    const std::map<std::string, std::string>& GetDescriptions() const { return mDescriptions; }
    const std::vector<IFilterListView*>& GetComponents() const { return mComponents; }
    int32_t GetHighlightedIndex() const { return mHighlightedIndex; }

    bool isEnabled = true;
    bool isOpen = true;
    bool isShown = true;
    bool listAllItems = false;
    bool showEmptyName = true;
    bool wrapNavigation = false;
    bool useDisplayName = false;

protected:
    // Steps over a list as GetNextShownIndex does over the items.
    int32_t NextShownIndexIn(const std::vector<std::string>& list, int32_t index, int32_t step,
                             bool clampStep) const;
    // Runs a query of the category (nothing without owner); false on failure.
    bool Query(const SqlPiece& sql, const Database::RowReader& reader) const;
    void FillView(IFilterListView* view, const std::vector<std::string>& names) const;
    bool HasAllItem() const { return mHasAllItem; }
    bool AllItemOutsideList() const { return mAllItemOutsideList; }

    DatabaseBrowserController* mOwner = nullptr;
    std::vector<IFilterListView*> mComponents;
    IFilterListView* mHomeComponent = nullptr;
    FilterTableInfo mInfo;
    bool mHasAllItem = false;
    bool mAllItemOutsideList = false;
    int32_t mHighlightedIndex = -1;
    std::vector<std::string> mItems;
    std::set<std::string> mSelectedItems;
    std::set<std::string> mMatchingItems;
    std::map<std::string, std::string> mDescriptions;
};

// Types: canonical order, subtypes in the condition, a new type clears the
// subtypes.
class FilterTypesController : public SmartFilledController
{
public:
    void SortItems(std::vector<std::string>& list) const override;
    void RefreshComponents() override;
    void OnSelectionReplaced() override;
    void BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins) override;
};

// Subtypes grouped by type, one widget per type.
class FilterSubtypesController : public SmartFilledController
{
public:
    void RemoveComponent(IFilterListView* view) override;
    void ClearComponents() override;
    void FillItems(const SqlPiece& sql, bool pruneSelection) override;
    void RefreshComponents() override;
    void SetHighlightedIndex(int32_t index, float value) override;
    std::vector<int32_t> GetShownIndices() const override;
    int32_t GetNextShownIndex(int32_t index, int32_t step, bool clampStep) const override;
    std::string GetItemName(int32_t index) const override;

    void AddTypeComponent(const std::string& type, IFilterListView* view);
    std::vector<std::string> GetSubtypesOfType(const std::string& type) const;
    const std::vector<std::pair<std::string, std::vector<std::string>>>& GetSubtypeGroups() const
    {
        return mSubtypeGroups;
    }
    // The lists of each type's subtypes, in the order they were added.
    const std::vector<std::pair<std::string, IFilterListView*>>& GetGroupComponents() const
    {
        return mGroupComponents;
    }

private:
    // The subtypes of the first selected type; false when no type is selected.
    bool FirstTypeSubtypes(std::vector<std::string>& list) const;

    std::vector<std::pair<std::string, IFilterListView*>> mGroupComponents;
    std::vector<std::pair<std::string, std::vector<std::string>>> mSubtypeGroups;
};

// Styles, genres and characteristics: grouped by characteristic type,
// every selected name must match.
class FilterCharacteristicsController : public SmartFilledController
{
public:
    void ClearComponents() override;
    SqlPiece BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where, const std::string& alias,
                             const SqlPiece& extraColumns, const std::string& prefix) const override;
    void FillItems(const SqlPiece& sql, bool pruneSelection) override;
    void RefreshComponents() override;
    void SetHighlightedIndex(int32_t index, float value) override;
    std::vector<int32_t> GetShownIndices() const override;
    std::vector<std::string> GetShownItems() const override;
    int32_t GetNextShownIndex(int32_t index, int32_t step, bool clampStep) const override;
    std::string GetItemName(int32_t index) const override;
    int32_t IndexOfItem(const std::string& name) const override;
    void BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins) override;

    // The group of a widget is the last word of its name.
    void AddGroupComponent(const std::string& name, IFilterListView* view);
    std::vector<std::string> GetGroupItems(const std::string& group) const;
    const std::map<std::string, std::vector<std::string>>& GetGroups() const { return mGroupItems; }
    // The lists of each group, in the order they were added.
    const std::vector<std::pair<std::string, IFilterListView*>>& GetGroupComponents() const
    {
        return mGroupComponents;
    }

    std::string activeGroup;

private:
    std::vector<std::pair<std::string, IFilterListView*>> mGroupComponents;
    std::map<std::string, std::vector<std::string>> mGroupItems;
};

// Instruments: display names, aliased instruments left out, "Multi".
class FilterVariationsController : public SmartFilledController
{
public:
    static constexpr const char* kMultiItem = "Multi";
    SqlPiece BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where, const std::string& alias,
                             const SqlPiece& extraColumns, const std::string& prefix) const override;
    std::string GetItemImagePath(const std::string& name) override;
    void BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins) override;
};

// Sound designers: by number of presets, small designers left out.
class FilterDesignersController : public SmartFilledController
{
public:
    static constexpr int32_t kMinimumPresets = 15;
    void FillItems(const SqlPiece& sql, bool pruneSelection) override;
    void SortItems(std::vector<std::string>& list) const override;

private:
    std::vector<std::pair<std::string, int32_t>> mDesignerCounts;
};

// Banks: fixed order, bank images, "Factory" alone leaves the home widget
// empty.
class PacksController : public SmartFilledController
{
public:
    SqlPiece BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where, const std::string& alias,
                             const SqlPiece& extraColumns, const std::string& prefix) const override;
    void FillItems(const SqlPiece& sql, bool pruneSelection) override;
    std::string GetItemImagePath(const std::string& name) override;
    void RefreshComponents() override;

    void SetHomeComponent(IFilterListView* view);
    // Takes the item list another banks category read with the same query.
    void FillItemsLike(const PacksController& other);
    const std::map<std::string, int32_t>& GetPackProductIds() const { return mPackProductIds; }
    const std::string& GetIconsFolder() const { return mIconsFolder; }

protected:
    void SetPackProductIds(std::map<std::string, int32_t> ids, std::string iconsFolder)
    {
        mPackProductIds = std::move(ids);
        mIconsFolder = std::move(iconsFolder);
    }

private:
    std::vector<std::string> HomeItems() const;

    std::map<std::string, int32_t> mPackProductIds;
    std::string mIconsFolder;
};

// The case-insensitive order of the filter lists.
bool FilterNameLess(const std::string& a, const std::string& b);

}  // namespace Korvane::JuceKorvaneLib
