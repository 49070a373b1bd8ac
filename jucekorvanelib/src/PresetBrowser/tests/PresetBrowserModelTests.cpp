// The preset database model over real database files in temporary presets
// folders holding preset files written by the preset writer; every result is
// read back through a second connection of its own.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetRowReaders.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using PresetTest::TempDir;

// The preset tests' log capture, with the database channel's notices too.
class LogCapture : public PresetTest::LogCapture
{
public:
    // The base class is constructed before this body runs, so the level set here holds even where
    // the base sets levels itself. A capture has to exist before the call whose log lines a test
    // looks for.
    LogCapture() { ::CLog::GetInstance().SetCategoryLevel("database", kLogDebug); }
};

// Builds a complete preset, with at least one product id, one metadata pair and one
// characteristic, so that writing it puts rows in the main table and in the dependent ones. A test
// then changes just the fields it is about.
PresetData MakePreset(const std::string& name, const std::string& pack, bool factory = false)
{
    PresetData data;
    data.mId.mName = name;
    data.mId.mPack = pack;
    data.mId.mIsFactory = factory;
    // The number under which the tests find "Quirvel V" in the Instruments table.
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mVariationIndex = 0;
    data.mId.mSoundDesigner = "Designer";
    data.mId.mType = "Bass";
    data.mId.mSubtype = "Sub";
    data.mId.mProductIds = {66, 12};
    data.mId.mMetadata = {{"tempo", "120"}};
    data.mId.mCharacteristics = {{"Timbre", {"Warm", "Dark"}}};
    data.mParameters["Cutoff"] = 0.5f;
    return data;
}

// Keeps the temporary folder and the helpers, not a model: each body opens its own, some of them
// twice on one file. Results are read with plain SQL through a second connection, so a value that
// exists only inside the model, or was not committed, does not pass.
class PresetBrowserModelTest : public ::testing::Test
{
protected:
    std::string DatabasePath() const { return (dir / "db.db3").string(); }
    // A preset file in the product folder, as the preset writer saves it.
    std::string WritePresetFile(const PresetData& data)
    {
        // The path is derived from the identity, so presets written with different names get files
        // of their own. The factory flag takes part in it too.
        const fs::path path = GetPresetFilePath(data.mId, dir / "Quirvel V", data.mId.mIsFactory);
        EXPECT_TRUE(PresetData::WritePresetFile(path, data));
        return path.string();
    }
    // A second connection on the same file.
    std::unique_ptr<Database> Reader() const { return std::make_unique<Database>(DatabasePath()); }
    // Gives the first column of the last row. A statement that fails and one without rows both
    // leave the text empty, so an expected value should not be empty unless that is meant.
    static std::string Text(Database& db, const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        std::string last;
        db.Execute(sql, values, [&last](const Database::Row& row) {
            last = row.GetText(0);
            return true;
        });
        return last;
    }
    // ExecuteInt gives 0 when there is no row, which is also what an empty table counts.
    static int Count(Database& db, const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        return db.ExecuteInt(sql, values);
    }

    // A member, so it outlives the models and connections that a test body declares.
    TempDir dir;
};

// Writes the same awkward text into all name fields of a preset, looks it up through the model,
// and then follows each foreign key by SQL to the table that holds the name.
TEST_F(PresetBrowserModelTest, HostileNamesAreStoredAndFoundUnchanged)
{
    // Together the names hold an apostrophe, both LIKE wildcards, a statement end, double quotes
    // and a backslash.
    const std::vector<std::string> names = {"Rock 'n' Roll", "100% Wet", "snake_case", "'; DROP TABLE Packs; --",
                                            "Quote\"s and \\back"};
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    ASSERT_TRUE(model.IsOpen());
    // The keys are needed again when the rows are read back; until then the size of the map also
    // numbers the preset files, from "File 0" on.
    std::map<std::string, int64_t> keys;
    for (const std::string& name : names) {
        // The file has a plain name; the identity given to the model carries
        // the hostile texts everywhere.
        const std::string path = WritePresetFile(MakePreset("File " + std::to_string(keys.size()), "Files"));
        PresetData data = MakePreset(name, name);
        data.mId.mSoundDesigner = name;
        data.mId.mArtist = name;
        data.mId.mType = name;
        data.mId.mSubtype = name;
        data.mId.mComment = name;
        data.mId.mMetadata = {{name, name}};
        data.mId.mCharacteristics = {{name, {name}}};
        keys[name] = model.WritePreset(data.mId, path, 1234);
        // A real key is above 0, and 0 is the answer to a write that failed.
        EXPECT_GT(keys[name], 0) << name;
        EXPECT_TRUE(model.PresetNameExists(data.mId, true)) << name;
        // The file is recorded in its canonical form with generic separators, so the expected path
        // is converted in the same way before comparing.
        EXPECT_EQ(model.FindPresetFilePath(data.mId, true), fs::canonical(path).generic_string()) << name;
        EXPECT_EQ(model.GetPackKey(name, false), std::to_string(Count(*model.GetDatabase(),
                  "SELECT key_id FROM Packs WHERE name = ?", {name}))) << name;
    }
    // "%" and "_" are no wildcards: a name that only they would match is absent.
    PresetDataId lookalike = MakePreset("100x Wet", "100% Wet").mId;
    EXPECT_FALSE(model.PresetNameExists(lookalike, false));

    auto db = Reader();
    EXPECT_EQ(Text(*db, "PRAGMA integrity_check"), "ok");
    // If a name had been run as SQL, its DROP TABLE would show in this count. The number follows
    // the schema and changes with each table added to it or removed.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), 38);
    for (const std::string& name : names) {
        const std::string key = std::to_string(keys[name]);
        // The key is bound and not put into the SQL, and one vector serves the queries below.
        const std::vector<Database::Value> byKey{Database::Value{keys[name]}};
        EXPECT_EQ(Text(*db, "SELECT name FROM Preset_Id WHERE key_id = ?", byKey), name);
        EXPECT_EQ(Text(*db, "SELECT comment FROM Preset_Id WHERE key_id = ?", byKey), name);
        // Preset_Id stores the key of the pack row, not its name, hence the join; designer,
        // artist, type and subtype work the same way.
        EXPECT_EQ(Text(*db, "SELECT p.name FROM Packs p JOIN Preset_Id pi ON pi.pack = p.key_id WHERE pi.key_id = ?", byKey), name);
        EXPECT_EQ(Text(*db, "SELECT sd.name FROM Sound_Designers sd JOIN Preset_Id pi ON pi.sound_designer = sd.key_id WHERE pi.key_id = ?", byKey), name);
        EXPECT_EQ(Text(*db, "SELECT a.name FROM Artists a JOIN Preset_Id pi ON pi.artist = a.key_id WHERE pi.key_id = ?", byKey), name);
        EXPECT_EQ(Text(*db, "SELECT t.name FROM Types_V2 t JOIN Preset_Id pi ON pi.type_v2 = t.key_id WHERE pi.key_id = ?", byKey), name);
        EXPECT_EQ(Text(*db, "SELECT st.name FROM Subtypes_V2 st JOIN Preset_Id pi ON pi.subtype_v2 = st.key_id WHERE pi.key_id = ?", byKey), name);
        EXPECT_EQ(Text(*db, "SELECT value FROM Preset_Metadata WHERE preset_key = ? AND name = ?", {byKey[0], name}), name);
        EXPECT_EQ(Text(*db, "SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id "
                            "JOIN Characteristics_Types ct ON ct.key_id = c.type_key WHERE pc.preset_key = ? AND ct.name = ?",
                       {byKey[0], name}), name);
    }
}

