// The preset browser's playlists over the database population of a real
// presets folder: the built-in tags and the playlists of the older folder
// layout come back from their files when the preset manager takes the
// browser controller over.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "ZipMaker.h"
#include "jucekorvanelib/Json/PlaylistFile.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetEntry.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

fs::path WritePreset(const fs::path& file, const std::string& name)
{
    PresetData data;
    data.mId.mName = name;
    data.mId.mPack = "Bank";
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mSoundDesigner = "Designer";
    data.mId.mType = "Pad";
    data.mParameters["Cutoff"] = 0.5f;
    EXPECT_TRUE(PresetData::WritePresetFile(file, data)) << file;
    return file;
}

TEST(BrowserPlaylists, APopulationTurnsFolderPlaylistsIntoPlaylistFiles)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    const fs::path playlists = root / "Quirvel V" / "Playlists";
    // Gig / Opener / one item folder each, with the item's preset file.
    WritePreset(playlists / "Gig" / "Opener" / "item-1" / "Warm Pad", "Warm Pad");
    WritePreset(playlists / "Gig" / "Opener" / "item-2" / "Rock 'n' Roll", "Rock 'n' Roll");
    WritePreset(playlists / "Gig" / "Encore" / "item-3" / "Last", "Last");
    WritePreset(root / "Quirvel V" / "User" / "Bank" / "Listed", "Listed");
    {
        std::ofstream loose(playlists / "loose.txt");
        loose << "no playlist";
    }

    BasicPresetManager manager;
    manager.SetSaveRoot(root);
    auto controller = std::make_unique<PresetBrowserController>((root / "db.db3").string(), &manager);
    controller->SetPresetIndex(MakePresetDatabaseIndex((root / "db.db3").string()));
    auto playlistController = MakeBrowserPlaylistController(*controller, &manager, dir / "Resources");
    ASSERT_NE(playlistController, nullptr);
    PresetBrowserController* browser = controller.get();
    auto* index = dynamic_cast<PresetDatabaseIndex*>(controller->GetPresetIndex());
    ASSERT_NE(index, nullptr);
    // A playlist row whose folder is gone.
    index->GetModel().AddPlaylist("Vanished", 66, 4);
    manager.SetPresetBrowserController(std::move(controller));  // the population starts here
    index->GetScanner().WaitForScan();
    // The end of the population as the browser takes it up.
    index->GetBrowser().FinishPopulation();

    EXPECT_FALSE(fs::exists(playlists / "loose.txt"));
    const fs::path file = playlists / "Gig" / "Gig.json";
    ASSERT_TRUE(fs::exists(file));
    PlaylistController& playlistsOfBrowser = *playlistController;
    ASSERT_EQ(playlistsOfBrowser.GetPlaylists().size(), 1u);
    ASSERT_EQ(playlistsOfBrowser.GetPlaylists()[0].name, "Gig");
    std::vector<PlaylistSong> songs;
    ASSERT_TRUE(playlistsOfBrowser.GetSongs("Gig", songs));
    std::vector<std::string> names;
    for (const PlaylistSong& song : songs)
        names.push_back(song.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Encore", "Opener"}));

    Database reader((root / "db.db3").string());
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM Playlist_Presets pp JOIN Playlists_V2 p ON p.key_id = "
                                "pp.playlist_key WHERE p.name = 'Gig'"),
              3);
    // The playlists' presets are in the database but not in the browser.
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM Preset_Id WHERE hide_in_browser = 1"), 3);
    EXPECT_EQ(browser->GetDatabaseSize(), 1u);
    // Every built-in tag has its file after the population.
    for (const char* tag : {"Gray", "Purple", "Blue", "Green", "Yellow", "Orange", "Red"})
        EXPECT_TRUE(fs::exists(root / "Shared" / "Tags" / (std::string(tag) + ".json"))) << tag;
    // The tags list and the favourites show the tags the scan wrote (the
    // list's model was read before, from an empty database).
    std::vector<std::string> listed;
    for (const TagEntry& tag : TagsModel::Of(index->GetBrowser()).GetTags())
        listed.push_back(tag.name);
    EXPECT_FALSE(listed.empty());
    std::vector<std::string> favorites;
    for (const auto& node : index->GetBrowser().GetBrowseRoot().children)
        if (node->name == "My Favorites")
            for (const auto& child : node->children)
                favorites.push_back(child->name);
    ASSERT_FALSE(favorites.empty());
    EXPECT_EQ(favorites.front(), "Liked Sounds");
    EXPECT_EQ(favorites.size(), listed.size() + 1) << "one node per tag of the menu";
    // A tag chosen from the keyboard becomes the tag list's selection too.
    DatabaseBrowserController& tree = index->GetBrowser();
    tree.SetCurrentFilterCategory(SearchFilters::kFavorites);
    ASSERT_EQ(tree.Turn(1, 0.0f, true).value, favorites[1]);
    tree.Press(0, true);
    EXPECT_EQ(tree.GetModel().GetQueryState().listMode, 2);
    EXPECT_EQ(TagsModel::Of(tree).mSelectedTag, listed.front());
}

}  // namespace

