/*
 * Keeps the value lists of the preset browser's filters and turns the selection in them into SQL
 * conditions. BuildItemsQuery makes the statement, FillItems reads it into mItems, SortItems
 * orders the names, and SetMatchingItems and RefreshComponents bring them to the views. ToggleItem
 * and SetSelectedItems change mSelectedItems, refresh the views and tell the owner when asked;
 * BuildFilterCondition then expresses that selection for a preset query. The types and subtypes
 * filters reach each other through the owner, which Init has to set before anything can be
 * queried.
 */
#include "jucekorvanelib/PresetBrowser/SmartFilledController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "basictools/Log.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kBrowserLog = "preset";

using Value = Database::Value;

// The canonical order of the preset types.
const std::vector<std::string>& TypeOrder()
{
    // FilterTypesController::SortItems takes its result from this list alone, so a type that is
    // not named here does not appear in the types filter.
    static const std::vector<std::string> order{"Bass",    "Keys",          "Lead",  "Pad",      "Rezir",
                                                "Electric Rezir", "Organ", "Strings", "Brass & Winds", "Drums",
                                                "Sequence", "Vocal",        "Sound Effects", "Custom", "Template"};
    return order;
}

// The parent type of a subtype in the product's taxonomy; empty for none.
std::string ParentTypeOf(const std::string& subtype)
{
    // A subtype listed under several types belongs to the first one in the table's order.
    for (const auto& [type, subtypes] : GetInstrumentTypeTable())
        if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
            return type;
    return {};
}

// The text after the last blank.
std::string LastWord(const std::string& name)
{
    // "Brass & Winds" gives "Winds"; a name without a blank is returned whole, and one that ends
    // in a blank gives an empty text.
    const size_t blank = name.rfind(' ');
    return blank == std::string::npos ? name : name.substr(blank + 1);
}

void FillIfAny(IFilterListView* view, const std::vector<std::string>& names)
{
    // A null view is allowed, so callers can pass mHomeComponent without knowing whether one is
    // set.
    if (view != nullptr)
        view->FillWithNames(names, 0, true);
}

// A row of (name, product_id, icons_folder) of the store's packs: the name
// maps to its product id when both are there; a stored icons folder becomes
// the folder (the last row's wins).
bool ReadPackNamesAndIds(const Database::Row& row, std::map<std::string, int32_t>& productIds,
                         std::string& iconsFolder)
{
    if (row.ColumnCount() < 3)
        return true;
    // atoi gives 0 for a product_id that is not a number, so such a pack is still entered, with
    // the id 0.
    if (!row.IsNull(0) && !row.IsNull(1))
        productIds[row.GetText(0)] = static_cast<int32_t>(std::atoi(row.GetText(1).c_str()));
    if (!row.IsNull(2))
        iconsFolder = row.GetText(2);
    return true;
}

}  // namespace

// Compares without regard to ASCII case, byte by byte. Names that differ only in case are equal
// here, and a name that is the beginning of another comes first: "Bass" before "Bass Line".
bool FilterNameLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // toupper needs a value in the range of unsigned char, hence the inner cast. The
        // comparison itself is signed, so bytes from 0x80 up are negative and a name starting with
        // a UTF-8 multi-byte letter sorts before "A": 0xC3 becomes -61, "A" is 65.
        const auto ua = static_cast<signed char>(std::toupper(static_cast<unsigned char>(a[i])));
        const auto ub = static_cast<signed char>(std::toupper(static_cast<unsigned char>(b[i])));
        if (ua != ub)
            return ua < ub;
    }
    return a.size() < b.size();
}

// ---- SmartFilledController ----

void SmartFilledController::Init(const FilterTableInfo& info, DatabaseBrowserController* owner)
{
    // Both members are set before the query, because Query needs mOwner. The descriptions are kept
    // by item name for ShowItemDescription; without an owner there are none.
    mInfo = info;
    mOwner = owner;
    if (mOwner == nullptr)
        return;
    Query(SqlPiece("SELECT name, description FROM Descriptions WHERE table_display_name=?;",
                   {Value{mInfo.displayName}}),
          [this](const Database::Row& row) {
              if (row.ColumnCount() >= 2 && !row.IsNull(0) && !row.IsNull(1))
                  mDescriptions[row.GetText(0)] = row.GetText(1);
              return true;
          });
}

void SmartFilledController::RemoveComponent(IFilterListView* view)
{
    (void)view;
}

void SmartFilledController::ClearComponents()
{
    // Only the pointers are forgotten; the views themselves are neither called nor deleted.
    mComponents.clear();
    mHomeComponent = nullptr;
}

bool SmartFilledController::Query(const SqlPiece& sql, const Database::RowReader& reader) const
{
    // False means no owner or a result code other than kOk. The callers in this class and its
    // subclasses go on regardless and work with the rows that arrived, so a failed statement shows
    // as a short or empty list.
    if (mOwner == nullptr)
        return false;
    return mOwner->RunQuery(sql, reader) == Database::kOk;
}

SqlPiece SmartFilledController::BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where,
                                                const std::string& alias, const SqlPiece& extraColumns,
                                                const std::string& prefix) const
{
    // The name has to be the first column, since FillItems reads column 0. extraColumns is put
    // directly behind it and must therefore begin with its own comma. Placeholders are positional,
    // so the pieces have to be appended in the order of their text.
    SqlPiece sql(prefix + "SELECT DISTINCT " + alias + "." + (useDisplayName ? "display_name" : "name") + " ");
    sql += extraColumns;
    sql.text += PresetListQuery::kFromPresets;
    sql += joins;
    sql += where;
    if (!mInfo.conditionColumn.empty()) {
        // The filter's fixed condition opens the WHERE itself when the caller brought none.
        sql.text += where.empty() ? " WHERE " : " AND ";
        // Operator 0 compares for equality and 1 for inequality. With another number
        // conditionValue follows the column directly and must bring its own comparison. The value
        // becomes part of the SQL text and is not bound, so it has to be a valid SQL expression.
        const char* op = mInfo.conditionOperator == 0 ? " = " : mInfo.conditionOperator == 1 ? " != " : "";
        sql.text += alias + "." + mInfo.conditionColumn + op + mInfo.conditionValue;
    }
    return sql;
}

