// The scan of the preset folders, the population and the arbitration between
// instances, over real preset files written by the preset writer in
// temporary presets folders; instances of other processes are forked
// children on the same database file.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "testsupport/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using PresetTest::TempDir;
using Decision = PresetDatabaseScanner::Decision;

// The browser of an effect product, with a variation chosen (non-zero key)
// or none.
class ScannerTestEffectBrowser : public DatabaseBrowserController
{
public:
    ScannerTestEffectBrowser(PresetBrowserModel& model, int32_t variationKey)
        : DatabaseBrowserController(model, nullptr, nullptr)
    {
        mIsEffectProduct = true;
        mVariationFilterActive = variationKey != 0;
        mVariationKeyId = variationKey;
    }
};

class PresetDatabaseScannerTest : public ::testing::Test
{
protected:
    std::string DatabasePath() const { return (dir / "db.db3").string(); }
    fs::path Write(const std::string& product, const std::string& name, const std::string& pack, bool factory,
                   const std::string& type = "Bass", int32_t instrument = 66, const fs::path& root = {})
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = pack;
        data.mId.mIsFactory = factory;
        data.mId.mInstrumentId = instrument;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mVariationIndex = 0;
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = type;
        data.mId.mSubtype = "Deep";
        data.mId.mProductIds = {instrument};
        data.mId.mCharacteristics = {{"Timbre", {"Warm"}}};
        data.mParameters["Cutoff"] = 0.25f;
        const fs::path path = GetPresetFilePath(data.mId, (root.empty() ? dir.Path() : root) / product, factory);
        EXPECT_TRUE(PresetData::WritePresetFile(path, data)) << path;
        return path;
    }
    static void SetWriteTime(const fs::path& path, time_t seconds)
    {
        utimbuf times{seconds, seconds};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    std::unique_ptr<Database> Reader() const { return std::make_unique<Database>(DatabasePath()); }
    static int Count(Database& db, const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        return db.ExecuteInt(sql, values);
    }
    static std::string Text(Database& db, const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        std::string last;
        db.Execute(sql, values, [&last](const Database::Row& row) {
            last = row.GetText(0);
            return true;
        });
        return last;
    }

    TempDir dir;
};

TEST_F(PresetDatabaseScannerTest, NewFilesAreWrittenInBatchesAndUnchangedOnesAreNotReread)
{
    for (int i = 0; i < 70; ++i)
        Write("Quirvel V", "Preset " + std::to_string(i), "Bank", false);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    EXPECT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    EXPECT_EQ(scanner.GetCommittedBatches(), (std::vector<int>{33, 33, 4}));
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 70);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Characteristics"), 70);

    // Nothing changed: no batch, no row rewritten.
    stamps.clear();
    scanner.GetPathsAndStamps(stamps, PresetDatabaseScanner::kAllInstruments);
    EXPECT_EQ(stamps.size(), 70u);
    EXPECT_FALSE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    EXPECT_EQ(scanner.GetCommittedBatches().size(), 3u);

    // A changed file keeps its key and takes the new time.
    const fs::path changed = Write("Quirvel V", "Preset 5", "Bank", false, "Lead");
    SetWriteTime(changed, 2000000000);
    const std::string stored = fs::canonical(changed).generic_string();
    const std::string key = Text(*db, "SELECT key_id FROM Preset_Id WHERE file_path = ?", {stored});
    EXPECT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    EXPECT_EQ(scanner.GetCommittedBatches().back(), 1);
    EXPECT_EQ(Text(*db, "SELECT key_id || ',' || time_last_save FROM Preset_Id WHERE file_path = ?", {stored}),
              key + ",2000000000");
    EXPECT_EQ(Text(*db, "SELECT t.name FROM Types_V2 t JOIN Preset_Id pi ON pi.type_v2 = t.key_id WHERE pi.key_id = ?",
                   {Database::Value{std::stoll(key)}}),
              "Lead");
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 70);

    // A deleted file is removed by the removal of missing presets, not by the walk.
    fs::remove(changed);
    stamps.clear();
    scanner.GetPathsAndStamps(stamps, PresetDatabaseScanner::kAllInstruments);
    EXPECT_FALSE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 70);
    scanner.RemoveMissingPresets();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 69);
    EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok");
}

// A deleted file's row goes when the file named one of this instance's
// products, wherever it lay and whether listed or hidden; another product's
// rows are that product's to clear, even in this instance's own folder. No
// file is touched, and an instance with no product of its own clears none.
TEST_F(PresetDatabaseScannerTest, RowsOfDeletedFilesGoOnlyForThisInstancesProducts)
{
    constexpr int32_t kOther = 12;
    TempDir elsewhere;
    const auto place = [&](const std::string& folder, const std::string& name, int32_t instrument, bool hidden,
                           PathsAndStamps& stamps, PresetDatabaseScanner& scanner) {
        const fs::path file = elsewhere / folder / "Factory" / "Night" / name;
        fs::create_directories(file.parent_path());
        fs::copy_file(Write("Scratch", name, "Night", true, "Bass", instrument), file);
        EXPECT_TRUE(scanner.ProcessPresetsFiles(elsewhere / folder, stamps, "", hidden)) << name;
        return file;
    };
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    struct Case
    {
        const char* what;
        fs::path file;
        bool deleted;
        bool kept;
    };
    const Case cases[] = {
        {"own instrument", Write("Quirvel V", "Own", "Bank", false), true, false},
        {"own instrument, file still there", Write("Quirvel V", "Stays", "Bank", false), false, true},
        {"own listening copy elsewhere", place("Listen", "Listened", 66, true, stamps, scanner), true, false},
        {"another instrument in the own folder", Write("Quirvel V", "Foreign", "Bank", false, "Bass", kOther), true,
         true},
        {"another instrument in its folder", Write("Other Product", "Theirs", "Bank", false, "Bass", kOther), true,
         true},
        {"another product's listening copy", place("Their Copies", "Copy", kOther, true, stamps, scanner), true, true},
        {"another product's preset elsewhere", place("Their Folder", "Far", kOther, false, stamps, scanner), true,
         true},
    };
    for (const char* folder : {"Quirvel V", "Other Product"})
        EXPECT_TRUE(scanner.ProcessPresetsFiles(dir / folder, stamps, "", false)) << folder;
    auto db = Reader();
    const auto rows = [&db](const Case& c) {
        return Count(*db, "SELECT count(*) FROM Preset_Id WHERE name = ?", {c.file.filename().string()});
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows(c), 1) << c.what;
        if (c.deleted)
            fs::remove(c.file);
    }

    // No product of its own: nothing is cleared.
    {
        PresetBrowserModel none(DatabasePath(), {});
        PresetDatabaseScanner noneScanner(none);
        noneScanner.RemoveMissingPresets();
        for (const Case& c : cases)
            EXPECT_EQ(rows(c), 1) << c.what;
    }

    scanner.RemoveMissingPresets();
    for (const Case& c : cases) {
        EXPECT_EQ(rows(c), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(fs::exists(c.file), !c.deleted) << c.what;
    }
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Characteristics pc LEFT JOIN Preset_Id pi ON pi.key_id = "
                         "pc.preset_key WHERE pi.key_id IS NULL"),
              0);
    EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok");
}

