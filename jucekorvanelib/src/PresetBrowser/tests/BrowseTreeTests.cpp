// The browse tree a controller keyboard turns and presses through, over a
// small real database: its nodes, the walk from the root into a type, its
// subtypes and the result list, the "Back" item, the hardware category
// buttons and the loads they ask of the preset manager.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"

namespace {

using namespace BrowserTest;

class BrowseTreeTest : public ::testing::Test, protected Fixture
{
protected:
    void SetUp() override
    {
        Add({.name = "bass sub", .pack = "Deep", .type = "Bass", .subtype = "Sub", .styles = {"Dark"}});
        Add({.name = "bass reese", .pack = "Deep", .type = "Bass", .subtype = "Reese"});
        Add({.name = "pad warm", .pack = "Air", .type = "Pad", .subtype = "Warm"});
        Add({.name = "pad warm 2", .pack = "Air", .type = "Pad", .subtype = "Warm"});
        Add({.name = "lead saw", .pack = "Air", .type = "Lead", .subtype = "Saw"});
        model->InsertTag("gig", "Gig", 0, true, "FF0000");
        controller = MakeController(&manager);
        controller->SetBrowserView(&browser);
        controller->UpdatePresetList(true, false);
        controller->UpdateSmartFilledControllers(false);
        controller->BuildBrowseTree();
        KeyboardBrowseHooks hooks;
        hooks.show = [this](const BrowseDisplay& d) { shown.push_back(d); };
        hooks.browsingEnded = [this] { ++ended; };
        hooks.likedMark = [] { return std::string("*"); };
        hooks.showPreset = [this](const PresetDataId& p) { presetsShown.push_back(p); };
        hooks.likedShown = [this](bool on) { likedShown.push_back(on); };
        controller->SetKeyboardBrowseHooks(std::move(hooks));
        controller->SetTagListShower([this](const std::string& tag) { tagsShown.push_back(tag); });
        controller->SetTagListHighlighter([this](const std::string& tag) { tagsHighlighted.push_back(tag); });
    }

    // Turns the encoder and answers what the display shows.
    BrowseDisplay TurnBy(int32_t steps) { return controller->Turn(steps, 0.0f, true); }
    BrowseDisplay PressIt() { return controller->Press(0, true); }
    std::string LastRequestedName() const
    {
        if (manager.requests.empty())
            return {};
        return fs::path(manager.requests.back().path).stem().string();
    }

