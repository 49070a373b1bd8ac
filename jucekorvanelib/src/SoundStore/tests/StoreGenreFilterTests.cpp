// The store's genre and sub-genre filters over the store tables of a real
// preset database: the genres offered, the sub-genres a selection offers,
// and the packs a selection of genres and sub-genres leaves in the store's
// lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "OfferFixtures.h"
#include "basictools/Log.h"
#include "StoreTestSupport.h"

namespace Korvane::JuceKorvaneLib {
namespace {

using StoreTest::StoreFixture;
using Names = std::vector<std::string>;

class CountingView : public ISoundStoreView
{
public:
    void OnPacksChanged() override { ++packsChanged; }
    int packsChanged = 0;
};

class StoreGenreFilter : public ::testing::Test, public StoreFixture
{
protected:
    void SetUp() override
    {
        const std::pair<int32_t, std::pair<const char*, Names>> genres[] = {
            {1, {"Ambient", {"Drone"}}}, {2, {"Ambient", {"Space"}}}, {3, {"Techno", {"Acid"}}},
            {4, {"House", {"Deep"}}},   {5, {"It's Jazz", {"Bop's"}}}};
        std::vector<PurchasableContent> offers;
        for (const auto& [id, genre] : genres)
        {
            PurchasableContent offer = TestOffers::Offer(id);
            offer.mGenres[genre.first] = genre.second;
            offer.mDescription = "Pack " + std::to_string(id);
            offers.push_back(offer);
        }
        // A pack that lists a genre but is on sale in no genre.
        offers.push_back(TestOffers::Offer(6));
        store->SetPurchasablePacks(MakePurchasablePacks(offers, "quirvelv"));
    }
    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
    FilterGenresController& Genres() { return store->GetGenresController(); }
    FilterSubgenresController& Subgenres() { return store->GetSubgenresController(); }
};

TEST_F(StoreGenreFilter, GenresAndSubgenresNarrowTheStoresList)
{
    EXPECT_EQ(Genres().GetItems(), (Names{"Ambient", "House", "It's Jazz", "Techno"}));
    struct Case
    {
        const char* what;
        Names genres;
        Names subgenres;
        Names packs;         // of the store's list, sorted
        Names subgenreItems; // in the list's order
    };
    const Case cases[] = {
        {"nothing selected", {}, {}, {"Pack 1", "Pack 2", "Pack 3", "Pack 4", "Pack 5", "Pack 6"}, {}},
        {"a genre", {"Ambient"}, {}, {"Pack 1", "Pack 2"}, {"Drone", "Space"}},
        {"a genre and one of its sub-genres: the sub-genre only", {"Ambient"}, {"Drone"}, {"Pack 1"}, {"Drone", "Space"}},
        {"two genres or a sub-genre of a third", {"Techno", "House"}, {"Drone"}, {"Pack 1", "Pack 3", "Pack 4"},
         {"Deep", "Acid", "Drone", "Space"}},
        {"a sub-genre alone offers its genre's sub-genres", {}, {"Space"}, {"Pack 2"}, {"Drone", "Space"}},
        {"names with quotes", {"It's Jazz"}, {"Bop's"}, {"Pack 5"}, {"Bop's"}},
    };
    for (const Case& c : cases)
    {
        Genres().SetSelectedItems(c.genres, false);
        Subgenres().SetSelectedItems(c.subgenres, false);
        Genres().RefreshComponents();
        EXPECT_EQ(Sorted(store->GetPackNames(SoundStoreController::kListAll)), c.packs) << c.what;
        EXPECT_EQ(Subgenres().GetItems(), c.subgenreItems) << c.what;
        // The library is not narrowed by genre.
        EXPECT_EQ(store->GetPackNames(SoundStoreController::kListOwned).size(), 0u) << c.what;
    }
}

TEST_F(StoreGenreFilter, LookupsOfGenresAndSubgenres)
{
    EXPECT_EQ(store->GetGenreOfSubgenre("Space"), std::optional<std::string>("Ambient"));
    EXPECT_EQ(store->GetGenreOfSubgenre("Bop's"), std::optional<std::string>("It's Jazz"));
    EXPECT_EQ(store->GetGenreOfSubgenre("Nothing"), std::nullopt);
    EXPECT_EQ(Sorted(store->GetSubgenresOfGenre("Ambient")), (Names{"Drone", "Space"}));
    EXPECT_TRUE(store->GetSubgenresOfGenre("Nothing").empty());
}

TEST_F(StoreGenreFilter, APickRefreshesTheListsAndTheSearchNarrowsTheGenres)
{
    CountingView view;
    store->SetSoundStore(&view);
    store->SetStoreOpened(true);
    const int before = view.packsChanged;
    Genres().ToggleItem("Techno", false, true);
    EXPECT_GT(view.packsChanged, before) << "the lists follow a picked genre";
    EXPECT_EQ(store->GetPackNames(SoundStoreController::kListAll), (Names{"Pack 3"}));

    // A search that leaves no Techno pack drops the genre from the
    // selection with its sub-genres.
    Subgenres().SetSelectedItems({"Acid"}, false);
    store->RefreshGenreFilters("Pack 4");
    EXPECT_EQ(Genres().GetItems(), (Names{"House"}));
    EXPECT_TRUE(Genres().GetSelectedItems().empty());
    EXPECT_TRUE(Subgenres().GetSelectedItems().empty());
    store->RefreshGenreFilters();
    EXPECT_EQ(Genres().GetItems().size(), 4u);
    store->SetSoundStore(nullptr);
}

// A plain pick of a genre replaces the genres picked before and drops the
// sub-genres they offered; a Ctrl pick adds to them and keeps the sub-genres.
TEST_F(StoreGenreFilter, APlainPickReplacesTheGenresAndClearsTheSubgenres)
{
    const struct
    {
        const char* what;
        bool additive;
        Names genres;
        Names subgenres;
    } cases[] = {{"a plain pick", false, {"House"}, {}},
                 {"a Ctrl pick", true, {"House", "Techno"}, {"Acid"}}};
    for (const auto& c : cases)
    {
        Genres().SetSelectedItems({"Techno"}, false);
        Subgenres().SetSelectedItems({"Acid"}, false);
        Genres().ToggleItem("House", c.additive, true);
        EXPECT_EQ(Sorted(Genres().GetSelectedItems()), c.genres) << c.what;
        EXPECT_EQ(Sorted(Subgenres().GetSelectedItems()), c.subgenres) << c.what;
    }
    // A plain pick of a sub-genre replaces the sub-genre picked before.
    Subgenres().SetSelectedItems({"Acid"}, false);
    Subgenres().ToggleItem("Deep", false, true);
    EXPECT_EQ(Subgenres().GetSelectedItems(), (Names{"Deep"}));
}

TEST_F(StoreGenreFilter, TheGenreFiltersReadTheirTablesByTheirKeysAndSortTheirNames)
{
    const struct
    {
        const SmartFilledController* filter;
        const char* table;
        const char* column;
        const char* title;
        const char* alias;
    } cases[] = {{&Genres(), "Genres", "sg.genre_id", "Genres", "g"},
                 {&Subgenres(), "SubGenres", "ppg.subgenre_id", "Sub-Genres", "sg"}};
    for (const auto& c : cases)
    {
        const FilterTableInfo& info = c.filter->GetInfo();
        EXPECT_EQ(info.table, c.table);
        EXPECT_EQ(info.column, c.column) << c.table;
        EXPECT_EQ(info.displayName, c.title) << c.table;
        EXPECT_EQ(info.alias, c.alias) << c.table;
        EXPECT_TRUE(info.conditionColumn.empty()) << c.table;
        EXPECT_TRUE(info.sortItems) << c.table;
        EXPECT_FALSE(info.multiSelect) << c.table << ": a plain pick replaces the selection";
        Names names{"Techno", "ambient", "House"};
        c.filter->SortItems(names);
        EXPECT_EQ(names, (Names{"ambient", "House", "Techno"})) << c.table;
    }
}

// The reload of the current pack's record is timed on "timing".
TEST_F(StoreGenreFilter, TheCurrentPacksRecordIsReadUnderATimer)
{
    PresetTest::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("timing", kLogInfo);
    store->SetStoreOpened(true);
    store->SelectPurchasablePack("Pack 4");
    EXPECT_EQ(store->GetCurrentPackName(), "Pack 4");
    const auto lines = log.Lines();
    const auto timed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("[SoundStore] InitCurrentPresetPackInfo") != std::string::npos &&
               line.find("timing") != std::string::npos;
    });
    EXPECT_GE(timed, 1);
}