TEST_F(PresetDatabaseScannerTest, WhatTheWalkTakesAndLeaves)
{
    Write("Quirvel V", "Visible", "Bass", false);
    Write("Quirvel V", "Other Pack", "Bass2", false);
    Write("Quirvel V", "Factory One", "BASS", true);
    // A preset inside a legacy playlist: playlist / song / preset folder.
    const fs::path legacy = dir / "Quirvel V" / "Playlists" / "Gig" / "Song" / "Item";
    fs::create_directories(legacy);
    fs::copy_file(Write("Elsewhere", "Listed", "X", false), legacy / "Listed");
    std::ofstream(dir / "Quirvel V" / "User" / "Bass" / ".hidden").put('x');
    std::ofstream(dir / "Quirvel V" / "User" / "Loose").put('x');

    struct Case
    {
        std::string filter;
        std::vector<std::string> names;  // ordered by name
    };
    const Case cases[] = {
        {"bass", {"Factory One", "Listed", "Visible"}},
        {"", {"Factory One", "Listed", "Other Pack", "Visible"}},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "db.db3");
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        PathsAndStamps stamps;
        EXPECT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, c.filter, false));
        auto db = Reader();
        EXPECT_EQ(Text(*db, "SELECT group_concat(name) FROM (SELECT name FROM Preset_Id ORDER BY name)"),
                  [&] {
                      std::string joined;
                      for (const auto& n : c.names)
                          joined += (joined.empty() ? "" : ",") + n;
                      return joined;
                  }())
            << "filter " << c.filter;
        EXPECT_EQ(Text(*db, "SELECT group_concat(name) FROM Preset_Id WHERE hide_in_browser = 1"), "Listed");
    }
    // An empty folder writes nothing.
    fs::create_directories(dir / "Empty");
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    EXPECT_FALSE(scanner.ProcessPresetsFiles(dir / "Empty", stamps, "", false));
    {
        // Logged with the place of the scan in the code.
        PresetTest::LogCapture log;
        EXPECT_FALSE(scanner.ProcessPresetsFiles(dir / "Missing", stamps, "", false));
        EXPECT_TRUE(log.Contains("PresetDatabaseScanner.cpp:")) << "source location";
        EXPECT_TRUE(log.Contains("] [DIR NOT FOUND] Cannot process presets " + (dir / "Missing").string()));
    }
}

TEST_F(PresetDatabaseScannerTest, PopulationScansEveryProductFolderAndResetsTheStatus)
{
    Write("Quirvel V", "Own", "Mine", false, "Synth Lead");
    Write("Quirvel V", "Own Factory", "Theirs", true);
    Write("Other Product", "Foreign", "Pack", false);
    Write("FactoryEdit", "Edited", "Pack", false);
    Write("tmp", "Temporary", "Pack", false);
    Write("Shared", "Shared", "Pack", false);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    scanner.PopulateDatabase();
    EXPECT_TRUE(scanner.TakeDatabaseChanged());
    auto db = Reader();
    EXPECT_EQ(Text(*db, "SELECT group_concat(name) FROM (SELECT name FROM Preset_Id ORDER BY name)"),
              "Foreign,Own,Own Factory");
    EXPECT_EQ(Text(*db, "SELECT group_concat(name) FROM (SELECT name FROM Types_V2 ORDER BY name)"), "Bass,Lead");
    for (const char* status : {"DBUpdate", "UpdateCounter"})
        EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = ?", {std::string(status)}), "0") << status;

    // Nothing new: the database is not reported changed; the counter ends 0.
    scanner.PopulateDatabase();
    EXPECT_FALSE(scanner.TakeDatabaseChanged());
    EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = 'UpdateCounter'"), "0");
    EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok");
}

// A population that fails part-way says so in the log and still hands the
// status back, so that other instances do not wait for it.
TEST_F(PresetDatabaseScannerTest, AFailedPopulationIsLoggedAndResetsTheStatus)
{
    Write("Quirvel V", "Own", "Mine", false);
    struct Case
    {
        std::function<void()> sync;
        const char* logged;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("tags unreadable"); },
         "Exception caught in PresetBrowserController::populateDatabase: tags unreadable"},
        {[] { throw 42; }, "Unknown Exception caught in PresetBrowserController::populateDatabase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        scanner.SetBuiltInTagsSync(c.sync);
        PresetTest::LogCapture log;
        scanner.PopulateDatabase();
        EXPECT_TRUE(log.Contains(c.logged));
        auto db = Reader();
        for (const char* status : {"DBUpdate", "UpdateCounter"})
            EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = ?", {std::string(status)}), "0") << status;
    }
}

