#pragma once
// One of the store's pack lists (every pack, the owned packs, the
// promotions, the cart, the free packs): a filter category of the preset
// browser's kind whose items are the names of its packs, as the store's
// query gives them under the store's search text and genre filters, newest
// first. Its selection is the pack the store shows: a changed selection is
// told to the store controller. The tile lists bound to it show its items
// and take the status, progress and download state of each pack's tile.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/SmartFilledController.h"

namespace Korvane::JuceKorvaneLib {

class SoundStoreController;

// What a pack list holds, newest first: every pack, the owned packs, the
// promotions, the packs at their regular price, the cart (by name), the free
// packs.
enum PurchasableListKind : int32_t
{
    kListAll = 0,
    kListOwned = 1,
    kListPromotions = 2,
    kListRegularPrice = 3,
    kListCart = 4,
    kListFree = 5,
};

// What a list of pack tiles takes from its pack list, by pack name.
class IPackTileView
{
public:
    virtual ~IPackTileView() = default;
    virtual void SetPackTileState(const std::string& name, int32_t status) = 0;
    virtual void SetPackTileProgress(const std::string& name, float progress) = 0;
    // The tile's download toggle and downloaded mark follow the pack.
    virtual void RefreshPackTile(const std::string& name) = 0;
    // The whole tile of that pack again (its status or price changed).
    virtual void RefillPackTile(const std::string& name) = 0;
};

class PurchasablePacksController : public PacksController
{
public:
    void InitList(SoundStoreController& store, PurchasableListKind listKind);
    PurchasableListKind GetListKind() const { return mListKind; }
    SoundStoreController* GetStoreController() const { return mStoreController; }

    // The packs of its kind again from the store tables, under the store's
    // search text (and, for the store list and the promotions, its genre
    // filters); with reconcile, selected names no longer listed are dropped.
    // The bound tile lists are filled again.
    void RefreshItems(bool reconcile);
    // The store's packs whose name holds the text, most recent product
    // first (a tile list's own "FilterBanks"). The text is bound as a LIKE
    // pattern between two "%": a typed "%" or "_" keeps its wildcard meaning.
    void RefreshItemsByName(const std::string& text);
    // The names the statement gives, in its order, become the listed packs
    // (run on the store's database); with pruneSelection, selected names no
    // longer listed are dropped.
    void FillItems(const SqlPiece& sql, bool pruneSelection) override;
    // Lists nothing and selects nothing until the next refresh.
    void ClearItems();
    // Terms of the list query's order put before its date order (the cart
    // "pp.name", a searching list " search_found"; empty: by date only).
    void SetExtraOrder(std::string order) { mExtraOrder = std::move(order); }
    const std::string& GetExtraOrder() const { return mExtraOrder; }

    // The presets of the selected packs in a preset query: the condition on
    // their product ids joined by the separator, with the joins it needs
    // (the pack's product ids, and whether a preset is of this product's
    // instruments, as is_allowed.value). With no pack selected only the
    // allowed mark is joined, and while the store is shown the condition
    // keeps every preset out ("1=0"). Selected names that the store tables
    // do not hold leave both unchanged.
    void BuildFilterCondition(const std::string& separator, SqlPiece& condition, SqlPiece& joins) override;

    // The highlight as the base sets it, with every bound tile list (not only
    // the first) brought to the highlighted pack.
    void SetHighlightedIndex(int32_t index, float value) override;
    // A changed selection goes to the store controller.
    void NotifySelectionChanged() override;
    // A tile list that goes away leaves the list.
    void RemoveComponent(IFilterListView* view) override;

    // ---- forwarded to the first tile of that pack in every bound tile list ----
    void SetPackTileState(const std::string& name, int32_t status);
    void SetPackTileProgress(const std::string& name, float progress);
    void RefreshPackTile(const std::string& name);
    void RefillPackTile(const std::string& name);

private:
    // The pack name to product id map and the icons folder of the bank
    // images, read again from the store table.
    void ReadPackProductIds();
    void SetListItems(std::vector<std::string> names, bool reconcile);
    template <typename F> void ForEachTileView(F&& f);

    SoundStoreController* mStoreController = nullptr;
    PurchasableListKind mListKind = kListAll;
    std::string mExtraOrder;
};

} // namespace Korvane::JuceKorvaneLib