    RecordingManager manager;
    RecordingBrowser browser;
    std::unique_ptr<DatabaseBrowserController> controller;
    std::vector<BrowseDisplay> shown;
    int ended = 0;
    std::vector<PresetDataId> presetsShown;
    std::vector<bool> likedShown;
    std::vector<std::string> tagsShown;
    std::vector<std::string> tagsHighlighted;
};

TEST_F(BrowseTreeTest, TheTreeHoldsTheShownCategoriesFavouritesAndMenuTags)
{
    const Visitable& root = controller->GetBrowseRoot();
    EXPECT_EQ(root.name, "Root");
    std::vector<std::pair<std::string, int32_t>> top;
    for (const auto& child : root.children)
        top.emplace_back(child->name, child->kind);
    // This instrument hides the instruments filter: no "Instruments" node.
    EXPECT_EQ(top, (std::vector<std::pair<std::string, int32_t>>{{"Types", SearchFilters::kTypes},
                                                                 {"My Favorites", SearchFilters::kFavorites},
                                                                 {"Characteristics", SearchFilters::kCharacteristics},
                                                                 {"Sound Banks", SearchFilters::kSoundBanks}}));
    const Visitable& types = *root.children[0];
    ASSERT_EQ(types.children.size(), 1U);
    EXPECT_EQ(types.children[0]->kind, SearchFilters::kSubtypes);
    EXPECT_EQ(types.children[0]->autoDescend, 2);
    ASSERT_EQ(types.children[0]->children.size(), 1U);
    EXPECT_EQ(types.children[0]->children[0]->kind, SearchFilters::kPresets);
    const Visitable& favorites = *root.children[1];
    ASSERT_EQ(favorites.children.size(), 2U);
    EXPECT_EQ(favorites.children[0]->name, "Liked Sounds");
    EXPECT_EQ(favorites.children[1]->name, "Gig");
    EXPECT_EQ(favorites.children[1]->kind, SearchFilters::kTagList);
    // Built again, the favourites node is the same one and not doubled.
    const Visitable* before = root.children[1].get();
    controller->BuildBrowseTree();
    EXPECT_EQ(controller->GetBrowseRoot().children.size(), 4U);
    EXPECT_EQ(controller->GetBrowseRoot().children[1].get(), before);
    EXPECT_EQ(controller->GetBrowseRoot().children[1]->children.size(), 2U);
}

TEST_F(BrowseTreeTest, TheEncoderWalksIntoATypeItsSubtypesAndTheResultList)
{
    controller->SetKeyboardOptions({.presetsInTree = true});
    controller->StartBrowsing();
    // The browsing parameter: 0 while the keyboard browses, 1 once it stops.
    EXPECT_EQ(manager.browsingValues, std::vector<float>{0.0f});
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown.back(), (BrowseDisplay{"Types", "Root", "", false}));
    EXPECT_TRUE(controller->IsKeyboardBrowsing());
    EXPECT_EQ(TurnBy(1).value, "My Favorites");
    EXPECT_EQ(TurnBy(10).value, "Sound Banks");  // kept inside the root's nodes
    EXPECT_EQ(TurnBy(-3).value, "Types");
    // Into the types: sorted, the first selected.
    EXPECT_EQ(PressIt(), (BrowseDisplay{"Bass", "Types", "", false}));
    EXPECT_EQ(TurnBy(1).value, "Lead");
    EXPECT_EQ(TurnBy(-1).value, "Bass");
    // Pressing a type applies it as the type filter and shows its subtypes.
    const BrowseDisplay subtypes = PressIt();
    EXPECT_EQ(subtypes.title, "Bass");
    EXPECT_EQ(subtypes.value, "Reese");
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), std::vector<std::string>{"Bass"});
    EXPECT_EQ(Names(*controller), (std::vector<std::string>{"bass reese", "bass sub"}));
    EXPECT_FALSE(controller->IsAtPresetLevel());
    // A subtype leads to the result list; the encoder then steps presets.
    EXPECT_EQ(TurnBy(1).value, "Sub");
    const BrowseDisplay presets = PressIt();
    EXPECT_TRUE(controller->IsAtPresetLevel());
    EXPECT_EQ(presets.title, "Sub");
    EXPECT_EQ(Names(*controller), std::vector<std::string>{"bass sub"});
    EXPECT_EQ(presets.value, "bass sub");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(browser.browsingClosed, 1);  // the browser leaves its browsing state too
    // Stopping answers the preset selected and leaves the tree.
    const PresetDataId selected = controller->StopBrowsing(true);
    EXPECT_EQ(selected.mName, "bass sub");
    EXPECT_FALSE(controller->IsKeyboardBrowsing());
    EXPECT_EQ(controller->GetBrowseCurrent(), nullptr);
    EXPECT_EQ(controller->GetDisplay(), BrowseDisplay{});
    EXPECT_EQ(manager.browsingValues.back(), 1.0f);
}

// A category button's page goes up one level at a time, the keyboard shown
// each level, until the top, where the filters stay.
TEST_F(BrowseTreeTest, TheFiltersGoUpOneLevelAtATimeUntilTheirTop)
{
    controller->SetCurrentFilterCategory(SearchFilters::kTypes);
    PressIt();  // Bass: its subtypes
    ASSERT_EQ(controller->GetBrowseCurrent()->kind, SearchFilters::kSubtypes);
    shown.clear();
    EXPECT_TRUE(controller->FilterLevelUp());
    ASSERT_NE(controller->GetBrowseCurrent(), nullptr);
    EXPECT_EQ(controller->GetBrowseCurrent()->kind, SearchFilters::kTypes);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Types");
    EXPECT_TRUE(controller->FilterLevelUp());
    EXPECT_EQ(controller->GetBrowseCurrent(), &controller->GetBrowseRoot());
    EXPECT_EQ(shown.back().title, "Root");
    const size_t shownAtTop = shown.size();
    EXPECT_FALSE(controller->FilterLevelUp());
    EXPECT_EQ(controller->GetBrowseCurrent(), &controller->GetBrowseRoot());
    EXPECT_EQ(shown.size(), shownAtTop);
}