void SmartFilledController::FillItems(const SqlPiece& sql, bool pruneSelection)
{
    mItems.clear();
    if (mHasAllItem && !mAllItemOutsideList)
        mItems.emplace_back(kAllItem);
    // NULL names are skipped, while an empty name is kept; whether it is displayed is decided by
    // IsItemShown.
    Query(sql, [this](const Database::Row& row) {
        if (row.ColumnCount() > 0 && !row.IsNull(0))
            mItems.push_back(row.GetText(0));
        return true;
    });
    SortItems(mItems);
    // A freshly filled list matches completely until SetMatchingItems is called with fewer names.
    // This call also refreshes the views.
    SetMatchingItems({mItems.begin(), mItems.end()});
    // Drops selected names that the new list no longer holds: with "Bass" and "Pad" selected and
    // only "Pad" in the list, "Pad" remains. The owner is not notified of it.
    if (pruneSelection)
        for (auto it = mSelectedItems.begin(); it != mSelectedItems.end();)
            it = std::find(mItems.begin(), mItems.end(), *it) == mItems.end() ? mSelectedItems.erase(it) : ++it;
}

void SmartFilledController::SortItems(std::vector<std::string>& list) const
{
    // The sort is stable, so names that differ only in case stay in the order of the query.
    // Without sortItems the ORDER BY of the statement decides.
    if (mInfo.sortItems)
        std::stable_sort(list.begin(), list.end(), FilterNameLess);
}

std::string SmartFilledController::GetItemImagePath(const std::string& name)
{
    // The views are asked in the order they were added, and the first non-empty path wins.
    for (IFilterListView* view : mComponents)
        if (view != nullptr)
            if (std::string path = view->GetItemImagePath(name, false); !path.empty())
                return path;
    return {};
}

void SmartFilledController::OnItemClicked(bool closePopup, bool ctrlHeld)
{
    if (mOwner == nullptr)
        return;
    // While several items are being picked the panels stay open, even if closePopup is set.
    if (mInfo.multiSelect || ctrlHeld) {
        mOwner->EmitShowHideResultButton(true);
        return;
    }
    if (closePopup)
        mOwner->ClosePanels();
    mOwner->EmitShowHideResultButton(false);
}

void SmartFilledController::ClearSelection(bool notify)
{
    // Clearing an empty selection does nothing: SetSelectedItems returns before it refreshes or
    // notifies.
    SetSelectedItems({}, notify);
}

void SmartFilledController::FillView(IFilterListView* view, const std::vector<std::string>& names) const
{
    FillIfAny(view, names);
}

void SmartFilledController::RefreshComponents()
{
    for (IFilterListView* view : mComponents)
        FillView(view, mItems);
    FillView(mHomeComponent, mItems);
}

void SmartFilledController::NotifySelectionChanged()
{
    if (mOwner != nullptr)
        mOwner->OnFilterSelectionChanged(*this);
}

void SmartFilledController::SetHighlightedIndex(int32_t index, float value)
{
    // The index is stored unchecked; ToggleHighlightedItem tests it against mItems before using
    // it.
    mHighlightedIndex = index;
    for (IFilterListView* view : mComponents)
        if (view != nullptr)
            view->HighlightItem(index, value);
    // All views highlight the item, but only the first one scrolls to it.
    if (!mComponents.empty() && mComponents.front() != nullptr)
        mComponents.front()->ScrollToItem(index);
}

void SmartFilledController::ToggleHighlightedItem()
{
    if (mHighlightedIndex < 0 || mHighlightedIndex >= static_cast<int32_t>(mItems.size()))
        return;
    // Neither additive nor notifying: in a single-choice filter the item replaces the selection,
    // and OnFilterSelectionChanged is not called. ToggleItem still refreshes the owner's active
    // filters.
    ToggleItem(mItems[static_cast<size_t>(mHighlightedIndex)], false, false);
    for (IFilterListView* view : mComponents)
        if (view != nullptr)
            view->UpdateItem(mHighlightedIndex);
    if (mHomeComponent != nullptr)
        mHomeComponent->UpdateItem(mHighlightedIndex);
}

std::vector<int32_t> SmartFilledController::GetShownIndices() const
{
    // The result depends on isOpen through IsItemShown: a closed list yields only the positions of
    // selected items.
    std::vector<int32_t> shown;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (IsItemShown(mItems[i], showEmptyName))
            shown.push_back(static_cast<int32_t>(i));
    return shown;
}

std::vector<std::string> SmartFilledController::GetShownItems() const
{
    std::vector<std::string> names;
    for (const int32_t i : GetShownIndices())
        if (i >= 0 && i < static_cast<int32_t>(mItems.size()))
            names.push_back(mItems[static_cast<size_t>(i)]);
    return names;
}

std::vector<int32_t> SmartFilledController::GetMatchingIndices() const
{
    std::vector<int32_t> matching;
    if (mOwner == nullptr)
        return matching;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mMatchingItems.count(mItems[i]) != 0)
            matching.push_back(static_cast<int32_t>(i));
    return matching;
}