namespace {

// A preset manager saving under `root` with a browser controller over the
// database there and its playlists, once the database's scan and population
// are done (with `takeUpEnd`, the end of the population taken up too).
void StartBrowser(BasicPresetManager& manager, const fs::path& root, const fs::path& resources,
                  std::shared_ptr<PlaylistController>& playlists, PresetDatabaseIndex*& index,
                  bool takeUpEnd = true)
{
    manager.SetSaveRoot(root);
    auto controller = std::make_unique<PresetBrowserController>((root / "db.db3").string(), &manager);
    controller->SetPresetIndex(MakePresetDatabaseIndex((root / "db.db3").string()));
    playlists = MakeBrowserPlaylistController(*controller, &manager, resources);
    ASSERT_NE(playlists, nullptr);
    index = dynamic_cast<PresetDatabaseIndex*>(controller->GetPresetIndex());
    ASSERT_NE(index, nullptr);
    manager.SetPresetBrowserController(std::move(controller));
    index->GetScanner().WaitForScan();
    if (takeUpEnd)
        index->GetBrowser().FinishPopulation();
}

// The older program's projects are taken over first thing of the
// population that finds them: once it ends, the presets their playlists
// copied are in the database with the rest, and nothing of the projects
// folder is left.
TEST(BrowserPlaylists, TheOlderProgramsProjectsAreImportedBeforeThePopulationScans)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    // Imported presets are copied below the process's presets root.
    const PresetTest::ScopedPresetsRoot presetsRoot(root);
    const fs::path projects = dir / "Resources" / "projects";
    const fs::path scratch = WritePreset(dir / "scratch" / "Old Pad", "Old Pad");
    std::ifstream in(scratch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ZipMaker zip;
    zip.Add("N.vxconcert/", "");
    zip.Add("N.vxconcert/Playlist/", "");
    zip.Add("N.vxconcert/Playlist/plugin.concert.xml",
            "<?xml version=\"1.0\"?><rootnode><playlist name=\"Verse\" notes=\"n\">"
            "<preset path=\"Keys/Old Pad\"/></playlist></rootnode>");
    zip.Add("N.vxconcert/Playlist/Verse/Keys/Old Pad", bytes);
    zip.Write(projects / "N.kplst");
    std::ofstream(projects / "project_info.xml") << "<x/>";
    fs::create_directories(root);

    BasicPresetManager manager;
    std::shared_ptr<PlaylistController> playlists;
    PresetDatabaseIndex* index = nullptr;
    // The end of the population is not taken up: the import is done before.
    ASSERT_NO_FATAL_FAILURE(StartBrowser(manager, root, dir / "Resources", playlists, index, false));
    ASSERT_NE(index, nullptr);

    EXPECT_FALSE(fs::exists(projects));
    Database reader((root / "db.db3").string());
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM Preset_Id WHERE name = 'Old Pad'"), 1);
}

// The playlist "Gig" of those preset files, made current.
void OpenGig(PlaylistController& playlists, const std::vector<std::string>& files)
{
    std::string name = "Gig";
    std::string error;
    ASSERT_TRUE(playlists.CreatePlaylist(name, error, false, {})) << error;
    playlists.AddPresetFilesToPlaylist(files, name);
    playlists.SetCurrentPlaylist(name);
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A preset moved to another bank by an information edit stays tagged: its
// tag file names the new path, and the tag still lists it.
TEST(BrowserPlaylists, AMovedPresetKeepsItsTagFiles)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    const fs::path file = WritePreset(root / "Quirvel V" / "User" / "Bank" / "Listed", "Listed");

    BasicPresetManager manager;
    std::shared_ptr<PlaylistController> playlists;
    PresetDatabaseIndex* index = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBrowser(manager, root, dir / "Resources", playlists, index));