// Writes one preset twice with changed content. The row must be updated in place, because other
// tables refer to its key, and the lists that belong to it must be replaced and not extended.
TEST_F(PresetBrowserModelTest, WritingAPresetTwiceKeepsItsKeyAndItsStoredHiddenFlag)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetData data = MakePreset("Lead", "Bank");
    // Both writes pass this same canonical text as the path.
    const std::string path = fs::canonical(WritePresetFile(data)).generic_string();
    // The last argument hides the preset; the second write passes false there.
    const int64_t first = model.WritePreset(data.mId, path, 100, true);
    data.mId.mIsFavorite = true;
    data.mId.mComment = "second";
    data.mId.mProductIds = {66};
    data.mId.mMetadata = {{"key", "C"}};
    data.mId.mCharacteristics = {{"Timbre", {"Bright"}}};
    const int64_t second = model.WritePreset(data.mId, path, 200, false);
    EXPECT_EQ(first, second);

    auto db = Reader();
    const std::vector<Database::Value> key{Database::Value{first}};
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 1);
    // The leading 1 is the hidden flag from the first write, which the later false did not clear.
    // Favorite, comment and save time come from the second write.
    EXPECT_EQ(Text(*db, "SELECT hide_in_browser || ',' || favorite || ',' || comment || ',' || time_last_save FROM Preset_Id WHERE key_id = ?", key),
              "1,1,second,200");
    // The first write stored 66 and 12. A result of "66" alone shows that the old rows were
    // removed before the new one was added; metadata and characteristics are checked in the same
    // way.
    EXPECT_EQ(Text(*db, "SELECT group_concat(product_id) FROM Preset_ProductIds WHERE preset_key = ?", key), "66");
    EXPECT_EQ(Text(*db, "SELECT group_concat(name || '=' || value) FROM Preset_Metadata WHERE preset_key = ?", key), "key=C");
    EXPECT_EQ(Text(*db, "SELECT group_concat(c.name) FROM Characteristics c JOIN Preset_Characteristics pc "
                        "ON pc.characteristic_key = c.key_id WHERE pc.preset_key = ?", key), "Bright");
}

// Deletes one user and one factory preset, then cleans up. The link rows have to go with the
// presets, the shared rows once nothing refers to them, and factory packs as well as tags have to
// stay.
TEST_F(PresetBrowserModelTest, DeletingPresetsLeavesNoDependentRowsAndCleansUserPacksOnly)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetData user = MakePreset("Mine", "My Pack");
    PresetData factory = MakePreset("Theirs", "Factory Pack", true);
    const int64_t userKey = model.WritePreset(user.mId, WritePresetFile(user), 1);
    const int64_t factoryKey = model.WritePreset(factory.mId, WritePresetFile(factory), 1);
    model.GetDatabase()->Execute("INSERT INTO Tags_V2 (name, display_name) VALUES ('Red', 'Red')");
    // Refers to tag key 1, the key that the first row of an empty table receives.
    model.GetDatabase()->Execute("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES (" +
                                 std::to_string(userKey) + ", 1, '0')");
    model.DeletePreset(userKey, true);
    model.DeletePreset(factoryKey, true);
    // Runs after both deletions, since the shared rows count as referenced while a preset still
    // points to them.
    model.DeleteUnreferencedRows(true);

    auto db = Reader();
    for (const char* table : {"Preset_Characteristics", "Preset_Metadata", "Preset_ProductIds", "Preset_Tags_V2"})
        EXPECT_EQ(Count(*db, std::string("SELECT count(*) FROM ") + table + " WHERE preset_key IN (?, ?)",
                        {Database::Value{userKey}, Database::Value{factoryKey}}), 0) << table;
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Id"), 0);
    // "My Pack" went with its last preset, while "Factory Pack" stays although it is empty now.
    EXPECT_EQ(Text(*db, "SELECT group_concat(name) FROM Packs"), "Factory Pack");
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Sound_Designers"), 0);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Characteristics"), 0);
    // The link between preset and tag is gone, but the tag itself remains available.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Tags_V2"), 1);
}