// Finds the next entry that can be highlighted, starting at index + step. With A, B, C, D of which
// only A and D are shown, a step of 1 from 0 passes 1 and 2 and gives 3. From 3 it leaves the
// list; with wrapNavigation it goes on at 0, otherwise the answer remains 3. The list is a
// parameter so that subclasses can walk through a single group.
int32_t SmartFilledController::NextShownIndexIn(const std::vector<std::string>& list, int32_t index, int32_t step,
                                                bool clampStep) const
{
    const auto size = static_cast<int32_t>(list.size());
    if (step == 0 || size == 0)
        return index;
    // Reduces a larger jump to its direction: -5 becomes -1.
    if (clampStep)
        step = std::clamp(step, -1, 1);
    const auto inside = [size](int32_t i) { return i >= 0 && i < size; };
    const auto stops = [&](int32_t i) {
        const std::string& name = list[static_cast<size_t>(i)];
        return IsItemShown(name, showEmptyName) || (mHasAllItem && name == kAllItem);
    };
    // Reaching index again ends the walk, so after a full round without another shown entry the
    // start is the answer.
    int32_t c = index + step;
    const auto walk = [&] {
        while (inside(c) && c != index) {
            if (stops(c))
                return;
            c += step;
        }
    };
    walk();
    if (!inside(c) && wrapNavigation) {
        // Brings a position on either side back into the list. For a size of 4, position 4 becomes
        // 0 and -1 becomes 3; the second remainder is there because % keeps the sign of a negative
        // number.
        c = ((size + c) % size + size) % size;
        walk();
    }
    const std::string current = inside(index) ? list[static_cast<size_t>(index)] : std::string();
    // Outside the list the start is kept only if it is itself shown. Otherwise the position is
    // clamped, so that the highlight moves to the nearer end instead of staying on a hidden entry.
    if (inside(c) || !IsItemShown(current, showEmptyName))
        return std::clamp(c, 0, size - 1);
    return index;
}

int32_t SmartFilledController::GetNextShownIndex(int32_t index, int32_t step, bool clampStep) const
{
    return NextShownIndexIn(mItems, index, step, clampStep);
}

std::string SmartFilledController::GetItemName(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(mItems.size()))
        return {};
    return mItems[static_cast<size_t>(index)];
}

int32_t SmartFilledController::IndexOfItem(const std::string& name) const
{
    // -1 stands for a missing name; the characteristics filter answers 0 instead.
    const auto found = std::find(mItems.begin(), mItems.end(), name);
    return found == mItems.end() ? -1 : static_cast<int32_t>(found - mItems.begin());
}

void SmartFilledController::BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins)
{
    (void)joins;
    // Has to be emptied first, because BuildKeyCondition takes existing text as an already opened
    // bracket. It stays empty when nothing is selected.
    condition = SqlPiece();
    if (!mSelectedItems.empty() || !mInfo.conditionColumn.empty())
        BuildKeyCondition(separator, condition, GetSelectedItems());
}

void SmartFilledController::AddComponent(IFilterListView* view)
{
    // A view is entered once at most, so a repeated call does not fill it again.
    if (view == nullptr || std::find(mComponents.begin(), mComponents.end(), view) != mComponents.end())
        return;
    mComponents.push_back(view);
    // A view added after FillItems gets the current list at once and need not wait for the next
    // refresh.
    view->FillWithNames(mItems, 0, true);
}

// Puts a new name at the end of the list, unsorted, and selects it beside the present selection.
// Duplicates are not checked for, so the name must not be in mItems yet. Nothing is written to the
// database and the owner is not notified.
void SmartFilledController::CommitAddedItem(const std::string& name)
{
    mMatchingItems.insert(name);
    mSelectedItems.insert(name);
    mItems.push_back(name);
    SetMatchingItems({mItems.begin(), mItems.end()});
    RefreshComponents();
}

void SmartFilledController::ShowItemDescription(DeclarativeUI::SmartComponent* item, float size, bool firstInRow,
                                               bool lastInRow)
{
    if (item == nullptr)
        return;
    const std::string shown = item->GetText();
    std::string name = shown;
    // A product is displayed under one name and stored under another. Descriptions and pictures
    // are looked up by the stored name, while the view receives both. The id 0 means that the text
    // is no product, and it is then used as it is.
    if (const uint32_t product = GetProductIdFromDisplayName(shown); product != 0)
        name = GetProductTableName(product);
    const auto found = mDescriptions.find(name);
    const std::string description = found != mDescriptions.end() ? found->second : std::string();
    const std::string image = GetItemImagePath(name);
    IPresetBrowserView* view = mOwner != nullptr ? mOwner->GetBrowserView() : nullptr;
    // An item without a description is still passed on, with an empty text.
    if (view != nullptr)
        view->ShowItemDescription(*this, item->getScreenBounds().getCentre(), name, shown, description, image, size,
                                  firstInRow, lastInRow);
}

void SmartFilledController::SetOpen(bool open)
{
    // Must precede the calls to the views, because IsItemShown answers according to isOpen.
    isOpen = open;
    const bool hasSelection = !mSelectedItems.empty();
    const auto apply = [&](IFilterListView* view) {
        // A hidden view is left alone unless it asks for updates while hidden.
        if (view == nullptr || (!view->IsListShowing() && !view->UpdatesWhileHidden()))
            return;
        view->SetOpenState(open);
        // A closed list stays visible as long as something is selected, reduced to the selected
        // items; closed without a selection it disappears.
        view->SetListVisible(open || hasSelection);
        view->SetShowSelectedOnly(!open && hasSelection);
    };
    for (IFilterListView* view : mComponents)
        apply(view);
    apply(mHomeComponent);
}

void SmartFilledController::SetShowAllItem(bool show, bool outsideList)
{
    if (show == mHasAllItem)
        return;
    // The entry belongs into mItems and mMatchingItems only when it is part of the list. With
    // outsideList it is removed from both, although mHasAllItem becomes true.
    if (!show || outsideList) {
        if (!mItems.empty() && mItems.front() == kAllItem)
            mItems.erase(mItems.begin());
        mMatchingItems.erase(kAllItem);
    } else {
        // The entry always goes to the front, because the branch above looks for it only there.
        mItems.insert(mItems.begin(), kAllItem);
        mMatchingItems.insert(kAllItem);
    }
    mHasAllItem = show;
    mAllItemOutsideList = outsideList;
    RefreshComponents();
}