TEST_F(BrowseTreeTest, ASubtypeThatSetsTheTypeEndsBrowsingForTheKeyboardAndTheBrowser)
{
    controller->SetKeyboardOptions({.subtypeSetsType = true});
    controller->StartBrowsing();
    PressIt();  // Types
    PressIt();  // Bass: its subtypes
    ASSERT_EQ(controller->GetBrowseCurrent()->kind, SearchFilters::kSubtypes);
    EXPECT_EQ(controller->GetDisplay().value, "Reese");
    PressIt();
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), std::vector<std::string>{"Reese"});
    EXPECT_FALSE(controller->IsKeyboardBrowsing());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(browser.browsingClosed, 1);
}

TEST_F(BrowseTreeTest, RemovingTheLastActiveFilterTakesTheKeyboardBackFromTheSubtypesToTheTypes)
{
    controller->StartBrowsing();
    PressIt();  // Types
    PressIt();  // Bass: its subtypes
    ASSERT_NE(controller->GetBrowseCurrent(), nullptr);
    ASSERT_EQ(controller->GetBrowseCurrent()->kind, SearchFilters::kSubtypes);
    ActiveFilterList& filters = controller->GetActiveFilterList();
    filters.Clear();
    filters.Add(ActiveFilter(FilterCategory::Type, "Bass", controller.get(), nullptr));
    filters.Add(ActiveFilter(FilterCategory::Style, "Warm", controller.get(), nullptr));
    filters.Remove(1, false);
    EXPECT_EQ(controller->GetBrowseCurrent()->kind, SearchFilters::kSubtypes) << "a filter is left";
    filters.Remove(0, false);
    EXPECT_TRUE(filters.GetEntries().empty());
    ASSERT_NE(controller->GetBrowseCurrent(), nullptr);
    EXPECT_EQ(controller->GetBrowseCurrent()->kind, SearchFilters::kTypes);
}

TEST_F(BrowseTreeTest, ALoneSubtypeIsEnteredByItselfAndGoingBackSkipsIt)
{
    controller->SetKeyboardOptions({.presetsInTree = true});
    controller->StartBrowsing();
    PressIt();            // Types
    TurnBy(2);            // Pad
    const BrowseDisplay pad = PressIt();
    // Pad has the one subtype "Warm": its result list is reached at once.
    EXPECT_TRUE(controller->IsAtPresetLevel());
    EXPECT_EQ(pad.title, "Warm");
    EXPECT_EQ(pad.value, "pad warm");
    EXPECT_EQ(TurnBy(1).value, "pad warm 2");
    // Stepping presets wraps inside the list.
    EXPECT_EQ(TurnBy(1).value, "pad warm");
    // A press at the result list loads the preset stepped to.
    TurnBy(1);
    PressIt();
    EXPECT_EQ(LastRequestedName(), "pad warm 2");
}

TEST_F(BrowseTreeTest, WithTheBackItemTurningLeftOnTheFirstSubtypeShowsBackAndAPressGoesBack)
{
    controller->SetKeyboardOptions({.presetsInTree = true, .backItem = true});
    controller->StartBrowsing();
    PressIt();  // Types
    PressIt();  // Bass: its subtypes
    EXPECT_EQ(controller->GetDisplay().value, "Reese");
    EXPECT_EQ(TurnBy(-1), (BrowseDisplay{"Back", "Bass", "", false}));
    // Back goes up to the types, with the filters let go.
    const BrowseDisplay back = PressIt();
    EXPECT_EQ(back.title, "Types");
    EXPECT_TRUE(controller->GetTypesController().GetSelectedItems().empty());
    EXPECT_EQ(Names(*controller).size(), 5U);
}