// Makes a write fail in the middle, first for a new preset and then for an existing one. In both
// cases the database must look as if the write had not been started.
TEST_F(PresetBrowserModelTest, AFailedPresetWriteLeavesNoPartOfItsRows)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    PresetData data = MakePreset("Lead", "Bank");
    const std::string path = WritePresetFile(data);
    // A trigger refuses the metadata rows: the whole preset must stay out.
    model.GetDatabase()->Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Preset_Metadata BEGIN SELECT RAISE(ABORT, 'refused'); END");
    LogCapture log;
    // The failure is reported as key 0 and not as an exception.
    EXPECT_EQ(model.WritePreset(data.mId, path, 1), 0);
    auto db = Reader();
    // These tables hold what belongs to the preset besides its metadata. A count of 0 shows that
    // those rows were taken back together with the refused one.
    for (const char* table : {"Preset_Id", "Packs", "Sound_Designers", "Types_V2", "Preset_ProductIds", "Characteristics"})
        EXPECT_EQ(Count(*db, std::string("SELECT count(*) FROM ") + table), 0) << table;

    // An update that fails keeps the row as it was, its save time with it,
    // so that the next scan finds the file changed and writes it again
    // (committing the rest would leave a row that says it is up to date
    // without its metadata).
    model.GetDatabase()->Execute("DROP TRIGGER refuse");
    data.mId.mMetadata = {{"key", "C"}};
    data.mId.mComment = "first";
    // With the trigger gone the write succeeds and sets the state that the failed update has to
    // leave alone.
    const int64_t key = model.WritePreset(data.mId, path, 100);
    ASSERT_GT(key, 0);
    model.GetDatabase()->Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Preset_Metadata BEGIN SELECT RAISE(ABORT, 'refused'); END");
    data.mId.mComment = "second";
    data.mId.mMetadata = {{"key", "D"}};
    EXPECT_EQ(model.WritePreset(data.mId, path, 200), 0);
    const std::vector<Database::Value> byKey{Database::Value{key}};
    // Neither "second" nor 200 was kept. The save time matters most here, since it is what a scan
    // compares with the file.
    EXPECT_EQ(Text(*db, "SELECT comment || ',' || time_last_save FROM Preset_Id WHERE key_id = ?", byKey), "first,100");
    // The old pair is still present, so whatever the update had done to the metadata before the
    // refusal was undone too.
    EXPECT_EQ(Text(*db, "SELECT group_concat(name || '=' || value) FROM Preset_Metadata WHERE preset_key = ?", byKey),
              "key=C");
}

