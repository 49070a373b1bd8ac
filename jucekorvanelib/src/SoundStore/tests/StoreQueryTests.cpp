// The store's queries over a real preset database: the pack search and its
// ranking, the browser's condition on hidden presets while the store is
// shown, the comments of presets, the cart mark of the shown pack, the
// shown pack's preset list, and the small catalogue texts.
#include <gtest/gtest.h>

#include "OfferFixtures.h"
#include "StoreTestSupport.h"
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
            if (r.mPackId == 5)
                r.mProducts = {{66, "Quirvel V"}, {7001, "Night Bundle"}};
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

TEST_F(StoreQueries, ParentsAreWrittenAndReadBackSorted)
{
    PurchasableContent offer = Offer(8);
    std::vector<PurchasablePackInfo> records = MakePurchasablePacks({offer}, "quirvelv");
    records[0].mProducts = {{12, "Bundle A"}, {7, ""}};
    ASSERT_TRUE(store->SyncPurchasablePacks(records));
    EXPECT_EQ(Text("SELECT parents FROM Purchasable_Packs WHERE product_id=8"), "12,Bundle A;7,");
    store->SetStoreOpened(true);
    store->SelectPurchasablePack("Pack 8");
    EXPECT_EQ(store->GetCurrentPack().parents,
              (std::vector<std::pair<int32_t, std::string>>{{7, ""}, {12, "Bundle A"}}));
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
