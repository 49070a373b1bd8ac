// The store tables of the preset database follow the pack records by content
// hash, the pack rows first and then their companion rows; the cart is read, emptied and totalled from them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OfferFixtures.h"
#include "StoreTestSupport.h"

namespace Korvane::JuceKorvaneLib {
namespace {

namespace fs = std::filesystem;
using StoreTest::StoreFixture;
using TestOffers::Offer;
using Value = Database::Value;

PurchasableContent WithGenres(PurchasableContent offer, std::map<std::string, std::vector<std::string>> genres)
{
    offer.mGenres = std::move(genres);
    return offer;
}

std::vector<PurchasablePackInfo> Records(const std::vector<PurchasableContent>& offers)
{
    return MakePurchasablePacks(offers, "quirvelv");
}

class StoreTables : public ::testing::Test, public StoreFixture
{
protected:
    int Packs() { return Count("SELECT COUNT(*) FROM Purchasable_Packs WHERE instrument_id=66"); }
    std::string Description(int32_t id)
    {
        return Text("SELECT description FROM Purchasable_Packs WHERE product_id=? AND instrument_id=66",
                    {Value{int64_t{id}}});
    }
};

TEST_F(StoreTables, PacksFollowTheRecordsByContentHash)
{
    // A pack of another instrument is neither compared nor deleted.
    ASSERT_EQ(Db().Execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description) "
                           "VALUES (1, 12, 'Other', '', 'theirs')"),
              Database::kOk);
    PurchasableContent quoted = Offer(1);
    quoted.mName = "Rock'n'Roll";
    quoted.mDescription = "It's 'warm'";
    quoted.mContentHash = "h1";
    quoted.mDemoSongs = {DemoSong{{"https://store/demo.wav", "Demo", "", ""}}};
    quoted.mIconsFolder = "/store/icons";
    PurchasableContent second = Offer(2);
    second.mContentHash = "h1";
    ASSERT_TRUE(store->SyncPurchasablePacks(Records({quoted, second})));
    EXPECT_EQ(Packs(), 2);
    // The tiles and the pack page find the pack's icon in its icons folder.
    store->LoadPresetPackShortInfos();
    EXPECT_EQ(store->GetPresetPackShortInfo("Rock'n'Roll").iconsFolder, "/store/icons");
    EXPECT_EQ(store->GetPresetPackShortInfo(second.mName).iconsFolder, "");
    EXPECT_EQ(Text("SELECT name FROM Purchasable_Packs WHERE product_id=1 AND instrument_id=66"), "Rock'n'Roll");
    EXPECT_EQ(Description(1), "It's 'warm'");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs_DemoSongs WHERE product_id=1"), 1);

    // The same hash leaves the row alone, even when the record differs.
    Db().Execute("UPDATE Purchasable_Packs SET description='kept' WHERE product_id=2 AND instrument_id=66");
    PurchasableContent sameHash = second;
    ASSERT_TRUE(store->SyncPurchasablePacks(Records({quoted, sameHash})));
    EXPECT_EQ(Description(2), "kept");

    // A changed content hash rewrites the pack.
    PurchasableContent changed = second;
    changed.mContentHash = "h2";
    changed.mDescription = "New text";
    ASSERT_TRUE(store->SyncPurchasablePacks(Records({quoted, changed})));
    EXPECT_EQ(Description(2), "New text");

    // An empty catalogue deletes this instrument's packs and nothing else.
    ASSERT_TRUE(store->SyncPurchasablePacks({}));
    EXPECT_EQ(Packs(), 0);
    EXPECT_EQ(Text("SELECT description FROM Purchasable_Packs WHERE instrument_id=12"), "theirs");
}

TEST_F(StoreTables, GenresAreWrittenOnceAndSubGenresLinkThePacks)
{
    ASSERT_TRUE(store->SyncPurchasablePacks(Records({
        WithGenres(Offer(1), {{"Ambient", {"Drone", "Space"}}}),
        WithGenres(Offer(2), {{"Ambient", {"Drone"}}, {"Techno", {}}}),
    })));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Genres WHERE name='Ambient'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubGenres WHERE name='Drone'"), 1);
    // A genre without sub-genres gets no row and no link.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Genres WHERE name='Techno'"), 0);
    struct Case
    {
        int32_t pack;
        int links;
    };
    for (const Case c : {Case{1, 2}, Case{2, 1}})
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs_SubGenres WHERE product_id=?", {Value{int64_t{c.pack}}}),
                  c.links)
            << c.pack;
}

