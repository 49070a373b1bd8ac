#pragma once
// The filters in force in the preset browser, each a category and a value
// with the action that applies or withdraws it, and the list of them that
// the browser controller keeps in step with its filter categories and shows
// in the browser's row of active filters. The suggestions of the search bar
// carry the same record.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;
class IFilterListView;
class SoundStoreController;

enum class FilterCategory : int64_t
{
    Instrument = 0,
    Type = 1,
    Subtype = 2,
    Style = 3,
    Bank = 4,
    StoreBank = 5,
    StorePreset = 6,
    Designer = 7,
    Artist = 8,
};

// The category's display name (SearchFilterTypeToString); throws
// std::runtime_error "Invalid filter type conversion." outside 0 .. 8.
std::string GetFilterCategoryName(int64_t category);

struct ActiveFilter
{
    using Action = void (*)(const std::string& value, DatabaseBrowserController* controller,
                            SoundStoreController* store);

    // Throws std::runtime_error "Filter callback not found" for a category
    // without an action.
    ActiveFilter(FilterCategory category, std::string value, DatabaseBrowserController* controller,
                 SoundStoreController* store);
    // Applies the value, or withdraws it when it is applied.
    void Run() const;

    FilterCategory category;
    std::string value;
    Action action = nullptr;
    DatabaseBrowserController* controller = nullptr;
    SoundStoreController* store = nullptr;
};

// The row that shows the list; it hands itself over when the browser binds.
class IActiveFiltersView
{
public:
    virtual ~IActiveFiltersView() = default;
    virtual void ShowActiveFilters(const std::vector<std::string>& names) = 0;
    // The list whose entries the row shows and removes.
    virtual void SetActiveFilterList(class ActiveFilterList* list) = 0;
};

class ActiveFilterList
{
public:
    explicit ActiveFilterList(DatabaseBrowserController* controller = nullptr) : mController(controller) {}

    // False when an entry of that category and value exists.
    bool Add(ActiveFilter filter);
    // Runs the entry's action when asked, then drops the entry (unless the
    // action's own refresh already did).
    void Remove(size_t index, bool runAction);
    // Follows the filter categories: values no longer offered or selected
    // drop out, newly selected ones are added at the end; the row is filled.
    void Refresh();
    void SyncCategory(IFilterListView* view, FilterCategory category);
    void Clear() { mEntries.clear(); }

    const std::list<ActiveFilter>& GetEntries() const { return mEntries; }
    std::vector<std::string> GetNames() const;
    void SetController(DatabaseBrowserController* controller) { mController = controller; }
    DatabaseBrowserController* GetController() const { return mController; }
    void SetStore(SoundStoreController* store) { mStore = store; }
    SoundStoreController* GetStore() const { return mStore; }
    void SetComponent(IActiveFiltersView* component) { mComponent = component; }
    IActiveFiltersView* GetComponent() const { return mComponent; }

private:
    std::list<ActiveFilter> mEntries;
    DatabaseBrowserController* mController = nullptr;
    SoundStoreController* mStore = nullptr;
    IActiveFiltersView* mComponent = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