// The time a population took is reported however it ends, also when there is
// no database to bring in step.
TEST_F(PresetDatabaseScannerTest, APopulationReportsItsTimeOnEveryWayOut)
{
    Write("Quirvel V", "Own", "Mine", false);
    const fs::path blocked = dir / "blocked";
    std::ofstream(blocked) << "a file where the database's folder would be";
    const int32_t level = ::CLog::GetInstance().GetCategoryLevel("timing");
    ::CLog::GetInstance().SetCategoryLevel("timing", kLogNotice);
    for (const std::string& path : {DatabasePath(), (blocked / "db.db3").string()}) {
        SCOPED_TRACE(path);
        PresetBrowserModel model(path, {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        PresetTest::LogCapture log;
        scanner.PopulateDatabase();
        EXPECT_TRUE(log.Contains("populateDatabase : ")) << testing::PrintToString(log.Lines());
    }
    // A category never asked for before starts at the warnings.
    ::CLog::GetInstance().SetCategoryLevel("timing", level >= 0 ? level : kLogNotice + 1);
}

TEST_F(PresetDatabaseScannerTest, TheRepairRereadsRowsWithoutTypeInBatchesOf31)
{
    for (int i = 0; i < 63; ++i)
        Write("Quirvel V", "Preset " + std::to_string(i), "Bank", false, i % 2 == 0 ? "Bass" : "Pad");
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    ASSERT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    const size_t scanBatches = scanner.GetCommittedBatches().size();
    {
        auto db = Reader();
        // Rows that lost their type or subtype, one of them hidden; the file
        // of another is gone.
        db->Execute("UPDATE Preset_Id SET type_v2 = 0 WHERE name != 'Preset 1'");
        db->Execute("UPDATE Preset_Id SET subtype_v2 = 0, hide_in_browser = 1 WHERE name = 'Preset 1'");
    }
    fs::remove(dir / "Quirvel V" / "User" / "Bank" / "Preset 62");
    scanner.RepairPresetsWithoutType();
    // 62 readable rows: commits after 31, after 62, and the empty last one.
    const std::vector<int> batches = scanner.GetCommittedBatches();
    EXPECT_EQ(std::vector<int>(batches.begin() + static_cast<std::ptrdiff_t>(scanBatches), batches.end()),
              (std::vector<int>{31, 31, 0}));
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id pi JOIN Types_V2 t ON t.key_id = pi.type_v2 "
                         "JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 WHERE st.name = 'Deep' AND "
                         "t.name = CASE WHEN CAST(substr(pi.name, 8) AS INTEGER) % 2 = 0 THEN 'Bass' ELSE 'Pad' END"),
              62);
    // The row whose file cannot be read is left as it was; the hidden one
    // stays hidden.
    EXPECT_EQ(Count(*db, "SELECT type_v2 FROM Preset_Id WHERE name = 'Preset 62'"), 0);
    EXPECT_EQ(Count(*db, "SELECT hide_in_browser FROM Preset_Id WHERE name = 'Preset 1'"), 1);
    // Nothing left to repair: no batch.
    db->Execute("UPDATE Preset_Id SET type_v2 = 1 WHERE name = 'Preset 62'");
    scanner.RepairPresetsWithoutType();
    EXPECT_EQ(scanner.GetCommittedBatches().size(), batches.size());
}

TEST_F(PresetDatabaseScannerTest, ARecordedPresetTakesItsFilesTimeOrTheClocksWithoutAFile)
{
    constexpr uint64_t kNow = 1800000000;
    const fs::path file = Write("Quirvel V", "Saved", "Bank", false);
    SetWriteTime(file, 1600000000);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model, [] { return kNow; });
    PresetData data;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, data, 0));
    const std::string stored = fs::canonical(file).generic_string();
    const std::string missing = (dir / "Quirvel V" / "User" / "Bank" / "Gone").generic_string();
    const auto saveTime = [&](const std::string& path) {
        auto db = Reader();
        return Text(*db, "SELECT time_last_save FROM Preset_Id WHERE file_path = ?", {path});
    };

    const uint64_t key = scanner.AddOrUpdatePreset(data.mId, stored, 0);
    EXPECT_EQ(saveTime(stored), "1600000000");
    // The same file again keeps its one row and its key.
    EXPECT_EQ(scanner.AddOrUpdatePreset(data.mId, stored, 0), key);
    EXPECT_EQ(Count(*Reader(), "SELECT count(*) FROM Preset_Id"), 1);
    // A file that cannot be read for its time takes the clock's.
    PresetDataId gone = data.mId;
    gone.mName = "Gone";
    scanner.AddOrUpdatePreset(gone, missing, 0);
    EXPECT_EQ(saveTime(missing), std::to_string(kNow));
    // The scan's insert of a new file with no time takes the file's.
    model.Run("DELETE FROM Preset_Id");
    PresetKeyMaps keys = model.ReadKeyMaps();
    scanner.AddPresetToDatabase(data.mId, stored, keys, 0, true, false);
    EXPECT_EQ(saveTime(stored), "1600000000");
}

// A playlist's copy of a preset, saved on its own, is listed hidden like the
// scan lists it, and a lookup of its file never answers the listed preset of
// the same name; a copy's existing row stays as it is.
TEST_F(PresetDatabaseScannerTest, ASavedPlaylistCopyIsWrittenHiddenAndNeverStandsForTheListedPreset)
{
    const fs::path listed = Write("Quirvel V", "Shared Name", "Bank", false);
    const fs::path copy = dir / "Quirvel V" / "Playlists" / "Set" / "Song" / "Shared Name";
    fs::create_directories(copy.parent_path());
    fs::copy_file(listed, copy);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PresetData data;
    ASSERT_TRUE(PresetData::ReadPresetFile(listed, data, 0));
    const std::string listedPath = fs::canonical(listed).generic_string();
    const std::string copyPath = fs::canonical(copy).generic_string();
    const auto hidden = [&](const std::string& path) {
        return Text(*Reader(), "SELECT hide_in_browser FROM Preset_Id WHERE file_path = ?", {path});
    };
    ASSERT_NE(scanner.AddOrUpdatePreset(data.mId, listedPath, 0), 0u);
    PresetDataId playlistCopy = data.mId;
    playlistCopy.mPlaylistPreset = 1;
    ASSERT_NE(scanner.AddOrUpdatePreset(playlistCopy, copyPath, 0), 0u);
    EXPECT_EQ(hidden(listedPath), "0");
    EXPECT_EQ(hidden(copyPath), "1");
    // Saved again, the copy's row keeps its flag.
    ASSERT_NE(scanner.AddOrUpdatePreset(playlistCopy, copyPath, 0), 0u);
    EXPECT_EQ(hidden(copyPath), "1");

    EXPECT_EQ(model.FindPresetFilePath(data.mId, true), listedPath);
    EXPECT_EQ(model.FindPresetFilePath(playlistCopy, true), "");
}