void SmartFilledController::ToggleItem(const std::string& name, bool additive, bool notify)
{
    if (mSelectedItems.count(name) == 0) {
        // In a single-choice filter a new item replaces the old one: "Pad" after "Bass" leaves
        // "Pad". With multiSelect or additive both stay. Toggling a selected item removes it in
        // either mode.
        if (!mInfo.multiSelect && !additive) {
            mSelectedItems.clear();
            // Called while the selection is empty, before the new name goes in; the types filter
            // uses it to clear the subtypes.
            OnSelectionReplaced();
        }
        mSelectedItems.insert(name);
        // Only selecting is reported, not deselecting.
        if (mOwner != nullptr)
            mOwner->ReportUsageEvent("Filter", mInfo.displayName, name);
    } else {
        mSelectedItems.erase(name);
    }
    RefreshComponents();
    if (notify)
        NotifySelectionChanged();
    // Runs regardless of notify, and after the notification, so the owner has already handled the
    // change when its active filters are refreshed.
    if (mOwner != nullptr)
        mOwner->RefreshActiveFilters();
}

void SmartFilledController::SetSelectedItems(const std::vector<std::string>& names, bool notify)
{
    // Saves the refresh and the notification when nothing was selected and nothing is to be.
    if (names.empty() && mSelectedItems.empty())
        return;
    mSelectedItems = {names.begin(), names.end()};
    // The all entry means no restriction, so it empties the selection even when other names come
    // with it. The names are not compared with mItems.
    if (mHasAllItem && mSelectedItems.count(kAllItem) != 0)
        mSelectedItems.clear();
    RefreshComponents();
    if (notify)
        NotifySelectionChanged();
}

void SmartFilledController::SetMatchingItems(const std::set<std::string>& names)
{
    mMatchingItems = names;
    // The entry for all items must stay visible however few names match, so it is added to
    // whatever the caller passes.
    if (mHasAllItem && !mAllItemOutsideList)
        mMatchingItems.insert(kAllItem);
    RefreshComponents();
}

// The order of the tests is the rule: an empty name needs permission, a selected item is shown
// even in a closed list, a closed list shows nothing else, and listAllItems makes the matching set
// irrelevant.
bool SmartFilledController::IsItemShown(const std::string& name, bool allowEmpty) const
{
    if (name.empty() && !allowEmpty)
        return false;
    if (mSelectedItems.count(name) != 0)
        return true;
    if (!isOpen)
        return false;
    if (listAllItems)
        return true;
    return mMatchingItems.count(name) != 0;
}

// Looks up the key ids of the names and joins them into one bracketed condition. With the column
// pi.pack, the separator " OR " and the keys 4 and 9 it gives "(pi.pack=4 OR pi.pack=9)". The
// condition must be empty on entry, and FilterTypesController relies on the outer brackets when it
// merges two of them.
void SmartFilledController::BuildKeyCondition(const std::string& separator, SqlPiece& condition,
                                              const std::vector<std::string>& names)
{
    std::vector<Value> bound;
    std::string placeholders;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        // Builds one placeholder per non-empty name, so two names give "?,?"; bound grows in step
        // with it.
        placeholders += bound.empty() ? "?" : ",?";
        bound.emplace_back(name);
    }
    // Without this return the lookup would run with an empty IN list.
    if (bound.empty())
        return;
    const std::string column = useDisplayName ? "display_name" : "name";
    SqlPiece query("SELECT key_id FROM " + mInfo.table + " WHERE " + column + " IN(" + placeholders + ")", bound);
    if (!mInfo.conditionColumn.empty())
        query.text += " AND " + mInfo.conditionColumn + " = " + mInfo.conditionValue;
    std::vector<std::string> keys;
    Query(query, [&keys](const Database::Row& row) {
        if (row.ColumnCount() == 1)
            keys.push_back(std::to_string(row.GetInt(0)));
        return true;
    });
    // The keys were read as integers, so they can stand in the text and the condition carries no
    // bound values. A name without a row in the table adds nothing.
    for (const std::string& key : keys)
        condition.text += (condition.empty() ? "(" : separator) + mInfo.column + "=" + key;
    if (!condition.empty())
        condition.text += ")";
}

// ---- FilterTypesController ----

void FilterTypesController::SortItems(std::vector<std::string>& list) const
{
    // Rebuilds the list in the order of TypeOrder and ignores sortItems. "Pad", "Bass" and an
    // unknown "Foo" become "Bass", "Pad"; duplicates collapse into one.
    std::vector<std::string> sorted;
    for (const std::string& type : TypeOrder())
        if (std::find(list.begin(), list.end(), type) != list.end())
            sorted.push_back(type);
    list = std::move(sorted);
}

void FilterTypesController::RefreshComponents()
{
    SmartFilledController::RefreshComponents();
    // The lists of the subtypes follow from the items and the selection of the types. The subtypes
    // only read this filter in return, so the two refreshes do not call each other endlessly.
    if (mOwner != nullptr)
        mOwner->GetSubtypesController().RefreshComponents();
}

void FilterTypesController::OnSelectionReplaced()
{
    if (mOwner == nullptr)
        return;
    FilterSubtypesController& subtypes = mOwner->GetSubtypesController();
    // The old subtypes belong to the type that was just replaced. They are cleared silently,
    // because ToggleItem sends its own notification when one is wanted.
    subtypes.SetSelectedItems({}, false);
    subtypes.SetHighlightedIndex(0, 0.0f);
}