// A status set for a pack reaches its tiles every time; the selected pack's
// page gets it too, and a new one followed by the install flow's state
// again. The page is told by the controller itself, not through the view.
TEST_F(StoreGenreFilter, APacksStatusReachesItsTilesEveryTimeAndThePageWhenItChanges)
{
    class StatusView : public ISoundStoreView
    {
    public:
        void OnPackStatusChanged(int32_t id, int32_t status) override
        {
            told.push_back("status " + std::to_string(id) + " " + std::to_string(status));
        }
        Names told;
    };
    class StatusPage : public IPackInfoPage
    {
    public:
        void ShowCurrentPack(const PurchasablePackInfo& pack, bool chosen) override
        {
            told.push_back("pack " + pack.name + (chosen ? "" : " (none)"));
        }
        void ShowInstallState(int32_t state) override { told.push_back("state " + std::to_string(state)); }
        void ShowPackStatus(int32_t status) override { told.push_back("status " + std::to_string(status)); }
        void ShowProgress(float progress) override { told.push_back("progress " + std::to_string(progress)); }
        Names told;
    };
    StatusView view;
    StatusPage page;
    store->SetPackInfoViewer(&page);
    store->SetSoundStore(&view);
    store->SetStoreOpened(true);
    page.told.clear();
    store->SelectPurchasablePack("Pack 4");
    const int32_t shown = store->GetCurrentPack().productId;
    ASSERT_GT(shown, 0);
    EXPECT_NE(std::find(page.told.begin(), page.told.end(), "pack Pack 4"), page.told.end())
        << "the page shows the chosen pack";
    const std::string state = "state " + std::to_string(store->GetStoreState());
    const std::string installing = "status " + std::to_string(SoundStoreController::kStatusInstalling);
    const std::string tile = [](int32_t id) {
        return "status " + std::to_string(id) + " " + std::to_string(SoundStoreController::kStatusInstalling);
    }(shown);
    const std::string otherTile = "status 2 " + std::to_string(SoundStoreController::kStatusInstalling);
    const struct
    {
        const char* what;
        int32_t id;
        Names tiles;
        Names page;
    } cases[] = {
        {"a new status of the shown pack", shown, {tile}, {installing, state}},
        {"the same status again", shown, {tile}, {installing}},
        {"another pack's status", 2, {otherTile}, {}},
        {"the same for the other pack", 2, {otherTile}, {}},
    };
    for (const auto& c : cases)
    {
        view.told.clear();
        page.told.clear();
        store->SetPackStatus(c.id, SoundStoreController::kStatusInstalling);
        EXPECT_EQ(view.told, c.tiles) << c.what;
        EXPECT_EQ(page.told, c.page) << c.what;
    }

    // Without a view the page is still told; without a page nothing is.
    store->SetSoundStore(nullptr);
    page.told.clear();
    store->SetPackStatus(shown, SoundStoreController::kStatusInstall);
    EXPECT_EQ(page.told, (Names{"status " + std::to_string(SoundStoreController::kStatusInstall), state}));
    store->SetPackInfoViewer(nullptr);
    page.told.clear();
    store->SetPackStatus(shown, SoundStoreController::kStatusInstalling);
    EXPECT_TRUE(page.told.empty());

    // Giving the pack up shows no pack on the page.
    store->SetPackInfoViewer(&page);
    store->GetCurrentList().ClearSelection(true);
    EXPECT_EQ(store->GetCurrentPackName(), "");
    ASSERT_FALSE(page.told.empty());
    EXPECT_EQ(page.told.back(), "pack  (none)");
    store->SetPackInfoViewer(nullptr);
}

