#include "jucekorvanelib/SoundStore/PurchasablePacksController.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/Database.h"

#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/SoundStore/StoreCatalogueText.h"

namespace Korvane::JuceKorvaneLib {

void PurchasablePacksController::InitList(SoundStoreController& store, PurchasableListKind listKind)
{
    FilterTableInfo info;
    info.table = "Purchasable_Packs";
    info.displayName = "Banks";
    info.alias = "p";
    info.conditionColumn = "instrument_id";
    info.conditionValue = std::to_string(SoundStoreController::kInstrumentId);
    // The lists keep the order of their query.
    info.sortItems = false;
    Init(info, nullptr);
    mStoreController = &store;
    mListKind = listKind;
    mExtraOrder = SoundStoreController::DefaultExtraOrder(listKind, false);
}

template <typename F> void PurchasablePacksController::ForEachTileView(F&& f)
{
    for (IFilterListView* view : mComponents)
        if (auto* tiles = dynamic_cast<IPackTileView*>(view))
            f(*tiles);
}

void PurchasablePacksController::ReadPackProductIds()
{
    std::map<std::string, int32_t> ids;
    std::string iconsFolder;
    // Every pack of the table, of every instrument, whatever the list holds;
    // a name keeps its first id, the last icons folder read is the list's.
    if (Database* db = mStoreController->GetDatabase())
        db->Execute("SELECT DISTINCT p.name, p.product_id, p.icons_folder FROM Purchasable_Packs p", {},
                    [&](const Database::Row& row) {
                        if (row.ColumnCount() < 3)
                            return true;
                        if (!row.IsNull(0) && !row.IsNull(1))
                            ids.emplace(row.GetText(0), static_cast<int32_t>(std::atoi(row.GetText(1).c_str())));
                        if (!row.IsNull(2))
                            iconsFolder = row.GetText(2);
                        return true;
                    });
    SetPackProductIds(std::move(ids), std::move(iconsFolder));
}

void PurchasablePacksController::SetListItems(std::vector<std::string> names, bool reconcile)
{
    mItems = std::move(names);
    if (reconcile)
        for (auto it = mSelectedItems.begin(); it != mSelectedItems.end();)
            it = std::find(mItems.begin(), mItems.end(), *it) != mItems.end() ? std::next(it)
                                                                              : mSelectedItems.erase(it);
    // Every listed pack can be chosen; SetMatchingItems fills the lists.
    SetMatchingItems({mItems.begin(), mItems.end()});
}

void PurchasablePacksController::ClearItems()
{
    SetPackProductIds({}, {});
    SetListItems({}, true);
}

void PurchasablePacksController::RefreshItems(bool reconcile)
{
    if (mStoreController == nullptr)
        return;
    ReadPackProductIds();
    SetListItems(mStoreController->GetPackNames(mListKind, mStoreController->GetSearchText(), mExtraOrder), reconcile);
}

void PurchasablePacksController::RefreshItemsByName(const std::string& text)
{
    FillItems(SqlPiece("SELECT name FROM Purchasable_Packs WHERE name LIKE ? ORDER BY product_id DESC",
                       {Database::Value{PresetListQuery::MakeContainsPattern(text)}}),
              true);
}

void PurchasablePacksController::FillItems(const SqlPiece& sql, bool pruneSelection)
{
    if (mStoreController == nullptr)
        return;
    std::vector<std::string> names;
    if (Database* db = mStoreController->GetDatabase())
        db->Execute(sql.text, sql.values, [&names](const Database::Row& row) {
            if (row.ColumnCount() > 0 && !row.IsNull(0))
                names.push_back(row.GetText(0));
            return true;
        });
    ReadPackProductIds();
    SetListItems(std::move(names), pruneSelection);
}

void PurchasablePacksController::BuildFilterCondition(const std::string& separator, SqlPiece& condition,
                                                      SqlPiece& joins)
{
    if (mStoreController == nullptr)
        return;
    condition = SqlPiece();
    if (mSelectedItems.empty())
    {
        joins += " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = 1";
        if (mStoreController->GetSoundStore() != nullptr && mStoreController->IsStoreShown())
            condition = "1=0";
        return;
    }
    const std::vector<std::string> ids = mStoreController->ReadPackProductIds(GetSelectedItems());
    const std::string productConditions = StoreCatalogueText::JoinProductIdConditions(separator, ids);
    if (productConditions.empty())
        return;
    joins += " LEFT OUTER JOIN Preset_ProductIds prod_ids ON pi.key_id = prod_ids.preset_key ";
    // Every preset of the packs is listed; those of this product's
    // instruments may be loaded.
    joins += " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = (pi.instrument_key IN (" +
             mStoreController->GetInstrumentKeysText() + ") )";
    condition = "(" + productConditions + ")";
}

void PurchasablePacksController::SetHighlightedIndex(int32_t index, float value)
{
    PacksController::SetHighlightedIndex(index, value);
    for (size_t i = 1; i < GetComponents().size(); ++i)
        if (IFilterListView* view = GetComponents()[i])
            view->ScrollToItem(index);
}

void PurchasablePacksController::NotifySelectionChanged()
{
    if (mStoreController != nullptr)
        mStoreController->FilterSelectionChanged(*this);
}

void PurchasablePacksController::RemoveComponent(IFilterListView* view)
{
    mComponents.erase(std::remove(mComponents.begin(), mComponents.end(), view), mComponents.end());
}

void PurchasablePacksController::SetPackTileState(const std::string& name, int32_t status)
{
    ForEachTileView([&](IPackTileView& tiles) { tiles.SetPackTileState(name, status); });
}

void PurchasablePacksController::SetPackTileProgress(const std::string& name, float progress)
{
    ForEachTileView([&](IPackTileView& tiles) { tiles.SetPackTileProgress(name, progress); });
}

void PurchasablePacksController::RefreshPackTile(const std::string& name)
{
    ForEachTileView([&](IPackTileView& tiles) { tiles.RefreshPackTile(name); });
}

void PurchasablePacksController::RefillPackTile(const std::string& name)
{
    ForEachTileView([&](IPackTileView& tiles) { tiles.RefillPackTile(name); });
}

} // namespace Korvane::JuceKorvaneLib