void FilterTypesController::BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins)
{
    std::vector<std::string> types = GetSelectedItems();
    if (mOwner != nullptr && !types.empty()) {
        const FilterSubtypesController& subtypes = mOwner->GetSubtypesController();
        const std::vector<std::string> selected = subtypes.GetSelectedItems();
        // A selected subtype is narrower than its type, so the type itself leaves the condition;
        // otherwise the OR would let all its presets through again. The all entry stands first in
        // the subtypes' list, so when it is selected it is found first and the type stays whole.
        std::erase_if(types, [&](const std::string& type) {
            for (const std::string& subtype : subtypes.GetSubtypesOfType(type))
                if (std::find(selected.begin(), selected.end(), subtype) != selected.end())
                    return subtype != kAllItem;
            return false;
        });
    }
    condition = SqlPiece();
    if (!types.empty())
        BuildKeyCondition(separator, condition, types);
    SqlPiece sub;
    if (mOwner != nullptr)
        mOwner->GetSubtypesController().BuildFilterCondition(" OR ", sub, joins);
    if (!condition.empty() && !sub.empty()) {
        // Merges two brackets into one. "(pi.type_v2=4)" loses its last character and
        // "(pi.subtype_v2=9)" its first, which gives "(pi.type_v2=4 OR pi.subtype_v2=9)". This
        // works only as long as both have the form that BuildKeyCondition writes.
        condition.text.pop_back();
        condition.text += " OR ";
        sub.text.erase(0, 1);
        condition += sub;
    } else if (condition.empty()) {
        condition = sub;
    }
}

// ---- FilterSubtypesController ----

void FilterSubtypesController::RemoveComponent(IFilterListView* view)
{
    // Only the pointer is cleared and the entry for the type stays, so the loops over
    // mGroupComponents have to expect null views.
    for (auto& binding : mGroupComponents)
        if (binding.second == view) {
            binding.second = nullptr;
            return;
        }
}

void FilterSubtypesController::ClearComponents()
{
    SmartFilledController::ClearComponents();
    mGroupComponents.clear();
}

void FilterSubtypesController::FillItems(const SqlPiece& sql, bool pruneSelection)
{
    // Fills the flat list first. The refresh inside it still works with the previous groups, hence
    // the second refresh at the end.
    SmartFilledController::FillItems(sql, pruneSelection);
    mSubtypeGroups.clear();
    SqlPiece grouped = sql;
    // The same statement runs again with the type name as second column. The search depends on the
    // exact wording of the FROM clause; if it is not found, the rows have one column and the
    // groups stay empty. The statement must also join the types table under the alias t.
    const size_t from = grouped.text.find(" FROM Preset_Id pi");
    if (from != std::string::npos)
        grouped.text.insert(from, " , t.name ");
    Query(grouped, [this](const Database::Row& row) {
        if (row.ColumnCount() < 2 || row.IsNull(0) || row.IsNull(1))
            return true;
        const std::string subtype = row.GetText(0);
        const std::string type = row.GetText(1);
        // The groups are kept in the order in which their types first appear in the rows.
        auto group = std::find_if(mSubtypeGroups.begin(), mSubtypeGroups.end(),
                                  [&](const auto& entry) { return entry.first == type; });
        if (group == mSubtypeGroups.end())
            group = mSubtypeGroups.insert(mSubtypeGroups.end(), {type, {}});
        group->second.push_back(subtype);
        return true;
    });
    for (auto& group : mSubtypeGroups)
        SortItems(group.second);
    RefreshComponents();
}

std::vector<std::string> FilterSubtypesController::GetSubtypesOfType(const std::string& type) const
{
    for (const auto& [name, subtypes] : mSubtypeGroups)
        if (name == type) {
            std::vector<std::string> list = subtypes;
            // The all entry is added to the returned copy only; the stored groups hold real
            // subtypes. An unknown type gives an empty list without it.
            if (mHasAllItem)
                list.insert(list.begin(), kAllItem);
            return list;
        }
    return {};
}

void FilterSubtypesController::AddTypeComponent(const std::string& type, IFilterListView* view)
{
    const auto old = std::find_if(mGroupComponents.begin(), mGroupComponents.end(),
                                  [&](const auto& binding) { return binding.first == type; });
    if (old != mGroupComponents.end()) {
        // There is one view per type. The earlier view is taken out of the user interface before
        // the new one takes its place.
        if (old->second != nullptr)
            old->second->RemoveFromParent();
        mGroupComponents.erase(old);
    }
    mGroupComponents.emplace_back(type, view);
    if (view != nullptr)
        view->FillWithNames(GetSubtypesOfType(type), 0, true);
}

void FilterSubtypesController::RefreshComponents()
{
    if (mOwner == nullptr)
        return;
    const FilterTypesController& types = mOwner->GetTypesController();
    for (const std::string& type : types.GetItems())
        for (const auto& [name, view] : mGroupComponents)
            if (name == type && view != nullptr) {
                view->FillWithNames(GetSubtypesOfType(type), 0, true);
                break;
            }
    // The common views show the subtypes of the selected types and, after them, those of each type
    // that has a selected subtype. A subtype chosen without its type therefore remains visible.
    std::vector<std::string> typeList = types.GetSelectedItems();
    for (const std::string& subtype : GetSelectedItems()) {
        const std::string parent = ParentTypeOf(subtype);
        if (!parent.empty() && std::find(typeList.begin(), typeList.end(), parent) == typeList.end())
            typeList.push_back(parent);
    }
    std::vector<std::string> names;
    for (const std::string& type : typeList) {
        const std::vector<std::string> subtypes = GetSubtypesOfType(type);
        names.insert(names.end(), subtypes.begin(), subtypes.end());
    }
    for (IFilterListView* view : mComponents)
        FillIfAny(view, names);
}