// Tries the row readers one by one on small hand-made tables: flags, keys by name, and
// characteristics by name and group. A key that cannot be converted must stop the statement and
// leave the reason in the record.
TEST_F(PresetBrowserModelTest, RowReadersConvertFlagsAndStopAtAKeyThatIsNoNumber)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    Database& db = *model.GetDatabase();
    db.Execute("INSERT INTO Packs (key_id, name) VALUES (1, 'p')");
    // The hidden flag is true for any value other than 0, hence the case with 2.
    for (const auto& [hidden, expected] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}}) {
        // Leaves one row for the path '/x' in each turn, so the record cannot come from the turn
        // before.
        db.Execute("DELETE FROM Preset_Id");
        db.Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, time_last_save, "
                   "hide_in_browser) VALUES ('n', 66, 0, 1, '/x', '0', ?)", {Database::Value{int64_t{hidden}}});
        // A new record for each turn, which makes the check that its key is filled meaningful.
        PresetRowReaders::PresetIdAndHidden record;
        PresetRowReaders::RunRows(db, "SELECT key_id, hide_in_browser FROM Preset_Id WHERE file_path=?",
                                  {std::string("/x")}, &PresetRowReaders::ReadPresetIdAndHidden, &record,
                                  &record.rowError);
        EXPECT_FALSE(record.keyId.empty());
        EXPECT_EQ(record.hidden, expected) << hidden;
    }

    db.Execute("INSERT INTO Types (key_id, name) VALUES (1, 'A')");
    db.Execute("INSERT INTO Types (key_id, name) VALUES (2, 'B')");
    // The key column is declared as text so that it can hold the 'x' that a reader has to refuse.
    db.Execute("CREATE TABLE Odd (name TEXT, key_id TEXT)");
    db.Execute("INSERT INTO Odd VALUES ('A', '1'), ('B', '2'), ('C', 'x'), ('D', '4')");
    LogCapture log;
    PresetRowReaders::NameToKeyId names;
    // The rows come in the order of their names. A and B are stored, C with its 'x' stops the
    // statement, and D is not reached although its key 4 would be valid. That is why the map below
    // has two entries and the result is not kOk.
    EXPECT_NE(PresetRowReaders::RunRows(db, "SELECT name, key_id FROM Odd ORDER BY name", {},
                                        &PresetRowReaders::ReadNameToKeyId, &names, &names.rowError),
              Database::kOk);
    EXPECT_EQ(names.keys, (std::map<std::string, int32_t>{{"A", 1}, {"B", 2}}));
    EXPECT_EQ(names.rowError.error, "invalid stoi argument");
    EXPECT_TRUE(log.Contains("[execute] PREVIOUS CMD THROW"));
    // The largest 32-bit integer still converts; one more is refused instead of wrapping to a
    // negative number.
    EXPECT_EQ(PresetRowReaders::ToInt("2147483647"), 2147483647);
    EXPECT_THROW(PresetRowReaders::ToInt("2147483648"), std::out_of_range);

    // Characteristics are keyed by name and group.
    model.InsertCharacteristics({{"Mood", {"Soft", "Calm"}}, {"Timbre", {"Warm"}}});
    const auto characteristics = model.ReadCharacteristicKeys();
    EXPECT_EQ(characteristics.size(), 3u);
    // The key is a pair with the name first and the group second, the reverse of the nesting in
    // the call above.
    EXPECT_EQ(characteristics.count({"Soft", "Mood"}), 1u);
    EXPECT_EQ(characteristics.count({"Soft", "Timbre"}), 0u);
    // The reader keeps one name under two groups apart.
    PresetRowReaders::CharacteristicKeyIds twoGroups;
    // The two rows are literals, so this checks the reader alone, without the tables. With the
    // name as the only key the second row would collide with the first.
    EXPECT_EQ(PresetRowReaders::RunRows(db, "SELECT 'Soft', 'Mood', '3' UNION ALL SELECT 'Soft', 'Timbre', '4'", {},
                                        &PresetRowReaders::ReadCharacteristicKeyIds, &twoGroups,
                                        &twoGroups.rowError),
              Database::kOk);
    EXPECT_EQ(twoGroups.keys, (std::map<std::pair<std::string, std::string>, int32_t>{{{"Soft", "Mood"}, 3},
                                                                                      {{"Soft", "Timbre"}, 4}}));
    // The connection is still usable after the stopped statement.
    EXPECT_EQ(db.ExecuteInt("SELECT count(*) FROM Types"), 2);
}

// Links a preset to two groups, of which the second names a characteristic without a row. The
// links of the first group stay, and the gap is logged.
TEST_F(PresetBrowserModelTest, LinkingACharacteristicWithoutRowKeepsTheEarlierGroupsOnly)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    model.InsertCharacteristics({{"A", {"a1"}}});
    auto keys = model.ReadCharacteristicKeys();
    LogCapture log;
    // Key 7 belongs to no preset row here; the link table is what counts. The keys read above
    // serve as the lookup, so "missing" is not found in them.
    model.LinkPresetToCharacteristics({{"A", {"a1"}}, {"B", {"missing"}}}, 7, keys);
    EXPECT_TRUE(log.Contains("Some characteristics are missing in the database"));
    auto db = Reader();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Preset_Characteristics WHERE preset_key = 7"), 1);
}

// Covers the small name and value table through which instances tell each other about updates:
// reading, exchanging and plain writing.
TEST_F(PresetBrowserModelTest, StatusRowsAndTheUpdateExchange)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    // Both variables start with values that must be overwritten. A name without a row is no error:
    // it gives kOk with an empty value and the time 0.
    std::string value = "stale";
    uint64_t stamp = 99;
    EXPECT_EQ(model.GetStatus("Nothing", value, stamp), Database::kOk);
    EXPECT_EQ(value, "");
    EXPECT_EQ(stamp, 0u);

    struct Step
    {
        std::string write;
        uint64_t now;
        std::string previous;
        uint64_t previousStamp;
    };
    // Each exchange stores the new value and time and hands back the pair that was there before.
    // So the second step gets "1" and 1000 from the first, and the third gets "0" and 1005 from
    // the second.
    const Step steps[] = {{"1", 1000, "", 0}, {"0", 1005, "1", 1000}, {"1", 2000, "0", 1005}};
    for (const Step& step : steps) {
        // The argument works in both directions: it goes in as the value to store and comes back
        // as the previous one.
        std::string exchanged = step.write;
        EXPECT_EQ(model.ExchangeUpdateStatus(exchanged, stamp, step.now), Database::kOk);
        EXPECT_EQ(exchanged, step.previous);
        EXPECT_EQ(stamp, step.previousStamp);
    }
    auto db = Reader();
    // The exchange works on the row named DBUpdate, which keeps the pair of the last step.
    EXPECT_EQ(Text(*db, "SELECT value || '@' || timestamp FROM Status WHERE name = 'DBUpdate'"), "1@2000");
    // Apostrophes in both name and value would break a statement put together without binding or
    // escaping.
    model.SetStatus("it's", "a 'value'");
    EXPECT_EQ(Text(*db, "SELECT value FROM Status WHERE name = ?", {std::string("it's")}), "a 'value'");
}