    PresetBrowserModel& model = index->GetModel();
    const std::string path = GetNormalizedPath(file.string(), true);
    const std::string key = model.GetKeyIdFromFilePath(path);
    ASSERT_FALSE(key.empty());
    {
        ModelRecordFileHost host(model);
        TagFile red("Red", host);
        red.AddPreset(path);
        ASSERT_TRUE(red.Save(true));
    }
    const fs::path tagFile = root / "Shared" / "Tags" / "Red.json";
    ASSERT_NE(ReadFile(tagFile).find("Bank/Listed"), std::string::npos);

    PresetEntry move;
    move.bankName = "Other";
    ASSERT_TRUE(index->GetBrowser().ApplyPresetInfoChanges(move, key, false));
    const std::string text = ReadFile(tagFile);
    EXPECT_NE(text.find("Other/Listed"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bank/Listed"), std::string::npos) << text;
    const fs::path moved = root / "Quirvel V" / "User" / "Other" / "Listed";
    EXPECT_EQ(model.GetTagsOfPresets({GetNormalizedPath(moved.string(), true)}), (std::set<std::string>{"Red"}));
}

// A playlist preset is the current one when it is the current item of the
// open playlist (the browser's own selection knows nothing of it): its
// edited information becomes the current preset's.
TEST(BrowserPlaylists, AnEditedPlaylistItemThatIsPlayingStaysTheCurrentPreset)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    const fs::path file = WritePreset(root / "Quirvel V" / "User" / "Bank" / "Listed", "Listed");

    BasicPresetManager manager;
    std::shared_ptr<PlaylistController> playlists;
    PresetDatabaseIndex* index = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBrowser(manager, root, dir / "Resources", playlists, index));
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    PresetBrowserModel& model = index->GetModel();

    ASSERT_NO_FATAL_FAILURE(OpenGig(*playlists, {GetNormalizedPath(file.string(), true)}));
    const auto& items = playlists->GetItems();
    const auto item = std::find_if(items.begin(), items.end(), [](const PlaylistItem& i) { return !i.isSong; });
    ASSERT_NE(item, items.end());
    ASSERT_TRUE(playlists->LoadItem(static_cast<int32_t>(item - items.begin()), true));
    const fs::path entry = playlists->GetCurrentEntryPath();
    ASSERT_FALSE(entry.empty());
    PresetData playing;
    ASSERT_TRUE(PresetData::ReadPresetFile(entry, playing, 0));
    ASSERT_NE(playing.mId.mPlaylistPreset, 0);
    manager.GetCurrentPreset() = playing;
    model.ResetCurrentPreset();

    const std::string key = model.GetKeyIdFromFilePath(GetNormalizedPath(entry.string(), true));
    ASSERT_FALSE(key.empty());
    PresetEntry edit;
    edit.comment = "Edited on stage";
    ASSERT_TRUE(index->GetBrowser().ApplyPresetInfoChanges(edit, key, false));
    EXPECT_EQ(model.GetCurrentPreset().mComment, "Edited on stage");
    EXPECT_EQ(fs::path(model.GetCurrentPath()), fs::weakly_canonical(entry));
}