void FilterSubtypesController::SetHighlightedIndex(int32_t index, float value)
{
    SmartFilledController::SetHighlightedIndex(index, value);
    std::string first;
    if (mOwner != nullptr) {
        // The highlighted position counts within the subtypes of the first selected type, so of
        // the group views only the one of that type is highlighted.
        const auto selected = mOwner->GetTypesController().GetSelectedItems();
        if (!selected.empty())
            first = selected.front();
    }
    for (const auto& [name, view] : mGroupComponents)
        if (name == first && view != nullptr) {
            view->HighlightItem(index, value);
            break;
        }
}

// Supplies the list that positions refer to while a type is selected. True with an empty list is
// possible, when the type has no subtypes; callers then do not fall back to the complete list.
// GetShownIndices, GetNextShownIndex and GetItemName must use the same list, or an index would
// name different items.
bool FilterSubtypesController::FirstTypeSubtypes(std::vector<std::string>& list) const
{
    if (mOwner == nullptr)
        return false;
    const auto selected = mOwner->GetTypesController().GetSelectedItems();
    if (selected.empty())
        return false;
    list = GetSubtypesOfType(selected.front());
    return true;
}

std::vector<int32_t> FilterSubtypesController::GetShownIndices() const
{
    if (mOwner == nullptr)
        return {};
    std::vector<std::string> list;
    if (!FirstTypeSubtypes(list))
        return SmartFilledController::GetShownIndices();
    std::vector<int32_t> shown;
    for (size_t i = 0; i < list.size(); ++i)
        if (IsItemShown(list[i], showEmptyName))
            shown.push_back(static_cast<int32_t>(i));
    return shown;
}

int32_t FilterSubtypesController::GetNextShownIndex(int32_t index, int32_t step, bool clampStep) const
{
    std::vector<std::string> list;
    if (!FirstTypeSubtypes(list))
        return SmartFilledController::GetNextShownIndex(index, step, clampStep);
    return NextShownIndexIn(list, index, step, clampStep);
}

std::string FilterSubtypesController::GetItemName(int32_t index) const
{
    std::vector<std::string> list;
    if (!FirstTypeSubtypes(list))
        return SmartFilledController::GetItemName(index);
    if (list.empty())
        return {};
    // Clamps where the base class returns an empty name: in a list of five, 7 gives the last entry
    // and -1 the first.
    return list[static_cast<size_t>(std::clamp(index, 0, static_cast<int32_t>(list.size()) - 1))];
}

// ---- FilterCharacteristicsController ----

void FilterCharacteristicsController::ClearComponents()
{
    SmartFilledController::ClearComponents();
    mGroupComponents.clear();
}

// The inner SELECT finds the presets that pass the filters, the outer one all characteristics of
// these presets. Selecting one characteristic thus still offers the others that the same presets
// carry. Column 0 is the name and column 1 its type, as FillItems expects.
SqlPiece FilterCharacteristicsController::BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where,
                                                          const std::string& alias, const SqlPiece& extraColumns,
                                                          const std::string& prefix) const
{
    SqlPiece sql(prefix + "SELECT DISTINCT " + alias +
                 ".name, ct.name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey ");
    sql += extraColumns;
    sql.text += PresetListQuery::kFromPresets;
    sql += joins;
    sql += where;
    sql.text += ") AS res JOIN Preset_Characteristics pc ON res.pKey = pc.preset_key JOIN Characteristics " + alias +
                " ON pc.characteristic_key = " + alias + ".key_id JOIN Characteristics_Types ct ON ct.key_id = " +
                alias + ".type_key ";
    return sql;
}

void FilterCharacteristicsController::FillItems(const SqlPiece& sql, bool pruneSelection)
{
    (void)pruneSelection;
    // The selection is left as it is, even for names that the new list lacks.
    mItems.clear();
    if (mHasAllItem && !mAllItemOutsideList)
        mItems.emplace_back(kAllItem);
    mGroupItems.clear();
    Query(sql, [this](const Database::Row& row) {
        if (row.ColumnCount() < 1 || row.IsNull(0))
            return true;
        const std::string name = row.GetText(0);
        mItems.push_back(name);
        // A characteristic without a type is part of mItems but of no group.
        if (row.ColumnCount() > 1 && !row.IsNull(1))
            mGroupItems[row.GetText(1)].push_back(name);
        return true;
    });
    // Only the groups are sorted; mItems keeps the order of the rows.
    for (auto& [group, names] : mGroupItems)
        SmartFilledController::SortItems(names);
    SetMatchingItems({mItems.begin(), mItems.end()});
}

void FilterCharacteristicsController::RefreshComponents()
{
    for (const auto& [group, names] : mGroupItems)
        for (const auto& [name, view] : mGroupComponents)
            if (name == group && view != nullptr)
                view->FillWithNames(GetGroupItems(LastWord(group)), 0, true);
}

void FilterCharacteristicsController::AddGroupComponent(const std::string& name, IFilterListView* view)
{
    const auto old = std::find_if(mGroupComponents.begin(), mGroupComponents.end(),
                                  [&](const auto& binding) { return binding.first == name; });
    if (old != mGroupComponents.end()) {
        if (old->second != nullptr)
            old->second->RemoveFromParent();
        mGroupComponents.erase(old);
    }
    // The last word of the title is the key of the group: a title "Sound Genres" is stored and
    // looked up as "Genres".
    const std::string group = LastWord(name);
    mGroupComponents.emplace_back(group, view);
    if (view != nullptr)
        view->FillWithNames(GetGroupItems(group), 0, true);
}

std::vector<std::string> FilterCharacteristicsController::GetGroupItems(const std::string& group) const
{
    // An unknown group gives an empty list, which the navigation methods below take as a sign to
    // use the whole list.
    const auto found = mGroupItems.find(group);
    return found == mGroupItems.end() ? std::vector<std::string>() : found->second;
}

