// Lookups, selection, stepping and loads of the browser controller over
// small real databases, with a preset manager that records its load
// requests.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

namespace {

using namespace BrowserTest;

// Each test starts from the same three entries, read in the order A, B, C, so the literal indexes
// 0, 1 and 2 in the tests stand for these presets. A preset added here, or other types or styles,
// would shift the indexes, wrap results and counts expected below.
class BrowserNavigationTest : public ::testing::Test, protected Fixture
{
protected:
    void SetUp() override
    {
        pathA = Add({.name = "A", .type = "Bass", .styles = {"Dark", "Wide"}});
        pathB = Add({.name = "B", .type = "Pad", .styles = {"Dark"}});
        pathC = Add({.name = "C", .type = "Lead"});
        controller = MakeController(&manager);
        controller->SetBrowserView(&browser);
        controller->UpdatePresetList(true, false);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test indexes into a
        // list that came out shorter or in another order.
        ASSERT_EQ(Names(*controller), (std::vector<std::string>{"A", "B", "C"}));
    }

    // Add answers a narrow path while load requests carry a wide one; expected paths go through
    // here before they are compared.
    std::wstring Wide(const std::string& path) const { return fs::path(path).wstring(); }
    PresetBrowserModel& GetModel() { return controller->GetModel(); }