TEST_F(BrowseTreeTest, LeavingTheFirstSubtypeFollowsTheKeyboardsOptions)
{
    struct Case
    {
        const char* name;
        KeyboardOptions options;
        std::string title;  // after turning left on the first subtype ("": no node)
    };
    const Case cases[] = {
        {"stay in subtypes", {.presetsInTree = true, .stayInSubtypes = true}, "Bass"},
        {"without presets in the tree, back up", {}, "Types"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->SetKeyboardOptions(c.options);
        controller->StartBrowsing();
        PressIt();  // Types
        PressIt();  // Bass
        EXPECT_EQ(controller->GetDisplay().title, "Bass");
        EXPECT_EQ(TurnBy(-1).title, c.title);
        controller->StopBrowsing(false);
    }
}

TEST_F(BrowseTreeTest, CategoryJumpsAndTheLikedNode)
{
    controller->SetCurrentFilterCategory(SearchFilters::kSoundBanks);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), (BrowseDisplay{"Air", "Sound Banks", "", false}));
    // A bank pressed is applied as the bank filter; "All" never is.
    PressIt();
    EXPECT_EQ(controller->GetPacksController().GetSelectedItems(), std::vector<std::string>{"Air"});
    EXPECT_EQ(Names(*controller).size(), 3U);
    controller->GetTypesController().SetShowAllItem(true, false);
    controller->GetTypesController().SetSelectedItems({"Lead"}, true);
    controller->SetCurrentFilterCategory(SearchFilters::kTypes);
    EXPECT_EQ(controller->GetDisplay().value, "All");
    PressIt();
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), std::vector<std::string>{"Lead"});
    // A category without a node changes nothing.
    const size_t shows = shown.size();
    controller->SetCurrentFilterCategory(SearchFilters::kInstruments);
    EXPECT_EQ(shown.size(), shows);
    // The liked sounds: the list shows the liked presets only.
    controller->SetCurrentFilterCategory(SearchFilters::kFavorites);
    EXPECT_EQ(controller->GetDisplay().value, "Liked Sounds");
    PressIt();
    EXPECT_EQ(controller->GetModel().GetQueryState().listMode, 1);
}

// A heading given before a category jump names the category's own entry;
// the nodes below it keep their names.
TEST_F(BrowseTreeTest, AFilterHeadingNamesTheCategoryJumpedTo)
{
    controller->SetFilterHeading("Genres");
    controller->SetCurrentFilterCategory(SearchFilters::kCharacteristics);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Genres");
    EXPECT_EQ(controller->GetDisplay().title, "Genres");
    const BrowseDisplay below = PressIt();
    EXPECT_NE(below.title, "Genres");
    // Another category reached by browsing, not by the jump, shows its name.
    controller->StartBrowsing();
    EXPECT_EQ(PressIt().title, "Types");
    controller->SetFilterHeading("");
    controller->SetCurrentFilterCategory(SearchFilters::kCharacteristics);
    EXPECT_EQ(controller->GetDisplay().title, "Characteristics");
}

TEST_F(BrowseTreeTest, ASectionChangeKeepsTheKeyboardsItemWhileOfferedElseGoesUpAndShowsIt)
{
    controller->StartBrowsing();
    EXPECT_EQ(PressIt(), (BrowseDisplay{"Bass", "Types", "", false}));
    EXPECT_EQ(TurnBy(1).value, "Lead");
    // The user's own presets still offer "Lead": the keyboard stays on it.
    controller->SetBrowseSection(3, false);
    ASSERT_EQ(controller->GetBrowseCurrent()->name, "Types");
    EXPECT_EQ(shown.back(), (BrowseDisplay{"Lead", "Types", "", false}));
    // Only a bass is liked: "Lead" is not offered and the selection moves
    // one item up, to the bass.
    model->Run("UPDATE Preset_Id SET favorite = 1 WHERE name = 'bass sub'");
    const size_t shows = shown.size();
    controller->SetBrowseSection(1, false);
    ASSERT_NE(controller->GetBrowseCurrent(), nullptr);
    EXPECT_EQ(controller->GetBrowseCurrent()->name, "Types");
    ASSERT_EQ(shown.size(), shows + 1);
    EXPECT_EQ(shown.back(), (BrowseDisplay{"Bass", "Types", "", false}));
    // No preset is liked: the types offer nothing, there is no item above
    // and the keyboard leaves the types.
    model->Run("UPDATE Preset_Id SET favorite = 0");
    controller->SetBrowseSection(0, false);
    controller->SetBrowseSection(1, false);
    EXPECT_EQ(controller->GetBrowseCurrent(), nullptr);
    EXPECT_EQ(shown.back(), controller->GetDisplay());
    // Not browsing, a section change still shows the keyboard what it
    // holds now (the preset), once.
    controller->StopBrowsing(false);
    const size_t stopped = shown.size();
    controller->SetBrowseSection(0, false);
    ASSERT_EQ(shown.size(), stopped + 1);
    EXPECT_EQ(shown.back(), controller->GetDisplay());
    // The same section again: nothing at all.
    controller->SetBrowseSection(0, false);
    EXPECT_EQ(shown.size(), stopped + 1);
}