void FilterCharacteristicsController::SetHighlightedIndex(int32_t index, float value)
{
    SmartFilledController::SetHighlightedIndex(index, value);
    // Positions count within the active group, so the views of the other groups are not
    // highlighted.
    for (const auto& [group, view] : mGroupComponents)
        if (group == activeGroup && view != nullptr)
            view->HighlightItem(index, value);
}

std::vector<int32_t> FilterCharacteristicsController::GetShownIndices() const
{
    const std::vector<std::string> group = GetGroupItems(activeGroup);
    if (group.empty())
        return SmartFilledController::GetShownIndices();
    // With an active group every position is returned, whether the item matches or not: three
    // items give 0, 1, 2.
    std::vector<int32_t> all(group.size());
    for (size_t i = 0; i < group.size(); ++i)
        all[i] = static_cast<int32_t>(i);
    return all;
}

std::vector<std::string> FilterCharacteristicsController::GetShownItems() const
{
    const std::vector<std::string> group = GetGroupItems(activeGroup);
    if (group.empty())
        return SmartFilledController::GetShownItems();
    std::vector<std::string> shown;
    // Unlike the indices, the names are limited to the matching ones, in the order of the group.
    for (const std::string& name : group)
        if (mMatchingItems.count(name) != 0)
            shown.push_back(name);
    return shown;
}

int32_t FilterCharacteristicsController::GetNextShownIndex(int32_t index, int32_t step, bool clampStep) const
{
    const std::vector<std::string> group = GetGroupItems(activeGroup);
    if (group.empty())
        return SmartFilledController::GetNextShownIndex(index, step, clampStep);
    return NextShownIndexIn(group, index, step, clampStep);
}

std::string FilterCharacteristicsController::GetItemName(int32_t index) const
{
    const std::vector<std::string> group = GetGroupItems(activeGroup);
    if (group.empty())
        return SmartFilledController::GetItemName(index);
    if (index < 0 || index >= static_cast<int32_t>(group.size()))
        return {};
    return group[static_cast<size_t>(index)];
}

int32_t FilterCharacteristicsController::IndexOfItem(const std::string& name) const
{
    // The position counts within the shown items, not within mItems, and a missing name gives 0
    // just as the first item does.
    const std::vector<std::string> shown = GetShownItems();
    const auto found = std::find(shown.begin(), shown.end(), name);
    return found == shown.end() ? 0 : static_cast<int32_t>(found - shown.begin());
}

void FilterCharacteristicsController::BuildFilterCondition(const std::string& separator, SqlPiece& condition,
                                                           SqlPiece& joins)
{
    (void)separator;
    condition = SqlPiece();
    // Without a selection joins stays untouched too, so the query does not pay for three unused
    // tables.
    if (mSelectedItems.empty())
        return;
    // The aliases end in 0 to keep apart from pc and ct in BuildItemsQuery. The text is appended,
    // so calling this twice with the same joins would repeat the aliases.
    joins.text += " JOIN Preset_Characteristics pc0 ON pi.key_id = pc0.preset_key JOIN Characteristics c0 ON "
                  "pc0.characteristic_key = c0.key_id JOIN Characteristics_Types ct0 ON c0.type_key = ct0.key_id ";
    // Two names give "c0.name IN ( ? , ? )", and a preset passes with either of them, whatever the
    // separator says. The values are added in the same loop as the placeholders and so keep their
    // order.
    condition.text = "c0.name IN ( ";
    bool first = true;
    for (const std::string& name : mSelectedItems) {
        condition.text += first ? "?" : " , ?";
        condition.values.emplace_back(name);
        first = false;
    }
    condition.text += " )";
}

// ---- FilterVariationsController ----

SqlPiece FilterVariationsController::BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where,
                                                     const std::string& alias, const SqlPiece& extraColumns,
                                                     const std::string& prefix) const
{
    SqlPiece sql(prefix + "SELECT DISTINCT " + alias + ".display_name as name0 ");
    sql += extraColumns;
    sql.text += PresetListQuery::kFromPresets;
    sql += joins;
    sql += where;
    // The keys are joined by the inner quotes and the outer pair is added below: 3 and 8 give NOT
    // IN ('3','8').
    std::string keys;
    for (const int32_t key : PresetListQuery::AliasedInstrumentKeys())
        keys += (keys.empty() ? "" : "','") + std::to_string(key);
    // The text continues with AND, so where must already contain a condition.
    sql.text += " AND pi.instrument_key NOT IN ('" + keys + "')";
    return sql;
}

std::string FilterVariationsController::GetItemImagePath(const std::string& name)
{
    const uint32_t id = GetProductIdFromDisplayName(name);
    // Pictures are filed under the product's table name, so a display name is translated first; an
    // item that is no product is looked up unchanged.
    return SmartFilledController::GetItemImagePath(id != 0 ? GetProductTableName(id) : name);
}

void FilterVariationsController::BuildFilterCondition(const std::string& separator, SqlPiece& condition,
                                                      SqlPiece& joins)
{
    SmartFilledController::BuildFilterCondition(separator, condition, joins);
    // If this entry is the only selection, the key condition is replaced by a test of both
    // instrument parts. The condition uses the alias v, which the surrounding query has to join.
    // Together with other items the condition of the base class stands.
    if (mSelectedItems.size() == 1 && *mSelectedItems.begin() == kMultiItem)
        condition = SqlPiece("(v.name=? AND pi.instrument_key_part1 != 0 AND pi.instrument_key_part2 != 0)",
                             {Value{PresetListQuery::LibraryHostName()}});
}

// ---- FilterDesignersController ----

