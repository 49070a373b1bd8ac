// The schema's version check and the opening of damaged files, over real
// database files in temporary folders read back through a second connection.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseSchema.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "PresetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::Database;
using Korvane::JuceKorvaneLib::PresetBrowserModel;
namespace Schema = Korvane::JuceKorvaneLib::PresetDatabaseSchema;

// Gives each test a folder of its own and a database path inside it. SetUp creates no database
// file, so the first open in a test decides what lies at that path. The helpers take the
// connection as an argument and so work alike on the model's own database and on a second
// connection.
class PresetDatabaseSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name and the process id together form the folder name, so tests run at the
        // same time in separate processes do not meet in one folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("qv-schema-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Process ids come round again; what an earlier run left under the same name would
        // otherwise be opened as an existing database.
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "db.db3").string();
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn into a test failure here.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static int Count(Database& db, const std::string& sql) { return db.ExecuteInt(sql); }
    static int Tables(Database& db)
    {
        return Count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    }
    static int Indexes(Database& db)
    {
        // SQLite names the indexes it makes for UNIQUE constraints sqlite_autoindex_..., so the
        // filter leaves just those made by CREATE INDEX.
        return Count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'");
    }
    // Returns the first non-empty text of the result. On a sound database integrity_check gives
    // the single row "ok", otherwise rows that describe problems. With no row at all the result is
    // empty, which also fails a comparison with "ok".
    static std::string Check(Database& db, const char* pragma)
    {
        std::string first;
        db.Execute(pragma, {}, [&first](const Database::Row& row) {
            if (first.empty())
                first = row.GetText(0);
            return true;
        });
        return first;
    }
    // Lists the files whose names begin with "db.db3.damaged-"; rfind with position 0 can match
    // only at the start. The database itself and its "-wal" and "-shm" companions are therefore
    // not counted. Directory order is unspecified, so only the number of entries, or a sole entry,
    // can be relied on.
    std::vector<fs::path> MovedAside() const
    {
        std::vector<fs::path> moved;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("db.db3.damaged-", 0) == 0)
                moved.push_back(entry.path());
        return moved;
    }

    fs::path folder;
    std::string path;
};