TEST_F(StoreTables, NothingIsWrittenWithoutATransactionOfItsOwn)
{
    ASSERT_TRUE(store->SyncPurchasablePacks(Records({Offer(1)})));
    PurchasableContent withPresets = Offer(2);
    withPresets.mMetadata.add_child("all_presets", TestOffers::Array({"A"}));
    auto outer = std::make_unique<ScopedTransaction>(Db());
    EXPECT_FALSE(store->SyncPurchasablePacks(Records({withPresets})));
    outer.reset();
    // Pack 1 is still there and pack 2 was never added.
    EXPECT_EQ(Text("SELECT group_concat(product_id) FROM Purchasable_Packs WHERE instrument_id=66"), "1");
}

// A failed statement is logged and the run goes on: the pack rows stay, the
// companion rows that can be written are, and a pack whose companion rows
// failed is written whole at the next run although its hash did not change.
TEST_F(StoreTables, APackWhoseCompanionRowsFailKeepsItsRowAndIsWrittenAgainAtTheNextRun)
{
    ASSERT_TRUE(store->SyncPurchasablePacks(Records({Offer(1)})));
    PurchasableContent withPresets = Offer(2);
    withPresets.mMetadata.add_child("all_presets", TestOffers::Array({"A"}));
    withPresets.mGenres["Ambient"] = {"Drone"};
    withPresets.mContentHash = "h2";
    const std::vector<PurchasablePackInfo> records = Records({Offer(1), withPresets});
    ASSERT_EQ(Db().Execute("ALTER TABLE Purchasable_Packs_Presets RENAME TO Gone"), Database::kOk);
    {
        PresetTest::LogCapture log;
        EXPECT_FALSE(store->SyncPurchasablePacks(records));
        EXPECT_TRUE(log.Contains("Store statement failed: ")) << "each failed statement is logged";
    }
    ASSERT_EQ(Db().Execute("ALTER TABLE Gone RENAME TO Purchasable_Packs_Presets"), Database::kOk);
    EXPECT_EQ(Text("SELECT group_concat(product_id) FROM (SELECT product_id FROM Purchasable_Packs "
                   "WHERE instrument_id=66 ORDER BY product_id)"),
              "1,2")
        << "the pack rows are kept";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs_SubGenres WHERE product_id=2"), 1)
        << "the statements after the failed one ran";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs_Presets WHERE product_id=2"), 0);

    ASSERT_TRUE(store->SyncPurchasablePacks(records));
    EXPECT_EQ(Text("SELECT group_concat(name) FROM Purchasable_Packs_Presets WHERE product_id=2"), "A")
        << "the pack whose companions failed is written again";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs WHERE product_id=2 AND hash=0"), 0)
        << "a whole pack keeps its hash";
}

TEST_F(StoreTables, APackTableThatCannotBeWrittenNowIsWrittenAtTheRetryTick)
{
    auto busy = std::make_unique<ScopedTransaction>(Db());
    store->SetPurchasablePacks(Records({Offer(1), Offer(2)}));
    busy.reset();
    EXPECT_EQ(Packs(), 0);
    ASSERT_EQ(store->GetTimerInterval(SoundStoreController::kSyncRetryTimer), 250);
    store->TimerCallback(SoundStoreController::kSyncRetryTimer);
    EXPECT_EQ(Packs(), 2);
    EXPECT_FALSE(store->IsTimerRunning(SoundStoreController::kSyncRetryTimer));
    EXPECT_EQ(store->GetPackProductId("Pack 2"), 2) << "the short records follow the written table";
}

// The store's controller is made with the preset browser's arguments and
// hands them on: the preset manager places preset files under the same root
// with a store as without one.
TEST(StoreController, TheBrowsersArgumentsReachTheBrowserAsTheyAre)
{
    const fs::path location = fs::path("/presets root") / "db";
    PresetData preset;
    preset.mId.mName = "Warm";
    preset.mId.mPack = "Pack";
    preset.mId.mIsFactory = true;
    preset.mId.mInstrumentId = 66;
    std::vector<fs::path> placed;
    for (const bool withStore : {false, true})
    {
        StoreTest::StorePresetManager manager;
        if (withStore)
            manager.SetPresetBrowserController(
                std::make_unique<SoundStoreController>(location.string() + ".db3", &manager));
        else
            manager.SetPresetBrowserController(
                std::make_unique<PresetBrowserController>(location.string() + ".db3", &manager));
        EXPECT_EQ(manager.FindPresetBrowserController()->GetPresetLocation(), location);
        // A preset made current without a file is given its place.
        manager.SetCurrentPreset(preset, L"", 0);
        placed.push_back(fs::path(manager.GetCurrentPath()));
        manager.SetPresetBrowserController(nullptr);
    }
    EXPECT_EQ(placed[1], placed[0]);
    EXPECT_EQ(*placed[1].begin(), fs::path("/"));
    EXPECT_EQ(*std::next(placed[1].begin()), fs::path("presets root"));
}