TEST_F(BrowseTreeTest, TheKeyboardHearsTheLikedSectionComeAndGo)
{
    struct Case
    {
        int32_t section;
        std::vector<bool> heard;
    };
    // Into the liked section, out of it, between two others, into the same.
    const Case cases[] = {{1, {true}}, {2, {false}}, {3, {}}, {3, {}}, {1, {true}}, {0, {false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        likedShown.clear();
        controller->SetBrowseSection(c.section, false);
        EXPECT_EQ(likedShown, c.heard);
    }
}

TEST_F(BrowseTreeTest, BrowsingEndsWithThePresetItLeftShownOnTheKeyboard)
{
    controller->SetKeyboardOptions({.presetsInTree = true});
    controller->StartBrowsing();
    for (int i = 0; i < 3; ++i)
        PressIt();  // the types, a type's subtypes, a subtype's presets
    ASSERT_TRUE(controller->IsAtPresetLevel());
    EXPECT_TRUE(presetsShown.empty());
    const PresetDataId selected = controller->StopBrowsing(false);
    ASSERT_FALSE(selected.mName.empty());
    ASSERT_EQ(presetsShown.size(), 1U);
    EXPECT_EQ(presetsShown.back().mName, selected.mName);
    EXPECT_EQ(presetsShown.back().mPack, selected.mPack);
}

TEST_F(BrowseTreeTest, EndingBrowsingForTheBrowserClosesItsBrowsingStateAndUpdatesItsKeyboardFlag)
{
    controller->StartBrowsing();
    controller->StopBrowsing(false);
    EXPECT_EQ(browser.browsingClosed, 0);
    controller->StartBrowsing();
    controller->StopBrowsing(true);
    EXPECT_EQ(browser.browsingClosed, 1);
    EXPECT_EQ(browser.keyboardFlags, std::vector<bool>{false});
    // The liked or the playlist button on keeps the flag as it is.
    browser.likedOrPlaylistOn = true;
    controller->StartBrowsing();
    controller->StopBrowsing(true);
    EXPECT_EQ(browser.browsingClosed, 2);
    EXPECT_EQ(browser.keyboardFlags, std::vector<bool>{false});
}

TEST_F(BrowseTreeTest, PreviousAndNextMoveTheKeyboardsSelectionWhileItBrowsesUnlessAskedToLoad)
{
    controller->SetKeyboardOptions({.presetsInTree = true});
    controller->StartBrowsing();
    ASSERT_EQ(controller->GetDisplay().value, "Types");
    controller->Next(false);
    EXPECT_EQ(controller->GetDisplay().value, "My Favorites");
    controller->Previous(false);
    EXPECT_EQ(controller->GetDisplay().value, "Types");
    EXPECT_TRUE(manager.requests.empty());
    EXPECT_EQ(manager.browserKeys, 2);
    // At a result list the step goes to the neighbour of the level above.
    for (int i = 0; i < 3; ++i)
        PressIt();  // the types, "Bass" and its subtypes, "Reese" and its presets
    ASSERT_TRUE(controller->IsAtPresetLevel());
    ASSERT_EQ(controller->GetDisplay().title, "Reese");
    const size_t loads = manager.requests.size();
    controller->Next(false);
    const std::string next = controller->GetDisplay().title;
    EXPECT_NE(next, "Reese");
    EXPECT_FALSE(next.empty());
    EXPECT_TRUE(controller->IsAtPresetLevel());
    EXPECT_EQ(manager.requests.size(), loads);
    // With the flag the neighbour entry loads at once.
    manager.requests.clear();
    controller->Next(true);
    EXPECT_EQ(manager.requests.size(), 1U);
}

TEST_F(BrowseTreeTest, FromTheRootTheBrowserComesUpOnlyWhenItIsNotOnScreen)
{
    controller->StartBrowsing();
    ASSERT_EQ(controller->GetBrowseCurrent(), &controller->GetBrowseRoot());
    browser.showing = false;
    PressIt();
    EXPECT_EQ(browser.showEvents, 1);
    // Below the root, or with the browser on screen, nothing more.
    PressIt();
    controller->StopBrowsing(false);
    browser.showing = true;
    controller->StartBrowsing();
    PressIt();
    EXPECT_EQ(browser.showEvents, 1);
}

// Turning to a tag only highlights it in the tag list (turning away clears
// the highlight); pressing it selects it there and lists its presets.
TEST_F(BrowseTreeTest, ATagTurnedToShowsInTheTagListAndPressedListsItsPresets)
{
    controller->SetCurrentFilterCategory(SearchFilters::kFavorites);
    ASSERT_EQ(controller->GetDisplay().value, "Liked Sounds");
    EXPECT_TRUE(tagsShown.empty()) << "the liked sounds are no tag";
    EXPECT_EQ(TurnBy(1).value, "Gig");
    ASSERT_FALSE(tagsHighlighted.empty());
    EXPECT_EQ(tagsHighlighted.back(), "gig");
    EXPECT_TRUE(tagsShown.empty()) << "a tag browsed over is not chosen";
    EXPECT_EQ(TurnBy(-1).value, "Liked Sounds");
    EXPECT_EQ(tagsHighlighted.back(), "");
    EXPECT_EQ(TurnBy(1).value, "Gig");
    PressIt();
    EXPECT_EQ(controller->GetModel().GetQueryState().listMode, 2);
    EXPECT_EQ(tagsShown, std::vector<std::string>{"gig"});
}

// The tag list follows every refresh of the tree's highlight: a tag turned
// to and then left by stopping the browsing is highlighted no more.
TEST_F(BrowseTreeTest, StoppingOnATagDropsItsHighlightInTheTagList)
{
    controller->StartBrowsing();
    controller->SetCurrentFilterCategory(SearchFilters::kFavorites);
    ASSERT_EQ(TurnBy(1).value, "Gig");
    ASSERT_EQ(tagsHighlighted.back(), "gig");
    tagsHighlighted.clear();
    controller->StopBrowsing(true);
    ASSERT_FALSE(tagsHighlighted.empty());
    EXPECT_EQ(tagsHighlighted.back(), "");
    // Browsing again starts with no tag highlighted.
    tagsHighlighted.clear();
    controller->StartBrowsing();
    ASSERT_FALSE(tagsHighlighted.empty());
    EXPECT_EQ(tagsHighlighted.back(), "");
}

TEST_F(BrowseTreeTest, HardwareCategoryButtonsSelectATypeOrMultiAndLoadTheFirstMatch)
{
    struct Case
    {
        const char* name;
        int32_t current;
        int32_t requested;
        std::vector<std::string> types;
        std::vector<std::string> variations;
        std::string loaded;
        float category;
    };
    const Case cases[] = {
        {"button 5 is Bass", 0, 5, {"Bass"}, {}, "bass reese", 5.0f},
        {"button 4 is Pad", 5, 4, {"Pad"}, {}, "pad warm", 4.0f},
        {"the lit button again clears it", 5, 5, {}, {}, "bass reese", 0.0f},
        {"button 9 is Multi among the instruments", 0, 9, {}, {"Multi"}, "", 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.requests.clear();
        manager.categoryValues.clear();
        EXPECT_TRUE(controller->SelectHardwareCategory(c.current, c.requested));
        EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), c.types);
        EXPECT_EQ(controller->GetVariationsController().GetSelectedItems(), c.variations);
        EXPECT_EQ(LastRequestedName(), c.loaded);
        EXPECT_EQ(manager.categoryValues, std::vector<float>{c.category});
    }
}

// Playlists as the keyboard walks them: recorded steps over two songs.
struct RecordingPlaylists : IPlaylistAccess
{
    std::string GetPlaylistFileExtension() const override { return ".kplst"; }
    bool ImportPlaylist(const std::filesystem::path&) override { return false; }
    std::vector<std::string> GetPlaylistNames() const override { return {"Gig", "Rehearsal"}; }
    void OpenPlaylist(const std::string& name) override { calls.push_back("open " + name); }
    int32_t GetSongCount() const override { return songs; }
    void StepItem(int32_t delta) override { calls.push_back("item " + std::to_string(delta)); }
    void StepSong(int32_t delta) override { calls.push_back("song " + std::to_string(delta)); }
    void EnsureCurrentItem() override { calls.push_back("ensure"); }
    void LoadCurrentItem() override { calls.push_back("load"); }
    bool LoadNextPreset() override { return calls.push_back("next item"), true; }
    bool LoadPreviousPreset() override { return calls.push_back("previous item"), true; }
    void LoadAdjacentSong(bool forward) override { calls.push_back(forward ? "next song" : "previous song"); }
    // "-" for no highlight, else the playlist highlighted.
    void ClearCurrentItem() override { currentItem = -1; }
    int32_t currentItem = 0;
    void ClearPlaylistHighlight() override { highlights.push_back("-"); }
    void HighlightPlaylist(const std::string& name) override { highlights.push_back(name); }
    std::vector<std::string> highlights;
    std::pair<std::string, std::string> GetCurrentSongAndItemNames() const override { return {"Opener", "pad warm"}; }
    int32_t songs = 2;
    std::vector<std::string> calls;
};

// A browser whose playlist view is open or not.
class PlaylistBrowser : public DatabaseBrowserController
{
public:
    using DatabaseBrowserController::DatabaseBrowserController;
    bool IsPlaylistActive() const override { return active; }
    bool active = false;
};

// A manager that makes a playlist item current while it takes a request.
struct ItemTakingManager : RecordingManager
{
    void RequestPresetLoad(const PresetLoadRequest& request) override
    {
        RecordingManager::RequestPresetLoad(request);
        playlists->currentItem = 3;
    }
    RecordingPlaylists* playlists = nullptr;
};

TEST_F(BrowseTreeTest, AListEntryLoadedLeavesNoPlaylistItemCurrent)
{
    ItemTakingManager taking;
    taking.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &taking));
    auto playlists = std::make_shared<RecordingPlaylists>();
    taking.playlists = playlists.get();
    taking.FindPresetBrowserController()->SetPlaylistController(playlists);
    DatabaseBrowserController list(*model, nullptr, &taking);
    list.UpdatePresetList(true, false);
    ASSERT_TRUE(list.LoadPreset(0));
    ASSERT_EQ(taking.requests.size(), 1U);
    EXPECT_EQ(playlists->currentItem, -1);
}