// Each case prepares a file over a plain connection, lets a model open and close it, then reads
// the outcome over a new connection. Version 0 is filled up around existing rows, 50 is rebuilt
// without its old tables, 51 is kept even with a single table, 52 is left alone, and 51 without
// tables is filled like a new file.
TEST_F(PresetDatabaseSchemaTest, TheVersionCheckCreatesRebuildsOrKeepsTheFile)
{
    struct Case
    {
        const char* name;
        const char* setup;  // run before the check; null: no file at all
        int version;        // expected afterwards
        int tables;
        int indexes;
        const char* probe;  // a count read afterwards
        int probeCount;
    };
    const std::string full = std::to_string(Schema::kTableCount);
    // In the "version 0 with tables" case Preset_Tags already exists, and its CREATE has no IF NOT
    // EXISTS. The full table count is still expected, so one failing statement must not stop the
    // ones after it.
    const Case cases[] = {
        {"new file", nullptr, 51, Schema::kTableCount, Schema::kIndexCount, "SELECT count(*) FROM Booleans", 2},
        {"version 0 with tables",
         "CREATE TABLE Packs (key_id INTEGER PRIMARY KEY, name TEXT NOT NULL, factory INTEGER DEFAULT 0);"
         "INSERT INTO Packs (name) VALUES ('Kept'); CREATE TABLE Preset_Tags (a INTEGER);",
         51, Schema::kTableCount, Schema::kIndexCount, "SELECT count(*) FROM Packs WHERE name = 'Kept'", 1},
        {"version 50 with rows",
         "CREATE TABLE Packs (name TEXT); INSERT INTO Packs VALUES ('Old'); CREATE TABLE Legacy (a);"
         "PRAGMA user_version = 50;",
         51, Schema::kTableCount, Schema::kIndexCount,
         "SELECT count(*) FROM sqlite_master WHERE name = 'Legacy'", 0},
        {"version 51 with rows",
         "CREATE TABLE Packs (name TEXT); INSERT INTO Packs VALUES ('Mine'); PRAGMA user_version = 51;", 51, 1, 0,
         "SELECT count(*) FROM Packs WHERE name = 'Mine'", 1},
        {"version 52", "CREATE TABLE Future (a); PRAGMA user_version = 52;", 52, 1, 0,
         "SELECT count(*) FROM Future", 0},
        {"version 51 without tables", "PRAGMA user_version = 51;", 51, Schema::kTableCount, Schema::kIndexCount,
         "SELECT count(*) FROM Booleans", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. A leftover "-wal" belongs to the previous database and must
        // not be found beside the next one. Removing a file that is not there is no error.
        fs::remove(path);
        fs::remove(path + "-wal");
        fs::remove(path + "-shm");
        if (c.setup != nullptr) {
            Database setup(path);
            // Several setups hold more than one statement, so this relies on Execute running the
            // whole text and not just its first statement.
            ASSERT_EQ(setup.Execute(c.setup), Database::kOk);
        }
        {
            // Building the model runs the version check; the braces close it again before the
            // second connection reads the file.
            PresetBrowserModel model(path, {});
        }
        Database second(path);
        EXPECT_EQ(second.ExecuteInt("PRAGMA user_version"), c.version);
        EXPECT_EQ(Tables(second), c.tables);
        EXPECT_EQ(Indexes(second), c.indexes);
        EXPECT_EQ(Count(second, c.probe), c.probeCount) << c.probe;
        EXPECT_EQ(Check(second, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F(PresetDatabaseSchemaTest, TheCreatedTablesCarryTheirKeysDefaultsAndConstraints)
{
    PresetBrowserModel model(path, {});
    ASSERT_TRUE(model.IsOpen());
    model.CreateTables();  // a second run changes nothing
    Database& db = *model.GetDatabase();
    EXPECT_EQ(Tables(db), Schema::kTableCount);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM Booleans"), 2);

    // Keys are given by the rows' ids; a pack and its factory flag are unique.
    ASSERT_EQ(db.Execute("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, 1)", {std::string("Factory")}), 0);
    // The same name and flag again: OR IGNORE drops the row yet still reports 0. The next insert
    // differs in its flag and is stored, which leaves ("Factory", 1) and ("Factory", 0), two rows
    // with the ids 1 and 2.
    ASSERT_EQ(db.Execute("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, 1)", {std::string("Factory")}), 0);
    ASSERT_EQ(db.Execute("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, 0)", {std::string("Factory")}), 0);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM Packs"), 2);
    EXPECT_EQ(Count(db, "SELECT max(key_id) FROM Packs"), 2);

    // A preset row takes the documented defaults for what its writer leaves out.
    ASSERT_EQ(db.Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('A', 5, 1, 1, '/p/a.qvpreset', '0')"),
              0);
    std::vector<std::string> row;
    // All values are compared as text, so the form counts too: rating must read "0.0", not "0".
    db.Execute("SELECT key_id, featured_idx, instrument_variation_key_id, instrument_variation_part1_key_id, "
               "instrument_variation_part2_key_id, rating, comment, time_last_open, hide_in_browser FROM Preset_Id",
               {}, [&row](const Database::Row& r) {
                   for (int i = 0; i < r.ColumnCount(); ++i)
                       row.push_back(r.GetText(i));
                   return true;
               });
    EXPECT_EQ(row, (std::vector<std::string>{"1", "10000", "1", "1", "1", "0.0", "", "0", "0"}));
    // The file path is unique.
    EXPECT_NE(db.Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('B', 5, 1, 1, '/p/a.qvpreset', '0')"),
              0);
    // Index names are unique within a database, so seven matches mean that each of the seven
    // listed names exists.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('presetkey_productid', "
                        "'pid_instkey', 'pack_name', 'charac_name', 'pid_instkey1', 'pid_instkey2', "
                        "'charac_type_name')"),
              Schema::kIndexCount);
    // SQLite keeps the text of each CREATE statement in sqlite_master, which is why a constraint
    // can be looked up by its name.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%CONSTRAINT uc_Pack UNIQUE%'"), 1);
}

TEST_F(PresetDatabaseSchemaTest, TheTablesAreCreatedAndLoggedInTheirOrder)
{
    // The capture and the debug level must be in place before the model is built, because the
    // tables are created and logged during its construction.
    PresetTest::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("database", kLogDebug);
    PresetBrowserModel model(path, {});
    ASSERT_TRUE(model.IsOpen());
    Database& db = *model.GetDatabase();
    std::vector<std::string> created;
    // In a fresh file the rowid order of sqlite_master is the order of creation. SQLite's own
    // tables are not filtered out here, so a sqlite_sequence table, which AUTOINCREMENT would
    // bring, would break the comparison.
    db.Execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", {},
               [&created](const Database::Row& row) {
                   created.push_back(row.GetText(0));
                   return true;
               });
    const std::vector<std::string> expected{
        "Status", "Booleans", "Characteristics_Types", "Characteristics", "Instruments", "Types", "Types_V2",
        "Subtypes_V2", "Packs", "Sound_Designers", "Artists", "Preset_Id", "Preset_Characteristics", "Variations",
        "Playlists", "Preset_Playlists", "Preset_ProductIds", "Purchasable_Packs", "Purchasable_Packs_Preview",
        "Purchasable_Packs_Presets", "Genres", "SubGenres", "Purchasable_Packs_SubGenres", "Demo_Songs",
        "Purchasable_Packs_DemoSongs", "Preset_Metadata", "Tags", "Preset_Tags", "Tags_V2", "Preset_Tags_V2",
        "Playlists_V2", "Playlist_Songs", "Playlist_Presets", "Featured", "Descriptions",
        "Preset_Recommendation_Coords", "Preset_Recommendation_Names", "Preset_Classification_Classes"};
    EXPECT_EQ(created, expected);
    // Each table's line names it; the playlist songs' line says "Songs".
    std::vector<std::string> logged;
    for (const std::string& line : log.Lines()) {
        const auto at = line.find("Creating table ");
        if (at == std::string::npos)
            continue;
        // "Creating table " is 15 characters long, so the rest starts at the table's name, and the
        // name ends at " : ". Without that separator the whole rest of the line is taken and the
        // comparison fails.
        const std::string rest = line.substr(at + 15);
        logged.push_back(rest.substr(0, rest.find(" : ")));
    }
    std::vector<std::string> names = expected;
    // Index 31 is Playlist_Songs, the 32nd table.
    names[31] = "Songs";
    EXPECT_EQ(logged, names);
}

TEST_F(PresetDatabaseSchemaTest, TheQueryPiecesJoinIntoStatementsTheSchemaAccepts)
{
    namespace Q = Korvane::JuceKorvaneLib::PresetListQuery;
    PresetBrowserModel model(path, {});
    ASSERT_TRUE(model.IsOpen());
    Database& db = *model.GetDatabase();
    // every piece carries its own blanks and the aliases agree across pieces
    const std::string joins = Q::PresetListJoins() + "66" + Q::kAvailabilityJoin + Q::kTagsJoin + Q::kMetadataJoin +
                              " WHERE " + Q::kVisiblePresets;
    // The tables hold no presets yet, so this checks that the joined texts parse and that their
    // tables, columns and aliases resolve. The "66" in the joins is the instrument key that the
    // join text expects right after it; the fourth statement gets an empty bracketed list in the
    // same way.
    const std::string statements[] = {
        Q::PresetListHead() + Q::kFromPresets + joins + " ORDER BY is_allowed.value",
        std::string(Q::kInstrumentQueryHead) + Q::kFromPresets + joins,
        Q::PresetsQuery() + Q::kAvailabilityJoin + " WHERE " + Q::kVisiblePresets,
        std::string(Q::kCharacteristicsOfPresets) + "()",
        Q::kPackCount,
        Q::kNewPackCount,
        std::string(Q::kNewPackCount) + " AND pp.is_free=1"};
    for (const std::string& sql : statements)
        EXPECT_EQ(db.Execute(sql), Database::kOk) << sql;
    // the join chain needs its instrument key
    EXPECT_NE(db.Execute(Q::PresetListHead() + Q::kFromPresets + Q::PresetListJoins()), Database::kOk);
    EXPECT_EQ(Count(db, Q::kPackCount), 0);
    // Product 7 is listed for two instruments but counts once, so the packs are 7, 8 and 9. New
    // are 7 and 8, and of these only 8 is free; 9 is free but not new.
    ASSERT_EQ(db.Execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description, is_new, "
                         "is_free) VALUES (7, 1, 'a', '', '', 1, 0), (7, 2, 'a', '', '', 1, 0), "
                         "(8, 1, 'b', '', '', 1, 1), (9, 1, 'c', '', '', 0, 1)"),
              Database::kOk);
    EXPECT_EQ(Count(db, Q::kPackCount), 3);
    EXPECT_EQ(Count(db, Q::kNewPackCount), 2);
    EXPECT_EQ(Count(db, std::string(Q::kNewPackCount) + " AND pp.is_free=1"), 1);
}

TEST_F(PresetDatabaseSchemaTest, ADamagedFileIsMovedAsideAndAFreshOneTakesItsPlace)
{
    struct Case
    {
        const char* name;
        bool truncated;  // else random bytes
    };
    const Case cases[] = {{"random bytes", false}, {"truncated database", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file moved aside in the previous case lies in this folder too and would make the
        // count of moved files 2.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        if (c.truncated) {
            {
                PresetBrowserModel model(path, {});
                Database& db = *model.GetDatabase();
                db.Execute("PRAGMA journal_mode=DELETE");  // everything into the main file
                // The names alone come to more than 80,000 bytes, so cutting the file in half
                // takes away pages in use. The appended number keeps each name distinct for the
                // unique constraint on packs.
                for (int i = 0; i < 400; ++i)
                    db.Execute("INSERT INTO Packs (name) VALUES (?)", {std::string(200, 'a') + std::to_string(i)});
            }
            // The header at the start of the file survives the cut, so unlike the random bytes
            // this file still looks like a SQLite database at first sight.
            fs::resize_file(path, fs::file_size(path) / 2);
            std::error_code ignored;
            fs::remove(path + "-wal", ignored);
            fs::remove(path + "-shm", ignored);
        } else {
            // The fixed seed yields the same 8192 bytes on every run.
            std::mt19937 random(7);
            std::ofstream out(path, std::ios::binary);
            for (int i = 0; i < 8192; ++i)
                out.put(static_cast<char>(random() & 0xff));
        }
        // Taken before the model opens the path, since afterwards a different file lies there.
        const auto originalSize = fs::file_size(path);

        {
            PresetBrowserModel model(path, {});
            ASSERT_TRUE(model.IsOpen());
            EXPECT_EQ(Tables(*model.GetDatabase()), Schema::kTableCount);
        }

        const auto moved = MovedAside();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(fs::file_size(moved[0]), originalSize);  // kept as it was for a look later
        Database second(path);
        EXPECT_EQ(Check(second, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(second.ExecuteInt("PRAGMA user_version"), Schema::kVersion);
        // None of the 400 packs is carried over into the new file.
        EXPECT_EQ(Count(second, "SELECT count(*) FROM Packs"), 0);
    }
}

TEST_F(PresetDatabaseSchemaTest, ASoundFileIsOpenedAsItIsAndAFolderWithoutRightsGivesNoDatabase)
{
    {
        PresetBrowserModel model(path, {});
        model.GetDatabase()->Execute("INSERT INTO Packs (name) VALUES ('Kept')");
    }
    // Calls the opening step directly, without a model, on a file that already has its tables and
    // one row.
    auto db = Schema::OpenOrRebuild(path);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Packs WHERE name = 'Kept'"), 1);
    EXPECT_TRUE(MovedAside().empty());

    // The folder "missing" does not exist. SQLite creates a database file but not the folders
    // above it, so the open fails and no database is returned.
    EXPECT_EQ(Schema::OpenOrRebuild((folder / "missing" / "db.db3").string()), nullptr);
}

}  // namespace

namespace {

// Numbers (from 1) of the statements that fail on a database that has them.
std::vector<int> FailingStatements(Database& db)
{
    std::vector<int> failed;
    const std::vector<std::string>& texts = Schema::TableStatements();
    // Goes on after a failure so that the whole list is reported. Running it also changes the
    // database: on an empty file the first pass creates the tables. Index 17 is reported as 18.
    for (size_t n = 0; n < texts.size(); ++n)
        if (db.Execute(texts[n]) != Database::kOk)
            failed.push_back(static_cast<int>(n + 1));
    return failed;
}

// Sorted and with repeats kept, so rows inserted twice would show as 0, 0, 1, 1.
std::vector<int> Booleans(Database& db)
{
    std::vector<int> values;
    db.Execute("SELECT value FROM Booleans ORDER BY value", {},
               [&values](const Database::Row& row) {
                   values.push_back(static_cast<int>(row.GetInt(0)));
                   return true;
               });
    return values;
}

} // namespace

TEST_F(PresetDatabaseSchemaTest, TheTableTextsRunOnAnEmptyFileAndOnlyThePlainCreatesFailTheSecondTime)
{
    // A plain connection creates no tables, unlike a model, so the statements meet an empty
    // database.
    Database db(path);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(Count(db, Schema::kEmptyDatabaseQuery), 0);
    ASSERT_EQ(Schema::TableStatements().size(), static_cast<size_t>(Schema::kTableCount));

    // This call does the creating that the checks below depend on; the second call then runs the
    // same texts against existing tables.
    EXPECT_EQ(FailingStatements(db), std::vector<int>{});
    EXPECT_EQ(Count(db, Schema::kEmptyDatabaseQuery), Schema::kTableCount);
    EXPECT_EQ(Booleans(db), (std::vector<int>{0, 1}));

    // the sound store's catalogue and the older tag links have no "IF NOT EXISTS"
    EXPECT_EQ(FailingStatements(db), (std::vector<int>{18, 19, 20, 21, 22, 23, 24, 25, 28}));
    // The statement for Booleans succeeds again on the second pass but must not add its two rows
    // once more.
    EXPECT_EQ(Booleans(db), (std::vector<int>{0, 1}));
    EXPECT_EQ(Count(db, Schema::kEmptyDatabaseQuery), Schema::kTableCount);

    // names in single quotes are table names like the others
    for (const char* table : {"Purchasable_Packs_Presets", "Purchasable_Packs_SubGenres", "Demo_Songs",
                              "Purchasable_Packs_DemoSongs"})
        EXPECT_EQ(Count(db, std::string("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '") +
                                table + "'"),
                  1)
            << table;
}

TEST_F(PresetDatabaseSchemaTest, ThePresetRowsTakeTheirDefaultsFromTheAssembledText)
{
    PresetBrowserModel model(path, {});
    ASSERT_TRUE(model.IsOpen());
    Database& db = *model.GetDatabase();
    // Index 11 is the twelfth statement, the one that creates Preset_Id.
    const std::string& text = Schema::TableStatements()[11];
    // Pins the layout of the text put together from pieces: a piece lost or repeated along with
    // its tabs changes the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 9);
    // a row that gives only the required columns
    ASSERT_EQ(db.Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('a', 66, 1, 1, '/a', '0')"),
              Database::kOk);
    // The table holds just the one row, so each query below reads that row's value.
    EXPECT_EQ(Count(db, "SELECT instrument_variation_key_id FROM Preset_Id"), 1);
    EXPECT_EQ(Count(db, "SELECT featured_idx FROM Preset_Id"), 10000);
    EXPECT_EQ(Count(db, "SELECT instrument_variation_part1_key_id FROM Preset_Id"), 1);
    EXPECT_EQ(Count(db, "SELECT instrument_variation_part2_key_id FROM Preset_Id"), 1);
    EXPECT_EQ(Count(db, "SELECT mode FROM Preset_Id"), 0);
}