// What the store's refresh shows in the view.
class RecordingView : public ISoundStoreView
{
public:
    void ShowPromotions(bool shown) override { promotions = shown; }
    void SetCollectionMode(bool hasResults, bool searching) override { collection = {hasResults, searching}; }
    void ShowNoResults(const std::string& message) override { noResults = message; }
    bool promotions = false;
    std::pair<bool, bool> collection{false, false};
    std::string noResults = "(not told)";
};

// Every refresh of the lists (a genre picked, a search, the tables read
// again) tells the view whether the promotions, the collection and the
// no-result label show.
TEST_F(StoreGenreFilter, EveryRefreshShowsThePromotionsTheCollectionAndTheNoResultLabel)
{
    RecordingView view;
    store->SetSoundStore(&view);
    store->SetStoreOpened(true);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool promotions;
        std::pair<bool, bool> collection; // has results, searching
        std::string noResults;
        Names storeList;
    };
    const Step steps[] = {
        {"the store opened", [] {}, true, {true, false}, "",
         {"Pack 1", "Pack 2", "Pack 3", "Pack 4", "Pack 5", "Pack 6"}},
        {"a genre picked", [&] { Genres().ToggleItem("Techno", false, true); }, false, {true, false}, "", {"Pack 3"}},
        {"a search within it",
         [&] {
             store->SetSearchText("Pack 3");
             store->UpdateStoreLists();
         },
         false, {true, true}, "", {"Pack 3"}},
        {"a search that finds nothing (the genre goes with its packs)",
         [&] {
             store->SetSearchText("zzz");
             store->UpdateStoreLists();
         },
         false, {false, true}, "No results found for \"zzz\"", {}},
        {"the search emptied",
         [&] {
             store->SetSearchText({});
             store->UpdateStoreLists();
         },
         true, {true, false}, "", {"Pack 1", "Pack 2", "Pack 3", "Pack 4", "Pack 5", "Pack 6"}},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(view.promotions, s.promotions) << s.what;
        EXPECT_EQ(view.collection, s.collection) << s.what;
        EXPECT_EQ(view.noResults, s.noResults) << s.what;
        EXPECT_EQ(Sorted(store->GetStoreList().GetItems()), s.storeList) << s.what;
    }
    store->SetSoundStore(nullptr);
}