// A row that cannot be rewritten (its key is no number) is named in the log
// with the whole identity of its preset; nothing is written.
TEST_F(PresetDatabaseScannerTest, AFailedRowUpdateNamesItsPresetAndWritesNothing)
{
    const fs::path file = Write("Quirvel V", "Saved", "Bank", false);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model, [] { return uint64_t{1800000000}; });
    PresetData data;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, data, 0));
    PresetKeyMaps keys = model.ReadKeyMaps();
    PresetTest::LogCapture log;
    scanner.UpdatePresetInDatabase(data.mId, "not a key", keys, 0, false);
    EXPECT_TRUE(log.Contains("Error on updatePresetFromFile " + data.mId.ToString()));
    EXPECT_EQ(Count(*Reader(), "SELECT count(*) FROM Preset_Id"), 0);
}

TEST_F(PresetDatabaseScannerTest, FactoryPresetsLeftInAFormerProductFolderAreMarkedRenamed)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* pack;
        bool factory;
        int32_t instrument;
        bool renamed;
    };
    const Case cases[] = {
        {"Chromel 7", "Old", "Chromel 7.0", true, 22, true},
        {"Quirvel 5", "Own Old", "Quirvel 4.0", true, 66, true},
        {"Chromel", "Current", "Chromel 7.0", true, 22, false},           // the product's folder of today
        {"Chromel 7", "Mine", "Mine", false, 22, false},                  // a user bank
        {"Chromel 7", "Unlisted", "Not A Factory Bank", true, 22, false}, // no factory bank of the product
        {"Chromel 7", "Stray", "Factory", true, 66, false},               // another product's preset
        {"Chromel 77", "Near", "Chromel 7.0", true, 22, false},           // another folder
    };
    for (const Case& c : cases)
        Write(c.folder, c.name, c.pack, c.factory, "Bass", c.instrument);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    scanner.PopulateDatabase();
    auto db = Reader();
    for (const Case& c : cases)
        EXPECT_EQ(Count(*db, "SELECT instrument_renamed FROM Preset_Id WHERE name = ?", {std::string(c.name)}),
                  c.renamed ? 1 : 0)
            << c.folder << "/" << c.name;
}

// A presets folder copied, with its database, to another place while the
// first stays: the copy lists each of its own files once, at its own place,
// and its rows keep what the user gave them; rows of files that only the
// first place holds go, rows the copy does not own elsewhere stay.
TEST_F(PresetDatabaseScannerTest, ACopiedPresetsFolderListsEachOfItsOwnFilesOnce)
{
    constexpr int32_t kOther = 12;
    TempDir elsewhere;
    const std::vector<std::string> own = {"Alpha", "Beta", "Gamma", "Mine", "Theirs"};
    Write("Quirvel V", "Alpha", "Factory", true);
    Write("Quirvel V", "Beta", "Factory", true);
    Write("Quirvel V", "Gamma", "Factory", true);
    Write("Quirvel V", "Mine", "Bank", false);
    const fs::path gone = Write("Quirvel V", "Gone", "Bank", false);
    Write("Other Product", "Theirs", "Pack", false, "Bass", kOther);
    Write("Listen", "Listened", "Night", true, "Bass", 66, elsewhere.Path());
    Write("Their Folder", "Far", "Night", true, "Bass", kOther, elsewhere.Path());
    {
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        PathsAndStamps stamps;
        ASSERT_TRUE(scanner.ProcessPresetsFiles(elsewhere / "Listen", stamps, "", true));
        ASSERT_TRUE(scanner.ProcessPresetsFiles(elsewhere / "Their Folder", stamps, "", false));
        scanner.PopulateDatabase();
        ASSERT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), 8);
        // Liked, tagged and in a playlist in the first place.
        DatabaseBrowserController browser(model, nullptr, nullptr);
        ASSERT_TRUE(browser.SetFavorite(model.QueryText("SELECT key_id FROM Preset_Id WHERE name = 'Alpha'"), true,
                                        false, -1, true));
        model.InsertTag("gig", "Gig", 0, true, "FF0000");
        model.Run("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) SELECT pi.key_id, t.key_id, '1' FROM "
                  "Preset_Id pi, Tags_V2 t WHERE pi.name = 'Mine' AND t.name = 'gig'");
        model.Run("INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, idx, uuid) SELECT key_id, 1, 1, "
                  "0, 'u' FROM Preset_Id WHERE name = 'Mine'");
    }
    const std::string first = fs::canonical(dir.Path()).generic_string() + "/";

    struct Case
    {
        const char* what;
        bool keepTimes;
        bool scannedBefore;  // opened once by a version that listed both places
    };
    const Case cases[] = {
        {"copied with the files' times", true, false},
        {"copied with new times", false, false},
        {"copied and already listing both places", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir other;
        const fs::path copy = other / "Korvane" / "Presets";
        fs::create_directories(copy);
        fs::copy(dir.Path(), copy, fs::copy_options::recursive);
        if (c.keepTimes)
            for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
                if (entry.is_regular_file())
                    fs::last_write_time(copy / fs::relative(entry.path(), dir.Path()),
                                        fs::last_write_time(entry.path()));
        fs::remove(copy / fs::relative(gone, dir.Path()));
        const std::string root = fs::canonical(copy).generic_string() + "/";
        PresetBrowserModel model((copy / "db.db3").string(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        if (c.scannedBefore) {
            PathsAndStamps stamps;
            scanner.GetPathsAndStamps(stamps, PresetDatabaseScanner::kAllInstruments);
            for (const char* product : {"Quirvel V", "Other Product"})
                scanner.ProcessPresetsFiles(copy / product, stamps, "", false);
            ASSERT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), 13);
            DatabaseBrowserController browser(model, nullptr, nullptr);
            ASSERT_TRUE(browser.SetFavorite(
                model.QueryText("SELECT key_id FROM Preset_Id WHERE name = 'Beta' AND file_path LIKE ?",
                                {root + "%"}),
                true, false, -1, true));
        }
        scanner.PopulateDatabase();

        for (const std::string& name : own)
            EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id WHERE name = ? AND substr(file_path, 1, ?) = ?",
                                     {name, int64_t(root.size()), root}),
                      1)
                << name;
        EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id WHERE substr(file_path, 1, ?) = ?",
                                 {int64_t(first.size()), first}),
                  0);
        EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id WHERE name = 'Gone'"), 0);
        EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id WHERE name IN ('Listened', 'Far')"), 2);
        EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), 7);
        EXPECT_EQ(model.QueryText("SELECT group_concat(name) FROM (SELECT name FROM Preset_Id WHERE favorite = 1 "
                                  "ORDER BY name)"),
                  c.scannedBefore ? "Alpha,Beta" : "Alpha");
        for (const char* table : {"Preset_Tags_V2", "Playlist_Presets"})
            EXPECT_EQ(model.QueryText(std::string("SELECT group_concat(pi.name) FROM ") + table +
                                      " x JOIN Preset_Id pi ON pi.key_id = x.preset_key"),
                      "Mine")
                << table;
        EXPECT_EQ(model.QueryText("PRAGMA integrity_check"), "ok");
    }
    // The first place's database is its own still.
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id WHERE substr(file_path, 1, ?) = ?",
                    {int64_t(first.size()), first}),
              6);
}