// An imported playlist brings the database in step with the whole
// instrument folder: a preset file put there after the start's scan is in
// the browser's list afterwards, and every file has one row.
TEST(BrowserPlaylists, AnImportWritesTheNewPresetFilesOfTheWholeInstrumentFolder)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    // Imported presets are copied below the process's presets root.
    const PresetTest::ScopedPresetsRoot presetsRoot(root);
    const fs::path bank = root / "Quirvel V" / "User" / "Bank";
    const fs::path listed = WritePreset(bank / "Listed", "Listed");

    BasicPresetManager manager;
    std::shared_ptr<PlaylistController> playlists;
    PresetDatabaseIndex* index = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBrowser(manager, root, dir / "Resources", playlists, index));
    ASSERT_NO_FATAL_FAILURE(OpenGig(*playlists, {GetNormalizedPath(listed.string(), true)}));
    const fs::path file = dir / "Gig.kplst";
    ASSERT_TRUE(playlists->Export("Gig", file.string(), "Gig"));
    WritePreset(bank / "Late", "Late");

    ASSERT_TRUE(playlists->Import(file));
    Database reader((root / "db.db3").string());
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM Preset_Id WHERE name = 'Late' AND hide_in_browser = 0"), 1);
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM (SELECT file_path FROM Preset_Id GROUP BY file_path "
                                "HAVING count(*) > 1)"),
              0);
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM Playlist_Presets pp JOIN Playlists_V2 p ON p.key_id = "
                                "pp.playlist_key WHERE p.name = 'Gig (1)'"),
              1);
    std::vector<std::string> names;
    for (const PresetDataId& id : index->GetBrowser().GetResultList())
        names.push_back(id.mName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Late", "Listed"}));
}

}  // namespace

namespace {

// The browser controller that a browser's playlists load through answers
// the name lookups, deletes user banks and saves as the preset database
// does, over the same population.
TEST(BrowserPlaylists, TheirBrowserControllerLooksUpDeletesAndSavesThroughTheDatabase)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    const fs::path lead = WritePreset(root / "Quirvel V" / "User" / "Bank" / "Lead One", "Lead One");
    WritePreset(root / "Quirvel V" / "User" / "Bank" / "Lead Two", "Lead Two");
    WritePreset(root / "Quirvel V" / "User" / "Bank" / "Pad", "Pad");

    BasicPresetManager manager;
    std::shared_ptr<PlaylistController> playlists;
    PresetDatabaseIndex* index = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBrowser(manager, root, dir / "Resources", playlists, index));

    IPresetBrowserController& browser = playlists->GetBrowserController();
    const std::vector<PresetCandidate> found = browser.FindPresetsByName("Lead One", "", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(fs::path(found[0].path), lead);
    EXPECT_EQ(found[0].instrumentId, 66);
    EXPECT_TRUE(browser.FindPresetsByName("Lead One", "Elsewhere", 0).empty());
    EXPECT_EQ(browser.CompletePresetNames("Lead", "", 0), (std::vector<std::string>{"Lead One", "Lead Two"}));
    EXPECT_EQ(browser.CompleteBankNames("Ba", "", 0), std::vector<std::string>{"Bank"});
    EXPECT_EQ(browser.CompleteInstrumentNames("Quirvel", "", ""),
              index->GetBrowser().CompleteInstrumentNames("Quirvel", "", ""));
    EXPECT_FALSE(browser.CompleteInstrumentNames("Quirvel", "", "").empty());

    std::vector<bool> saved;
    index->GetBrowser().SetSaveAction([&saved](bool saveAs) { saved.push_back(saveAs); });
    browser.TriggerToolbarSave(0);
    browser.TriggerToolbarSave(1);
    EXPECT_EQ(saved, (std::vector<bool>{false, true}));

    EXPECT_FALSE(browser.DeleteUserBank("Factory"));
    EXPECT_FALSE(browser.DeleteUserBank("No Such Bank"));
    EXPECT_TRUE(fs::exists(lead));
    EXPECT_TRUE(browser.DeleteUserBank("Bank"));
    EXPECT_FALSE(fs::exists(lead));
    EXPECT_TRUE(browser.FindPresetsByName("Lead One", "", 0).empty());
    EXPECT_FALSE(browser.BankExists("Bank"));
}

}  // namespace