    // The controller holds pointers to the manager and the browser. Members are destroyed in
    // reverse order of declaration, so these two have to stay declared before it to outlive it.
    RecordingManager manager;
    RecordingBrowser browser;
    std::unique_ptr<DatabaseBrowserController> controller;
    std::string pathA;
    std::string pathB;
    std::string pathC;
};

TEST_F(BrowserNavigationTest, SteppingCarriesFractionsWrapsAndSkipsEntriesWithoutInstrument)
{
    struct Case
    {
        const char* name;
        int32_t current;  // -1: none
        std::vector<std::pair<int32_t, float>> steps;
        std::string expected;
        float remainder;
    };
    // The fraction is added to what earlier steps left, and the sum is rounded to whole steps.
    // Twice 0.3 gives 0.6, which rounds to one step and leaves 0.6 - 1 = -0.4. Whole steps wrap in
    // both directions: -5 from entry 0 of 3 is -5 + 6 = 1, the entry B.
    const Case cases[] = {
        {"0.3 once stays", 0, {{0, 0.3f}}, "A", 0.3f},
        {"0.3 twice steps once", 0, {{0, 0.3f}, {0, 0.3f}}, "B", -0.4f},
        {"-5 from entry 0 of 3", 0, {{-5, 0.0f}}, "B", 0.0f},
        {"+1 from the last wraps", 2, {{1, 0.0f}}, "A", 0.0f},
        {"-1 from the first wraps", 0, {{-1, 0.0f}}, "C", 0.0f},
        {"no current preset starts at entry 0", -1, {{1, 0.0f}}, "B", 0.0f},
    };
    for (const Case& c : cases) {
        PresetBrowserModel& m = controller->GetModel();
        // Stepping goes on from the pending entry where there is one, so the one left by the case
        // before has to go, or the case would not start at its own current entry.
        m.SetPendingIndex(-1);
        if (c.current < 0)
            m.ResetCurrentPreset();
        else
            m.SetCurrentPreset(m.GetEntries()[static_cast<size_t>(c.current)].identity,
                               m.GetEntries()[static_cast<size_t>(c.current)].path, c.current);
        controller->LoadNextPreset(0);  // clears the carried fraction
        // The call above serves only to drop the fraction. Whatever it left pending or requested
        // is cleared too, because the check below expects an empty request list after stepping.
        m.SetPendingIndex(-1);
        manager.requests.clear();
        PresetDataId stepped;
        // The remainder lives in the controller between calls, so the steps of a case run one
        // after the other, and only the answer of the last one is compared.
        for (const auto& [steps, fraction] : c.steps)
            stepped = controller->StepPreset({steps, fraction});
        EXPECT_EQ(stepped.mName, c.expected) << c.name;
        EXPECT_NEAR(controller->GetStepRemainder(), c.remainder, 1e-5) << c.name;
        EXPECT_EQ(controller->GetSelectedPresetId().mName, c.expected) << c.name;
        // Stepping moves the pending entry only; nothing is loaded yet.
        EXPECT_TRUE(manager.requests.empty()) << c.name;
    }
    // An entry without instrument is stepped over.
    PresetBrowserModel& m = controller->GetModel();
    // Instrument id 0 is what marks an entry as having no instrument. The entry stays in the list,
    // so C keeps index 2, the current index expected after the load.
    m.GetEntries()[1].identity.mInstrumentId = 0;
    m.SetCurrentPreset(m.GetEntries()[0].identity, m.GetEntries()[0].path, 0);
    EXPECT_EQ(controller->StepPreset({1, 0.0f}).mName, "C");
    // This is the second half of stepping: the pending entry becomes one load request and then the
    // current entry.
    controller->LoadSelectedPreset();
    ASSERT_EQ(manager.requests.size(), 1U);
    EXPECT_EQ(manager.requests[0].path, Wide(pathC));
    EXPECT_EQ(controller->GetCurrentIndex(), 2);
}

namespace {
// Counts the calls of the virtual hook. The hook has to be overridden in a derived class, so the
// test builds this controller itself over the fixture's model, manager and browser.
struct MovedHookController : DatabaseBrowserController
{
    using DatabaseBrowserController::DatabaseBrowserController;
    void OnPendingEntryMoved() override { ++moves; }
    int moves = 0;
};
} // namespace

TEST_F(BrowserNavigationTest, AStepTellsTheShownBrowserTheBrowsingValueAndTheHookWhenTheEntryMoved)
{
    MovedHookController stepper(*model, nullptr, &manager);
    stepper.InitFilters();
    stepper.SetBrowserView(&browser);
    stepper.UpdatePresetList(true, false);
    struct Case
    {
        const char* name;
        bool showing;
        int32_t steps;
        int selectionEvents;  // fired on the browser
        int moves;            // hook calls
    };
    // The cases run on the same controller without a reset, so each one steps on from where the
    // last one ended. A step of zero still fires the selection event on a browser that is showing,
    // but it does not call the hook.
    const Case cases[] = {
        {"a step on screen", true, 1, 1, 1},
        {"a step off screen fires no selection event", false, 1, 0, 1},
        {"no step leaves the entry: no hook", true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.showing = c.showing;
        browser.selectionEvents = 0;
        // No row has the index -2, and -1 already means none, so a match below proves that this
        // very step set the row. That is expected off screen too.
        browser.steppedRow = -2;
        stepper.moves = 0;
        manager.browsingValues.clear();
        stepper.StepPreset({c.steps, 0.0f});
        EXPECT_EQ(browser.selectionEvents, c.selectionEvents);
        EXPECT_EQ(stepper.moves, c.moves);
        EXPECT_EQ(browser.steppedRow, stepper.GetSelectedPresetIndex());
        // Exactly one value of 1.0 per call, also for the step of zero and for the browser that is
        // not showing.
        EXPECT_EQ(manager.browsingValues, std::vector<float>{1.0f});
    }
}

TEST_F(BrowserNavigationTest, TheCurrentPresetIsTheManagersEvenWhileTheListHoldsAnother)
{
    PresetData loaded;
    loaded.mId.mName = "Elsewhere";
    loaded.mId.mPack = "Other";
    loaded.mId.mInstrumentId = 66;
    // The recording manager only notes the request made below, so its current preset stays the one
    // planted here. That lets the list's current entry and the manager's current preset differ.
    manager.GetCurrentPreset() = loaded;
    ASSERT_TRUE(controller->LoadPreset(1));  // "B" is the list's current entry, not loaded yet
    EXPECT_EQ(controller->GetModel().GetCurrentPreset().mName, "B");
    EXPECT_EQ(controller->GetCurrentPresetId().mName, "Elsewhere");
    EXPECT_EQ(controller->GetCurrentPresetId().mPack, "Other");
    // Without a manager the list's own current preset answers.
    auto alone = MakeController();
    alone->UpdatePresetList(true, false);
    alone->GetModel().SetCurrentPreset(alone->GetModel().GetEntries()[2].identity,
                                       alone->GetModel().GetEntries()[2].path, 2);
    EXPECT_EQ(alone->GetCurrentPresetId().mName, "C");
}

TEST_F(BrowserNavigationTest, ALoadedPresetBecomesTheListsCurrentEntryAndFindsItsShortRecord)
{
    const std::string listedB = GetModel().GetEntries()[1].path;
    // The second record holds the path of entry 1, so a loaded B has to be found at record index
    // 1. The records are matched by their path, the second member of each pair.
    GetModel().GetShortRecords() = {{"first", GetModel().GetEntries()[0].path}, {"second", listedB}};
    struct Case
    {
        std::string loaded;
        int32_t currentIndex;
        int32_t shortIndex;
        int selectedRow;
    };
    // In the last column -2 means that the browser was not told of any row, and -1 that its
    // selection was cleared.
    const Case cases[] = {
        {listedB, 1, 1, -2},                              // listed: the entry and its record
        {(dir.Path() / "Elsewhere.qvp").generic_string(), -1, -1, -1},  // not listed: the selection goes
    };
    for (const Case& c : cases) {
        PresetData loaded;
        // Both cases carry the identity of B, and only the path differs. The second case still
        // ends at -1, so a preset is found in the list by its path and not by its identity.
        loaded.mId = GetModel().GetEntries()[1].identity;
        manager.SetCurrentPreset(loaded, Wide(c.loaded), 0);
        GetModel().ResetCurrentPreset();
        // A record index of 5 is neither of the expected results, 1 and -1, so an index left
        // untouched would fail both cases.
        GetModel().SetShortRecordIndex(5);
        browser.selectedRow = -2;
        controller->NotifyPresetLoaded(false);
        EXPECT_EQ(GetModel().GetCurrentIndex(), c.currentIndex) << c.loaded;
        EXPECT_EQ(GetModel().GetShortRecordIndex(), c.shortIndex) << c.loaded;
        EXPECT_EQ(browser.selectedRow, c.selectedRow) << c.loaded;
    }
    // A part load leaves the list's state alone.
    GetModel().SetShortRecordIndex(5);
    controller->NotifyPresetLoaded(true);
    EXPECT_EQ(GetModel().GetShortRecordIndex(), 5);
}

TEST_F(BrowserNavigationTest, KeysOutsideAPlaylistGoOnAndPreviousAndNextLoadTheNeighbourEntry)
{
    // The answer false means that the key was not used up here. Each key is still counted by the
    // manager and sends no load request.
    EXPECT_FALSE(controller->OnKeyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(controller->OnKeyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(manager.browserKeys, 2);
    EXPECT_TRUE(manager.requests.empty());
    PresetBrowserModel& m = controller->GetModel();
    m.SetCurrentPreset(m.GetEntries()[0].identity, m.GetEntries()[0].path, 0);
    // Without keyboard browsing the flag makes no difference.
    controller->Next(false);
    ASSERT_EQ(manager.requests.size(), 1U);
    EXPECT_EQ(manager.requests.back().path, Wide(pathB));
    // Each load makes its entry the current one, so the calls chain: Next goes from A to B,
    // Previous back to A, and the second Previous wraps from entry 0 to C.
    controller->Previous(true);
    ASSERT_EQ(manager.requests.size(), 2U);
    EXPECT_EQ(manager.requests.back().path, Wide(pathA));
    controller->Previous(false);
    EXPECT_EQ(manager.requests.back().path, Wide(pathC));
    // Two key presses and three calls of Next and Previous, each counted once.
    EXPECT_EQ(manager.browserKeys, 5);
}

TEST_F(BrowserNavigationTest, HighlightingTheFirstEntryMakesItTheSelectedOneWithoutLoading)
{
    PresetBrowserModel& m = controller->GetModel();
    m.SetCurrentPreset(m.GetEntries()[2].identity, m.GetEntries()[2].path, 2);
    // The current entry is 2 and the pending one 1, so neither is the first entry. An answer of A
    // can then come only from the highlight.
    m.SetPendingIndex(1);
    controller->HighlightFirstEntry();
    EXPECT_EQ(controller->GetSelectedPresetId().mName, "A");
    EXPECT_EQ(controller->GetSelectedPresetIndex(), 0);
    EXPECT_TRUE(manager.requests.empty());
    // An empty result list keeps what it had.
    m.GetEntries().clear();
    controller->HighlightFirstEntry();
    EXPECT_TRUE(manager.requests.empty());
}

// The list read again while an entry is stepped to and not loaded yet (a
// scan ends, rows are written, a filter changes): the new list finds it by
// its file at another place and the load takes it; a list without it drops
// it.
TEST_F(BrowserNavigationTest, TheSteppedEntryOutlivesARereadListThatStillHoldsIt)
{
    PresetBrowserModel& m = controller->GetModel();
    m.SetCurrentPreset(m.GetEntries()[0].identity, m.GetEntries()[0].path, 0);
    ASSERT_EQ(controller->StepPreset({1, 0.0f}).mName, "B");
    // a preset written meanwhile comes before it
    Add({.name = "AB", .type = "Pad"});
    controller->UpdatePresetList(true, false);
    // AB sorts between A and B and moves B from index 1 to 2. A pending index kept as a bare
    // number would now point to AB, so the entry has to be looked up again after each reread.
    ASSERT_EQ(Names(*controller), (std::vector<std::string>{"A", "AB", "B", "C"}));
    EXPECT_EQ(controller->GetSelectedPresetId().mName, "B");
    EXPECT_EQ(controller->GetSelectedPresetIndex(), 2);
    // A step of zero answers the pending entry without moving it, so the selection survived as a
    // real starting point for further steps.
    EXPECT_EQ(controller->StepPreset({0, 0.0f}).mName, "B");
    controller->LoadSelectedPreset();
    ASSERT_EQ(manager.requests.size(), 1U);
    EXPECT_EQ(manager.requests[0].path, Wide(pathB));

    // stepped to C, then only the basses are listed: the selection is the
    // current preset's again
    m.SetCurrentPreset(m.GetEntries()[0].identity, m.GetEntries()[0].path, 0);
    ASSERT_EQ(controller->StepPreset({-1, 0.0f}).mName, "C");
    controller->GetTypesController().ToggleItem("Bass", false, true);
    controller->UpdatePresetList(true, false);
    ASSERT_EQ(Names(*controller), std::vector<std::string>{"A"});
    EXPECT_EQ(m.GetPendingIndex(), -1);
    EXPECT_EQ(controller->GetSelectedPresetId().mName, "A");
}

TEST_F(BrowserNavigationTest, LoadingAnEntrySendsOneAsynchronousRequestOfTheMainSlot)
{
    // Valid indexes are 0 to 2. Both calls fail just outside that range and send nothing, as the
    // count of one request after the valid load shows.
    EXPECT_FALSE(controller->LoadPreset(3));
    EXPECT_FALSE(controller->LoadPreset(-1));
    ASSERT_TRUE(controller->LoadPreset(1));
    ASSERT_EQ(manager.requests.size(), 1U);
    const PresetLoadRequest& request = manager.requests[0];
    EXPECT_EQ(request.path, Wide(pathB));
    EXPECT_EQ(request.slot, 0);
    EXPECT_EQ(request.targetProductId, 66);
    EXPECT_EQ(request.readOption, 1);
    EXPECT_EQ(request.setIndex, 1);
    EXPECT_EQ(controller->GetCurrentIndex(), 1);
    // An entry without instrument is still loaded but does not become current.
    controller->GetModel().GetEntries()[2].identity.mInstrumentId = 0;
    ASSERT_TRUE(controller->LoadPreset(2));
    EXPECT_EQ(manager.requests.size(), 2U);
    EXPECT_EQ(controller->GetCurrentIndex(), 1);
    // One back from the current entry B is A. Had the load of entry 2 made C current, this step
    // would have ended on B instead.
    controller->LoadNextPreset(-1);
    ASSERT_EQ(manager.requests.size(), 3U);
    EXPECT_EQ(manager.requests.back().path, Wide(pathA));
    // The list's presets go to the main slot, whichever part was edited.
    manager.SetEditedSlot(2);
    ASSERT_TRUE(controller->LoadPreset(0));
    EXPECT_EQ(manager.GetEditedSlot(), 0);
}

TEST_F(BrowserNavigationTest, LoadingTheSelectionTellsTheBrowserUnlessTheFirstEntryIsLoadedForTheSearch)
{
    controller->StepPreset({1, 0.0f});
    controller->LoadSelectedPreset();
    ASSERT_EQ(manager.requests.size(), 1U);
    EXPECT_EQ(browser.presetChanges, 1);
    // The search bar's return key loads the first entry without the event.
    controller->SelectAndLoadFirstPreset();
    ASSERT_EQ(manager.requests.size(), 2U);
    EXPECT_EQ(manager.requests.back().path, Wide(pathA));
    EXPECT_EQ(browser.presetChanges, 1);
    // The event is left out for the one quiet load only; the next ordinary load raises the count
    // from 1 to 2 again.
    controller->LoadNextPreset(1);
    EXPECT_EQ(browser.presetChanges, 2);
}

namespace {
// Records the paths handed to the load hook, so that they can be compared with what the manager
// receives.
struct HookedController : DatabaseBrowserController
{
    using DatabaseBrowserController::DatabaseBrowserController;
    void OnLoadRequest(const std::string& path) override { paths.push_back(path); }
    std::vector<std::string> paths;
};
} // namespace

TEST_F(BrowserNavigationTest, EveryLoadRequestPassesTheHookWithForwardSlashesBeforeTheManager)
{
    HookedController hooked(*model, nullptr, &manager);
    hooked.InitFilters();
    hooked.UpdatePresetList(true, false);
    ASSERT_TRUE(hooked.LoadPreset(0));
    PresetLoadRequest request;
    request.path = L"C:\\Presets\\A";
    // Sent directly and not through an entry of the list: the hook belongs to the sending of a
    // request, so callers that build their own request pass it as well.
    hooked.SendLoadRequest(request);
    EXPECT_EQ(hooked.paths, (std::vector<std::string>{fs::path(pathA).generic_string(), "C:/Presets/A"}));
    EXPECT_EQ(manager.requests.size(), 2U);
}

TEST_F(BrowserNavigationTest, LoadingFromAPathClearsBitOneAndResolvesRelativePathsBelowThePresetsFolder)
{
    EXPECT_FALSE(controller->LoadPresetFromPath(false, 0, "", 0));
    EXPECT_TRUE(manager.requests.empty());
    // Read option 3 has the two lowest bits set; clearing bit one, the value 2, leaves 1. The set
    // index is 0 here, while a load from the list sends 1.
    ASSERT_TRUE(controller->LoadPresetFromPath(false, 0, pathA, 3));
    EXPECT_EQ(manager.requests.back().readOption, 1);
    EXPECT_EQ(manager.requests.back().setIndex, 0);
    EXPECT_EQ(manager.requests.back().path, Wide(pathA));

    // The same relative path planted in the working folder is never taken.
    const PresetTest::TempDir work;
    const std::string relative = "Quirvel V/User/Bank/A";
    fs::create_directories(work / "Quirvel V/User/Bank");
    // The file has to exist below the working folder. Otherwise a lookup that tried this folder
    // first would find nothing there and the test could not tell the difference.
    std::ofstream(work / relative) << "planted";
    // The working folder belongs to the whole process, so the former one is kept to be put back
    // after both lookups.
    const fs::path before = fs::current_path();
    fs::current_path(work.Path());
    ASSERT_TRUE(controller->LoadPresetFromPath(false, 0, relative, 1));
    const PresetDataId found = controller->GetPresetDataIdFromPath(relative);
    fs::current_path(before);
    // Compared as paths and not as strings, because a folder joined with a relative part can hold
    // mixed separators that still name the same file.
    EXPECT_EQ(fs::path(manager.requests.back().path), fs::path(pathA));
    EXPECT_EQ(found.mName, "A");
    // An absolute path that names nothing is read below the presets folder.
    ASSERT_TRUE(controller->LoadPresetFromPath(true, 2, "/Quirvel V/User/Bank/B", 1));
    EXPECT_EQ(fs::path(manager.requests.back().path), fs::path(pathB));
    EXPECT_EQ(manager.requests.back().slot, 2);

    // While the info panel saves the current preset, nothing is loaded.
    const size_t sent = manager.requests.size();
    manager.SetSavingFromInfoPanel(true);
    EXPECT_FALSE(controller->LoadPresetFromPath(false, 0, pathA, 1));
    manager.SetSavingFromInfoPanel(false);
    EXPECT_EQ(manager.requests.size(), sent);
}

TEST_F(BrowserNavigationTest, NextAndPreviousSelectWithAndWithoutWrap)
{
    PresetBrowserModel& m = controller->GetModel();
    // Sets the current entry in the model directly, so a case does not depend on the selection
    // methods it checks.
    const auto select = [&](int32_t index) {
        m.SetCurrentPreset(m.GetEntries()[static_cast<size_t>(index)].identity,
                           m.GetEntries()[static_cast<size_t>(index)].path, index);
    };
    struct Case
    {
        const char* name;
        int32_t from;
        bool next;
        bool wrap;
        int32_t answer;
        int32_t current;
    };
    // Without wrap the two ends answer differently: next on the last entry gives -1 and leaves the
    // current entry at 2, while previous on the first entry gives 0, the entry it stays on.
    const Case cases[] = {
        {"next on the last", 2, true, false, -1, 2},
        {"next on the last, wrapping", 2, true, true, 0, 0},
        {"next", 0, true, false, 1, 1},
        {"previous on the first", 0, false, false, 0, 0},
        {"previous on the first, wrapping", 0, false, true, 2, 2},
        {"previous", 2, false, false, 1, 1},
    };
    for (const Case& c : cases) {
        select(c.from);
        EXPECT_EQ(c.next ? controller->SelectNextPreset(c.wrap) : controller->SelectPreviousPreset(c.wrap), c.answer)
            << c.name;
        EXPECT_EQ(controller->GetCurrentIndex(), c.current) << c.name;
    }
    // An entry without file is skipped both ways.
    m.GetEntries()[1].path.clear();
    select(0);
    // Entry 1 has no path now, so next from 0 lands on 2 and previous from 2 lands on 0.
    EXPECT_EQ(controller->SelectNextPreset(false), 2);
    EXPECT_EQ(controller->SelectPreviousPreset(false), 0);
    EXPECT_EQ(browser.selectedRow, 0);
    // Paths compare byte for byte.
    EXPECT_FALSE(controller->SelectPresetByPath(pathC.substr(0, pathC.size() - 1) + "c"));
    // A path that is not found clears the current entry; it does not leave the former one in
    // place.
    EXPECT_EQ(controller->GetCurrentIndex(), -1);
    EXPECT_TRUE(controller->SelectPresetByPath(pathC));
    EXPECT_EQ(controller->GetCurrentIndex(), 2);
}

TEST_F(BrowserNavigationTest, LookupsFindRecordsNamesAndTypes)
{
    // The quote would end an SQL string literal, and the percent sign is a wildcard of LIKE, so
    // this name fails any lookup that pastes it into a statement unprepared.
    Add({.name = "It's 100%", .pack = "O'Brien", .type = "Keys"});
    Add({.name = "Itxs", .type = "Keys"});
    EXPECT_TRUE(controller->PresetNameExists("It's 100%"));
    EXPECT_FALSE(controller->PresetNameExists("It''s 100%"));
    EXPECT_TRUE(controller->PackNameExists("O'Brien"));

    struct Case
    {
        const char* prefix;
        int32_t instrument;
        std::vector<std::string> expected;
    };
    // The prefix works as a LIKE pattern: the underscore stands for any one character, so "It_s"
    // finds both "It's 100%" and "Itxs", and a leading percent sign finds text in the middle of a
    // name. Instrument 0 sets no limit, while 12 matches no preset.
    const Case cases[] = {
        {"It's", 0, {"It's 100%"}},
        {"It_s", 0, {"It's 100%", "Itxs"}},
        {"%100", 0, {"It's 100%"}},
        {"It", 66, {"It's 100%", "Itxs"}},
        {"It", 12, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller->CompletePresetNames(c.prefix, "", c.instrument), c.expected) << c.prefix;
    EXPECT_EQ(controller->CompleteBankNames("O'", "", 0), std::vector<std::string>{"O'Brien"});
    EXPECT_EQ(controller->CompleteInstrumentNames("", "A", "Bank"), std::vector<std::string>{"Quirvel"});
    const auto files = controller->FindPresetsByName("It's 100%", "O'Brien", 0);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].instrumentId, 66);

    const PresetDataId a = controller->GetPresetDataIdFromPath(pathA);
    EXPECT_EQ(a.mName, "A");
    EXPECT_EQ(a.mVariationIndex, 0);
    ASSERT_EQ(a.mCharacteristics.count("Styles"), 1U);
    EXPECT_EQ(a.mCharacteristics.at("Styles").size(), 2U);
    // An unknown key gives an identity with an empty name, so callers have to check the name.
    EXPECT_TRUE(controller->GetPresetDataIdByKey(999999).mName.empty());

    // The types come sorted and without repeats: two presets are of type Keys, yet it is listed
    // once.
    EXPECT_EQ(controller->GetAvailableTypes(2, "", 2, 111), (std::vector<std::string>{"Bass", "Keys", "Lead", "Pad"}));
    // A preset must have all the styles asked for. B is Dark but not Wide and is left out.
    const auto both = controller->GetPresetsByTypesAndPacks(2, "", 2, "", 66, "", {"Dark", "Wide"}, false);
    ASSERT_EQ(both.size(), 1U);
    EXPECT_EQ(both[0].mName, "A");
    EXPECT_EQ(controller->GetPresetsByTypesAndPacks(2, "O'Brien", 1, "Keys", 66, "", {}, false).size(), 1U);
    EXPECT_EQ(controller->CountAllPresets(), 5U);
    EXPECT_EQ(controller->CountProductPresets(), 5U);
    const fs::path templatePath = controller->GetNewPresetTemplatePath();
    EXPECT_EQ(templatePath.filename(), "Default");
    EXPECT_EQ(templatePath.parent_path().filename(), "Factory");
    EXPECT_EQ(templatePath.parent_path().parent_path().filename(), "Factory");
}

TEST_F(BrowserNavigationTest, ResetFiltersWithoutRefreshLeavesTheListAndTheSoundBanks)
{
    controller->GetTypesController().ToggleItem("Bass", false, true);
    controller->GetSecondPacksController().ToggleItem("Bank", false, false);
    controller->SetSearchText("A");
    ASSERT_EQ(Names(*controller), std::vector<std::string>{"A"});
    const int shows = browser.shows;
    // Without refresh the types are cleared, but the sound bank selection stays and the browser is
    // not shown a new list. Only the call with true clears the banks as well and brings back all
    // three entries.
    controller->ResetFilters(false);
    EXPECT_TRUE(controller->GetTypesController().GetSelectedItems().empty());
    EXPECT_EQ(controller->GetSecondPacksController().GetSelectedItems(), std::vector<std::string>{"Bank"});
    EXPECT_EQ(browser.shows, shows);
    controller->ResetFilters(true);
    EXPECT_TRUE(controller->GetSecondPacksController().GetSelectedItems().empty());
    EXPECT_EQ(Names(*controller).size(), 3U);
}

TEST_F(BrowserNavigationTest, ChangingTheSectionResetsTheFiltersAsTheSectionsAsk)
{
    // A is liked; B is the current preset.
    GetModel().Run("UPDATE Preset_Id SET favorite = 1 WHERE name = 'A'");
    const PresetDataId b = GetModel().GetEntries()[1].identity;
    ASSERT_EQ(b.mName, "B");
    struct Case
    {
        const char* label;
        int32_t from;
        int32_t to;
        // Passed as the second argument. On the way from liked to all, true clears the filters and
        // false keeps them; from own presets back to all they stay with true.
        bool keepFilters;
        bool filtersKept;
        int scrolls;
        std::vector<std::string> rows;
    };
    // The sections are 0 for all, 1 for liked and 3 for own presets. Each case starts with the
    // type Pad selected, so rows of only B mean that the filter was kept. A is a Bass and appears
    // under liked only because the filter was cleared.
    const Case cases[] = {
        {"all to liked", 0, 1, false, false, 1, {"A"}},
        {"all to own presets", 0, 3, false, true, 1, {"B"}},
        {"liked back to all, clearing", 1, 0, true, false, 0, {"A", "B", "C"}},
        {"liked back to all, keeping", 1, 0, false, true, 0, {"B"}},
        {"own presets back to all", 3, 0, true, true, 0, {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Written straight into the query state, since changing to the starting section through
        // the controller could already reset filters or scroll.
        GetModel().GetQueryState().listMode = c.from;
        controller->ResetFilters(false);
        controller->GetTypesController().ToggleItem("Pad", false, true);
        controller->UpdatePresetList(true, false);
        // The index is given as unknown, so the right current index below can come only from
        // finding B again in the new list.
        GetModel().SetCurrentPreset(b, pathB, -1);
        const int scrolls = browser.scrollsToTop;
        controller->SetBrowseSection(c.to, c.keepFilters);
        EXPECT_EQ(GetModel().GetQueryState().listMode, c.to);
        EXPECT_EQ(controller->GetTypesController().GetSelectedItems().empty(), !c.filtersKept);
        EXPECT_EQ(browser.scrollsToTop - scrolls, c.scrolls);
        EXPECT_EQ(browser.rows, c.rows);
        // The current preset is the selected entry again where the list holds it.
        const auto& rows = browser.rows;
        const auto row = std::find(rows.begin(), rows.end(), "B");
        if (row != rows.end()) {
            EXPECT_EQ(GetModel().GetCurrentIndex(), static_cast<int32_t>(row - rows.begin()));
        }
    }
    // The section shown already: nothing happens, not even a refresh.
    const int shows = browser.shows;
    controller->SetBrowseSection(GetModel().GetQueryState().listMode, true);
    EXPECT_EQ(browser.shows, shows);
}

TEST_F(BrowserNavigationTest, AnEmptySearchTextIsStoredAndNotReported)
{
    controller->SetSearchText("Pad");
    controller->SetSearchText("");
    EXPECT_EQ(GetModel().GetQueryState().searchText, "");
    ASSERT_EQ(manager.events.size(), 1u);
    EXPECT_EQ(manager.events[0], "Filter/Search/\"Pad\"");
}

TEST_F(BrowserNavigationTest, TheOpeningTimeIsRecordedAndAVariationRefreshesOnlyWhenItChanges)
{
    controller->UpdateTimeLastOpen(pathB, 1800000123);
    EXPECT_EQ(model->QueryText("SELECT time_last_open FROM Preset_Id WHERE name = 'B'"), "1800000123");
    const std::string variation = model->QueryText("SELECT name FROM Variations WHERE instrument_id = 66");
    ASSERT_FALSE(variation.empty());
    const int shows = browser.shows;
    controller->SelectVariation(variation);
    EXPECT_TRUE(controller->IsVariationFilterActive());
    // One change of the variation shows the results twice; selecting the same one again shows them
    // no further time.
    EXPECT_EQ(browser.shows, shows + 2);
    controller->SelectVariation(variation);
    EXPECT_EQ(browser.shows, shows + 2);
    EXPECT_EQ(Names(*controller).size(), 3U);
    controller->SelectVariation("No such variation");
    EXPECT_FALSE(controller->IsVariationFilterActive());
}

// The save keys reach the toolbar also while the result list is being
// refreshed; without a toolbar nothing is saved.
TEST_F(BrowserNavigationTest, TheSaveKeysReachTheToolbarAlsoDuringARefresh)
{
    // Calls back into the controller from inside a refresh, which is the moment when a save key
    // could get lost. The rows are recorded first, so the list can still be checked afterwards.
    struct SavingBrowser : RecordingBrowser
    {
        void ShowResults(const std::vector<PresetListEntry>& entries) override
        {
            RecordingBrowser::ShowResults(entries);
            if (owner != nullptr)
                owner->TriggerToolbarSave(saveAs);
        }
        DatabaseBrowserController* owner = nullptr;
        int32_t saveAs = 0;
    };
    SavingBrowser saving;
    saving.owner = controller.get();
    controller->SetBrowserView(&saving);
    std::vector<bool> saves;
    controller->SetSaveAction([&saves](bool saveAs) { saves.push_back(saveAs); });

    controller->UpdatePresetList(true, false);
    saving.saveAs = 1;
    controller->UpdatePresetList(false, false);
    controller->TriggerToolbarSave(0);
    // The first refresh saves with 0, the second with 1, and the last value comes from the direct
    // call outside a refresh.
    EXPECT_EQ(saves, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(saving.rows, (std::vector<std::string>{"A", "B", "C"}));

    controller->SetSaveAction(nullptr);
    controller->UpdatePresetList(true, false);
    EXPECT_EQ(saves.size(), 3U);
    // The fixture's controller outlives the local browser, so its view is set back before that
    // browser is destroyed.
    controller->SetBrowserView(&browser);
}

TEST_F(BrowserNavigationTest, ABrowsingAnnouncementSpeaksItsContextOnce)
{
    std::vector<std::string> spoken;
    // No announcer is set yet, so nothing is spoken, but the context Types is stored. The same
    // call further down therefore speaks only "Bass".
    controller->AnnounceBrowsing("Types", "Bass");
    controller->SetAnnouncer([&spoken](const std::string& text) { spoken.push_back(text); });
    controller->AnnounceBrowsing("Types", "Bass");
    controller->AnnounceBrowsing("Types", "Pad");
    controller->SetCurrentBrowseNodeKind(5);
    // A new context is spoken once in front of the item, together with the number of entries in
    // the list, here 3. The next call within Banks speaks the item alone.
    controller->AnnounceBrowsing("Banks", "Bank");
    controller->AnnounceBrowsing("Banks", "Other");
    // Without an announcer the context is still remembered.
    EXPECT_EQ(spoken, (std::vector<std::string>{"Bass", "Pad", "Browsing Banks, 3presets, Bank", "Other"}));
}

TEST_F(BrowserNavigationTest, AUserBankIsDeletedWithItsPresetsAndFactoryIsRefused)
{
    // Added after the list was last read. F can appear among the names below only because deleting
    // the bank reads the list again.
    Add({.name = "F", .pack = "Factory", .factory = true});
    EXPECT_FALSE(controller->DeleteUserBank("Factory"));
    EXPECT_FALSE(controller->DeleteUserBank("Nothing"));
    EXPECT_TRUE(controller->DeleteUserBank("Bank"));
    EXPECT_FALSE(fs::exists(pathA));
    EXPECT_EQ(Names(*controller), std::vector<std::string>{"F"});
    EXPECT_FALSE(controller->PackNameExists("Bank"));
}

}  // namespace