// Checks how product names given to the constructor become keys, and how a variation row is found
// or added.
TEST_F(PresetBrowserModelTest, ProductsAndVariations)
{
    // Captured before the model is made, as the message about the unknown product is written in
    // its constructor.
    LogCapture log;
    PresetBrowserModel model(DatabasePath(), {"Quirvel V", "No Such Product"});
    // The unknown name is left out of the keys and the valid one is still usable.
    EXPECT_EQ(model.GetProductKeys(), std::vector<std::string>{"66"});
    EXPECT_TRUE(log.Contains("No valid instrument id found for instrument: No Such Product"));
    auto db = Reader();
    EXPECT_EQ(Text(*db, "SELECT name || '|' || display_name FROM Instruments WHERE key_id = 66"), "Quirvel V|Quirvel");

    // A product without variation names has the one variation 0.
    EXPECT_EQ(model.GetOrAddVariation(3, 66, false), 0);
    EXPECT_EQ(model.GetOrAddVariation(0, 66, true), 0);
    // The same call as the line before, yet it answers the key where that one answered 0. A caller
    // that needs the key must therefore not take the first answer as final.
    const int64_t key = model.GetOrAddVariation(0, 66, true);
    EXPECT_GT(key, 0);
    // Index 5 leads to the same row, because this product has a single variation; no second one is
    // added, as the count below confirms.
    EXPECT_EQ(model.GetOrAddVariation(5, 66, false), key);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Variations WHERE instrument_id = 66"), 1);

    PresetBrowserModel empty((dir / "other.db3").string(), {});
    EXPECT_TRUE(empty.GetProductKeys().empty());
}

// Adds four products to an empty database and compares the stored pair of names: the unchanged
// table name and the name under which the browser lists it.
TEST_F(PresetBrowserModelTest, ProductsAreListedUnderTheirShortenedNames)
{
    // 60 and 69 have shortened names, 66 is listed under its table name and
    // 26 has variations of its own, whose names stay.
    struct Case
    {
        int32_t id;
        std::string listed;
    };
    const Case cases[] = {{60, "Multi"}, {69, "Sampler"}, {66, "Quirvel"}};
    {
        // The block closes the model before the second connection reads the file.
        PresetBrowserModel model(DatabasePath(), {});
        model.AddInstruments({26, 60, 66, 69});
    }
    auto db = Reader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<Database::Value> id{Database::Value{int64_t{c.id}}};
        // Taken from the product table and not written out, so the test fixes only the listed
        // names.
        const std::string tableName = GetProductTableName(static_cast<uint32_t>(c.id));
        EXPECT_EQ(Text(*db, "SELECT name || '|' || display_name FROM Instruments WHERE key_id = ?", id),
                  tableName + "|" + c.listed);
        EXPECT_EQ(Text(*db, "SELECT name || '|' || display_name FROM Variations WHERE instrument_id = ?", id),
                  tableName + "|" + c.listed);
    }
    // Three variations of one product may share a display name, so that name alone does not
    // identify one.
    EXPECT_EQ(Text(*db, "SELECT group_concat(display_name, ',') FROM Variations WHERE instrument_id = 26"),
              "Wendal,Wendal,Wendal");
}

// Fills a database with outdated display names, reopens it with a new model and adds the products
// again. Names have to be refreshed in the existing rows, since a preset's reference to its
// variation would be lost if rows were deleted and made anew.
TEST_F(PresetBrowserModelTest, DatabaseFromBeforeTakesTheListedNamesAndKeepsItsKeys)
{
    // Rows as a database written before lists them: under the products'
    // display names. The preset refers to the variation by its key.
    {
        PresetBrowserModel model(DatabasePath(), {});
        for (const int64_t id : {60, 66, 69}) {
            // The suffix added to this name below makes the old text differ from the listed one in
            // all three products, so a row that was not refreshed is noticed.
            const std::string display = GetProductDisplayName(static_cast<uint32_t>(id), false);
            const std::string name = GetProductTableName(static_cast<uint32_t>(id));
            model.Run("INSERT INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, 1, 0)",
                      {Database::Value{id}, Database::Value{name}, Database::Value{display + " (old)"}});
            model.Run("INSERT INTO Variations (name, display_name, variation_idx, instrument_id) VALUES (?, ?, 0, ?)",
                      {Database::Value{name}, Database::Value{display + " (old)"}, Database::Value{id}});
        }
        // Product 26 gets just the variation with index 1. The final count of 3 shows that the
        // missing ones are added beside it.
        model.Run("INSERT INTO Variations (name, display_name, variation_idx, instrument_id) VALUES "
                  "('Wendal', 'Wendal', 1, 26)");
    }
    auto db = Reader();
    const auto keyOf = [&](int64_t id) {
        return Text(*db, "SELECT key_id FROM Variations WHERE instrument_id = ? AND variation_idx = 0",
                    {Database::Value{id}});
    };
    // Read before the second model exists, to be compared after it has refreshed the rows.
    const std::string keys[] = {keyOf(60), keyOf(66), keyOf(69)};

    PresetBrowserModel model(DatabasePath(), {});
    model.AddInstruments({26, 60, 66, 69});
    // group_concat joins the rows as it meets them, so the inner query sorts them first to make
    // the text comparable.
    EXPECT_EQ(Text(*db, "SELECT group_concat(key_id || '=' || display_name, ',') FROM "
                        "(SELECT key_id, display_name FROM Instruments WHERE key_id IN (60, 66, 69) ORDER BY key_id)"),
              "60=Multi,66=Quirvel,69=Sampler");
    // An equal key means that the row was updated; a row removed and inserted again could have
    // received another one.
    EXPECT_EQ(keyOf(60), keys[0]);
    EXPECT_EQ(keyOf(66), keys[1]);
    EXPECT_EQ(keyOf(69), keys[2]);
    EXPECT_EQ(Text(*db, "SELECT group_concat(display_name, ',') FROM "
                        "(SELECT display_name FROM Variations WHERE instrument_id IN (60, 66, 69) ORDER BY instrument_id)"),
              "Multi,Quirvel,Sampler");
    // One variation per product: the old rows were recognised and no copies were put beside them.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Variations WHERE instrument_id IN (60, 66, 69)"), 3);
    // A variation listed under a name of its own keeps it.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Variations WHERE instrument_id = 26 AND display_name = 'Wendal'"), 3);
}

