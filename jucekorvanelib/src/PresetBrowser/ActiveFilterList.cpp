/*
 * Keeps one ordered list of the filters in force and reconciles it with what the category
 * controllers report as offered and selected. Each entry carries a plain function chosen from its
 * category: it toggles the value in the preset browser or opens a pack's page in the store.
 * Control runs both ways: Remove can run an entry's action, whose refresh may re-enter the list,
 * while Refresh walks the categories through SyncCategory and then hands the names to the row.
 * Code that runs an action therefore has to expect the entries to have changed when it returns.
 */
#include "jucekorvanelib/PresetBrowser/ActiveFilterList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "jucekorvanelib/MultiColumnBrowser/SearchFilterType.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// StoreBank and StorePreset fall to the default and give null, as does a null controller, so
// callers must test the result. Those two categories have no selection to follow.
SmartFilledController* CategoryController(FilterCategory category, DatabaseBrowserController* c)
{
    if (c == nullptr)
        return nullptr;
    switch (category) {
    case FilterCategory::Instrument: return &c->GetVariationsController();
    case FilterCategory::Type: return &c->GetTypesController();
    case FilterCategory::Subtype: return &c->GetSubtypesController();
    case FilterCategory::Style: return &c->GetCharacteristicsController();
    case FilterCategory::Bank: return &c->GetPacksController();
    case FilterCategory::Designer: return &c->GetDesignersController();
    case FilterCategory::Artist: return &c->GetArtistsController();
    default: return nullptr;
    }
}

// The category is a template argument because Action is a plain function pointer with no room for
// captured state. The same call applies and withdraws, since it toggles.
template <FilterCategory C>
void ToggleInCategory(const std::string& value, DatabaseBrowserController* controller, SoundStoreController*)
{
    if (SmartFilledController* category = CategoryController(C, controller))
        category->ToggleItem(value, true, true);
}

// The store comes up with the pack's page (and the preset chosen in it).
void SelectStorePack(const std::string& name, SoundStoreController* store, const std::string& preset = {})
{
    // An unknown name leaves the store as it is, and the search ends with the first match so the
    // page is opened once.
    for (const PurchasablePackInfo& pack : store->GetPurchasablePacks())
        if (pack.name == name) {
            store->ShowStorePack(name, preset);
            return;
        }
}

void StoreBankAction(const std::string& value, DatabaseBrowserController*, SoundStoreController* store)
{
    if (store != nullptr)
        SelectStorePack(value, store);
}

void StorePresetAction(const std::string& value, DatabaseBrowserController* controller, SoundStoreController* store)
{
    if (store == nullptr || controller == nullptr)
        return;
    // The value is bound, never pasted into the statement.
    const SqlPiece sql("SELECT Purchasable_Packs.name FROM Purchasable_Packs INNER JOIN Purchasable_Packs_Presets ON "
                       "Purchasable_Packs.product_id = Purchasable_Packs_Presets.product_id WHERE "
                       "Purchasable_Packs_Presets.name = ?",
                       {Database::Value(value)});
    // The name is copied out because a row can be read only during its callback. When several
    // packs hold the preset, the last row wins; when none does, the name stays empty and nothing
    // opens.
    std::string pack;
    controller->RunQuery(sql, [&pack](const Database::Row& row) {
        pack = row.GetText(0);
        return true;
    });
    if (!pack.empty())
        SelectStorePack(pack, store, value);
}

}  // namespace

// For example 3 passes through unchanged, while -1 becomes the largest 64-bit value and meets the
// same range check as 9.
std::string GetFilterCategoryName(int64_t category)
{
    // A negative category is as far out of range as one above the last.
    const uint64_t type = category < 0 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(category);
    return SearchFilterTypeToString(type);
}

// Each case names its own instantiation because a template argument must be a constant. A category
// outside the list, such as 9, throws before any object exists.
ActiveFilter::ActiveFilter(FilterCategory c, std::string v, DatabaseBrowserController* owner,
                           SoundStoreController* s)
    : category(c), value(std::move(v)), controller(owner), store(s)
{
    switch (category) {
    case FilterCategory::Instrument: action = &ToggleInCategory<FilterCategory::Instrument>; break;
    case FilterCategory::Type: action = &ToggleInCategory<FilterCategory::Type>; break;
    case FilterCategory::Subtype: action = &ToggleInCategory<FilterCategory::Subtype>; break;
    case FilterCategory::Style: action = &ToggleInCategory<FilterCategory::Style>; break;
    case FilterCategory::Bank: action = &ToggleInCategory<FilterCategory::Bank>; break;
    case FilterCategory::StoreBank: action = &StoreBankAction; break;
    case FilterCategory::StorePreset: action = &StorePresetAction; break;
    case FilterCategory::Designer: action = &ToggleInCategory<FilterCategory::Designer>; break;
    case FilterCategory::Artist: action = &ToggleInCategory<FilterCategory::Artist>; break;
    default: throw std::runtime_error("Filter callback not found");
    }
}

// The constructor either sets the action or throws, so the pointer is called without a test; code
// that assigns the field must keep it non-null.
void ActiveFilter::Run() const
{
    action(value, controller, store);
}

// Both fields have to match for a duplicate: the same text as a Type and as a Subtype makes two
// entries.
bool ActiveFilterList::Add(ActiveFilter filter)
{
    for (const ActiveFilter& e : mEntries)
        if (e.category == filter.category && e.value == filter.value)
            return false;
    mEntries.push_back(std::move(filter));
    return true;
}