// The search bar's return key loads the list's first entry, whether or not
// a playlist is open beside it.
TEST_F(BrowseTreeTest, TheFirstEntryIsLoadedForTheSearchWhileAPlaylistIsOpen)
{
    manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &manager));
    auto playlists = std::make_shared<RecordingPlaylists>();
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    PlaylistBrowser list(*model, nullptr, &manager);
    list.UpdatePresetList(true, false);
    ASSERT_FALSE(list.GetModel().GetEntries().empty());
    list.active = true;
    list.SelectAndLoadFirstPreset();
    ASSERT_EQ(manager.requests.size(), 1U);
    EXPECT_EQ(manager.requests.back().path, std::filesystem::path(list.GetModel().GetEntries()[0].path).wstring());
    EXPECT_EQ(list.GetModel().GetCurrentIndex(), 0);
    EXPECT_EQ(list.GetModel().GetPendingIndex(), -1);
    EXPECT_TRUE(playlists->calls.empty()) << playlists->calls.front();
}

TEST_F(BrowseTreeTest, PlaylistsAreANodeOfTheTreeAndTheEncoderWalksAnOpenOne)
{
    manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &manager));
    auto playlists = std::make_shared<RecordingPlaylists>();
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    PlaylistBrowser tree(*model, nullptr, &manager);
    tree.InitFilters();
    tree.UpdatePresetList(true, false);
    tree.UpdateSmartFilledControllers(false);
    tree.BuildBrowseTree();
    const Visitable* node = nullptr;
    for (const auto& child : tree.GetBrowseRoot().children)
        if (child->kind == SearchFilters::kPlaylists)
            node = child.get();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "My Playlists");
    ASSERT_EQ(node->children.size(), 2U);
    EXPECT_EQ(node->children[1]->name, "Rehearsal");
    EXPECT_EQ(node->children[1]->kind, SearchFilters::kPlaylist);

    // Choosing a playlist in the tree opens it.
    // The list of playlists highlights the one the keyboard is on.
    tree.SetCurrentFilterCategory(SearchFilters::kPlaylists);
    EXPECT_EQ(playlists->highlights.back(), "Gig");
    playlists->highlights.clear();
    tree.Turn(1, 0.0f, true);
    EXPECT_EQ(playlists->highlights, (std::vector<std::string>{"-", "Rehearsal"}));
    tree.Press(0, true);
    EXPECT_EQ(playlists->calls, (std::vector<std::string>{"open Rehearsal"}));

    // With the playlist open, the encoder steps its songs, or its items when
    // it holds one song; a press loads the current item.
    playlists->calls.clear();
    tree.active = true;
    // Ending in a playlist shows no preset of the list on the keyboard.
    int presets = 0;
    KeyboardBrowseHooks hooks;
    hooks.showPreset = [&presets](const PresetDataId&) { ++presets; };
    tree.SetKeyboardBrowseHooks(std::move(hooks));
    tree.StopBrowsing(false);
    EXPECT_EQ(presets, 0);
    tree.StartBrowsing();
    const BrowseDisplay shown = tree.Turn(0, 0.0f, true);
    EXPECT_EQ(shown, (BrowseDisplay{"pad warm", "Opener", "", false}));
    tree.Turn(-1, 0.0f, true);
    playlists->songs = 1;
    tree.Turn(1, 0.0f, true);
    tree.Press(0, true);
    EXPECT_EQ(playlists->calls, (std::vector<std::string>{"ensure", "song -1", "item 1", "load"}));
}