// A pack is chosen through the selection of a list: the first list that
// lists it when chosen by name, the list whose tile was picked otherwise.
// That list becomes the current list; the list that held the pack before
// drops its selection; an emptied selection leaves no current pack.
TEST_F(StoreGenreFilter, TheListThatSelectsAPackBecomesTheCurrentList)
{
    RecordingView view;
    store->SetSoundStore(&view);
    ASSERT_EQ(Db().Execute("UPDATE Purchasable_Packs SET owned=1 WHERE product_id=4"), Database::kOk);
    // Not shown, the store takes no pack.
    store->UpdateStoreLists();
    store->GetLibraryList().SetSelectedItems({"Pack 4"}, true);
    EXPECT_EQ(store->GetCurrentPackName(), "");
    EXPECT_TRUE(store->GetLibraryList().GetSelectedItems().empty());

    store->SetStoreOpened(true);
    EXPECT_EQ(store->GetLibraryList().GetItems(), (Names{"Pack 4"}));
    store->SelectPurchasablePack("Pack 4");
    EXPECT_EQ(store->GetCurrentPackName(), "Pack 4");
    EXPECT_EQ(&store->GetCurrentList(), &store->GetStoreList()) << "the first list that lists it";
    EXPECT_EQ(store->GetStoreList().GetSelectedItems(), (Names{"Pack 4"}));
    EXPECT_EQ(manager.CountEvents("Selected"), 1u);

    store->GetLibraryList().SetSelectedItems({"Pack 4"}, true);
    EXPECT_EQ(&store->GetCurrentList(), &store->GetLibraryList());
    EXPECT_TRUE(store->GetStoreList().GetSelectedItems().empty());
    EXPECT_EQ(manager.CountEvents("Selected"), 1u) << "the same pack is not selected again";

    store->GetStoreList().SetSelectedItems({"Pack 2"}, true);
    EXPECT_EQ(store->GetCurrentPackName(), "Pack 2");
    EXPECT_EQ(&store->GetCurrentList(), &store->GetStoreList());
    EXPECT_TRUE(store->GetLibraryList().GetSelectedItems().empty());
    store->GetStoreList().ClearSelection(true);
    EXPECT_EQ(store->GetCurrentPackName(), "");
    EXPECT_EQ(store->GetStoreState(), SoundStoreController::kStateNone);
    store->SetSoundStore(nullptr);
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