namespace {

// The preset manager as the playlists reach it: the positions it is handed
// and the undo switches before each load.
struct PlaylistPositionManager : BasicPresetManager
{
    PlaylistPositionManager() { SetPresetParamWrapper(std::make_unique<PresetTest::NoParamsWrapper>(this)); }
    void SetPlaylistPosition(double position) override { positions.push_back(position); }
    void SetUndoRecording(bool on) override { undoSwitches.push_back(on); }
    void OnPlaylistClicked() override { ++clicks; }
    int clicks = 0;
    std::vector<double> positions;
    std::vector<bool> undoSwitches;
};

// A playlist view the user sees.
struct ShownPlaylist : IPlaylistController::IView
{
    void PlaylistReloaded() override {}
    void CurrentItemChanged(int32_t) override {}
    void ShowItem(int32_t) override {}
    void SelectedItemChanged(int32_t) override {}
};

// Previous and next of the browser (the toolbar's arrows) step the items of
// the playlist that plays, without wrapping past its last item; the result
// list steps only when no playlist is shown.
TEST(BrowserPlaylists, PreviousAndNextStepThePlayingPlaylistNotTheResultList)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "Presets";
    std::vector<std::string> files;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        files.push_back(GetNormalizedPath(
            WritePreset(root / "Quirvel V" / "User" / "Bank" / name, name).string(), true));

    PlaylistPositionManager manager;
    std::shared_ptr<PlaylistController> playlists;
    PresetDatabaseIndex* index = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBrowser(manager, root, dir / "Resources", playlists, index));
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    DatabaseBrowserController& browser = index->GetBrowser();

    ASSERT_NO_FATAL_FAILURE(OpenGig(*playlists, files));
    // The browse tree of the keyboards lists the new playlist.
    std::vector<std::string> listed;
    for (const auto& node : browser.GetBrowseRoot().children)
        if (node->name == "My Playlists")
            for (const auto& child : node->children)
                listed.push_back(child->name);
    EXPECT_EQ(listed, std::vector<std::string>{"Gig"});
    std::vector<int32_t> presetRows;
    for (size_t row = 0; row < playlists->GetItems().size(); ++row)
        if (!playlists->GetItems()[row].isSong)
            presetRows.push_back(static_cast<int32_t>(row));
    ASSERT_EQ(presetRows.size(), 3u);
    const int32_t a = presetRows[0];
    const int32_t b = presetRows[1];
    const int32_t c = presetRows[2];
    ASSERT_TRUE(playlists->LoadItem(a, false));

    // Not shown: the result list's rows.
    browser.UpdatePresetList(true, false);
    EXPECT_EQ(browser.SelectNextPreset(true), 0);
    EXPECT_EQ(playlists->GetCurrentItem(), a);

    ShownPlaylist view;
    playlists->AddView(&view);
    ASSERT_TRUE(browser.IsPlaylistActive());
    const int32_t listRow = browser.GetModel().GetCurrentIndex();
    std::vector<int32_t> visited;
    for (int step : {+1, +1, +1, -1, -1}) {
        EXPECT_EQ(step > 0 ? browser.SelectNextPreset(true) : browser.SelectPreviousPreset(true), -1);
        visited.push_back(playlists->GetCurrentItem());
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{b, c, c, b, a}));
    EXPECT_EQ(browser.GetModel().GetCurrentIndex(), listRow) << "the result list stays where it was";
    EXPECT_EQ(fs::path(playlists->GetCurrentEntryPath()).filename(), "Alpha");
    // Every load hands its row on and switches undo recording off first.
    const std::vector<double> rows = {double(a), double(b), double(c), double(b), double(a)};
    EXPECT_EQ(manager.positions, rows);
    EXPECT_EQ(manager.undoSwitches, std::vector<bool>(rows.size(), false));
    playlists->RemoveView(&view);

    // A click in the playlists menu reaches the preset manager, which tells
    // its controller keyboard.
    EXPECT_EQ(manager.clicks, 0);
    playlists->OnPlaylistsMenuClicked();
    EXPECT_EQ(manager.clicks, 1);
}

}  // namespace
