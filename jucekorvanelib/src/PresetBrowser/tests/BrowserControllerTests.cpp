// The preset browser controller over its database file: what its
// construction opens, what its start makes and when its timer 0 first polls;
// the database operations it hands to its index and the parts of the index
// it works with, and the per-file step of a folder walk; the browse section's change while the sound store is active;
// the browser's operations it hands to the browser over its database.
// Real preset files in temporary presets folders.
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using PresetTest::TempDir;

struct Playlists : IPlaylistAccess
{
    std::string GetPlaylistFileExtension() const override { return ".kplst"; }
    bool ImportPlaylist(const fs::path&) override { return false; }
};

class BrowserControllerTest : public ::testing::Test
{
protected:
    std::string DatabasePath() const { return (dir / "db.db3").string(); }
    // A user preset of this product; an empty designer stays empty in the file.
    fs::path Write(const std::string& name, const std::string& designer = "Designer")
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = "Bank";
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = designer;
        data.mId.mType = "Bass";
        data.mId.mSubtype = "Deep";
        data.mId.mProductIds = {66};
        data.mParameters["Cutoff"] = 0.25f;
        const fs::path path = GetPresetFilePath(data.mId, dir / "Quirvel V", false);
        EXPECT_TRUE(PresetData::WritePresetFile(path, data)) << path;
        return path;
    }
    // The database index and a counted playlist controller.
    PresetDatabaseMakers Makers()
    {
        PresetDatabaseMakers makers;
        makers.index = [](const std::string& path, const std::vector<std::string>& instruments) {
            return MakePresetDatabaseIndex(path, instruments);
        };
        makers.playlists = [this](PresetBrowserController&) {
            ++playlistsMade;
            return std::make_shared<Playlists>();
        };
        return makers;
    }
    static PresetDatabaseIndex& IndexOf(PresetBrowserController& controller)
    {
        auto* index = dynamic_cast<PresetDatabaseIndex*>(controller.GetPresetIndex());
        if (index == nullptr)
            throw std::runtime_error("no preset database index");
        return *index;
    }
    static int Period(const PresetBrowserController& controller)
    {
        return controller.getTimerInterval(PresetBrowserController::kDatabaseTimer);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempDir dir;
    int playlistsMade = 0;
};

// The controller opens the database of its path for the instruments named,
// keeps the path without its extension as its preset location, and polls
// every five seconds; its start replaces the playlist controller with the
// one it makes and polls soon while a scan runs or is waited for.
TEST_F(BrowserControllerTest, ItsStartMakesThePlaylistsAndTimesTheFirstPollByThePopulation)
{
    struct Case
    {
        const char* name;
        bool asynchronous;
        bool anotherScans;  // "DBUpdate" taken by another instance seconds ago
        int firstPoll;
        size_t presetsAtOnce;
    };
    const Case cases[] = {
        {"a scan of its own in the background", true, false, PresetBrowserController::kScanTickMs, 0},
        {"a scan of its own before the start returns", false, false, PresetBrowserController::kTimerPeriodMs, 1},
        {"the scan of another instance", true, true, PresetBrowserController::kWaitTickMs, 0},
    };
    Write("Lead");
    for (const Case& c : cases) {
        fs::remove(dir / "db.db3");
        if (c.anotherScans) {
            PresetBrowserModel other(DatabasePath(), {"Quirvel V"});
            other.SetStatus("DBUpdate", "1", static_cast<uint64_t>(std::time(nullptr)) - 5);
        }
        playlistsMade = 0;
        BasicPresetManager manager;
        PresetBrowserController controller(DatabasePath(), &manager, {"Quirvel V"}, Makers());
        PresetDatabaseIndex& index = IndexOf(controller);
        EXPECT_TRUE(index.GetModel().IsOpen()) << c.name;
        EXPECT_EQ(index.GetModel().GetDatabasePath(), DatabasePath()) << c.name;
        EXPECT_EQ(index.GetModel().GetProductKeys(), std::vector<std::string>{"66"}) << c.name;
        EXPECT_EQ(controller.GetDatabasePath(), DatabasePath()) << c.name;
        EXPECT_EQ(controller.GetPresetLocation(), dir / "db") << c.name;
        EXPECT_EQ(Period(controller), PresetBrowserController::kTimerPeriodMs) << c.name;

        auto earlier = std::make_shared<Playlists>();
        controller.SetPlaylistController(earlier);
        controller.Initialize(c.asynchronous);
        EXPECT_EQ(playlistsMade, 1) << c.name;
        EXPECT_NE(controller.GetPlaylistController(), nullptr) << c.name;
        EXPECT_NE(controller.GetPlaylistController(), earlier.get()) << c.name;
        EXPECT_EQ(Period(controller), c.firstPoll) << c.name;
        EXPECT_EQ(controller.GetDatabaseSize(), c.presetsAtOnce) << c.name;
        index.GetScanner().WaitForScan();
    }

    // Without a database path there is no index to open.
    PresetBrowserController memory("", nullptr, {}, Makers());
    EXPECT_EQ(memory.GetPresetIndex(), nullptr);
}