// The store's controller answers the browser controller's search text with
// the store's own search: through either controller it narrows the store's
// lists and leaves the preset browser's search as it was, which the browser
// over the database still sets itself.
TEST(StoreController, ItsSearchTextIsTheStoresAlsoThroughTheBrowserController)
{
    PresetTest::TempDir dir;
    StoreTest::StorePresetManager manager;
    PresetDatabaseMakers makers;
    makers.index = [](const std::string& path, const std::vector<std::string>& instruments) {
        return MakePresetDatabaseIndex(path, instruments);
    };
    SoundStoreController store((dir.Path() / "db.db3").string(), &manager, std::vector<std::string>(), makers);
    auto* index = dynamic_cast<PresetDatabaseIndex*>(store.GetPresetIndex());
    ASSERT_NE(index, nullptr);
    PresetBrowserController& browser = store;
    browser.SetSearchText("Night");
    EXPECT_EQ(store.GetSearchText(), "Night");
    EXPECT_EQ(index->GetModel().GetQueryState().searchText, "");
    store.SetSearchText("Day");
    EXPECT_EQ(store.GetSearchText(), "Day");
    index->GetBrowser().SetSearchText("Pad");
    EXPECT_EQ(index->GetModel().GetQueryState().searchText, "Pad");
    EXPECT_EQ(store.GetSearchText(), "Day");
}

// The browser's section changing while the store is active clears the
// store's state flag.
TEST(StoreController, TheBrowsersSectionChangeWhileTheStoreIsActiveClearsItsStateFlag)
{
    PresetTest::TempDir dir;
    StoreTest::StorePresetManager manager;
    manager.SetSoundStoreCreated(true);
    PresetDatabaseMakers makers;
    makers.index = [](const std::string& path, const std::vector<std::string>& instruments) {
        return MakePresetDatabaseIndex(path, instruments);
    };
    auto made = std::make_unique<SoundStoreController>((dir.Path() / "db.db3").string(), &manager,
                                                       std::vector<std::string>(), makers);
    SoundStoreController& store = *made;
    manager.SetPresetBrowserController(std::move(made));
    auto* index = dynamic_cast<PresetDatabaseIndex*>(store.GetPresetIndex());
    ASSERT_NE(index, nullptr);
    index->GetScanner().WaitForScan();
    store.SetStateFlag(true);
    index->GetBrowser().SetBrowseSection(0, false);
    EXPECT_TRUE(store.GetStateFlag()) << "the section shown";
    index->GetBrowser().SetBrowseSection(1, false);
    EXPECT_FALSE(store.GetStateFlag());
    manager.SetPresetBrowserController(nullptr);
}

TEST_F(StoreTables, ShortRecordsCountTheInstalledPresetsOfFactoryPacks)
{
    store->SyncPurchasablePacks(Records({Offer(1), Offer(2)}));
    const int64_t pack = indexPtr->GetModel().AddPack("Pack 1", true);
    ASSERT_GT(pack, 0);
    PresetDataId id;
    id.mName = "Warm";
    id.mPack = "Pack 1";
    id.mIsFactory = true;
    id.mInstrumentId = 66;
    ASSERT_GT(indexPtr->GetModel().WritePreset(id, (presets / "warm").string(), 1), 0);
    store->LoadPresetPackShortInfos();
    EXPECT_EQ(store->GetPresetPackShortInfo("Pack 1").installedPresetCount, 1);
    EXPECT_EQ(store->GetPresetPackShortInfo("Pack 2").installedPresetCount, 0);
    EXPECT_EQ(store->GetPresetPackShortInfo("Pack 2").productId, 2);
    EXPECT_EQ(store->GetPresetPackShortInfo("Nothing").productId, 0);
    EXPECT_EQ(store->GetPackProductId("Pack 2"), 2);
    EXPECT_EQ(store->GetPackName(1), "Pack 1");
}

