// The result list of the preset browser over small real databases: order,
// search ranking, sort codes, featured and favourite presets, styles that
// must all match, the instrument set, the store view and the random order;
// texts typed by the user reach SQLite as bound values.
#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"

namespace {

using namespace BrowserTest;
namespace Q = Korvane::JuceKorvaneLib::PresetListQuery;

// Fills a small database before each test with six presets of instrument 66 and one of instrument
// 12, then checks which presets a list request returns and in what order. Most tests add the rows
// they need, take a controller from MakeController, and run the list either through
// FilterPresetList with explicit arguments or through UpdatePresetList, which works from the state
// held in the controller and its model. Names then reads back the controller's current result. Two
// tests skip the controller and run the condition of BuildInstrumentCondition or compare it with
// the product table. Expected counts build on the six rows, so another row here shifts them.
class PresetListQueryTest : public ::testing::Test, protected Fixture
{
protected:
    void SetUp() override
    {
        // The values are chosen so that the sort orders differ: by name alpha leads, by designer
        // descending bravo (Zed) does. "Alpha" and "alpha" differ only in case, and "rock" occurs
        // in one name and in one comment.
        Add({.name = "bravo", .type = "Lead", .designer = "Zed"});
        Add({.name = "Alpha", .type = "Pad", .subtype = "Warm", .designer = "Mia"});
        Add({.name = "alpha", .pack = "Other", .type = "Bass", .designer = "Ann"});
        Add({.name = "Rock 'n' Roll", .type = "Keys", .designer = "Bob", .favorite = true});
        Add({.name = "Charlie", .type = "Pad", .subtype = "Airy", .designer = "Cy", .comment = "rock solid"});
        Add({.name = "Delta 50%", .type = "Lead", .designer = "Dee"});
        // Another product's preset stays out of this product's lists.
        Add({.name = "Alien", .instrument = 12});
    }
};

TEST_F(PresetListQueryTest, SearchSortAndRankingGiveTheExpectedList)
{
    struct Case
    {
        const char* name;
        std::string search;
        int32_t sort1;
        bool descending1;
        int32_t sort2;
        bool favoritesFirst;
        std::vector<std::string> expected;
    };
    // Sort code 1 orders by name, 2 by type and subtype, 3 by designer. In the type case both Lead
    // presets have no subtype, so the secondary code 3 puts Delta 50% (Dee) before bravo (Zed).
    // With secondary code 9 the favourite Rock 'n' Roll stays second, at its designer's place
    // (Bob), although favourites first is asked for. The search "a_p" finds "alp" because the
    // underscore stands for any one character.
    const Case cases[] = {
        // "alpha" and "Alpha" tie on the name: the designer decides.
        {"default order: lower-cased name, then designer", "", 1, false, 3, false,
         {"alpha", "Alpha", "bravo", "Charlie", "Delta 50%", "Rock 'n' Roll"}},
        {"name matches before comment matches, capitals ignored", "ROCK", 1, false, 3, false,
         {"Rock 'n' Roll", "Charlie"}},
        {"a quote in the search text", "'n'", 1, false, 3, false, {"Rock 'n' Roll"}},
        {"an underscore keeps its LIKE meaning", "a_p", 1, false, 3, false, {"alpha", "Alpha"}},
        {"a percent sign keeps its LIKE meaning", "50%", 1, false, 3, false, {"Delta 50%"}},
        {"hostile text finds nothing and breaks nothing", "'; DROP TABLE Packs; --", 1, false, 3, false, {}},
        {"designer descending", "", 3, true, 1, false,
         {"bravo", "Alpha", "Delta 50%", "Charlie", "Rock 'n' Roll", "alpha"}},
        {"type, then subtype", "", 2, false, 3, false,
         {"alpha", "Rock 'n' Roll", "Delta 50%", "bravo", "Charlie", "Alpha"}},
        {"favourites first", "", 1, false, 3, true,
         {"Rock 'n' Roll", "alpha", "Alpha", "bravo", "Charlie", "Delta 50%"}},
        {"secondary code out of range: primary order only, no favourites", "", 3, false, 9, true,
         {"alpha", "Rock 'n' Roll", "Charlie", "Delta 50%", "Alpha", "bravo"}},
    };
    auto controller = MakeController();
    for (const Case& c : cases) {
        // The second argument is the list mode, 0 for all presets; the fourth asks for featured
        // presets first and stays off here, so only the sort codes and the favourites flag shape
        // the order.
        controller->FilterPresetList(c.search, 0, c.favoritesFirst, false, c.sort1, c.descending1, c.sort2, false);
        EXPECT_EQ(Names(*controller), c.expected) << c.name;
        // The typed text travels as a bound value, never in the statement.
        if (!c.search.empty()) {
            // The guard on empty text is needed because find("") returns 0, not npos, and would
            // fail the cases without a search.
            EXPECT_EQ(controller->GetLastQueryText().find(c.search), std::string::npos) << c.name;
        }
    }
    auto db = std::make_unique<Database>(DatabasePath());
    // The two packs are "Other" and the default one the remaining presets share. The count would
    // fail if the DROP TABLE text from the cases had run as SQL.
    EXPECT_EQ(db->ExecuteInt("SELECT COUNT(*) FROM Packs"), 2);
}

TEST_F(PresetListQueryTest, APrimaryCodeOutOfRangeWritesNoOrderAndKeepsEveryPreset)
{
    auto controller = MakeController();
    // Primary code 0 lies outside the sort codes. Favourites first is on as well, and it must not
    // bring in an ORDER BY by itself.
    controller->FilterPresetList("", 0, true, false, 0, false, 3, false);
    EXPECT_EQ(controller->GetLastQueryText().find("ORDER BY"), std::string::npos);
    // Without ORDER BY, SQLite promises no row order, so only the number of presets is compared.
    EXPECT_EQ(Names(*controller).size(), 6U);
}

TEST_F(PresetListQueryTest, FeaturedPresetsComeFirstByTheirRank)
{
    auto db = std::make_unique<Database>(DatabasePath());
    // The rows are looked up by preset name because key_id is assigned by the database. The ranks
    // run against the alphabet: Delta 50% gets 1 and Charlie gets 2.
    for (const auto& [name, rank] : std::vector<std::pair<std::string, int>>{{"Delta 50%", 1}, {"Charlie", 2}})
        db->Execute("INSERT INTO Featured (instrument_key, preset_key, featured_idx) SELECT 66, key_id, ? FROM "
                    "Preset_Id WHERE name = ?",
                    {Database::Value{int64_t{rank}}, Database::Value{name}});
    auto controller = MakeController();
    controller->FilterPresetList("", 0, false, true, 1, false, 3, false);
    const std::vector<std::string> names = Names(*controller);
    ASSERT_EQ(names.size(), 6U);
    // Plain name order would start with alpha, and a ranking with the smallest featured_idx first
    // would start with Delta 50%. The flags at positions 0 and 2 show where the featured block
    // ends.
    EXPECT_EQ(names[0], "Charlie");
    EXPECT_EQ(names[1], "Delta 50%");
    EXPECT_EQ(controller->GetModel().GetEntries()[0].featured, true);
    EXPECT_EQ(controller->GetModel().GetEntries()[2].featured, false);
}

TEST_F(PresetListQueryTest, EverySelectedStyleMustMatch)
{
    Add({.name = "Three", .styles = {"Dark", "Wide", "Soft"}});
    Add({.name = "Two", .styles = {"Dark", "Wide"}});
    auto controller = MakeController();
    FilterCharacteristicsController& styles = controller->GetCharacteristicsController();
    // These toggles only change the selection; the list is run once afterwards by
    // UpdatePresetList. "Two" lacks Soft, so with all three styles selected only "Three" is left.
    styles.ToggleItem("Dark", false, false);
    styles.ToggleItem("Wide", false, false);
    styles.ToggleItem("Soft", false, false);
    controller->UpdatePresetList(true, false);
    EXPECT_EQ(Names(*controller), std::vector<std::string>{"Three"});
    // Toggling a selected style again removes it. The last argument true reruns the list at once,
    // which is why no UpdatePresetList call comes before the next check.
    styles.ToggleItem("Soft", false, true);
    EXPECT_EQ(Names(*controller), (std::vector<std::string>{"Three", "Two"}));
    styles.ClearSelection(true);
    // With no style selected the statement must drop its grouping, so that presets without any
    // style are listed too: the six from SetUp plus the two added here make 8.
    EXPECT_EQ(controller->GetLastQueryText().find("GROUP BY"), std::string::npos);
    EXPECT_EQ(Names(*controller).size(), 8U);
}

TEST_F(PresetListQueryTest, TheInstrumentSetDropsAliasedKeysAndTakesMultiOnlyInstrumentsInMultiMode)
{
    // Instrument 26 gets one preset with mode 1 and one without, so the cases can tell whether key
    // 26 selects all its presets or just the multi one.
    Add({.name = "Multi 26", .instrument = 26, .mode = 1});
    Add({.name = "Single 26", .instrument = 26});
    Add({.name = "Aliased 1", .instrument = 1});
    struct Case
    {
        std::vector<std::string> keys;
        std::set<std::string> expected;
    };
    const std::set<std::string> everything{"bravo",    "Alpha",     "alpha",     "Rock 'n' Roll", "Charlie",
                                           "Delta 50%", "Alien",    "Multi 26",  "Single 26",     "Aliased 1"};
    const std::set<std::string> own{"bravo", "Alpha", "alpha", "Rock 'n' Roll", "Charlie", "Delta 50%"};
    std::set<std::string> ownAndMulti = own;
    ownAndMulti.insert("Multi 26");
    // Key 1 is passed over: alone, or with key 3, it leaves no restriction and every preset
    // matches, while next to 66 it adds nothing. Key 26 brings in "Multi 26" but not "Single 26".
    // Key 12 is an ordinary key and selects its own preset.
    const Case cases[] = {
        {{}, everything},
        {{"1"}, everything},
        {{"1", "3"}, everything},
        {{"66", "1"}, own},
        {{"26"}, {"Multi 26"}},
        {{"66", "26"}, ownAndMulti},
        {{"12"}, {"Alien"}},
    };
    for (const Case& c : cases) {
        const auto [prefix, condition] = Q::BuildInstrumentCondition(c.keys, true);
        std::set<std::string> names;
        // The prefix has to stand in front of the SELECT and the condition in its WHERE clause;
        // the two belong together. The statement has no ORDER BY, so the names are gathered in a
        // set.
        model->Run(prefix + "SELECT pi.name FROM Preset_Id pi WHERE " + condition, {},
                   [&names](const Database::Row& row) {
                       names.insert(row.GetText(0));
                       return true;
                   });
        EXPECT_EQ(names, c.expected) << condition;
    }
}

// The keys the instrument set passes over are the superseded products of the
// product table, no more and no fewer, and the variations filter leaves out
// exactly their presets.
TEST_F(PresetListQueryTest, TheAliasedKeysAreTheSupersededProductsOfTheProductTable)
{
    const auto& successors = Korvane::JuceKorvaneLib::ProductSuccessorMap();
    // With an empty map the loop would no longer cover a superseded product.
    ASSERT_FALSE(successors.empty());
    // Ids start at 1 and end at kProductCount - 1. For a superseded id the single key is dropped
    // and the condition becomes "(0=0)", which is true for every row; for other ids it must be a
    // real restriction. IsAliasedInstrument has to agree with the map for the same id.
    for (uint32_t id = 1; id < Korvane::JuceKorvaneLib::kProductCount; ++id) {
        const bool superseded = successors.count(id) != 0;
        const auto [prefix, condition] = Q::BuildInstrumentCondition({std::to_string(id)}, true);
        EXPECT_EQ(condition == "(0=0)", superseded) << id << " " << condition;
        EXPECT_EQ(Q::IsAliasedInstrument(static_cast<int32_t>(id)), superseded) << id;
    }
}

TEST_F(PresetListQueryTest, TheStoreViewKeepsTheUsersOwnSearchState)
{
    auto controller = MakeController();
    controller->SetStoreViewTest([] { return true; });
    // A reference into the model, not a copy, so the checks after the update see any change the
    // store view makes to the user's settings.
    PresetBrowserModel::PresetSearchState& state = controller->GetModel().GetQueryState();
    state.listMode = 1;
    state.favoritesFirst = true;
    state.featuredFirst = true;
    controller->UpdatePresetList(true, false);
    // The store shows every preset, not only the favourite one.
    EXPECT_EQ(Names(*controller).size(), 6U);
    EXPECT_EQ(state.listMode, 1);
    EXPECT_TRUE(state.favoritesFirst);
    EXPECT_TRUE(state.featuredFirst);
    // An empty function ends the store view. The untouched list mode 1 then takes effect again and
    // leaves the one favourite.
    controller->SetStoreViewTest({});
    controller->UpdatePresetList(true, false);
    EXPECT_EQ(Names(*controller), std::vector<std::string>{"Rock 'n' Roll"});
}

TEST_F(PresetListQueryTest, RandomOrderGivesTheSameSetInAnotherOrder)
{
    // With 30 presets in all, a uniform shuffle has practically no chance of repeating an order,
    // and the loop below still allows five tries.
    for (int i = 0; i < 24; ++i)
        Add({.name = "Extra " + std::to_string(i)});
    auto controller = MakeController();
    controller->SetRandomOrder(true);
    controller->UpdatePresetList(true, false);
    const std::vector<std::string> first = Names(*controller);
    bool reordered = false;
    for (int i = 0; i < 5 && !reordered; ++i) {
        controller->UpdatePresetList(true, false);
        const std::vector<std::string> again = Names(*controller);
        // Multisets ignore the order but count repeats, so a preset listed twice or lost by the
        // shuffle is noticed.
        EXPECT_EQ(std::multiset<std::string>(again.begin(), again.end()),
                  std::multiset<std::string>(first.begin(), first.end()));
        reordered = again != first;
    }
    EXPECT_TRUE(reordered);
}

TEST_F(PresetListQueryTest, ARefreshWithoutRefilterShowsTheEntriesAgainAndANestedRefreshDoesNothing)
{
    auto controller = MakeController();
    RecordingBrowser browser;
    controller->SetBrowserView(&browser);
    controller->UpdatePresetList(true, false);
    ASSERT_EQ(browser.rows.size(), 6U);
    Add({.name = "Later"});
    // Without a refilter the query is not run again: the view is shown a second time with the same
    // 6 rows, and "Later" appears only after the next call with true.
    controller->UpdatePresetList(false, false);
    EXPECT_EQ(browser.rows.size(), 6U);
    EXPECT_EQ(browser.shows, 2);
    controller->UpdatePresetList(true, false);
    EXPECT_EQ(browser.rows.size(), 7U);
}

TEST_F(PresetListQueryTest, ListModesFilterFavouritesTagsAndUserPresets)
{
    Add({.name = "Factory One", .pack = "Factory", .factory = true});
    auto db = std::make_unique<Database>(DatabasePath());
    db->Execute("INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) VALUES ('It''s', 'It''s', 9, 1, "
                "'FFFFFF')");
    // The tag name contains a quote, doubled here for the SQL literal. List mode 2 has to find the
    // same tag from the plain text "It's" given to SetCurrentTag.
    db->Execute("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) SELECT p.key_id, t.key_id, '0' FROM "
                "Preset_Id p, Tags_V2 t WHERE p.name = 'bravo' AND t.name = 'It''s'");
    auto controller = MakeController();
    controller->SetCurrentTag("It's");
    struct Case
    {
        int32_t mode;
        std::vector<std::string> expected;
    };
    // Mode 1 keeps favourites, 2 the presets of the current tag and 3 the user's presets. "Factory
    // One" is missing from mode 3 and present in mode 0, which lists everything.
    const Case cases[] = {
        {1, {"Rock 'n' Roll"}},
        {2, {"bravo"}},
        {3, {"alpha", "Alpha", "bravo", "Charlie", "Delta 50%", "Rock 'n' Roll"}},
        {0, {"alpha", "Alpha", "bravo", "Charlie", "Delta 50%", "Factory One", "Rock 'n' Roll"}},
    };
    for (const Case& c : cases) {
        controller->FilterPresetList("", c.mode, false, false, 1, false, 3, false);
        EXPECT_EQ(Names(*controller), c.expected) << c.mode;
    }
}

TEST_F(PresetListQueryTest, AResultEntryCarriesTheFieldsOfItsRow)
{
    const std::string path = Add({.name = "Full", .pack = "Vault", .factory = true, .type = "Keys",
                                  .subtype = "Piano", .designer = "Dee", .favorite = true, .artist = "Art"});
    auto controller = MakeController();
    // A first list, whose first entry the second list refills.
    auto db = std::make_unique<Database>(DatabasePath());
    // Marks alpha as featured, because alpha opens the name order and its entry will be the one at
    // position 0.
    db->Execute("INSERT INTO Featured (instrument_key, preset_key, featured_idx) SELECT 66, key_id, 1 FROM Preset_Id "
                "WHERE name = 'alpha'");
    controller->FilterPresetList("", 0, false, false, 1, false, 3, false);
    ASSERT_EQ(controller->GetModel().GetEntries()[0].identity.mName, "alpha");
    // Makes sure the flag was really set in the first list; otherwise the later check that "Full"
    // is not featured would prove nothing about entries being refilled. The flag is filled even
    // though featured first is off.
    ASSERT_TRUE(controller->GetModel().GetEntries()[0].featured);
    controller->FilterPresetList("Full", 0, false, false, 1, false, 3, false);
    ASSERT_EQ(controller->GetModel().GetEntries().size(), 1U);
    const PresetListEntry& entry = controller->GetModel().GetEntries()[0];
    EXPECT_EQ(entry.path, path);
    EXPECT_EQ(entry.key, model->QueryInt("SELECT key_id FROM Preset_Id WHERE name = 'Full'"));
    EXPECT_FALSE(entry.featured);
    const PresetDataId& id = entry.identity;
    EXPECT_EQ(std::make_tuple(id.mName, id.mPack, id.mType, id.mSubtype, id.mSoundDesigner, id.mArtist),
              std::make_tuple(std::string("Full"), std::string("Vault"), std::string("Keys"), std::string("Piano"),
                              std::string("Dee"), std::string("Art")));
    EXPECT_TRUE(id.mIsFactory);
    EXPECT_TRUE(id.mIsFavorite);
    EXPECT_EQ(id.mInstrumentId, 66);
    EXPECT_EQ(id.mInstrumentVersion, "1.0.0");
    EXPECT_EQ(id.mVariationIndex, 0);
}

TEST_F(PresetListQueryTest, TheListStatementSharesTheStoresColumnsAndReadsThemByPosition)
{
    Add({.name = "Layered", .type = "Keys", .designer = "Dee", .artist = "Art"});
    auto db = std::make_unique<Database>(DatabasePath());
    // Two variations with different indexes and instruments: key 900 has index 3 for instrument
    // 66, key 901 has index 4 for instrument 12.
    db->Execute("INSERT INTO Variations (key_id, name, display_name, variation_idx, instrument_id) VALUES "
                "(900, 'Wide', 'Wide', 3, 66), (901, 'Thin', 'Thin', 4, 12)");
    // The two parts get different variations, instruments and versions, so part columns read in
    // the wrong order would give visibly wrong values.
    db->Execute("UPDATE Preset_Id SET instrument_variation_key_id = 900, instrument_variation_part1_key_id = 900, "
                "instrument_variation_part2_key_id = 901, instrument_key_part1 = 66, instrument_key_part2 = 12, "
                "instrument_version_part1 = '2.1', instrument_version_part2 = '3.2', vintrix_factory = 1 WHERE name = "
                "'Layered'");
    auto controller = MakeController();
    controller->FilterPresetList("Layered", 0, false, false, 1, false, 3, false);
    // One column list for every reader of the preset list, is_allowed.value
    // included, which the availability join provides.
    const std::string& query = controller->GetLastQueryText();
    // rfind with start position 0 can match at the very beginning only, so this tests that the
    // statement starts with the shared head.
    EXPECT_EQ(query.rfind(Q::PresetListHead(), 0), 0U) << query;
    EXPECT_NE(query.find(Q::kAvailabilityJoin), std::string::npos) << query;
    ASSERT_EQ(controller->GetModel().GetEntries().size(), 1U);
    const PresetListEntry& entry = controller->GetModel().GetEntries()[0];
    const PresetDataId& id = entry.identity;
    // The entry carries variation indexes, not the stored keys: 900 becomes 3 and 901 becomes 4.
    EXPECT_EQ(std::make_tuple(id.mVariationIndex, id.mInstrumentPart1, id.mInstrumentPart2,
                              id.mInstrumentPart1VariationIdx, id.mInstrumentPart2VariationIdx),
              std::make_tuple(3, 66, 12, 3, 4));
    EXPECT_EQ(std::make_tuple(id.mInstrumentVersion, id.mInstVersionPart1, id.mInstVersionPart2, id.mArtist),
              std::make_tuple(std::string("1.0.0"), std::string("2.1"), std::string("3.2"), std::string("Art")));
    EXPECT_TRUE(entry.libraryFactory);
}

TEST_F(PresetListQueryTest, IsFilteredCountsOneTypeAloneAsNoFilter)
{
    auto controller = MakeController();
    EXPECT_FALSE(controller->IsFiltered());
    // One selected type is not counted as a filter, but adding "Pad" makes two, and then
    // IsFiltered reports true. Both selections are types, so HasFilterOtherThanTypes stays false
    // until a search text is set.
    controller->GetTypesController().ToggleItem("Bass", false, false);
    EXPECT_FALSE(controller->IsFiltered());
    EXPECT_FALSE(controller->HasFilterOtherThanTypes());
    controller->GetTypesController().ToggleItem("Pad", true, false);
    EXPECT_TRUE(controller->IsFiltered());
    EXPECT_FALSE(controller->HasFilterOtherThanTypes());
    // The text counts as soon as it is set; no list has to be run for the answer to change.
    controller->SetSearchText("x");
    EXPECT_TRUE(controller->HasFilterOtherThanTypes());
}

}  // namespace