// Works on the list the model keeps for the browser, without any query: applying a pending index,
// stepping to neighbours, finding an entry, and clearing.
TEST_F(PresetBrowserModelTest, EntriesPendingSelectionAndStepping)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    auto entry = [](const std::string& name, const std::string& path, int32_t product) {
        PresetListEntry e;
        e.identity.mName = name;
        e.identity.mPack = "P";
        e.identity.mInstrumentId = product;
        e.path = path;
        return e;
    };
    // What the model keeps for the browser controller starts empty: no index
    // of its own, room for three two-text records, no loaded one among them.
    EXPECT_EQ(model.GetBrowserIndex(), -1);
    EXPECT_TRUE(model.GetShortRecords().empty());
    EXPECT_GE(model.GetShortRecords().capacity(), 3u);
    EXPECT_EQ(model.GetShortRecordIndex(), -1);
    // Two entries are unusual on purpose: "b" has no path and "c" has product 0. The four indices
    // run from 0 to 3.
    model.GetEntries() = {entry("a", "/a", 66), entry("b", "", 66), entry("c", "/c", 0), entry("d", "/d", 66)};
    EXPECT_EQ(model.ApplyPendingSelection(), -1);  // nothing pending, nothing current
    model.SetPendingIndex(3);
    EXPECT_EQ(model.ApplyPendingSelection(), 3);
    EXPECT_EQ(model.GetCurrentPath(), "/d");
    // The pending index was used up by the first call; this one answers with the current index.
    EXPECT_EQ(model.ApplyPendingSelection(), 3);
    // 9 lies beyond the four entries, so applying it gives -1 instead of reading outside the list.
    model.SetPendingIndex(9);
    EXPECT_EQ(model.ApplyPendingSelection(), -1);

    model.SelectNextEntry(1);  // skips the empty path, stops at product 0
    EXPECT_EQ(model.GetCurrentIndex(), 3);
    // From index 3 the step passes "c" with its product 0 and "b" with its empty path and ends at
    // "a".
    model.SelectPreviousEntry(1);
    EXPECT_EQ(model.GetCurrentIndex(), 0);
    // The identity searched for carries product 0 and the stored one 66, yet it is found: name and
    // pack decide here.
    EXPECT_EQ(model.FindEntryIndex(entry("d", "", 0).identity, 1), 3);
    // The order of the given indices is kept, and the two that lie outside the list, -1 and 7, are
    // passed over.
    EXPECT_EQ(model.GetEntriesFromIndices({3, -1, 7, 0}), (std::vector<std::string>{"/d", "/a"}));
    // Set so that clearing has something to discard. Afterwards there is no pending index, and the
    // current one is back at 0.
    model.SetPendingIndex(2);
    model.ClearEntries();
    EXPECT_EQ(model.GetPendingIndex(), -1);
    EXPECT_EQ(model.GetCurrentIndex(), 0);
}

// Assign takes a long row of positional arguments, many of them neighbours of the same type.
// Distinct values make two swapped arguments show up as a wrong field, which the compiler would
// not notice.
TEST_F(PresetBrowserModelTest, AssigningAnEntrySetsEveryFieldFromItsOwnValue)
{
    PresetListEntry entry;
    // Set beforehand because Assign has no argument for the comment, so it has to survive.
    entry.identity.mComment = "kept";
    // Starts as true so that the false passed to Assign must really be stored.
    entry.featured = true;
    entry.Assign("Pack", "Name", "Type", "Designer", "Artist", 1, 66, 7, 8, 3, 4, "1.0", "2.0", "3.0", true, false, 2,
                 41, "/p/Name", false, true, "Subtype");
    const PresetDataId& id = entry.identity;
    EXPECT_EQ((std::vector<std::string>{id.mPack, id.mName, id.mType, id.mSoundDesigner, id.mArtist,
                                        id.mInstrumentVersion, id.mInstVersionPart1, id.mInstVersionPart2,
                                        id.mSubtype, entry.path}),
              (std::vector<std::string>{"Pack", "Name", "Type", "Designer", "Artist", "1.0", "2.0", "3.0", "Subtype",
                                        "/p/Name"}));
    // 7 and 8 are the two part products, 3 and 4 their variation indices, 2 the preset's own
    // variation and 41 the key of the entry.
    EXPECT_EQ((std::vector<int64_t>{id.mMode, id.mInstrumentId, id.mInstrumentPart1, id.mInstrumentPart2,
                                    id.mInstrumentPart1VariationIdx, id.mInstrumentPart2VariationIdx,
                                    id.mVariationIndex, entry.key}),
              (std::vector<int64_t>{1, 66, 7, 8, 3, 4, 2, 41}));
    // In the call the flags come in two pairs, true then false and false then true, so a swap
    // inside either pair is detected.
    EXPECT_EQ((std::vector<bool>{id.mIsFavorite, id.mIsFactory, entry.featured, entry.libraryFactory}),
              (std::vector<bool>{true, false, false, true}));
    // Fields that no result row carries are left as they were.
    EXPECT_EQ(id.mComment, "kept");
}