TEST_F(PresetDatabaseScannerTest, ADamagedDatabaseIsMovedAsideAndRefilledFromThePresetFiles)
{
    Write("Quirvel V", "Kept", "Bank", false);
    Write("Quirvel V", "Also Kept", "Bank", true);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string truncated;
    {
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner(model).PopulateDatabase();
    }
    {
        std::ifstream in(DatabasePath(), std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
        truncated.resize(truncated.size() / 3);
    }
    std::string noise(8192, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const Case cases[] = {{"random bytes", noise}, {"truncated", truncated}};
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind("db.db3", 0) == 0)
                fs::remove(entry.path());
        std::ofstream(DatabasePath(), std::ios::binary) << c.bytes;
        {
            PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
            ASSERT_TRUE(model.IsOpen()) << c.name;
            PresetDatabaseScanner(model).PopulateDatabase();
        }
        int movedAside = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            movedAside += entry.path().filename().string().rfind("db.db3.damaged-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(movedAside, 1) << c.name;
        auto db = Reader();
        EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok") << c.name;
        EXPECT_EQ(Text(*db, "SELECT group_concat(name) FROM (SELECT name FROM Preset_Id ORDER BY name)"),
                  "Also Kept,Kept")
            << c.name;
    }
}

TEST_F(PresetDatabaseScannerTest, APresetLeftOnTheDefaultVariationTakesTheOneItsFileNames)
{
    struct Case
    {
        float parameter;
        const char* variation;
    };
    // product 79's variations: "Stereo", "MonoToStereo", "Mono"
    const Case cases[] = {{0.5f, "MonoToStereo"}, {0.0f, "Stereo"}, {0.99f, "Mono"}};
    int n = 0;
    for (const Case& c : cases) {
        PresetData data;
        data.mId.mName = "Variant " + std::to_string(n++);
        data.mId.mPack = "Bank";
        data.mId.mInstrumentId = 79;
        data.mId.mVariationIndex = 7;  // names no variation: the default row
        data.mId.mType = "Bass";
        data.mParameters["Variations"] = c.parameter;
        ASSERT_TRUE(PresetData::WritePresetFile(GetPresetFilePath(data.mId, dir / "Quirvel V", false), data));
    }
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner(model).PopulateDatabase();
    auto db = Reader();
    n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(Text(*db, "SELECT v.name FROM Variations v JOIN Preset_Id pi ON pi.instrument_variation_key_id = v.key_id "
                            "WHERE pi.name = ? AND v.instrument_id = 79",
                       {"Variant " + std::to_string(n++)}),
                  c.variation)
            << c.parameter;
}

TEST_F(PresetDatabaseScannerTest, TheUpdateCounterCountsUpOrRestarts)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    // A sign, a blank or a number past the counter's range is no counter.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"41", "42"}, {"abc", "0"}, {"", "0"},    {"7x", "0"},
        {"-5", "0"},  {" 41", "0"}, {"+41", "0"}, {"99999999999999999999", "0"}};
    for (const auto& [before, after] : cases) {
        model.SetStatus("UpdateCounter", before);
        scanner.BumpUpdateCounter();
        std::string value;
        uint64_t stamp = 0;
        model.GetStatus("UpdateCounter", value, stamp);
        EXPECT_EQ(value, after) << before;
    }
}

// The product's index counts once at the end of the population when the
// product's own folder is there, else after each further product folder that
// wrote presets, so that other instances refresh while the scan goes on.
TEST_F(PresetDatabaseScannerTest, TheCounterMovesPerProductFolderOnlyWithoutTheOwnFolder)
{
    for (const bool ownFolder : {true, false}) {
        TempDir root;
        if (ownFolder)
            Write("Quirvel V", "Own", "Bank", false, "Bass", 66, root.Path());
        for (const char* folder : {"Other A", "Other B", "Other C"})
            Write(folder, "Theirs", "Bank", false, "Bass", 12, root.Path());
        auto made = MakePresetDatabaseIndex((root / "db.db3").string());
        auto* index = dynamic_cast<PresetDatabaseIndex*>(made.get());
        ASSERT_NE(index, nullptr);
        PresetBrowserModel& model = index->GetModel();
        model.SetStatus("UpdateCounter", "10");
        // The tags are synchronised after every folder scan and before the
        // status is handed back.
        std::string seen;
        index->GetScanner().SetBuiltInTagsSync([&model, &seen] {
            uint64_t stamp = 0;
            model.GetStatus("UpdateCounter", seen, stamp);
        });
        index->GetScanner().PopulateDatabase();
        // One count for the removal of missing presets, then the own folder
        // and one at the end, or one per further folder.
        EXPECT_EQ(seen, ownFolder ? "13" : "14") << ownFolder;
        EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), ownFolder ? 4 : 3);
    }
}

TEST_F(PresetDatabaseScannerTest, TheUpdateStatusDecidesWhichInstanceScans)
{
    constexpr uint64_t kNow = 1800000000;
    struct Case
    {
        const char* name;
        const char* value;  // null: no row
        uint64_t age;
        bool asynchronous;
        Decision decision;
        const char* afterwards;
        bool stillScanning;  // waits for another instance's scan to end
    };
    const Case cases[] = {
        {"first start", nullptr, 0, true, Decision::Scan, "0", false},
        {"another scans", "1", 5, true, Decision::Wait, "1", true},
        {"abandoned scan", "1", 121, true, Decision::Scan, "0", false},
        {"scan of two minutes", "1", 120, true, Decision::Wait, "1", true},
        {"just finished", "0", 3, true, Decision::Wait, "0", false},
        {"just finished, synchronous", "0", 3, false, Decision::Scan, "0", false},
        {"finished long ago", "0", 50, true, Decision::Scan, "0", false},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "db.db3");
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        if (c.value != nullptr)
            model.SetStatus("DBUpdate", c.value, kNow - c.age);
        PresetDatabaseScanner scanner(model, [] { return kNow; });
        EXPECT_EQ(scanner.Initialize(c.asynchronous), c.decision) << c.name;
        scanner.WaitForScan();
        EXPECT_EQ(scanner.IsScanning(), c.stillScanning) << c.name;
        auto db = Reader();
        EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = 'DBUpdate'"), c.afterwards) << c.name;
    }
}