// The controller's database operations are its index's: a walk writes the
// new and changed files and leaves the unchanged ones, a recorded preset
// keeps its key, the rows of deleted files go and each removal moves the
// counter other instances watch.
TEST_F(BrowserControllerTest, TheDatabaseOperationsReachTheIndex)
{
    const fs::path lead = Write("Lead");
    PresetBrowserController controller(DatabasePath(), nullptr, {"Quirvel V"}, Makers());
    PresetBrowserModel& model = IndexOf(controller).GetModel();
    const std::string folder = (dir / "Quirvel V").string();

    PathsAndStamps known;
    controller.GetPathsAndStamps(known, PresetDatabaseScanner::kAllInstruments);
    EXPECT_TRUE(known.empty());
    EXPECT_TRUE(controller.processPresetsFiles(folder, known, "", false));
    known.clear();
    controller.GetPathsAndStamps(known, 66);
    ASSERT_EQ(known.size(), 1u);
    const auto& [path, stored] = *known.begin();
    EXPECT_EQ(fs::path(path).filename(), lead.filename());
    EXPECT_EQ(stored.saveTime, std::to_string(LastWriteSeconds(lead)));
    EXPECT_FALSE(controller.processPresetsFiles(folder, known, "", false)) << "nothing changed";

    const fs::path pad = Write("Pad");
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(pad, id, kReadNormalize));
    const uint64_t key = controller.AddOrUpdatePreset(id, pad.string(), 0);
    EXPECT_GT(key, 0u);
    EXPECT_EQ(controller.AddOrUpdatePreset(id, pad.string(), 0), key);
    EXPECT_EQ(controller.GetDatabaseSize(), 2u);

    model.SetStatus("UpdateCounter", "4");
    fs::remove(lead);
    controller.RemoveMissingPresets();
    known.clear();
    controller.GetPathsAndStamps(known, 66);
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(fs::path(known.begin()->first).filename(), pad.filename());
    controller.BumpUpdateCounter();
    std::string counter;
    uint64_t stamp = 0;
    model.GetStatus("UpdateCounter", counter, stamp);
    EXPECT_EQ(counter, "6");

    // Without a database the presets are kept in memory.
    PresetBrowserController memory("", nullptr);
    EXPECT_FALSE(memory.processPresetsFiles(folder, known, "", false));
    EXPECT_EQ(memory.AddOrUpdatePreset(id, pad.string(), 0), 0u);
    EXPECT_TRUE(memory.ExistsInDatabase(id, false));
}