// A type's subtypes come from two sources: those that presets use and the fixed vocabulary for the
// kind of product. The result is their union in sorted order.
TEST_F(PresetBrowserModelTest, SubtypesOfATypeJoinThoseInUseWithTheProductKindsVocabulary)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    // The paths lead to no file. The model stores what it is given, so rows can be made without
    // writing presets.
    const auto write = [&model](const std::string& name, const std::string& type, const std::string& subtype) {
        PresetData data = MakePreset(name, "Bank");
        data.mId.mType = type;
        data.mId.mSubtype = subtype;
        data.mId.mCharacteristics.clear();
        model.WritePreset(data.mId, "/presets/" + name, 1700000000);
    };
    write("a", "Bass", "Zed Bass");
    write("b", "Bass", "Acid Bass");
    write("c", "Delay", "My Echo");
    write("d", "Rock 'n' Roll", "It's");
    // A preset with an empty subtype must not add an empty entry to the list of its type.
    write("e", "Bass", "");
    // A subtype row that no preset uses is not listed.
    model.AddSubtypeV2("Unused", "Bass");
    // Builds the expected list from the taxonomy table plus the names that only presets bring in.
    // at() throws for a type the table lacks, so it is used just for types that are known to be in
    // it.
    const auto vocabulary = [](const TaxonomyMap& table, const std::string& type,
                               std::vector<std::string> extra) {
        const auto& names = table.at(type);
        extra.insert(extra.end(), names.begin(), names.end());
        std::sort(extra.begin(), extra.end());
        return extra;
    };
    struct Case
    {
        std::string type;
        int32_t product;
        std::vector<std::string> subtypes;
    };
    // "Acid Bass" is used by a preset but not passed as an extra, because the vocabulary has it
    // already and it must appear once. For product 66 "Delay" has no vocabulary and gives the used
    // name alone; for product 24 the effect table adds its names.
    const Case cases[] = {
        {"Bass", 66, vocabulary(GetInstrumentTypeTable(), "Bass", {"Zed Bass"})},
        {"Delay", 66, {"My Echo"}},
        {"Delay", 24, vocabulary(GetEffectTypeTable(), "Delay", {"My Echo"})},
        {"Rock 'n' Roll", 66, {"It's"}},
        {"Nothing", 66, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.GetSubtypesOfType(c.type, c.product), c.subtypes) << c.type << " " << c.product;
}

// Runs through the tags with their order and visibility, then through playlists and songs, with
// apostrophes in several names.
TEST_F(PresetBrowserModelTest, TagsAndPlaylists)
{
    PresetBrowserModel model(DatabasePath(), {"Quirvel V"});
    // Name, position and whether the tag is shown. The positions are not in the order of
    // insertion, so sorting by position can be seen.
    const std::vector<std::tuple<std::string, int, bool>> tags = {
        {"Red", 0, true}, {"Gray", 6, false}, {"Mine's", 2, true}, {"Orange", 1, true}};
    for (const auto& [name, index, shown] : tags)
        model.InsertTag(name, name, index, shown, "E41D1D");
    std::vector<std::string> menu;
    // With true the hidden "Gray" is left out, and the others come by position: 0, 1, 2.
    for (const PresetTag& tag : model.GetTags(true))
        menu.push_back(tag.name);
    EXPECT_EQ(menu, (std::vector<std::string>{"Red", "Orange", "Mine's"}));
    EXPECT_EQ(model.GetTags(false).size(), 4u);
    EXPECT_FALSE(model.GetTagKey("Mine's").empty());
    // Only the tags of the default palette stay.
    model.DeleteNonDefaultTags();
    std::vector<std::string> kept;
    for (const PresetTag& tag : model.GetTags(false))
        kept.push_back(tag.name);
    // The decision goes by the palette and not by visibility: the hidden "Gray" stays at the end
    // with position 6, while the shown "Mine's" is removed.
    EXPECT_EQ(kept, (std::vector<std::string>{"Red", "Orange", "Gray"}));
    EXPECT_TRUE(model.GetTagKey("Mine's").empty());
    EXPECT_TRUE(model.GetTagsOfPresets({}).empty());

    model.AddPlaylist("Live 'Set'", 66, 0);
    // The same name for the same product again, which adds no second playlist. For product 12 the
    // name is free, so the next call does add one.
    model.AddPlaylist("Live 'Set'", 66, 1);
    model.AddPlaylist("Live 'Set'", 12, 0);
    EXPECT_EQ(model.GetPlaylistNames(66), std::vector<std::string>{"Live 'Set'"});
    // The key comes as text. stoll throws on an empty one, so a playlist that was not found ends
    // the test here.
    const int64_t playlist = std::stoll(model.GetPlaylistKey("Live 'Set'", 66));
    model.AddSong(playlist, "Don't Stop", 0);
    model.AddSong(playlist, "Don't Stop", 4);
    EXPECT_TRUE(model.SongExists("Live 'Set'", 66, "Don't Stop"));
    // The product is part of the search: the playlist of the same name for product 12 has no
    // songs.
    EXPECT_FALSE(model.SongExists("Live 'Set'", 12, "Don't Stop"));
    model.RenameSong(playlist, "Don't Stop", "Won't Stop");
    EXPECT_FALSE(model.GetSongKey(playlist, "Won't Stop").empty());
    model.DeletePlaylist(playlist);
    auto db = Reader();
    // The songs go with their playlist; the playlist of product 12 is the one that remains.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Playlist_Songs"), 0);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM Playlists_V2"), 1);
}

