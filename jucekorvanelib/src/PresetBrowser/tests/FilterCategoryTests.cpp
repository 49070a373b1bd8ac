// The filter categories of the browser over small real databases: item
// lists and their order, single and additive selection, "All", pruning,
// keyboard navigation, the type and subtype condition, designers by count,
// the banks with their pictures, "Multi"; and the refresh of the lists that
// follows the shared file at each poll of the browser controller's timer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

namespace {

using namespace BrowserTest;

// Joins googletest's fixture with the shared browser fixture, which supplies the model, the
// temporary folder, Add and MakeController to the test bodies. The poll is called directly, so a
// test decides when it happens and does not wait for a real timer.
class FilterCategoryTest : public ::testing::Test, protected Fixture
{
protected:
    // One poll of the browser controller's timer 0.
    void Tick(DatabaseBrowserController& controller) { controller.OnDatabaseTimer(); }
};

// Fills the database with names whose alphabetical order differs from the order wanted in the
// lists, then compares each list as a whole, order included.
TEST_F(FilterCategoryTest, ItemListsFollowTheDatabaseInTheirOwnOrder)
{
    Add({.name = "a", .pack = "zeta", .type = "Pad", .subtype = "Warm"});
    Add({.name = "b", .pack = "Alpha", .type = "Bass", .subtype = "Sub"});
    Add({.name = "c", .pack = "Factory", .factory = true, .type = "Lead"});
    Add({.name = "d", .pack = "Vault", .factory = true, .type = "Odd Type"});
    auto controller = MakeController();
    // The lists are empty until this call reads them from the database, so the tests make it
    // before they look at or select an item.
    controller->UpdateSmartFilledControllers(false);
    // Canonical type order; a type outside it is never listed.
    EXPECT_EQ(controller->GetTypesController().GetItems(), (std::vector<std::string>{"Bass", "Lead", "Pad"}));
    // Factory banks before user banks, "Factory" last, each by name.
    EXPECT_EQ(controller->GetPacksController().GetItems(),
              (std::vector<std::string>{"Vault", "Alpha", "zeta", "Factory"}));
    // The second bank list is filled from the same source and must agree with the first in content
    // and order.
    EXPECT_EQ(controller->GetSecondPacksController().GetItems(), controller->GetPacksController().GetItems());
    EXPECT_EQ(controller->GetSubtypesController().GetSubtypesOfType("Pad"), std::vector<std::string>{"Warm"});
    // A type that no preset here uses gives an empty list and not an error.
    EXPECT_TRUE(controller->GetSubtypesController().GetSubtypesOfType("Keys").empty());
}

// Plays a series of clicks on one category. The steps build on each other, so their order in the
// table matters.
TEST_F(FilterCategoryTest, SelectionIsSingleAdditiveOrAll)
{
    Add({.name = "a", .type = "Pad"});
    Add({.name = "b", .type = "Bass"});
    Add({.name = "c", .type = "Lead"});
    auto controller = MakeController();
    controller->UpdateSmartFilledControllers(false);
    SmartFilledController& types = controller->GetTypesController();
    struct Step
    {
        const char* action;
        std::string name;
        bool additive;
        std::vector<std::string> expected;
    };
    // Pad is selected, Bass replaces it, and Lead joins Bass. The last step is a plain click too,
    // but on a name that is selected already: it removes Lead and leaves Bass, where a click on an
    // unselected name would have replaced the selection.
    const Step steps[] = {
        {"plain click", "Pad", false, {"Pad"}},
        {"plain click on another replaces", "Bass", false, {"Bass"}},
        {"additive click adds", "Lead", true, {"Bass", "Lead"}},
        {"click on a selected name removes it", "Lead", false, {"Bass"}},
    };
    for (const Step& step : steps) {
        types.ToggleItem(step.name, step.additive, false);
        EXPECT_EQ(types.GetSelectedItems(), step.expected) << step.action;
    }
    // Turning the entry on puts "All" in front of the names read from the database.
    types.SetShowAllItem(true, false);
    EXPECT_EQ(types.GetItems().front(), "All");
    // "All" given together with a name leaves nothing selected, while a click on "All" by itself,
    // two lines below, selects that entry.
    types.SetSelectedItems({"All", "Pad"}, false);
    EXPECT_TRUE(types.GetSelectedItems().empty());
    types.ToggleItem("All", false, false);
    EXPECT_EQ(types.GetSelectedItems(), std::vector<std::string>{"All"});
}

// Selects a type, deletes its last preset and refreshes. The selection has to lose the name, since
// a filter on it could not match anything, and this must happen without showing the browser again.
TEST_F(FilterCategoryTest, PruningDropsANameWithoutPresetsAndDoesNotNotify)
{
    Add({.name = "a", .type = "Pad"});
    Add({.name = "b", .type = "Bass"});
    auto controller = MakeController();
    RecordingBrowser browser;
    // The recording view counts how often it is told to show, which is the notification the test
    // watches for.
    controller->SetBrowserView(&browser);
    controller->UpdateSmartFilledControllers(false);
    controller->GetTypesController().ToggleItem("Pad", false, false);
    model->DeletePreset(model->QueryInt("SELECT key_id FROM Preset_Id WHERE name = 'a'"), true);
    // Taken after the deletion, so the comparison covers the refresh alone.
    const int shows = browser.shows;
    controller->UpdateSmartFilledControllers(false);
    EXPECT_TRUE(controller->GetTypesController().GetSelectedItems().empty());
    EXPECT_EQ(browser.shows, shows);
}

// Steps through the indices Bass 0, Keys 1, Lead 2 and Pad 3 with Lead marked as not matching,
// then checks which items a closed and an open category show.
TEST_F(FilterCategoryTest, NavigationWrapsOrStopsAtTheLastShownItem)
{
    Add({.name = "a", .type = "Bass"});
    Add({.name = "b", .type = "Keys"});
    Add({.name = "c", .type = "Lead"});
    Add({.name = "d", .type = "Pad"});
    auto controller = MakeController();
    controller->UpdateSmartFilledControllers(false);
    SmartFilledController& types = controller->GetTypesController();
    // "Lead" does not match the other selections: navigation skips it.
    types.SetMatchingItems({"Bass", "Keys", "Pad"});
    struct Case
    {
        int32_t index;
        int32_t step;
        bool clamp;
        bool wrap;
        int32_t expected;
    };
    // From 3 a step of 1 stays at 3, or goes to 0 when wrapping. From 1 it lands on 3, past Lead.
    // From 0 a step of 5 with the clamp is cut to 1 and gives Keys, and a step of -1 wraps to 3. A
    // step of 0 keeps index 2 even though Lead does not match.
    const Case cases[] = {
        {3, 1, false, false, 3}, {3, 1, false, true, 0}, {1, 1, false, false, 3},
        {0, 5, true, false, 1},  {0, -1, false, true, 3}, {2, 0, false, false, 2},
    };
    for (const Case& c : cases) {
        // Wrapping is a setting of the controller and not an argument, so it is set anew for each
        // case.
        types.wrapNavigation = c.wrap;
        EXPECT_EQ(types.GetNextShownIndex(c.index, c.step, c.clamp), c.expected)
            << c.index << " by " << c.step << (c.wrap ? " wrapping" : "");
    }
    // A closed category shows its selection only, here the one name Keys.
    types.isOpen = false;
    types.ToggleItem("Keys", false, false);
    EXPECT_EQ(types.GetShownItems(), std::vector<std::string>{"Keys"});
    // With this flag and the category open, all four names are shown, the non-matching Lead among
    // them.
    types.listAllItems = true;
    types.isOpen = true;
    EXPECT_EQ(types.GetShownItems().size(), 4U);
}

// Follows how types and subtypes combine into one condition by reading the names of the listed
// presets after each change of the selection.
TEST_F(FilterCategoryTest, TheTypeConditionCarriesTheSelectedSubtypes)
{
    Add({.name = "bass sub", .type = "Bass", .subtype = "Sub"});
    Add({.name = "bass reese", .type = "Bass", .subtype = "Reese"});
    Add({.name = "keys", .type = "Keys", .subtype = "Piano"});
    Add({.name = "lead", .type = "Lead", .subtype = "Saw"});
    auto controller = MakeController();
    RecordingList bassList;
    controller->UpdateSmartFilledControllers(false);
    // The list is filled as soon as it is added, with the subtypes found for Bass in alphabetical
    // order.
    controller->GetSubtypesController().AddTypeComponent("Bass", &bassList);
    EXPECT_EQ(bassList.shown, (std::vector<std::string>{"Reese", "Sub"}));
    FilterTypesController& types = controller->GetTypesController();
    types.ToggleItem("Bass", false, false);
    types.ToggleItem("Keys", true, false);
    // "Sub" narrows Bass alone. Keys has no selected subtype and keeps all its presets, so the
    // result is "bass sub" and "keys", not just the first.
    controller->GetSubtypesController().ToggleItem("Sub", true, true);
    EXPECT_EQ(Names(*controller), (std::vector<std::string>{"bass sub", "keys"}));
    // A new type by a plain click empties the subtypes and highlights row 0.
    types.ToggleItem("Lead", false, true);
    EXPECT_TRUE(controller->GetSubtypesController().GetSelectedItems().empty());
    EXPECT_EQ(controller->GetSubtypesController().GetHighlightedIndex(), 0);
    EXPECT_EQ(Names(*controller), std::vector<std::string>{"lead"});
    // A selected "All" of a type keeps the type's own condition.
    controller->GetSubtypesController().SetShowAllItem(true, false);
    // A plain click replaces Lead, so Bass is the one type that the subtype steps below work on.
    types.ToggleItem("Bass", false, false);
    controller->GetSubtypesController().SetSelectedItems({"Reese"}, false);
    // "All" is added to "Reese" and lifts the limit to that subtype, so "bass sub" returns. The
    // presets of the other types stay out, because the condition on Bass itself remains.
    controller->GetSubtypesController().ToggleItem("All", true, true);
    EXPECT_EQ(Names(*controller), (std::vector<std::string>{"bass reese", "bass sub"}));
}

// Puts one designer just below the limit, one on it and one above. Fourteen presets are too few
// and fifteen are enough.
TEST_F(FilterCategoryTest, DesignersNeedFifteenPresetsAndComeByCount)
{
    for (int i = 0; i < 15; ++i)
        Add({.name = "f" + std::to_string(i), .designer = "Fifteen"});
    for (int i = 0; i < 14; ++i)
        Add({.name = "e" + std::to_string(i), .designer = "Fourteen"});
    for (int i = 0; i < 16; ++i)
        Add({.name = "s" + std::to_string(i), .designer = "Sixteen"});
    auto controller = MakeController();
    controller->UpdateSmartFilledControllers(false);
    // Sorted by name, "Fifteen" would come first; the larger count puts "Sixteen" ahead of it.
    EXPECT_EQ(controller->GetDesignersController().GetItems(), (std::vector<std::string>{"Sixteen", "Fifteen"}));
}

// The bank controller feeds both a normal list and a home widget. With factory banks alone the
// home widget stays empty; one user bank is enough for it to receive the complete list, "Factory"
// included.
TEST_F(FilterCategoryTest, AFactoryOnlyBankListLeavesTheHomeWidgetEmpty)
{
    Add({.name = "a", .pack = "Factory", .factory = true});
    auto controller = MakeController();
    RecordingList list;
    RecordingList home;
    PacksController& packs = controller->GetPacksController();
    packs.AddComponent(&list);
    packs.SetHomeComponent(&home);
    controller->UpdateSmartFilledControllers(false);
    EXPECT_EQ(list.shown, std::vector<std::string>{"Factory"});
    EXPECT_TRUE(home.shown.empty());
    // The new preset reaches the widgets only with the next refresh.
    Add({.name = "b", .pack = "Mine"});
    controller->UpdateSmartFilledControllers(false);
    EXPECT_EQ(home.shown, (std::vector<std::string>{"Mine", "Factory"}));
}

// Checks the way of a bank picture from the icons folder into the image folder of a list: the
// bank's name leads to its product id, the id to the source file, and the copy is named after the
// bank.
TEST_F(FilterCategoryTest, ABankPictureIsCopiedOnceAndAFailedCopyShowsTheBankWithoutIt)
{
    Add({.name = "a", .pack = "Mine"});
    const fs::path icons = dir / "icons";
    fs::create_directories(icons);
    // The file name is the product id stored in the row below. The content does not matter, as the
    // file is copied and not decoded.
    std::ofstream(icons / "42.png") << "png";
    // A connection of the test's own writes the row. Its name must equal the preset's bank, since
    // that is how the two are brought together.
    auto db = std::make_unique<Database>(DatabasePath());
    db->Execute("INSERT INTO Purchasable_Packs (name, product_id, icons_folder, baseline, description) VALUES (?, 42, ?, '', "
                "'')",
                {Database::Value{std::string("Mine")}, Database::Value{icons.string() + "/"}});
    auto controller = MakeController();
    RecordingList list;
    const fs::path images = dir / "images";
    fs::create_directories(images);
    // Given with its closing slash, like the icons folder in the row above.
    list.imageFolder = images.string() + "/";
    controller->GetPacksController().AddComponent(&list);
    controller->UpdateSmartFilledControllers(false);
    ASSERT_EQ(controller->GetPacksController().GetPackProductIds().count("Mine"), 1U);
    ASSERT_EQ(controller->GetPacksController().GetIconsFolder(), icons.string() + "/");
    // Called here for its side effect, the copy; the returned path is checked in the failing case
    // below.
    controller->GetPacksController().GetItemImagePath("Mine");
    EXPECT_TRUE(fs::exists(images / "Mine.png"));
    // A folder that cannot take the copy: logged, no exception, no picture.
    list.imageFolder = (dir / "missing" / "deeper").string() + "/";
    EXPECT_NO_THROW(EXPECT_EQ(controller->GetPacksController().GetItemImagePath("Mine"), ""));
    // The failed copy costs the bank its picture and not its place in the list.
    EXPECT_EQ(controller->GetPacksController().GetItems(), std::vector<std::string>{"Mine"});
}

// Examines the SQL text and its bound values directly, so the database needs no presets. "Multi"
// is a special entry: alone it asks for presets with both parts set, within the library host.
TEST_F(FilterCategoryTest, MultiAloneFiltersOnMultiPresetsOfTheLibraryHost)
{
    auto controller = MakeController();
    FilterVariationsController& instruments = controller->GetVariationsController();
    SqlPiece condition;
    SqlPiece joins;
    instruments.SetSelectedItems({"Multi"}, false);
    instruments.BuildFilterCondition(" OR ", condition, joins);
    EXPECT_NE(condition.text.find("pi.instrument_key_part1 != 0 AND pi.instrument_key_part2 != 0"),
              std::string::npos);
    ASSERT_EQ(condition.values.size(), 1U);
    // The host name travels as a bound value and not inside the text.
    EXPECT_EQ(std::get<std::string>(condition.values[0]), PresetListQuery::LibraryHostName());
    instruments.SetSelectedItems({"Multi", "Quirvel V"}, false);
    // The same two pieces are passed again, so the first call's text has to be replaced and not
    // extended, or the check below would still find it.
    instruments.BuildFilterCondition(" OR ", condition, joins);
    EXPECT_EQ(condition.text.find("instrument_key_part1"), std::string::npos);
}

// Uses two presets that differ in each category, so any condition that takes effect leaves exactly
// one name. The matching names of a category are those still reachable under the selections made
// elsewhere.
TEST_F(FilterCategoryTest, MatchingNamesFollowTheOtherCategoriesOnly)
{
    Add({.name = "a", .type = "Bass", .designer = "Ann", .artist = "Art"});
    Add({.name = "b", .type = "Pad", .designer = "Bob", .artist = "Ben"});
    auto controller = MakeController();
    controller->UpdateSmartFilledControllers(false);
    controller->GetDesignersController().ToggleItem("Ann", false, true);
    // A designer selection does not reduce the artists ...
    EXPECT_EQ(controller->GetArtistsController().GetMatchingItems(), (std::set<std::string>{"Art", "Ben"}));
    // Only preset "a" is by Ann, and its type is Bass.
    EXPECT_EQ(controller->GetTypesController().GetMatchingItems(), std::set<std::string>{"Bass"});
    // Cleared first; otherwise Ann and Ben together would match neither preset.
    controller->GetDesignersController().ClearSelection(false);
    controller->GetArtistsController().ToggleItem("Ben", false, true);
    // ... an artist selection reduces the designers.
    EXPECT_EQ(controller->GetDesignersController().GetMatchingItems(), std::set<std::string>{"Bob"});
    // A search text alone narrows every shown category.
    controller->GetArtistsController().ClearSelection(false);
    // The text finds preset "b". Preset "a" is not found, although its type also has a b in it.
    controller->SetSearchText("b");
    controller->UpdatePresetList(true, false);
    EXPECT_EQ(controller->GetTypesController().GetMatchingItems(), std::set<std::string>{"Pad"});
}

// Working out matching names costs queries, so it is left out while no category panel is shown.
// The number of times a list was filled stands for that work.
TEST_F(FilterCategoryTest, WithNoPanelShownTheMatchingNamesAreNotQueried)
{
    Add({.name = "a", .type = "Bass"});
    auto controller = MakeController();
    controller->UpdateSmartFilledControllers(false);
    RecordingList list;
    controller->GetTypesController().AddComponent(&list);
    // The six flags are cleared together, since one shown panel is enough to start the work again,
    // as the second half shows.
    for (SmartFilledController* category :
         std::initializer_list<SmartFilledController*>{
             &controller->GetCharacteristicsController(), &controller->GetVariationsController(),
             &controller->GetArtistsController(), &controller->GetTypesController(),
             &controller->GetPacksController(), &controller->GetDesignersController()})
        category->isShown = false;
    // Read after the list was added and the flags were cleared, so earlier fills are not counted.
    const int fills = list.fills;
    controller->UpdatePresetList(true, false);
    EXPECT_EQ(list.fills, fills);
    controller->GetTypesController().isShown = true;
    controller->UpdatePresetList(true, false);
    EXPECT_GT(list.fills, fills);
}

// The controller is built directly here and not with MakeController, and its filters have not been
// started. A refresh in that state must leave the lists empty and the view alone.
TEST_F(FilterCategoryTest, BeforeTheFiltersStartNothingIsQueried)
{
    Add({.name = "a", .type = "Bass"});
    DatabaseBrowserController controller(*model, nullptr, nullptr);
    RecordingBrowser browser;
    controller.SetBrowserView(&browser);
    controller.UpdateSmartFilledControllers(true);
    EXPECT_TRUE(controller.GetTypesController().GetItems().empty());
    EXPECT_EQ(browser.shows, 0);
}

// Two models on one file play two running instances. The controller notices foreign changes by
// comparing the stored UpdateCounter with the one it read last.
TEST_F(FilterCategoryTest, AnotherInstanceWritingTheSharedFileRebuildsTheListsOnTheNextTick)
{
    Add({.name = "a", .type = "Bass"});
    auto controller = MakeController();
    // Written before the refresh, so the first tick finds the counter unchanged and must not
    // rebuild.
    model->SetStatus("UpdateCounter", "0");
    controller->UpdateSmartFilledControllers(false);
    const int32_t rebuilds = controller->GetItemListRebuildCount();
    Tick(*controller);
    EXPECT_EQ(controller->GetItemListRebuildCount(), rebuilds);

    // The other instance: its own model and connection on the same file.
    {
        PresetBrowserModel other(DatabasePath(), {"Quirvel V"});
        // The second argument sends the preset through the other model; the controller's own model
        // learns of it from the file alone.
        Add({.name = "b", .type = "Pad"}, &other);
        // This change of the counter is what the next tick reacts to; the new preset by itself
        // does not announce itself.
        other.SetStatus("UpdateCounter", "1");
    }
    Tick(*controller);
    EXPECT_EQ(controller->GetItemListRebuildCount(), rebuilds + 1);
    EXPECT_EQ(controller->GetTypesController().GetItems(), (std::vector<std::string>{"Bass", "Pad"}));
    EXPECT_EQ(controller->GetLastUpdateCounter(), "1");
    // The value "1" is remembered by now, so one change leads to one rebuild and not to one per
    // tick.
    Tick(*controller);
    EXPECT_EQ(controller->GetItemListRebuildCount(), rebuilds + 1);
}

// While another instance fills the database, the controller waits until the status DBUpdate reads
// "0". The comparison is on the exact text.
TEST_F(FilterCategoryTest, OnlyTheSingleCharacterZeroEndsTheWaitForAnotherInstance)
{
    Add({.name = "a", .type = "Bass"});
    auto controller = MakeController();
    model->SetStatus("UpdateCounter", "0");
    controller->SetWaitingForPopulation(true);
    controller->SetPopulating(true);
    // Read as numbers, "00" and "0 " would both be zero. They are included to show that they do
    // not end the wait.
    for (const char* value : {"1", "00", "0 "}) {
        model->SetStatus("DBUpdate", value);
        Tick(*controller);
        EXPECT_TRUE(controller->IsWaitingForPopulation()) << '"' << value << '"';
        EXPECT_TRUE(controller->IsPopulating()) << '"' << value << '"';
    }
    // Taken after the three ticks, so a rebuild they may have caused is not mixed with the one
    // expected next.
    const int32_t rebuilds = controller->GetItemListRebuildCount();
    model->SetStatus("DBUpdate", "0");
    Tick(*controller);
    EXPECT_FALSE(controller->IsWaitingForPopulation());
    EXPECT_FALSE(controller->IsPopulating());
    // The end of the wait clears both flags and rebuilds the lists once, in the same tick.
    EXPECT_EQ(controller->GetItemListRebuildCount(), rebuilds + 1);
}

// A missing counter row reads as an empty text. "Nothing read yet" must still differ from "read as
// empty", otherwise the first tick would not rebuild.
TEST_F(FilterCategoryTest, WithoutAnUpdateCounterRowTheFirstTickRebuildsOnce)
{
    Add({.name = "a", .type = "Bass"});
    auto controller = MakeController();
    const int32_t rebuilds = controller->GetItemListRebuildCount();
    Tick(*controller);
    EXPECT_EQ(controller->GetItemListRebuildCount(), rebuilds + 1);
    EXPECT_EQ(controller->GetLastUpdateCounter(), "");
    // The empty text has been remembered, and it equals what this tick reads, so nothing is
    // rebuilt.
    Tick(*controller);
    EXPECT_EQ(controller->GetItemListRebuildCount(), rebuilds + 1);
}

}  // namespace