// The controller works with its database's parts: the model, the browser
// over it with its active filters, a filter category per list, the browse
// tree's root and the scan of the preset folders; the index holds them and
// they go with it. Without a database there are none.
TEST_F(BrowserControllerTest, ItsModelFiltersBrowseRootAndScanAreThoseOfItsDatabase)
{
    Write("Lead");
    PresetBrowserController controller(DatabasePath(), nullptr, {"Quirvel V"}, Makers());
    PresetDatabaseIndex& index = IndexOf(controller);
    DatabaseBrowserController& browser = index.GetBrowser();
    EXPECT_EQ(controller.GetModel(), &index.GetModel());
    EXPECT_EQ(controller.GetDatabaseBrowser(), &browser);
    EXPECT_EQ(controller.GetActiveFiltersSource(), &browser.GetActiveFilterList());
    EXPECT_EQ(controller.GetBrowseRoot(), &browser.GetBrowseRoot());
    EXPECT_EQ(controller.GetScanner(), &index.GetScanner());
    const std::pair<const SmartFilledController*, const SmartFilledController*> filters[] = {
        {controller.GetPacksController(), &browser.GetPacksController()},
        {controller.GetTypesController(), &browser.GetTypesController()},
        {controller.GetSubtypesController(), &browser.GetSubtypesController()},
        {controller.GetCharacteristicsController(), &browser.GetCharacteristicsController()},
        {controller.GetVariationsController(), &browser.GetVariationsController()},
        {controller.GetArtistsController(), &browser.GetArtistsController()},
        {controller.GetDesignersController(), &browser.GetDesignersController()},
        {controller.GetSoundBanksController(), &browser.GetSecondPacksController()},
    };
    for (const auto& [own, database] : filters)
        EXPECT_EQ(own, database);

    // Started, the scan through those parts fills the model and the lists.
    controller.Initialize(false);
    EXPECT_FALSE(controller.GetScanner()->IsScanning());
    EXPECT_EQ(controller.GetModel()->QueryInt("SELECT count(*) FROM Preset_Id", {}), 1);
    EXPECT_EQ(controller.GetTypesController()->GetItems(), std::vector<std::string>{"Bass"});
    EXPECT_EQ(controller.GetBrowseRoot()->name, "Root");

    // Another index brings its own parts.
    controller.SetPresetIndex(MakePresetDatabaseIndex((dir / "other.db3").string(), {"Quirvel V"}));
    EXPECT_EQ(controller.GetModel(), &IndexOf(controller).GetModel());
    EXPECT_EQ(controller.GetPacksController(), &IndexOf(controller).GetBrowser().GetPacksController());

    PresetBrowserController memory("", nullptr, {}, Makers());
    EXPECT_EQ(memory.GetModel(), nullptr);
    EXPECT_EQ(memory.GetDatabaseBrowser(), nullptr);
    EXPECT_EQ(memory.GetPacksController(), nullptr);
    EXPECT_EQ(memory.GetSoundBanksController(), nullptr);
    EXPECT_EQ(memory.GetBrowseRoot(), nullptr);
    EXPECT_EQ(memory.GetScanner(), nullptr);
}

TEST_F(BrowserControllerTest, ARowOfStoredPathsTakesThreeColumnsAndAPathAlreadyThereKeepsItsFirstValue)
{
    struct Row
    {
        std::vector<std::string> columns;
        const char* savedFor;  // the path's save time afterwards; null: no such path
    };
    const Row rows[] = {
        {{"/p/a", "12", "3"}, "12"},
        {{"", "1", "2"}, nullptr},
        {{"/p/b", "7"}, nullptr},
        {{"/p/c", "7", "8", "9"}, nullptr},
        {{"/p/a", "99", "4"}, "12"},
    };
    PathsAndStamps map;
    for (const Row& row : rows) {
        EXPECT_EQ(PresetBrowserController::FillPathsAndStamps(map, row.columns), 0);
        const std::string& path = row.columns.front();
        const auto found = map.find(path);
        if (row.savedFor == nullptr)
            EXPECT_EQ(found, map.end()) << path;
        else if (found == map.end())
            ADD_FAILURE() << path;
        else
            EXPECT_EQ(found->second.saveTime, row.savedFor) << path;
    }
    EXPECT_EQ(map.at("/p/a").keyId, "3");
}

// One entry at a time: a preset file without a row is queued as new (its file
// name standing for a missing designer), one whose stored time differs as
// changed with its row's key, an unchanged one is taken without a read;
// hidden files, folders and rows whose stored time is no number are not
// taken.
TEST_F(BrowserControllerTest, TheStepOfAWalkQueuesNewAndChangedFilesAndTakesUnchangedOnes)
{
    const fs::path fresh = Write("Fresh", "");
    const fs::path changed = Write("Changed");
    const fs::path same = Write("Same");
    const fs::path unreadable = Write("Unreadable");
    const fs::path hidden = changed.parent_path() / ".hidden";
    fs::copy_file(changed, hidden);
    PathsAndStamps stored{
        {changed.string(), {std::to_string(LastWriteSeconds(changed) + 60), "17"}},
        {same.string(), {std::to_string(LastWriteSeconds(same)), "18"}},
        {unreadable.string(), {"", "19"}},
    };
    struct Case
    {
        fs::path entry;
        bool taken;
    };
    const Case cases[] = {
        {fresh, true}, {changed, true}, {same, true}, {unreadable, false}, {hidden, false}, {dir / "Quirvel V", false},
    };
    PresetBrowserController::PresetFileVisitor visit(stored);
    visit.fromPlaylists = true;
    for (const Case& c : cases)
        EXPECT_EQ(visit(fs::directory_entry(c.entry)), c.taken) << c.entry;

    ASSERT_EQ(visit.newFiles.size(), 1u);
    EXPECT_EQ(visit.newFiles.front().keyOrPath, fresh.string());
    EXPECT_EQ(visit.newFiles.front().id.mSoundDesigner, fresh.filename().string());
    EXPECT_EQ(visit.newFiles.front().stamp, LastWriteSeconds(fresh));
    EXPECT_TRUE(visit.newFiles.front().fromPlaylists);
    ASSERT_EQ(visit.changedFiles.size(), 1u);
    EXPECT_EQ(visit.changedFiles.front().keyOrPath, "17");
    EXPECT_EQ(visit.changedFiles.front().id.mName, "Changed");
    // The names of the queued files only.
    EXPECT_EQ(visit.collector.soundDesigners,
              (std::set<std::string>{"Designer", fresh.filename().string()}));
    EXPECT_EQ(visit.collector.packs, (std::set<std::pair<std::string, bool>>{{"Bank", false}}));
}