TEST_F(BrowseTreeTest, InAPlaylistArrowsStepItemsAndLongPlaylistsStepSongsWhileTheKeyboardBrowses)
{
    manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &manager));
    auto playlists = std::make_shared<RecordingPlaylists>();
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    PlaylistBrowser tree(*model, nullptr, &manager);
    tree.InitFilters();
    tree.active = true;
    // The arrows are taken; other keys go on, and the manager hears of none.
    EXPECT_TRUE(tree.OnKeyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(tree.OnKeyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_FALSE(tree.OnKeyPressed(juce::KeyPress('a')));
    EXPECT_EQ(playlists->calls, (std::vector<std::string>{"next item", "previous item"}));
    EXPECT_EQ(manager.browserKeys, 0);

    struct Case
    {
        const char* name;
        bool browsing;
        bool flag;
        int32_t songs;
        bool next;
        const char* expected;
    };
    const Case cases[] = {
        {"not browsing", false, false, 200, false, "previous item"},
        {"browsing 127 songs", true, false, 127, false, "previous item"},
        {"browsing 128 songs", true, false, 128, false, "previous song"},
        {"browsing 128 songs, next", true, false, 128, true, "next song"},
        {"browsing with the flag", true, true, 200, true, "next item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playlists->songs = c.songs;
        if (c.browsing != tree.IsKeyboardBrowsing()) {
            if (c.browsing)
                tree.StartBrowsing();
            else
                tree.StopBrowsing(false);
        }
        playlists->calls.clear();
        c.next ? tree.Next(c.flag) : tree.Previous(c.flag);
        EXPECT_EQ(playlists->calls, std::vector<std::string>{c.expected});
    }
}

}  // namespace