TEST_F(PresetDatabaseScannerTest, FeaturedPresetsTakeTheirRanksFromTheFileInOneTransaction)
{
    const fs::path a = Write("Quirvel V", "A", "Bank", true);
    const fs::path b = Write("Quirvel V", "B", "Bank", true);
    const fs::path c = Write("Quirvel V", "C", "Bank", true);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    ASSERT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    const fs::path file = dir / "Quirvel V" / "presets.featured.xml";
    const auto writeFile = [&](const std::string& items) {
        std::ofstream(file) << "<featured>" << items << "</featured>";
    };
    const std::string prefix = "/Quirvel V/Factory/Bank/";
    writeFile("<item path=\"" + prefix + "A\"/><item path=\"" + prefix + "Gone\" ignore-not-existing=\"true\"/>"
              "<item path=\"" + prefix + "B\"/><item path=\"" + prefix + "C\"/>");
    ASSERT_TRUE(model.UpdateFeaturedPresets(66));
    auto db = Reader();
    const std::string ranks =
        "SELECT group_concat(pi.name || '=' || f.featured_idx) FROM (SELECT * FROM Featured ORDER BY featured_idx) f "
        "JOIN Preset_Id pi ON pi.key_id = f.preset_key WHERE f.instrument_key = 66";
    EXPECT_EQ(Text(*db, ranks), "C=1,B=2,A=4");  // the missing preset used up rank 3

    // Paths as the factory bank's list writes them, from the presets folder
    // without a leading separator, and with the other separator.
    writeFile("<item path=\"Quirvel V/Factory/Bank/A\"/><item path=\"Quirvel V\\Factory\\Bank\\B\"/>");
    ASSERT_TRUE(model.UpdateFeaturedPresets(66));
    EXPECT_EQ(Text(*db, ranks), "B=1,A=2");
    writeFile("<item path=\"" + prefix + "A\"/><item path=\"" + prefix + "Gone\" ignore-not-existing=\"true\"/>"
              "<item path=\"" + prefix + "B\"/><item path=\"" + prefix + "C\"/>");
    ASSERT_TRUE(model.UpdateFeaturedPresets(66));
    EXPECT_EQ(Text(*db, ranks), "C=1,B=2,A=4");

    // A malformed item or an unreadable file leaves the ranks as they were.
    writeFile("<item path=\"" + prefix + "C\"/><item/>");
    EXPECT_FALSE(model.UpdateFeaturedPresets(66));
    writeFile("<item path=\"" + prefix + "C\" ignore-not-existing=\"maybe\"/>");
    EXPECT_FALSE(model.UpdateFeaturedPresets(66));
    fs::remove(file);
    EXPECT_FALSE(model.UpdateFeaturedPresets(66));
    EXPECT_EQ(Text(*db, ranks), "C=1,B=2,A=4");
}