// Its section changing while the store is active, the browser has the sound
// store's controller clear its state flag; not for the section shown, nor
// while no store was made.
TEST_F(BrowserControllerTest, AChangeOfSectionWhileTheStoreIsActiveClearsTheStoresStateFlag)
{
    struct StoreLike : PresetBrowserController
    {
        using PresetBrowserController::PresetBrowserController;
        void ClearStoreStateFlag() override { ++cleared; }
        void UpdatePresetList(bool refilter, bool showCurrentPreset) override
        {
            lists.emplace_back(refilter, showCurrentPreset);
        }
        int cleared = 0;
        std::vector<std::pair<bool, bool>> lists;
    };
    struct Case
    {
        const char* name;
        bool storeCreated;
        int32_t section;
        int cleared;
    };
    const Case cases[] = {
        {"the liked presets with the store", true, 1, 1},
        {"the section shown", true, 0, 0},
        {"the liked presets without a store", false, 1, 0},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "db.db3");
        BasicPresetManager manager;
        manager.SetSoundStoreCreated(c.storeCreated);
        auto made = std::make_unique<StoreLike>(DatabasePath(), &manager, std::vector<std::string>{"Quirvel V"},
                                                Makers());
        StoreLike& store = *made;
        manager.SetPresetBrowserController(std::move(made));
        PresetDatabaseIndex& index = IndexOf(store);
        index.GetScanner().WaitForScan();
        index.GetBrowser().SetBrowseSection(c.section, false);
        EXPECT_EQ(store.cleared, c.cleared) << c.name;
    }

    // The store's own refresh lists again and shows the current preset.
    BasicPresetManager manager;
    StoreLike store("", &manager);
    store.Refresh();
    EXPECT_EQ(store.lists, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

// The browser's operations of the controller are those of the browser over
// its database: the section, the search text, the browser's opening and
// closing, the instruments' filter, the browser's text, value and event, the
// favourites import, and what they keep (the shown flag, the text and value,
// the scanning state, the carried step fraction). Without a database they do
// nothing.
TEST_F(BrowserControllerTest, ItsBrowserOperationsAreThoseOfTheBrowserOverItsDatabase)
{
    struct View : IPresetBrowserView
    {
        void SetTextValue(const std::string& text, bool flag) override { texts.emplace_back(text, flag); }
        void SetValueHolder(int32_t value) override { values.push_back(value); }
        void FireBrowserEvent() override { ++events; }
        std::vector<std::pair<std::string, bool>> texts;
        std::vector<int32_t> values;
        int events = 0;
    };
    const fs::path lead = Write("Lead");
    Write("Pad");
    BasicPresetManager manager;
    PresetBrowserController controller(DatabasePath(), &manager, {"Quirvel V"}, Makers());
    controller.Initialize(false);
    PresetDatabaseIndex& index = IndexOf(controller);
    DatabaseBrowserController& browser = index.GetBrowser();
    PresetBrowserModel::PresetSearchState& state = index.GetModel().GetQueryState();
    View view;
    browser.SetBrowserView(&view);

    controller.SetSearchText("Lead");
    EXPECT_EQ(state.searchText, "Lead");
    controller.SetSearchText("");
    EXPECT_EQ(state.searchText, "");
    controller.SetBrowseSection(1, false);
    EXPECT_EQ(state.listMode, 1);
    controller.SetBrowseSection(0, false);
    EXPECT_EQ(state.listMode, 0);

    // The text goes with the keyboard's seventh option.
    controller.SetControllerOptions({false, false, false, false, false, false, true});
    controller.SetBrowserText("Bass > Sub");
    controller.SetBrowserValue(7);
    controller.FireBrowserEvent();
    EXPECT_EQ(view.texts, (std::vector<std::pair<std::string, bool>>{{"Bass > Sub", true}}));
    EXPECT_EQ(view.values, std::vector<int32_t>{7});
    EXPECT_EQ(view.events, 1);
    EXPECT_EQ(browser.GetBrowserText(), "Bass > Sub");
    EXPECT_EQ(controller.GetBrowserText(), "Bass > Sub");
    EXPECT_EQ(controller.GetBrowserValue(), 7);

    browser.GetVariationsController().isEnabled = true;
    controller.HideVariationsFilter();
    EXPECT_FALSE(browser.GetVariationsController().isEnabled);

    // Stepping by a fraction carries it; nothing is loading the first entry.
    ASSERT_NE(controller.GetBrowseTree(), nullptr);
    controller.GetBrowseTree()->StepPreset({0, 0.25f});
    EXPECT_NEAR(controller.GetStepRemainder(), browser.GetStepRemainder(), 1e-6);
    EXPECT_NEAR(controller.GetStepRemainder(), 0.25f, 1e-6);
    EXPECT_FALSE(controller.IsLoadingSelection());
    EXPECT_FALSE(controller.IsKeyboardBrowsing());
    controller.GetBrowseTree()->StartBrowsing();
    EXPECT_TRUE(controller.IsKeyboardBrowsing());
    controller.GetBrowseTree()->StopBrowsing(false);
    EXPECT_FALSE(controller.IsToolbarOverlayShown()) << "no toolbar";
    EXPECT_FALSE(controller.IsScanning());

    controller.SetBrowserShown(true);
    EXPECT_TRUE(controller.IsBrowserShown());
    EXPECT_TRUE(browser.IsBrowserShown());
    // Closing, the browser forgets its view.
    controller.SetBrowserShown(false);
    EXPECT_FALSE(controller.IsBrowserShown());
    EXPECT_EQ(browser.GetBrowserView(), nullptr);
    // The browser built again reads the text and value kept.
    EXPECT_EQ(controller.GetBrowserText(), "Bass > Sub");
    EXPECT_EQ(controller.GetBrowserValue(), 7);

    // The favourites import runs once per folder: its marker stops a second.
    index.GetModel().Run("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Lead'");
    const fs::path marker = dir / "FactoryEdit" / "Quirvel V" / "info.txt";
    fs::create_directories(marker.parent_path());
    controller.ImportFavorites();
    EXPECT_TRUE(fs::exists(marker));
    PresetDataId id;
    ASSERT_TRUE(ReadFactoryEditInfo(fs::canonical(lead), id));
    EXPECT_TRUE(id.mIsFavorite);
    fs::remove(GetFactoryEditInfoPath(fs::canonical(lead)));
    controller.ImportFavorites();
    EXPECT_FALSE(fs::exists(GetFactoryEditInfoPath(fs::canonical(lead))));

    PresetBrowserController memory("", nullptr, {}, Makers());
    memory.SetSearchText("Lead");
    memory.SetBrowseSection(1, true);
    memory.SetBrowserText("Keys");
    memory.SetBrowserShown(true);
    memory.ImportFavorites();
    EXPECT_FALSE(memory.IsBrowserShown());
    EXPECT_EQ(memory.GetBrowserText(), "");
    EXPECT_FALSE(memory.IsScanning());
}

// While another instance scans the shared file, this one waits for it and
// counts as scanning until that scan is seen to end.
TEST_F(BrowserControllerTest, ItScansWhileItWaitsForAnotherInstancesScan)
{
    Write("Lead");
    {
        PresetBrowserModel other(DatabasePath(), {"Quirvel V"});
        other.SetStatus("DBUpdate", "1", static_cast<uint64_t>(std::time(nullptr)) - 5);
    }
    PresetBrowserController controller(DatabasePath(), nullptr, {"Quirvel V"}, Makers());
    EXPECT_FALSE(controller.IsScanning()) << "not started";
    controller.Initialize(true);
    EXPECT_TRUE(controller.IsScanning());
    EXPECT_EQ(controller.IsScanning(), IndexOf(controller).GetScanner().IsScanning());
    IndexOf(controller).GetScanner().EndWaitForOtherInstance();
    EXPECT_FALSE(controller.IsScanning());
}

}  // namespace