// A model that could not open its database must still be usable as an object: its calls answer
// with 0 or an empty result, so callers need no check before each one.
TEST_F(PresetBrowserModelTest, AFolderWhereNothingCanBeCreatedGivesAModelWithoutData)
{
    LogCapture log;
    // Under /proc no folder can be created, not even by root, so the opening fails whichever user
    // runs the test.
    PresetBrowserModel model("/proc/qv-no-such-folder/db.db3", {"Quirvel V"});
    EXPECT_FALSE(model.IsOpen());
    EXPECT_TRUE(log.Contains("The preset database cannot be opened or created"));
    EXPECT_EQ(model.WritePreset(MakePreset("Lead", "Bank").mId, "/x", 1), 0);
    EXPECT_TRUE(model.GetTags(false).empty());
    EXPECT_EQ(model.AddPack("Bank", false), 0);
}

// A database this user cannot write, beside a write-ahead log that its index
// does not describe (the index of an empty log next to a log whose writer had
// just begun it: what a copy taken while an instance writes can hold), is not
// opened: the model comes back at once without data, where SQLite would wait
// on every statement for a writer to mend the log. The model is made in a
// child process, with the user id of "nobody" when this one is root (modes do
// not stop root).
TEST_F(PresetBrowserModelTest, ADatabaseThisUserCannotWriteIsNotOpenedAndTheModelGoesOnWithoutData)
{
    constexpr uid_t kNobody = 65534;
    // An exit code of its own, apart from the 0 and 1 by which the child reports its result.
    constexpr int kNoUnprivilegedUser = 77;
    const fs::path source = dir / "source";
    const fs::path copy = dir / "copy";
    fs::create_directories(source);
    fs::create_directories(copy);
    const std::string sourceFile = (source / "db.db3").string();
    {
        // Closing this connection at the end of the block moves the table from the log into the
        // main file, so the file copied below is complete without its log.
        Database db(sourceFile);
        ASSERT_EQ(db.Execute("CREATE TABLE t (x)"), Database::kOk);
    }
    {
        Database writer(sourceFile);
        // The query makes the new connection use the database, which brings the log and its index
        // file into being.
        ASSERT_EQ(Count(writer, "SELECT count(*) FROM t"), 0);
        // Both files are copied before the insert, while the index still describes an empty log.
        fs::copy_file(sourceFile, copy / "db.db3");
        fs::copy_file(sourceFile + "-shm", copy / "db.db3-shm");
        // This write starts the log. Its first 32 bytes, the header, are then put beside the older
        // index, and that makes the mismatch the test is about.
        ASSERT_EQ(writer.Execute("INSERT INTO t VALUES (1)"), Database::kOk);
        char header[32] = {};
        std::ifstream log(sourceFile + "-wal", std::ios::binary);
        log.read(header, sizeof(header));
        // A shorter read would give a log without a full header and so test a different situation.
        ASSERT_EQ(log.gcount(), static_cast<std::streamsize>(sizeof(header)));
        // The temporary stream ends with the statement, which flushes and closes the file before
        // its size is taken.
        std::ofstream(copy / "db.db3-wal", std::ios::binary).write(header, sizeof(header));
    }
    const std::vector<std::string> files = {"db.db3", "db.db3-wal", "db.db3-shm"};
    std::map<std::string, std::uintmax_t> before;
    for (const std::string& file : files) {
        // Read permission for everybody and write permission for nobody. The sizes are noted to
        // show at the end that nothing was written.
        ASSERT_EQ(::chmod((copy / file).c_str(), 0444), 0);
        before[file] = fs::file_size(copy / file);
    }
    // Without write permission on the folder, SQLite cannot create or replace files beside the
    // database either.
    ASSERT_EQ(::chmod(copy.c_str(), 0555), 0);
    // The child may run as another user, who must be able to pass through the parent folder to
    // reach the copy.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);

    // In a process of its own the model can change its user id without affecting the other tests,
    // and it can be stopped if it hangs.
    const pid_t child = ::fork();
    if (child == 0) {
        // Only root has to change its user, as the modes already bind anybody else. The child
        // leaves through _exit, so it does not run the exit handlers inherited from the test
        // program, and it reports by exit code because its test assertions would not reach the
        // parent.
        if (::geteuid() == 0 && ::seteuid(kNobody) != 0)
            ::_exit(kNoUnprivilegedUser);
        PresetBrowserModel model((copy / "db.db3").string(), {"Quirvel V"});
        ::_exit(model.IsOpen() ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    // The steady clock does not jump when the system time is set, so the limit stays at 30
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call returns at once, and with 0 while the child is still running, so
        // the loop can watch the deadline.
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child that hangs is ended and then waited for, so that it does not stay behind as a zombie
    // or keep files in the folder open.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // Comes before the assertions, because a fatal one leaves the test, and a folder without write
    // permission could not be emptied afterwards.
    static_cast<void>(::chmod(copy.c_str(), 0755));
    ASSERT_TRUE(ended) << "the model over a database this user cannot write had not come back after 30 s";
    // The exit code is defined only if the child ended by itself, so this is checked before the
    // code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoUnprivilegedUser)
        GTEST_SKIP() << "root, and the user id of nobody is not available here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the model opened a database this user cannot write";
    // Unchanged sizes show that no repair of the log and no new table was written to the copy.
    for (const std::string& file : files)
        EXPECT_EQ(fs::file_size(copy / file), before[file]) << file << " was changed";
}

}  // namespace