void ActiveFilterList::Remove(size_t index, bool runAction)
{
    if (index >= mEntries.size())
        return;
    auto it = std::next(mEntries.begin(), static_cast<std::ptrdiff_t>(index));
    // Copies, because the action may erase this entry and leave the iterator dangling.
    const std::string value = it->value;
    const FilterCategory category = it->category;
    if (runAction)
        it->Run();  // its refresh may already have removed the entry
    if (index >= mEntries.size())
        return;
    // The position is looked up afresh and compared. With A, B, C and index 1, a refresh that
    // already dropped B leaves C at index 1; the comparison fails and C stays.
    it = std::next(mEntries.begin(), static_cast<std::ptrdiff_t>(index));
    if (it->value != value || it->category != category)
        return;
    if (mEntries.size() == 1) {
        // The last filter gone: a keyboard browsing a type's subtypes goes
        // back to the types.
        if (mController != nullptr)
            mController->LeaveSubtypesNode();
        mEntries.clear();
    } else
        mEntries.erase(it);
}

// Entries of other categories are passed over. The view is asked only whether a value is disabled;
// what is offered and selected comes from the controller.
void ActiveFilterList::SyncCategory(IFilterListView* view, FilterCategory category)
{
    SmartFilledController* c = CategoryController(category, mController);
    if (view == nullptr || c == nullptr)
        return;
    std::vector<std::string> selected = c->GetSelectedItems();
    const std::vector<std::string> items = c->GetItems();
    // Changes are gathered first and made after the walk: positions for entries to drop, copies
    // for those whose action must run, since that action can alter the list being walked.
    std::vector<size_t> marked;
    std::vector<ActiveFilter> withdrawn;
    size_t i = 0;
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it, ++i) {
        if (it->category != category)
            continue;
        const bool offered = std::find(items.begin(), items.end(), it->value) != items.end();
        const bool isSelected = std::find(selected.begin(), selected.end(), it->value) != selected.end();
        if (!offered)
            marked.push_back(i);
        else if (isSelected && view->IsItemDisabled(it->value))
            withdrawn.push_back(*it);
        else if (!isSelected)
            marked.push_back(i);
    }
    // Goes from the back so that earlier positions hold: with 1 and 3 marked, dropping 1 first
    // would move the entry at 3 to 2. The action is not run, as toggling an unselected value would
    // select it again.
    for (auto m = marked.rbegin(); m != marked.rend(); ++m)
        Remove(*m, false);
    // A selected value that can no longer be used is withdrawn; its
    // category's refresh comes back here.
    for (const ActiveFilter& f : withdrawn)
        f.Run();
    // Read again after the toggles, or the loop below would add the withdrawn values back from the
    // old copy.
    if (!withdrawn.empty())
        selected = c->GetSelectedItems();
    for (const std::string& name : selected) {
        const bool present = std::any_of(mEntries.begin(), mEntries.end(), [&](const ActiveFilter& e) {
            return e.category == category && e.value == name;
        });
        if (!present)
            Add(ActiveFilter(category, name, mController, mStore));
    }
}

// The order of the calls matters for display: filters found new in the same refresh are appended
// type first, then subtype, and so on to artist.
void ActiveFilterList::Refresh()
{
    if (mController == nullptr)
        return;
    // A category with no list gives null, on which SyncCategory returns and leaves its entries
    // alone.
    const auto first = [](SmartFilledController& c) -> IFilterListView* {
        return c.GetComponents().empty() ? nullptr : c.GetComponents().front();
    };
    // Subtypes and characteristics are shown in their groups' lists (the
    // subtypes under each type, one list per characteristic group): each of
    // them, in order, takes part; a category without groups has its first
    // list.
    const auto groupsOrFirst = [&first](auto& c) {
        std::vector<IFilterListView*> views;
        for (const auto& [group, view] : c.GetGroupComponents())
            if (view != nullptr)
                views.push_back(view);
        if (views.empty())
            views.push_back(first(c));
        return views;
    };
    DatabaseBrowserController& c = *mController;
    SyncCategory(first(c.GetTypesController()), FilterCategory::Type);
    for (IFilterListView* view : groupsOrFirst(c.GetSubtypesController()))
        SyncCategory(view, FilterCategory::Subtype);
    // While variations are disabled, instrument entries are neither added nor dropped here.
    if (c.GetVariationsController().isEnabled)
        SyncCategory(first(c.GetVariationsController()), FilterCategory::Instrument);
    for (IFilterListView* view : groupsOrFirst(c.GetCharacteristicsController()))
        SyncCategory(view, FilterCategory::Style);
    SyncCategory(first(c.GetPacksController()), FilterCategory::Bank);
    SyncCategory(first(c.GetDesignersController()), FilterCategory::Designer);
    SyncCategory(first(c.GetArtistsController()), FilterCategory::Artist);
    if (mComponent != nullptr)
        mComponent->ShowActiveFilters(GetNames());
}

// Names come in entry order, so a name's position is the index Remove takes.
std::vector<std::string> ActiveFilterList::GetNames() const
{
    std::vector<std::string> names;
    for (const ActiveFilter& e : mEntries)
        names.push_back(e.value);
    return names;
}

}  // namespace Korvane::JuceKorvaneLib