class StoreCart : public StoreTables
{
protected:
    void Cart(std::initializer_list<std::pair<int32_t, std::string>> packs)
    {
        std::vector<PurchasableContent> offers;
        for (const auto& [id, price] : packs)
        {
            PurchasableContent offer = Offer(id);
            offer.mPrice = price;
            offers.push_back(offer);
        }
        store->SetPurchasablePacks(Records(offers));
        Db().Execute("UPDATE Purchasable_Packs SET in_cart=1");
    }
};

TEST_F(StoreCart, TotalOfThePacksInTheCart)
{
    struct Case
    {
        std::vector<std::pair<int32_t, std::string>> packs;
        int32_t count;
        std::string text;
    };
    const Case cases[] = {
        {{{1, "€ 12,99"}, {2, "€10"}}, 2, "€ 22.99"},
        {{{1, "9.50 $"}, {2, "10 $"}}, 2, "19.5 $"},
        {{{1, "free"}}, 1, "free 0"},
        {{}, 0, "----"},
    };
    for (const Case& c : cases)
    {
        std::vector<PurchasableContent> offers;
        for (const auto& [id, price] : c.packs)
        {
            PurchasableContent offer = Offer(id);
            offer.mPrice = price;
            offers.push_back(offer);
        }
        store->SetPurchasablePacks(Records(offers));
        Db().Execute("UPDATE Purchasable_Packs SET in_cart=1");
        EXPECT_EQ(store->UpdateCartTotal(), std::make_pair(c.count, c.text)) << c.text;
    }
}

// The download folder goes with everything in it; removing a folder that is
// gone already is harmless.
TEST_F(StoreCart, TheDownloadFolderIsRemovedWithItsContent)
{
    ASSERT_TRUE(store->CreateDownloadFolder());
    const fs::path folder = store->GetDownloadFolder();
    fs::create_directories(folder / "Pack 1" / "Presets");
    std::ofstream(folder / "Pack 1" / "Presets" / "a.qrvx") << "x";
    store->RemoveDownloadFolder();
    EXPECT_FALSE(fs::exists(folder));
    store->RemoveDownloadFolder();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(StoreCart, OpeningTheStoreEmptiesTheCartAndLoadsTheCatalogueOnce)
{
    Cart({{1, "1"}, {2, "2"}, {3, "3"}});
    store->SetStoreOpened(true);
    EXPECT_TRUE(store->GetCartProductIds().empty());
    EXPECT_EQ(manager.CountEvents("Removed from cart"), 3u);
    EXPECT_EQ(manager.CountEvents("Open"), 1u);
    EXPECT_EQ(manager.catalogueLoads, 1);
    EXPECT_TRUE(fs::is_directory(store->GetDownloadFolder()));
    EXPECT_TRUE(store->IsStoreMode());
    // The number of packs shown is kept among the preferences.
    float viewed = -1.0f;
    ASSERT_TRUE(manager.GetPreference("Pref_SoundStore_PacksViewedCount", viewed));
    EXPECT_EQ(viewed, 3.0f);

    // Closing takes effect at the close timer's tick; the second opening
    // does not load the catalogue again.
    store->SetStoreOpened(false);
    EXPECT_TRUE(store->IsStoreShown());
    EXPECT_EQ(store->GetTimerInterval(SoundStoreController::kCloseTimer), 20);
    store->TimerCallback(SoundStoreController::kCloseTimer);
    EXPECT_FALSE(store->IsStoreShown());
    EXPECT_FALSE(store->IsStoreMode()) << "the browser leaves the store with it";
    Db().Execute("UPDATE Purchasable_Packs SET in_cart=1 WHERE product_id=2");
    store->SetStoreOpened(true);
    EXPECT_EQ(manager.catalogueLoads, 1);
    EXPECT_EQ(manager.CountEvents("Removed from cart"), 4u);
    EXPECT_EQ(manager.events.back().action, "Open");
    EXPECT_FALSE(manager.events.back().hasValue) << "the opening carries no value";
    EXPECT_TRUE(manager.events.front().hasValue) << "a removal carries the pack's name";

    // An empty removal reports nothing; one removal reports the pack's name.
    store->RemovePacksFromCart({});
    EXPECT_EQ(manager.CountEvents("Removed from cart"), 4u);
    Db().Execute("UPDATE Purchasable_Packs SET in_cart=1 WHERE product_id=3");
    store->RemoveFromCart(3);
    EXPECT_EQ(manager.events.back().value, "Pack 3");
    EXPECT_TRUE(store->GetCartProductIds().empty());
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
