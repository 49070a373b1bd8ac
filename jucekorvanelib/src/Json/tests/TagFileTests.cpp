// Tag files over a real database and real preset files: the built-in tags,
// files that are kept or reset, the tagged presets and their link rows.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "basictools/CException.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"

namespace {

using namespace JsonTest;
using JsonData::Tag;

// Checks a tag in its three places: the record, the file under Shared/Tags and the rows in the
// database. The constructor takes the tag's name, makes sure of its row and fills the record from
// the file if that belongs to the tag, otherwise from the built-in table. Changes of the display
// name or of the menu flag show in the row at once, while the link rows are compared after
// Save(true). The last test goes the other way and has the database scanner restore the rows from
// the files.
class TagFileTest : public LibraryTest
{
protected:
    fs::path FileOf(const std::string& name) const { return fs::path(Library()) / "Shared" / "Tags" / (name + ".json"); }
    int Links(const TagFile& tag)
    {
        return Count("SELECT count(*) FROM Preset_Tags_V2 WHERE tag_key = ?", {std::stoll(tag.GetKeyId())});
    }
};

TEST_F(TagFileTest, EveryBuiltInTagStartsFromItsRow)
{
    for (const Tag& row : TagFile::BuiltInTags())
    {
        SCOPED_TRACE(row.name);
        TagFile tag(row.name, host);
        // Compares the whole record, so a new tag starts with the exact values of the table,
        // including an empty preset list.
        EXPECT_EQ(tag.GetRecord(), row);
        EXPECT_EQ(Text("SELECT color FROM Tags_V2 WHERE name = ?", {row.name}), row.color);
        EXPECT_EQ(Text("SELECT show_in_menu FROM Tags_V2 WHERE name = ?", {row.name}), row.show_in_menu ? "1" : "0");
        // Constructing the tag made its row but no file; the file comes with the first Save.
        EXPECT_FALSE(fs::exists(FileOf(row.name)));
        ASSERT_TRUE(tag.Save(true));
        EXPECT_TRUE(fs::exists(FileOf(row.name)));
    }
    // Pins the order of the table: Green is at index 3 and carries idx 3.
    const Tag& green = TagFile::BuiltInTags()[3];
    EXPECT_EQ(green, (Tag{1, 3, "Green", "Green", "2C8F06", false, {}}));
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2"), 7);
}

TEST_F(TagFileTest, AFileIsKeptOnlyWhenItIsTheTagsOwn)
{
    const std::string preset = AddPreset("A.qvp");
    const std::string entry = R"({"date_added":5,"name":"A.qvp","path":")" + model->MakeRelativePath(preset) + "\"}";
    struct Case
    {
        const char* label;
        std::string text;
        std::string displayName;
        int32_t idx;
        size_t presets;
    };
    // Only the first file is kept, with its name, position and preset, but colour and version go
    // back to E41D1D and 1. The others are given up entirely: the second has a valid preset entry
    // and still yields none, because the name inside is Blue.
    const Case cases[] = {
        {"own file, colour reset",
         R"({"color":"000000","display_name":"Hot","idx":9,"name":"Red","presets":[)" + entry +
             R"(],"show_in_menu":false,"version":4})",
         "Hot", 9, 1},
        {"another tag's name", R"({"color":"0087CC","display_name":"Sky","idx":4,"name":"Blue","presets":[)" + entry +
                                   R"(],"show_in_menu":false,"version":1})",
         "Red", 0, 0},
        {"empty display name", R"({"color":"E41D1D","display_name":"","idx":4,"name":"Red","presets":[],"show_in_menu":false,"version":1})",
         "Red", 0, 0},
        {"not JSON", "{", "Red", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same file and meets the row of the case before. The first
        // leaves "Hot" in the database, so the second also shows that a reset brings the row back
        // to "Red".
        WriteText(FileOf("Red"), c.text);
        TagFile tag("Red", host);
        EXPECT_EQ(tag.GetRecord().display_name, c.displayName);
        EXPECT_EQ(tag.GetRecord().idx, c.idx);
        EXPECT_EQ(tag.GetRecord().color, "E41D1D");
        EXPECT_EQ(tag.GetRecord().version, 1);
        EXPECT_EQ(tag.GetRecord().presets.size(), c.presets);
        EXPECT_EQ(Text("SELECT display_name FROM Tags_V2 WHERE name = 'Red'"), c.displayName);
        EXPECT_EQ(Text("SELECT color FROM Tags_V2 WHERE name = 'Red'"), "E41D1D");
    }
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2 WHERE name = 'Red'"), 1);
}

TEST_F(TagFileTest, AnUnknownTagIsRefused)
{
    try
    {
        TagFile tag("Pink", host);
        FAIL() << "constructed";
    }
    catch (const Korvane::CException& e)
    {
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // message and leaves the rest open.
        EXPECT_EQ(std::string(e.what()).rfind("Tag Pink not defined.", 0), 0u) << e.what();
    }
    EXPECT_TRUE(log.Contains(" [TagFile::Init] Failed to init tag Pink"));
    // The refusal must not leave a row behind.
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2 WHERE name = 'Pink'"), 0);
}

TEST_F(TagFileTest, TaggedPresetsAndTheirLinks)
{
    const std::string a = AddPreset("A.qvp");
    const std::string b = AddPreset("B.qvp");
    TagFile tag("Green", host);
    tag.AddPreset(a);
    // Tagging the same preset twice keeps a single entry.
    tag.AddPreset(a);
    ASSERT_EQ(tag.GetRecord().presets.size(), 1u);
    EXPECT_EQ(tag.GetRecord().presets[0].path, model->MakeRelativePath(a));
    EXPECT_EQ(tag.GetRecord().presets[0].name, "A.qvp");
    // The first preset makes the hidden tag a menu tag.
    EXPECT_TRUE(tag.GetRecord().show_in_menu);
    EXPECT_EQ(Text("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Green'"), "1");

    // B isn't tagged yet, so removing it changes nothing.
    tag.RemovePreset(b);
    EXPECT_EQ(tag.GetRecord().presets.size(), 1u);
    tag.AddPreset(b);
    ASSERT_TRUE(tag.Save(true));
    EXPECT_EQ(Links(tag), 2);

    // Moved onto a path already tagged: one entry stays, B's.
    tag.ReplacePresetPath(a, b);
    ASSERT_EQ(tag.GetRecord().presets.size(), 1u);
    EXPECT_EQ(tag.GetRecord().presets[0].path, model->MakeRelativePath(b));
    // Moved onto a new path: the entry follows, its date stays.
    const uint64_t date = tag.GetRecord().presets[0].date_added;
    const std::string c = (fs::path(Library()) / "Quirvel V" / "User" / "Bank" / "C.qvp").generic_string();
    // Renames the file on disk only. The database still knows the preset under B's path and has no
    // row for C, which the Save below depends on.
    fs::rename(b, c);
    tag.ReplacePresetPath(b, c);
    EXPECT_EQ(tag.GetRecord().presets[0].path, model->MakeRelativePath(c));
    EXPECT_EQ(tag.GetRecord().presets[0].date_added, date);

    // C has a file but no row: it stays in the file without a link.
    ASSERT_TRUE(tag.Save(true));
    // A missing row doesn't cost the preset its tag, as long as its file exists. Both old links
    // are gone and none can be written for C, hence 0.
    EXPECT_EQ(tag.GetRecord().presets.size(), 1u);
    EXPECT_EQ(Links(tag), 0);
    TagFile read("Green", host);
    EXPECT_EQ(read.GetRecord().presets.size(), 1u);
}

TEST_F(TagFileTest, APresetWhoseFileIsGoneIsDroppedWithItsRows)
{
    const std::string a = AddPreset("A.qvp");
    const std::string b = AddPreset("B.qvp");
    // Taken before the Save, which removes the preset's row and with it the way from path to key.
    const std::string key = model->GetKeyIdFromFilePath(a);
    TagFile tag("Blue", host);
    tag.AddPreset(a);
    tag.AddPreset(b);
    ASSERT_TRUE(tag.Save(true));
    fs::remove(a);
    // Reads a file that still lists both presets; Save(true) then finds A missing on disk and
    // drops its entry, its link and its Preset_Id row.
    TagFile again("Blue", host);
    ASSERT_TRUE(again.Save(true));
    ASSERT_EQ(again.GetRecord().presets.size(), 1u);
    EXPECT_EQ(again.GetRecord().presets[0].name, "B.qvp");
    EXPECT_EQ(Links(again), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Preset_Id WHERE key_id = ?", {std::stoll(key)}), 0);
    EXPECT_TRUE(log.Contains("[TagFile::CheckPresets] Couldn't find preset key or file : " + model->MakeRelativePath(a)));
}

TEST_F(TagFileTest, TheFileCarriesVersionOneAndTheDisplayNameSet)
{
    TagFile tag("Purple", host);
    // The version set in the record doesn't reach the file: 8 goes in and 1 is written.
    tag.GetRecord().version = 8;
    tag.SetDisplayName("Night");
    // The new display name is in the row before Save has run.
    EXPECT_EQ(Text("SELECT display_name FROM Tags_V2 WHERE name = 'Purple'"), "Night");
    ASSERT_TRUE(tag.Save(true));
    EXPECT_EQ(ReadText(FileOf("Purple")), "{\"color\":\"A751FF\",\"display_name\":\"Night\",\"idx\":5,\"name\":\"Purple\","
                                         "\"presets\":[],\"show_in_menu\":false,\"version\":1}");
}

}  // namespace

namespace {

// The population of the database brings the tag rows back from the files:
// links lost with the rows are written again, every built-in tag gets its
// file, and a tag that is no built-in tag is removed.
TEST_F(TagFileTest, ThePopulationRefillsTheTagLinksFromTheTagFiles)
{
    const std::string tagged = AddPreset("A.qvp");
    AddPreset("B.qvp");
    {
        // The block ends the object before the rows are altered, so only the saved file still
        // knows that A is tagged.
        TagFile red("Red", host);
        red.AddPreset(tagged);
        ASSERT_TRUE(red.Save(true));
    }
    model->Run("DELETE FROM Preset_Tags_V2");
    // A row without a file and without an entry in the built-in table, which the population has to
    // remove.
    model->Run("INSERT INTO Tags_V2 (idx, name, display_name, show_in_menu, color) VALUES (9, 'Custom', 'Custom', 1, '')");
    PresetDatabaseScanner scanner(*model);
    // Set before PopulateDatabase, because the tag files are brought in through this callback.
    scanner.SetBuiltInTagsSync([this] { SyncBuiltInTagFiles(host); });
    scanner.PopulateDatabase();
    EXPECT_EQ(Text("SELECT pi.name FROM Preset_Tags_V2 pt JOIN Preset_Id pi ON pi.key_id = pt.preset_key "
                   "JOIN Tags_V2 t ON t.key_id = pt.tag_key WHERE t.name = 'Red'"),
              "A.qvp");
    // B was never tagged, so the link of A must be the only one.
    EXPECT_EQ(Count("SELECT count(*) FROM Preset_Tags_V2"), 1);
    for (const Tag& row : TagFile::BuiltInTags())
        EXPECT_TRUE(fs::exists(FileOf(row.name))) << row.name;
    // The seven built-in tags: those without a row were added, and Custom is gone.
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2"), 7);
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2 WHERE name = 'Custom'"), 0);
}

}  // namespace