TEST_F(PresetDatabaseScannerTest, AFeaturedRankThatCannotBeWrittenIsLoggedAndTheOthersAreKept)
{
    for (const char* name : {"A", "B", "C"})
        Write("Quirvel V", name, "Bank", true);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    ASSERT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    const std::string prefix = "/Quirvel V/Factory/Bank/";
    std::ofstream(dir / "Quirvel V" / "presets.featured.xml")
        << "<featured><item path=\"" << prefix << "A\"/><item path=\"" << prefix << "B\"/><item path=\"" << prefix
        << "C\"/></featured>";
    // Old ranks of the product, and a trigger that refuses the rank of B.
    ASSERT_EQ(model.GetDatabase()->Execute("INSERT INTO Featured (instrument_key, preset_key, featured_idx) SELECT 66, "
                                           "key_id, 7 FROM Preset_Id WHERE name = 'C'"),
              Database::kOk);
    ASSERT_EQ(model.GetDatabase()->Execute(
                  "CREATE TRIGGER refuse BEFORE INSERT ON Featured WHEN NEW.preset_key = (SELECT key_id FROM "
                  "Preset_Id WHERE name = 'B') BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              Database::kOk);
    PresetTest::LogCapture log;
    EXPECT_TRUE(model.UpdateFeaturedPresets(66));
    EXPECT_TRUE(log.Contains("refused"));
    // The old rank went, A and C took theirs and B's number stays used.
    auto db = Reader();
    EXPECT_EQ(Text(*db, "SELECT group_concat(pi.name || '=' || f.featured_idx) FROM (SELECT * FROM Featured ORDER BY "
                        "featured_idx) f JOIN Preset_Id pi ON pi.key_id = f.preset_key WHERE f.instrument_key = 66"),
              "C=1,A=3");
}

TEST_F(PresetDatabaseScannerTest, DescriptionsAreAddedThenUpdatedWithTheirTextsUnchanged)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    const fs::path file = dir / "descriptions.xml";
    const auto writeFile = [&](const std::string& description) {
        std::ofstream(file) << "<rootnode><item table_display_name=\"Sound Designer's\" name=\"Rock 'n' Roll\" "
                            << "description=\"" << description << "\"/><item table_display_name=\"Styles\" "
                            << "name=\"'; DROP TABLE Packs; --\" description=\"x\"/></rootnode>";
    };
    writeFile("first");
    EXPECT_TRUE(scanner.ImportDescriptions(file));
    writeFile("second 'quoted'");
    EXPECT_TRUE(scanner.ImportDescriptions(file));
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Descriptions"), 2);
    EXPECT_EQ(Text(*db, "SELECT description FROM Descriptions WHERE table_display_name = ? AND name = ?",
                   {std::string("Sound Designer's"), std::string("Rock 'n' Roll")}),
              "second 'quoted'");
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'Packs'"), 1);
    // An item new to the table named twice keeps its first description; a
    // known one named twice takes its last.
    std::ofstream(file) << "<rootnode><item table_display_name=\"Styles\" name=\"Twice\" description=\"one\"/>"
                        << "<item table_display_name=\"Styles\" name=\"Twice\" description=\"two\"/>"
                        << "<item table_display_name=\"Styles\" name=\"'; DROP TABLE Packs; --\" description=\"y\"/>"
                        << "<item table_display_name=\"Styles\" name=\"'; DROP TABLE Packs; --\" description=\"z\"/>"
                        << "</rootnode>";
    EXPECT_TRUE(scanner.ImportDescriptions(file));
    EXPECT_EQ(Text(*db, "SELECT description FROM Descriptions WHERE name = 'Twice'"), "one");
    EXPECT_EQ(Text(*db, "SELECT description FROM Descriptions WHERE name = ?", {std::string("'; DROP TABLE Packs; --")}),
              "z");
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Descriptions"), 3);
    // A malformed file changes nothing.
    std::ofstream(file) << "<rootnode><item name=\"n\" description=\"d\"/></rootnode>";
    EXPECT_FALSE(scanner.ImportDescriptions(file));
    EXPECT_FALSE(scanner.ImportDescriptions(dir / "none.xml"));
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Descriptions"), 3);
}

TEST_F(PresetDatabaseScannerTest, PackListsAndTheFavouritesImportRunOnce)
{
    Write("Quirvel V", "Fav", "user b", false);
    Write("Quirvel V", "Plain", "User A", false);
    Write("Quirvel V", "Fact", "Factory Z", true);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    ASSERT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    model.Run("INSERT INTO Packs (name, factory) VALUES ('Empty', 0)");
    struct Case
    {
        int32_t factoryMode, mode, instrument;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, 2, 66, {"Factory Z"}},
        {1, 0, 66, {"User A", "user b"}},
        {5, 2, 111, {"Factory Z", "User A", "user b"}},
        {1, 1, 66, {}},
        {2, 2, 12, {}},
    };
    DatabaseBrowserController browser(model, &scanner, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(browser.GetPackNames(c.factoryMode, c.mode, c.instrument), c.names)
            << c.factoryMode << " " << c.mode << " " << c.instrument;
    // The sound-bank list (the browser's bank names), in the order the packs were made.
    EXPECT_EQ(browser.GetPackNamesForList(1), (std::vector<std::string>{"User A", "user b", "Empty"}));
    EXPECT_EQ(browser.GetPackNames(1), browser.GetPackNamesForList(1));
    EXPECT_EQ(browser.GetPackNamesForList(0), (std::vector<std::string>{"Factory Z"}));
    EXPECT_EQ(browser.GetPackNamesForList(2).size(), 4u);
    // The browser's menus ask the same query.
    PresetDatabaseIndex index(dir / "db.db3", {"Quirvel V"});
    EXPECT_EQ(index.GetAvailablePacks(1, 2, 66), (std::vector<std::string>{"User A", "user b"}));

    model.Run("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Fav'");
    const fs::path marker = dir / "FactoryEdit" / "Quirvel V" / "info.txt";
    fs::create_directories(marker.parent_path());
    scanner.ImportFavorites();
    EXPECT_TRUE(fs::exists(marker));
    const fs::path fav = fs::canonical(dir / "Quirvel V" / "User" / "user b" / "Fav");
    PresetDataId id;
    ASSERT_TRUE(ReadFactoryEditInfo(fav, id));
    EXPECT_TRUE(id.mIsFavorite);
    // The marker stops a second import.
    fs::remove(GetFactoryEditInfoPath(fav));
    scanner.ImportFavorites();
    EXPECT_FALSE(fs::exists(GetFactoryEditInfoPath(fav)));
    // Without favourites the import writes nothing and still leaves its marker.
    fs::remove(marker);
    model.Run("UPDATE Preset_Id SET favorite = 0");
    scanner.ImportFavorites();
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(GetFactoryEditInfoPath(fav)));
    // A marker whose status cannot be read (a link to itself) does not stop the import.
    fs::remove(marker);
    fs::create_symlink(marker.filename(), marker);
    model.Run("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Fav'");
    scanner.ImportFavorites();
    EXPECT_TRUE(fs::exists(GetFactoryEditInfoPath(fav)));
    fs::remove(marker);
    fs::remove(GetFactoryEditInfoPath(fav));
    model.Run("UPDATE Preset_Id SET favorite = 0");

    // An effect product lists only the packs of effect presets, of the chosen
    // variation when one is.
    model.Run("UPDATE Preset_Id SET instrument_key = 20, instrument_variation_key_id = 7 WHERE name = 'Plain'");
    const struct
    {
        int32_t variation;  // 0: none chosen
        int32_t factoryMode;
        std::vector<std::string> names;
    } effects[] = {
        {0, 1, {"User A"}},
        {0, 2, {"User A"}},
        {0, 0, {}},
        {7, 1, {"User A"}},
        {8, 1, {}},
    };
    for (const auto& e : effects) {
        const ScannerTestEffectBrowser effect(model, e.variation);
        EXPECT_EQ(effect.GetPackNamesForList(e.factoryMode), e.names) << e.variation << " " << e.factoryMode;
    }
}

// A favourite that only the database holds (the flag an earlier version kept
// in its rows) reaches the preset's companion file when the population runs,
// once per presets folder.
TEST_F(PresetDatabaseScannerTest, ThePopulationImportsTheDatabasesFavouritesOnce)
{
    const fs::path fav = fs::canonical(Write("Quirvel V", "Fav", "Bank", true));
    const fs::path marker = dir / "FactoryEdit" / "Quirvel V" / "info.txt";
    fs::create_directories(marker.parent_path());
    const fs::path info = GetFactoryEditInfoPath(fav);
    {
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        PathsAndStamps stamps;
        ASSERT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
        model.Run("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Fav'");
        ASSERT_FALSE(fs::exists(info));
        ASSERT_FALSE(fs::exists(marker));
        ASSERT_EQ(scanner.Initialize(false), Decision::Scan);
    }
    // The factory preset reads as liked, through its companion.
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(fav, id, 0));
    EXPECT_TRUE(id.mIsFavorite);
    EXPECT_TRUE(fs::exists(info));
    EXPECT_TRUE(fs::exists(marker));
    // The next start finds the marker: nothing is written again.
    fs::remove(info);
    {
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        ASSERT_EQ(scanner.Initialize(false), Decision::Scan);
    }
    EXPECT_FALSE(fs::exists(info));
}