void FilterDesignersController::FillItems(const SqlPiece& sql, bool pruneSelection)
{
    // The counts must be there before the base class fills the list, because it calls SortItems,
    // which reads them. They cover all presets in the database, not just those of the current
    // filters.
    mDesignerCounts.clear();
    Query(SqlPiece("SELECT sd.name, count(pi.key_id) FROM Sound_Designers sd JOIN Preset_Id pi ON pi.sound_designer "
                   "= sd.key_id GROUP BY sd.name ORDER BY count(pi.key_id) DESC;"),
          [this](const Database::Row& row) {
              if (row.ColumnCount() >= 2 && !row.IsNull(0) && !row.IsNull(1))
                  mDesignerCounts.emplace_back(row.GetText(0), static_cast<int32_t>(row.GetInt(1)));
              return true;
          });
    SmartFilledController::FillItems(sql, pruneSelection);
}

void FilterDesignersController::SortItems(std::vector<std::string>& list) const
{
    // Orders by the number of presets, largest first, as the query delivered it, and leaves out
    // designers below kMinimumPresets. Names without a count follow at the end in their old order.
    // With a minimum of, say, 5 and counts of 40 for A and 1 for B, the list B, C, A becomes A, C.
    std::vector<std::string> sorted;
    for (const auto& [name, count] : mDesignerCounts)
        if (count >= kMinimumPresets && std::find(list.begin(), list.end(), name) != list.end())
            sorted.push_back(name);
    for (const std::string& name : list)
        if (std::none_of(mDesignerCounts.begin(), mDesignerCounts.end(),
                         [&](const auto& entry) { return entry.first == name; }))
            sorted.push_back(name);
    list = std::move(sorted);
}

// ---- PacksController ----

SqlPiece PacksController::BuildItemsQuery(const SqlPiece& joins, const SqlPiece& where, const std::string& alias,
                                          const SqlPiece& extraColumns, const std::string& prefix) const
{
    SqlPiece sql(prefix + "SELECT DISTINCT p.name AS packname ");
    sql += extraColumns;
    sql.text += PresetListQuery::kFromPresets;
    sql += joins;
    sql += where;
    // The comparison yields 0 or 1 in SQLite, so ascending order puts the bank "Factory" last.
    // Banks of one factory value follow each other by name without regard to case. The packs table
    // must be joined as p, because the name column does not use alias.
    sql.text += " ORDER BY packname = 'Factory' ASC, LOWER(" + alias + ".factory) DESC, LOWER(p.name) ASC";
    return sql;
}

void PacksController::FillItems(const SqlPiece& sql, bool pruneSelection)
{
    mPackProductIds.clear();
    SqlPiece packs("SELECT DISTINCT pp.name, pp.product_id, pp.icons_folder FROM Purchasable_Packs pp  WHERE "
                   "pp.name IN (");
    // The statement for the items becomes a subquery here, so it must return a single column and
    // must not end in a semicolon.
    packs += sql;
    packs.text += ");";
    Query(packs,
          [this](const Database::Row& row) { return ReadPackNamesAndIds(row, mPackProductIds, mIconsFolder); });
    // Comes after the product ids, since the base class refreshes the views at once and a picture
    // asked for by then needs the id.
    SmartFilledController::FillItems(sql, pruneSelection);
}

void PacksController::FillItemsLike(const PacksController& other)
{
    mPackProductIds = other.mPackProductIds;
    mIconsFolder = other.mIconsFolder;
    std::vector<std::string> items = other.mItems;
    // The other list may contain the all entry although this one does not want it, or the reverse.
    // It is removed first and added again according to this filter's own flags, so it appears once
    // at most.
    if (other.mHasAllItem && !other.mAllItemOutsideList && !items.empty() && items.front() == kAllItem)
        items.erase(items.begin());
    if (mHasAllItem && !mAllItemOutsideList)
        items.insert(items.begin(), kAllItem);
    mItems = std::move(items);
    SetMatchingItems({mItems.begin(), mItems.end()});
}

std::string PacksController::GetItemImagePath(const std::string& name)
{
    namespace fs = std::filesystem;
    const auto product = mPackProductIds.find(name);
    if (product != mPackProductIds.end() && !mIconsFolder.empty()) {
        for (IFilterListView* view : mComponents) {
            if (view == nullptr)
                continue;
            const std::string folder = view->GetImageFolder();
            // Folder and file name are joined as plain text, so both folders have to end in a
            // separator. The id 812 and the name "Dub" copy 812.png from the icons folder to
            // Dub.png in the view's folder, where the lookup by name at the end can find it.
            const fs::path source = mIconsFolder + std::to_string(product->second) + ".png";
            // With an error code these calls report failures instead of throwing; a source that
            // cannot be checked counts as missing.
            std::error_code error;
            if (folder.empty() || !fs::exists(source, error))
                continue;
            const fs::path target = folder + name + ".png";
            // An existing picture is not replaced, so the copy is made once per folder.
            if (fs::exists(target, error))
                continue;
            // A picture that cannot be copied leaves the bank without it;
            // the list still shows the bank.
            if (!fs::copy_file(source, target, fs::copy_options::skip_existing, error) && error) {
                KLOG(kBrowserLog, kLogError, "The picture of the bank ", name, " cannot be copied from ",
                     source.string(), " to ", target.string(), ": ", error.message());
                return {};
            }
        }
    }
    return SmartFilledController::GetItemImagePath(name);
}

std::vector<std::string> PacksController::HomeItems() const
{
    // If the factory bank is the only one there is nothing to choose, and the home view gets an
    // empty list.
    if (mItems.size() == 1 && mItems.front() == "Factory")
        return {};
    return mItems;
}

void PacksController::SetHomeComponent(IFilterListView* view)
{
    // The new view is filled at once; null detaches the home view.
    mHomeComponent = view;
    FillIfAny(view, HomeItems());
}

void PacksController::RefreshComponents()
{
    for (IFilterListView* view : mComponents)
        if (view != nullptr) {
            view->FillWithNames(mItems, 0, true);
            view->UpdateListenersColour();
        }
    // The home view does not get mItems directly but the list that HomeItems may have emptied.
    FillIfAny(mHomeComponent, HomeItems());
}

}  // namespace Korvane::JuceKorvaneLib
