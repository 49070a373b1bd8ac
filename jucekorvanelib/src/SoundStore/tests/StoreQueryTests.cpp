// The store's queries over a real preset database: the pack search and its
// ranking, the browser's condition on hidden presets while the store is
// shown, the comments of presets, the cart mark of the shown pack, the
// shown pack's preset list, and the small catalogue texts.
#include <algorithm>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "OfferFixtures.h"
#include "StoreTestSupport.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/SoundStore/StoreCatalogueText.h"

namespace Korvane::JuceKorvaneLib {
namespace {

using StoreTest::StoreFixture;
namespace fs = std::filesystem;
using TestOffers::Offer;
using Names = std::vector<std::string>;
using Value = Database::Value;
using Ctrl = SoundStoreController;

class StoreSearch : public ::testing::Test, public StoreFixture
{
protected:
    void SetUp() override
    {
        // Where "night" is found in each pack; the newest packs find it in
        // the weakest places, so the date order is the reverse of the rank.
        struct Pack
        {
            int32_t id;
            const char* name;
            const char* baseline;
            const char* designer;
            const char* description;
            std::vector<int32_t> products;
        };
        const Pack packs[] = {
            {1, "Night Drive", "", "", "Warm pads.", {66}},
            {2, "Pads", "Pads for the NIGHT", "", "Warm pads.", {66}},
            {3, "Keys", "", "Nightingale", "Warm pads.", {66}},
            {4, "Bells", "", "", "Late night bells.", {66}},
            {5, "Bundle Part", "", "", "Warm pads.", {66, 7001}},
            {6, "Nothing", "", "", "Warm pads.", {66}},
            {7, "50% Off", "", "", "Warm pads.", {66}},
        };
        std::vector<PurchasableContent> offers;
        for (const Pack& p : packs)
        {
            PurchasableContent offer = Offer(p.id);
            offer.mName = p.name;
            offer.mText1 = p.baseline;
            offer.mDescription = p.description;
            offer.mMetadata.put("sound_designer", p.designer);
            offer.mProductCodes = p.products;
            offer.mDate = boost::gregorian::date(2024, 1, p.id);
            offer.mSecondPrice = offer.mPrice; // at its regular price
            offer.mGenres[p.id % 2 == 0 ? "Ambient" : "Techno"] = {p.id % 2 == 0 ? "Drone" : "Acid"};
            offers.push_back(offer);
        }
        std::vector<PurchasablePackInfo> records = MakePurchasablePacks(offers, "quirvelv");
        // The parent bundle of pack 5 is named by the catalogue.
        for (PurchasablePackInfo& r : records)
            if (r.productId == 5)
                r.parents = {{66, "Quirvel V"}, {7001, "Night Bundle"}};
        ASSERT_TRUE(store->SyncPurchasablePacks(records));
    }
};

TEST_F(StoreSearch, PacksAreRankedByWhereTheTextIsFound)
{
    struct Case
    {
        const char* search;
        int32_t kind;
        Names packs;
    };
    const Case cases[] = {
        // name, baseline, designer, description, parent packs; the others go.
        {"night", Ctrl::kListAll, {"Night Drive", "Pads", "Keys", "Bells", "Bundle Part"}},
        {"NIGHT", Ctrl::kListAll, {"Night Drive", "Pads", "Keys", "Bells", "Bundle Part"}},
        // A wildcard typed is a character looked for.
        {"50%", Ctrl::kListAll, {"50% Off"}},
        {"_", Ctrl::kListAll, {}},
        {"it's", Ctrl::kListAll, {}},
        // No search: newest first.
        {"", Ctrl::kListAll, {"50% Off", "Nothing", "Bundle Part", "Bells", "Keys", "Pads", "Night Drive"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->GetPackNames(c.kind, c.search), c.packs) << c.search;

    // The cart is not searched; the promotions keep their date order.
    Db().Execute("UPDATE Purchasable_Packs SET in_cart=1, discount='-30%' WHERE product_id IN (1, 4, 6)");
    EXPECT_EQ(store->GetPackNames(Ctrl::kListCart, "night"), (Names{"Bells", "Night Drive", "Nothing"}));
    EXPECT_EQ(store->GetPackNames(Ctrl::kListPromotions, "night"), (Names{"Bells", "Night Drive"}));
}

TEST_F(StoreSearch, TheSearchNarrowsTheGenresOffered)
{
    // "Late night" is in a description only: that pack's genre is offered.
    store->RefreshGenreFilters("late night");
    EXPECT_EQ(store->GetGenresController().GetItems(), (Names{"Ambient"}));
    store->RefreshGenreFilters("");
    EXPECT_EQ(store->GetGenresController().GetItems(), (Names{"Ambient", "Techno"}));
}

class StoreQueries : public ::testing::Test, public StoreFixture
{
protected:
    // A preset row of the database, as the scanner would have written it.
    void AddPreset(const std::string& name, const fs::path& file, int hidden, const std::string& comment)
    {
        Db().Execute("INSERT OR IGNORE INTO Packs (key_id, name) VALUES (900, 'Store Pack')");
        ASSERT_EQ(Db().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                               "time_last_save, hide_in_browser, comment) VALUES (?, 66, 0, 900, ?, '0', ?, ?)",
                               {Value{name}, Value{GetNormalizedPath(file.string(), true)},
                                Value{int64_t{hidden}}, Value{comment}}),
                  Database::kOk);
    }
    int Listed(const std::string& condition) { return Count("SELECT COUNT(*) FROM Preset_Id pi WHERE " + condition); }
};

TEST_F(StoreQueries, DeliveriesAreListedOnlyWhileTheStoreIsShown)
{
    store->SetDownloadFolder(dir / "download" / "O'Brien's_pack%");
    fs::create_directories(dir / "download" / "O'Brien's_pack%");
    AddPreset("Mine", dir / "presets" / "Mine", 0, "");
    AddPreset("Delivered", dir / "download" / "O'Brien's_pack%" / "Delivered", 1, "");
    // Hidden, in a folder whose name the pattern would match were its
    // wildcards not escaped.
    AddPreset("Elsewhere", dir / "download" / "O'Brien's_packs" / "Elsewhere", 1, "");
    const std::string constant = "(pi.hide_in_browser = 0)";
    DatabaseBrowserController& browser = indexPtr->GetBrowser();

    EXPECT_EQ(store->GetHiddenPresetsCondition(false), constant) << "store closed";
    store->SetStoreOpened(true);
    struct Case
    {
        const char* what;
        bool listsOnly;
        int listed;
    };
    for (const Case& c : {Case{"the result list", false, 2}, Case{"the filter lists", true, 1}})
    {
        EXPECT_EQ(Listed(store->GetHiddenPresetsCondition(c.listsOnly)), c.listed) << c.what;
        EXPECT_EQ(browser.GetHiddenCondition(c.listsOnly), store->GetHiddenPresetsCondition(c.listsOnly)) << c.what;
    }
    // Closed again, and open without a download folder on disk.
    store->SetStoreOpened(false);
    store->TimerCallback(Ctrl::kCloseTimer);
    EXPECT_EQ(browser.GetHiddenCondition(false), constant);
    store->SetStoreOpened(true);
    fs::remove_all(dir / "download");
    EXPECT_EQ(browser.GetHiddenCondition(false), constant);
}

TEST_F(StoreQueries, CommentsOfPresetsAndTheCartMarkOfTheShownPack)
{
    AddPreset("Commented", dir / "download" / "it's" / "Commented", 1, "Use the mod wheel");
    AddPreset("Silent", dir / "download" / "Silent", 1, "");
    struct Case
    {
        fs::path path;
        const char* comment;
    };
    for (const Case& c : {Case{dir / "download" / "it's" / "Commented", "Use the mod wheel"},
                          Case{dir / "download" / "Silent", ""}, Case{dir / "download" / "Unknown", ""}})
        EXPECT_EQ(store->GetPresetComment(c.path.string()), c.comment) << c.path;

    ASSERT_TRUE(store->SyncPurchasablePacks(MakePurchasablePacks({Offer(3), Offer(4)}, "quirvelv")));
    store->SetStoreOpened(true);
    EXPECT_FALSE(store->IsCurrentPackInCart()) << "no pack shown";
    store->SelectPurchasablePack("Pack 3");
    ASSERT_EQ(store->GetCurrentPack().productId, 3);
    for (const auto& [cart, expected] : std::vector<std::pair<const char*, bool>>{{"1", true}, {"0", false}})
    {
        Db().Execute("UPDATE Purchasable_Packs SET in_cart=? WHERE product_id=3", {Value{std::string(cart)}});
        // Another instrument's row of the same pack says nothing.
        Db().Execute("INSERT OR REPLACE INTO Purchasable_Packs (product_id, instrument_id, name, baseline, "
                     "description, in_cart) VALUES (3, 12, 'Pack 3', '', '', 1)");
        EXPECT_EQ(store->IsCurrentPackInCart(), expected) << cart;
    }
}

// While searching, the store, library and free lists come by search rank
// first; the promotions keep their date order and the cart its name order.
TEST_F(StoreSearch, TheListsTakeTheSearchRankBeforeTheirDateOrder)
{
    struct Case
    {
        const char* search;
        const char* rankOrder;
        Names storeList;
    };
    for (const Case& c : {Case{"night", " search_found", {"Night Drive", "Pads", "Keys", "Bells", "Bundle Part"}},
                          Case{"", "", {"50% Off", "Nothing", "Bundle Part", "Bells", "Keys", "Pads", "Night Drive"}}})
    {
        store->SetSearchText(c.search);
        store->UpdateStoreLists();
        for (PurchasablePacksController* list : {&store->GetStoreList(), &store->GetLibraryList(), &store->GetFreeList()})
            EXPECT_EQ(list->GetExtraOrder(), c.rankOrder) << c.search << " kind " << list->GetListKind();
        EXPECT_EQ(store->GetPromotionsList().GetExtraOrder(), "") << c.search;
        EXPECT_EQ(store->GetCartList().GetExtraOrder(), "pp.name") << c.search;
        EXPECT_EQ(store->GetStoreList().GetItems(), c.storeList) << c.search;
    }
}

// The presets of the current list's packs are those of the packs' product
// ids; with no pack chosen in the shown store the condition lets none pass.
TEST_F(StoreQueries, TheSelectedPacksConditionTakesThePresetsOfTheirProductIds)
{
    std::vector<PurchasableContent> offers{Offer(3), Offer(4)};
    offers[1].mName = "Bob's Pack";
    ASSERT_TRUE(store->SyncPurchasablePacks(MakePurchasablePacks(offers, "quirvelv")));
    // Real preset files of a bank named like neither pack, each naming the
    // product ids it belongs to, scanned into the database.
    const fs::path scanned = presets / "Instrument";
    const fs::path bank = scanned / "Factory" / "Store Bank";
    for (const auto& [name, ids] : std::vector<std::pair<std::string, std::vector<int32_t>>>{
             {"Of Pack 3", {66, 3}}, {"Of Bob's", {66, 4}}, {"Of none", {66}}})
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = "Store Bank";
        data.mId.mIsFactory = true;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = "Pad";
        data.mId.mProductIds = ids;
        fs::create_directories(bank);
        ASSERT_TRUE(PresetData::WritePresetFile(bank / name, data)) << name;
    }
    PathsAndStamps stamps;
    indexPtr->GetScanner().GetPathsAndStamps(stamps, PresetDatabaseScanner::kAllInstruments);
    indexPtr->GetScanner().ProcessPresetsFiles(scanned, stamps, "Store Bank", false);
    ASSERT_EQ(Count("SELECT COUNT(*) FROM Preset_Id"), 3);
    // The store result list: the rows the store last handed it.
    struct PresetListView : ISoundStoreView
    {
        std::optional<Names> rows;
        void ShowStorePresetRows(const std::vector<StorePresetRow>& presets) override
        {
            rows.emplace();
            for (const StorePresetRow& row : presets)
                rows->push_back(row.presetName);
        }
    } view;
    store->SetSoundStore(&view);

    const std::string allowedOnly = " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = 1";
    const std::string productJoins =
        " LEFT OUTER JOIN Preset_ProductIds prod_ids ON pi.key_id = prod_ids.preset_key "
        " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = (pi.instrument_key IN (" +
        store->GetInstrumentKeysText() + ") )";
    struct Case
    {
        const char* what;
        bool shown;
        Names selected;
        std::string condition;
        std::string joins;
        Names presets; // what the condition lets through
    };
    const Case cases[] = {
        {"nothing chosen, store closed", false, {}, "", allowedOnly, {"Of Bob's", "Of Pack 3", "Of none"}},
        {"nothing chosen, store shown", true, {}, "1=0", allowedOnly, {}},
        {"one pack", true, {"Pack 3"}, "(prod_ids.product_id=3)", productJoins, {"Of Pack 3"}},
        {"a name with a quote", true, {"Bob's Pack"}, "(prod_ids.product_id=4)", productJoins, {"Of Bob's"}},
        {"two packs", true, {"Pack 3", "Bob's Pack"}, "(prod_ids.product_id=3 OR prod_ids.product_id=4)",
         productJoins, {"Of Bob's", "Of Pack 3"}},
        {"a name the tables do not hold", true, {"Gone"}, "", "", {}},
    };
    for (const Case& c : cases)
    {
        if (c.shown != store->IsStoreShown())
        {
            store->SetStoreOpened(c.shown);
            if (!c.shown)
                store->TimerCallback(Ctrl::kCloseTimer);
        }
        PurchasablePacksController& list = store->GetStoreList();
        list.SetSelectedItems(c.selected, false);
        SqlPiece condition("(left over)");
        SqlPiece joins;
        list.BuildFilterCondition(" OR ", condition, joins);
        EXPECT_EQ(condition.text, c.condition) << c.what;
        EXPECT_EQ(joins.text, c.joins) << c.what;
        if (joins.empty())
            continue;
        Names presets;
        ASSERT_EQ(Db().Execute("SELECT DISTINCT pi.name FROM Preset_Id pi" + joins.text +
                                   (condition.empty() ? "" : " WHERE " + condition.text) + " ORDER BY pi.name",
                               {},
                               [&presets](const Database::Row& row) {
                                   presets.push_back(row.GetText(0));
                                   return true;
                               }),
                  Database::kOk)
            << c.what;
        EXPECT_EQ(presets, c.presets) << c.what;
    }

    // The shown pack's preset list is read through its list's condition.
    store->GetStoreList().SetSelectedItems({}, false);
    store->SelectPurchasablePack("Bob's Pack");
    ASSERT_EQ(store->GetCurrentPackName(), "Bob's Pack");
    Names listed;
    for (const StorePresetRow& row : store->GetCurrentPackPresetRows())
        listed.push_back(row.presetName);
    EXPECT_EQ(listed, (Names{"Of Bob's"}));
    // The store hands the rows to the view's list itself: on the choice, on
    // every refresh of the lists, and as none once no pack is chosen.
    EXPECT_EQ(view.rows, (std::optional<Names>{Names{"Of Bob's"}}));
    view.rows.reset();
    store->UpdateStoreLists();
    EXPECT_EQ(view.rows, (std::optional<Names>{Names{"Of Bob's"}}));
    store->GetStoreList().SetSelectedItems({}, true);
    store->PurchasablePackSelected(store->GetStoreList());
    EXPECT_EQ(view.rows, (std::optional<Names>{Names{}}));
    store->SetSoundStore(nullptr);
}

TEST(StoreCatalogueText, NumbersConditionsAndParents)
{
    using namespace StoreCatalogueText;
    EXPECT_EQ(JoinNumbers({3, 14, 15}), "3,14,15");
    EXPECT_EQ(JoinNumbers({}), "");
    EXPECT_EQ(JoinNumbers({-2}), "-2");
    EXPECT_EQ(JoinProductIdConditions(" OR ", {"10", "11"}), "prod_ids.product_id=10 OR prod_ids.product_id=11");
    EXPECT_EQ(JoinProductIdConditions(" OR ", {}), "");
    // A text that is no number never reaches the statement.
    EXPECT_EQ(JoinProductIdConditions(",", {"1 OR 1=1", "7"}), "prod_ids.product_id=7");
    EXPECT_EQ(FormatParent({7, "Bundle A"}), "7,Bundle A");
    EXPECT_EQ(FormatParents({{7, "Bundle A"}, {12, ""}}), "7,Bundle A;12,");
    std::string text = "LIMIT ";
    AppendNumber(text, -5);
    EXPECT_EQ(text, "LIMIT -5");
}

// A highlight moved in a pack list brings every tile list bound to it to
// that pack, not only the first one.
TEST_F(StoreQueries, AHighlightedPackIsScrolledToInEveryBoundList)
{
    class ScrollView : public IFilterListView
    {
    public:
        void FillWithNames(const std::vector<std::string>&, int32_t, bool) override {}
        void ScrollToItem(int32_t index) override { scrolled.push_back(index); }
        std::vector<int32_t> scrolled;
    };
    ScrollView first;
    ScrollView second;
    PurchasablePacksController& list = store->GetStoreList();
    list.AddComponent(&first);
    list.AddComponent(&second);
    list.SetHighlightedIndex(2, 1.0f);
    EXPECT_EQ(first.scrolled, (std::vector<int32_t>{2}));
    EXPECT_EQ(second.scrolled, (std::vector<int32_t>{2}));
    list.RemoveComponent(&second);
    list.RemoveComponent(&first);
}

// While another instance fills the preset database the store waits: its
// waiting indicator, no promotions, no collection, and neither the cart nor
// the shown pack's presets are read. Writing the pack tables once the update
// has ended (what the controller base does then) fills them again.
TEST_F(StoreQueries, WhileThePresetDatabaseIsFilledTheStoreWaitsForThePackTablesWrittenAtItsEnd)
{
    struct WaitingView : ISoundStoreView
    {
        void ShowStoreInitializing(bool shown) override { told.push_back(std::string("waiting ") + (shown ? "1" : "0")); }
        void ShowPromotions(bool shown) override { told.push_back(std::string("promos ") + (shown ? "1" : "0")); }
        void SetCollectionMode(bool results, bool searching) override
        {
            told.push_back(std::string("collection ") + (results ? "1" : "0") + (searching ? "1" : "0"));
        }
        void SetCartSummary(int32_t count, const std::string& total) override
        {
            told.push_back("cart " + std::to_string(count) + " " + total);
        }
        void ShowStorePresetRows(const std::vector<StorePresetRow>&) override { told.push_back("presets"); }
        bool Told(const std::string& what) const { return std::find(told.begin(), told.end(), what) != told.end(); }
        Names told;
    } view;
    const std::vector<PurchasablePackInfo> records = MakePurchasablePacks({Offer(3), Offer(4)}, "quirvelv");
    ASSERT_TRUE(store->SyncPurchasablePacks(records));
    store->SetSoundStore(&view);
    store->SetStoreOpened(true);
    ASSERT_EQ(Db().Execute("UPDATE Purchasable_Packs SET in_cart=1 WHERE product_id=4"), Database::kOk);

    // Another instance has just begun filling the shared database.
    PresetDatabaseScanner& scanner = indexPtr->GetScanner();
    ASSERT_EQ(indexPtr->GetModel().SetStatus(kDatabaseUpdateStatusKey, "1"), Database::kOk);
    scanner.Initialize(true);
    ASSERT_TRUE(scanner.IsWaitingForOtherInstance());
    view.told.clear();
    store->UpdateStoreLists(true);
    EXPECT_EQ(view.told, (Names{"waiting 1", "promos 0", "collection 00"}));
    EXPECT_EQ(store->UpdateCartTotal(), std::nullopt);
    view.told.clear();
    store->SetPurchasablePacks(records);
    EXPECT_TRUE(view.told.empty()) << "the tables wait for the update's end";

    // The update ends; the controller base hands the packs over again.
    ASSERT_EQ(indexPtr->GetModel().SetStatus(kDatabaseUpdateStatusKey, "0"), Database::kOk);
    scanner.EndWaitForOtherInstance();
    store->SetPurchasablePacks(records);
    for (const char* what : {"waiting 0", "promos 1", "collection 10", "cart 1 $ 19", "presets"})
        EXPECT_TRUE(view.Told(what)) << what;
    EXPECT_EQ(store->GetPromotionsList().GetItems().size(), 2u) << "the other lists are read again";

    // The browser's refresh after the pack tables changed is the store's.
    view.told.clear();
    PresetBrowserController& browser = *store;
    browser.OnPacksUpdated();
    EXPECT_TRUE(view.Told("cart 1 $ 19"));
    store->SetSoundStore(nullptr);
}

// A list's refresh reads the product id of every pack of the store table,
// of every instrument and whatever the list holds, and the icons folder the
// bank images are taken from; a list emptied holds none until it is read.
TEST_F(StoreQueries, AListsRefreshReadsTheProductIdsOfEveryPackAndTheIconsFolder)
{
    std::vector<PurchasableContent> offers{Offer(3), Offer(4)};
    for (PurchasableContent& offer : offers)
        offer.mIconsFolder = "/icons/";
    offers[0].mFlag2 = 1; // owned: the library lists pack 3 only
    ASSERT_TRUE(store->SyncPurchasablePacks(MakePurchasablePacks(offers, "quirvelv")));
    // A pack of another instrument, made from pack 4's row.
    for (const char* sql : {"CREATE TEMP TABLE other AS SELECT * FROM Purchasable_Packs WHERE product_id=4",
                            "UPDATE other SET product_id=9, instrument_id=67, name='Of Another'",
                            "INSERT INTO Purchasable_Packs SELECT * FROM other"})
        ASSERT_EQ(Db().Execute(sql), Database::kOk) << sql;
    PurchasablePacksController& library = store->GetLibraryList();
    library.RefreshItems(true);
    ASSERT_EQ(library.GetItems(), (Names{"Pack 3"}));
    const std::map<std::string, int32_t> all{{"Of Another", 9}, {"Pack 3", 3}, {"Pack 4", 4}};
    EXPECT_EQ(library.GetPackProductIds(), all);
    EXPECT_EQ(library.GetIconsFolder(), "/icons/");
    library.ClearItems();
    EXPECT_TRUE(library.GetPackProductIds().empty());
    EXPECT_EQ(library.GetIconsFolder(), "");
    library.RefreshItemsByName("Pack");
    EXPECT_EQ(library.GetPackProductIds(), all) << "the list's own name filter reads them too";
}

TEST_F(StoreQueries, ParentsAreWrittenAndReadBackSorted)
{
    PurchasableContent offer = Offer(8);
    std::vector<PurchasablePackInfo> records = MakePurchasablePacks({offer}, "quirvelv");
    records[0].parents = {{12, "Bundle A"}, {7, ""}};
    ASSERT_TRUE(store->SyncPurchasablePacks(records));
    EXPECT_EQ(Text("SELECT parents FROM Purchasable_Packs WHERE product_id=8"), "12,Bundle A;7,");
    store->SetStoreOpened(true);
    store->SelectPurchasablePack("Pack 8");
    EXPECT_EQ(store->GetCurrentPack().parents,
              (std::vector<std::pair<int32_t, std::string>>{{7, ""}, {12, "Bundle A"}}));

    // A part of three pieces names its bundle by the second one.
    Db().Execute("UPDATE Purchasable_Packs SET parents='12,Bundle A,B;9' WHERE product_id=8");
    store->GetStoreList().SetSelectedItems({}, true);
    store->SelectPurchasablePack("Pack 8");
    EXPECT_EQ(store->GetCurrentPack().parents,
              (std::vector<std::pair<int32_t, std::string>>{{9, ""}, {12, "Bundle A"}}));
}

TEST_F(StoreQueries, TheShownPacksRecordIsReadBackFromTheTablesWithoutTheCataloguesOwnFields)
{
    PurchasableContent offer = Offer(8);
    offer.mSecondPrice = "US$29";
    offer.mFlag1 = 2; // free for now only
    offer.mFlag2 = 1; // owned
    offer.mText1 = "Pads for the night";
    offer.mText2 = "-30%";
    offer.mMetadata.put("sound_designer", "Ada Marlowe");
    offer.mMetadata.put("preset_count", 2);
    offer.mMetadata.add_child("previewable", TestOffers::Array({"Deep"}));
    offer.mMetadata.add_child("all_presets", TestOffers::Array({"Deep", "Warm Pad"}));
    offer.mGenres["Ambient"] = {"Drone"};
    offer.mDemoSongs = {DemoSong{{"Night", "night.mp3", "", ""}}};
    ASSERT_TRUE(store->SyncPurchasablePacks(MakePurchasablePacks({offer}, "quirvelv")));
    store->SetStoreOpened(true);
    store->SelectPurchasablePack("Pack 8");

    const PurchasablePackInfo& pack = store->GetCurrentPack();
    EXPECT_EQ(pack.productId, 8);
    EXPECT_EQ(pack.name, "Pack 8");
    EXPECT_EQ(pack.price, "$19");
    EXPECT_EQ(pack.basePrice, "$29");
    EXPECT_FALSE(pack.isFree);
    EXPECT_TRUE(pack.isCurrentlyFree);
    EXPECT_EQ(pack.discount, "-30%");
    EXPECT_EQ(pack.presetCount, 2);
    EXPECT_EQ(pack.baseline, "Pads for the night");
    EXPECT_EQ(pack.soundDesigner, "Ada Marlowe");
    EXPECT_EQ(pack.description, "Forty warm pads.");
    EXPECT_EQ(pack.issuedOn, boost::gregorian::date(2024, 1, 5));
    EXPECT_EQ(pack.previewPresetNames, (Names{"Deep"}));
    // What only the catalogue knows stays empty, the owned mark too (the
    // library list reads it from the table).
    EXPECT_TRUE(pack.presetNames.empty());
    EXPECT_TRUE(pack.genres.empty());
    EXPECT_TRUE(pack.demoSongs.empty());
    EXPECT_FALSE(pack.owned);
    EXPECT_FALSE(pack.hashComputed);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs WHERE product_id=8 AND owned=1"), 1);
}

TEST_F(StoreQueries, APackPickedWhileTheStoreIsNotShownIsLetGo)
{
    ASSERT_TRUE(store->SyncPurchasablePacks(MakePurchasablePacks({Offer(3)}, "quirvelv")));
    // A view that would bring the store up when asked.
    struct OpeningView : ISoundStoreView
    {
        SoundStoreController* store = nullptr;
        int opened = 0;
        void OpenStore() override
        {
            ++opened;
            store->SetStoreOpened(true);
        }
    } view;
    view.store = store.get();
    store->SetSoundStore(&view);
    store->UpdateStoreLists();
    PurchasablePacksController& list = store->GetStoreList();
    list.SetSelectedItems({"Pack 3"}, true);
    EXPECT_EQ(view.opened, 0);
    EXPECT_EQ(list.GetSelectedCount(), 0u) << "the pick is cleared";
    EXPECT_EQ(store->GetCurrentPackName(), "");
    EXPECT_EQ(manager.CountEvents("Selected"), 0u);
    EXPECT_FALSE(store->IsStoreShown()) << "the store stays closed";
    store->SetSoundStore(nullptr);
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