TEST_F(PresetDatabaseScannerTest, TheBackgroundScanWritesOnItsOwnConnection)
{
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i)
        Write("Quirvel V", "Preset " + std::to_string(i), "Bank", false);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    ASSERT_EQ(scanner.Initialize(true), Decision::Scan);
    {
        // The message thread's connection holds a transaction that is rolled
        // back while the scan writes: none of the scan's rows may go with it.
        ScopedTransaction held(*model.GetDatabase());
        ASSERT_TRUE(held.IsActive());
        model.QueryInt("SELECT count(*) FROM Preset_Id");
        scanner.WaitForScan();
    }
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), kFiles);
    EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
}

TEST_F(PresetDatabaseScannerTest, ABackgroundScanWithoutAConnectionOfItsOwnWritesNothing)
{
    Write("Quirvel V", "Lead", "Bank", false);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    // The file's name now leads to a folder: the main connection keeps the
    // file it has open, the worker cannot open one.
    fs::rename(DatabasePath(), dir / "moved.db3");
    fs::create_directory(DatabasePath());
    PresetTest::LogCapture log;
    PresetDatabaseScanner scanner(model);
    ASSERT_EQ(scanner.Initialize(true), Decision::Scan);
    scanner.WaitForScan();
    EXPECT_FALSE(scanner.IsScanning());
    EXPECT_TRUE(log.Contains("The preset database is not populated: Failed to open/create database : " +
                             DatabasePath()));
    EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), 0);
    // The status stays taken, as by a scan that went away.
    std::string status;
    uint64_t stamp = 0;
    ASSERT_EQ(model.GetStatus(kDatabaseUpdateStatusKey, status, stamp), Database::kOk);
    EXPECT_EQ(status, "1");
}

// Only a whole unsigned decimal number is a stored save time; a file whose
// stored time is anything else is left alone (neither read nor rewritten).
TEST_F(PresetDatabaseScannerTest, AStoredSaveTimeThatIsNoWholeNumberLeavesTheFileAlone)
{
    const fs::path file = Write("Quirvel V", "Lead", "Bank", false);
    SetWriteTime(file, 1600000000);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    PathsAndStamps stamps;
    ASSERT_TRUE(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false));
    scanner.GetPathsAndStamps(stamps, PresetDatabaseScanner::kAllInstruments);
    ASSERT_EQ(stamps.size(), 1u);
    std::string& stored = stamps.begin()->second.saveTime;
    ASSERT_EQ(stored, "1600000000");
    struct Case
    {
        const char* text;
        bool reread;
    };
    const Case cases[] = {
        {"1600000000", false},
        {"1500000000", true},
        {"12abc", false},
        {"-5", false},
        {"", false},
        {" 1500000000", false},
        {"+1500000000", false},
        {"18446744073709551616", false},
    };
    for (const Case& c : cases) {
        stored = c.text;
        EXPECT_EQ(scanner.ProcessPresetsFiles(dir / "Quirvel V", stamps, "", false), c.reread) << '"' << c.text << '"';
    }
}

TEST_F(PresetDatabaseScannerTest, DestroyingTheScannerCancelsTheBackgroundScanAndWaitsForIt)
{
    constexpr int kFiles = 600;
    for (int i = 0; i < kFiles; ++i)
        Write("Quirvel V", "Preset " + std::to_string(i), "Bank", false);
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    {
        PresetDatabaseScanner scanner(model);
        ASSERT_EQ(scanner.Initialize(true), Decision::Scan);
    }
    // The scan has ended when the destructor returns: whole batches only,
    // and the status is back to "0".
    auto db = Reader();
    const int rows = Count(*db, "SELECT count(*) FROM Preset_Id");
    EXPECT_TRUE(rows == kFiles || rows % PresetDatabaseScanner::kBatchSize == 0) << rows;
    EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
    EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok");
    RecordProperty("rows_when_cancelled", rows);
    // The model's own connection goes on.
    EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), rows);
    // The next instance, starting at once, scans what the cancelled one
    // left, rather than taking it for a scan that has just ended.
    PresetDatabaseScanner next(model);
    if (rows < kFiles) {
        ASSERT_EQ(next.Initialize(true), Decision::Scan);
    }
    next.WaitForScan();
    EXPECT_EQ(model.QueryInt("SELECT count(*) FROM Preset_Id"), kFiles);
}

// Runs `body` in a child process and answers its exit code.
template <typename Body>
pid_t Fork(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

int ExitCode(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PresetDatabaseScannerTest, TwoProcessesOnOneFileScanOneAtATime)
{
    for (int i = 0; i < 40; ++i)
        Write("Quirvel V", "Preset " + std::to_string(i), "Bank", false);
    // Both children start together; neither opens the file before the fork.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const auto child = [&] {
        char go = 0;
        if (::read(ready[0], &go, 1) != 1)
            return 98;
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        const Decision decision = scanner.Initialize(true);
        scanner.WaitForScan();
        return decision == Decision::Scan ? 1 : 2;
    };
    const pid_t first = Fork(child);
    const pid_t second = Fork(child);
    ASSERT_EQ(::write(ready[1], "gg", 2), 2);
    const int a = ExitCode(first);
    const int b = ExitCode(second);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ((std::vector<int>{std::min(a, b), std::max(a, b)}), (std::vector<int>{1, 2}));
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 40);
    EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
}

TEST_F(PresetDatabaseScannerTest, AScanKilledMidwayLeavesWholeBatchesOnly)
{
    constexpr int kFiles = 1200;
    for (int i = 0; i < kFiles; ++i)
        Write("Quirvel V", "Preset " + std::to_string(i), "Bank", false);
    {
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    }
    const pid_t pid = Fork([&] {
        PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        scanner.PopulateDatabase();
        return 0;
    });
    {
        auto db = Reader();
        // Kill it once its first batches are in.
        Korvane::TestSupport::WaitFor([&] { return Count(*db, "SELECT count(*) FROM Preset_Id") > 0; },
                                      std::chrono::milliseconds(60000));
    }
    ::kill(pid, SIGKILL);
    ExitCode(pid);
    auto db = Reader();
    EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok");
    const int rows = Count(*db, "SELECT count(*) FROM Preset_Id");
    EXPECT_TRUE(rows == kFiles || rows % PresetDatabaseScanner::kBatchSize == 0) << rows;
    RecordProperty("rows_when_killed", rows);
    // Every row that is there is whole: its characteristic link came with it.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Characteristics"), rows);
}

}  // namespace
