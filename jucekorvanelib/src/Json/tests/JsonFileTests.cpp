// The record converters and the JSON file template: what a file must hold to
// be taken, the compact byte-ordered text, and saves that never leave a
// broken file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "jucekorvanelib/Json/JsonFile.h"

namespace {

using namespace JsonTest;
using JsonData::Playlist;
using JsonData::Tag;

using PlaylistJson = JsonFile<Playlist>;
using TagJson = JsonFile<Tag>;

TEST(JsonRecordTest, PlaylistDocumentsAreTakenWholeOrNotAtAll)
{
    // The idx 9 and the single song serve as marks: a refused document must leave both, and no
    // accepted case yields that pair.
    const Playlist before{2, "keep", "keep", 9, {{"old", 0, {}}}};
    struct Case
    {
        const char* label;
        const char* text;
        bool taken;
        int32_t idx;
        size_t songs;
    };
    // An idx is demanded at version 2 but not at version 1, where it comes out as 0 and not as the
    // 9 held before. Numbers may be given as bool or float, so true is read as 1. A fault deep
    // inside, such as an item without uuid, refuses the whole document.
    const Case cases[] = {
        {"complete", R"({"version":2,"name":"P","instrument":"Quirvel V","idx":4,"songs":[]})", true, 4, 0},
        {"version 1 has no idx", R"({"version":1,"name":"P","instrument":"Q","songs":[]})", true, 0, 0},
        {"bool and float numbers",
         R"({"version":2.9,"name":"P","instrument":"Q","idx":true,"songs":[{"name":"S","idx":-1.7,"presets":[]}]})",
         true, 1, 1},
        {"unknown keys ignored", R"({"version":2,"name":"P","instrument":"Q","idx":0,"songs":[],"x":1})", true, 0, 0},
        {"songs missing", R"({"version":2,"name":"P","instrument":"Q","idx":0})", false, 9, 1},
        {"idx missing at version 2", R"({"version":2,"name":"P","instrument":"Q","songs":[]})", false, 9, 1},
        {"songs not an array", R"({"version":2,"name":"P","instrument":"Q","idx":0,"songs":{}})", false, 9, 1},
        {"name a number", R"({"version":2,"name":3,"instrument":"Q","idx":0,"songs":[]})", false, 9, 1},
        {"item lacks uuid",
         R"({"version":2,"name":"P","instrument":"Q","idx":0,"songs":[{"name":"S","idx":0,"presets":[{"name":"a","path":"/a","idx":0}]}]})",
         false, 9, 1},
        {"presets missing", R"({"version":2,"name":"P","instrument":"Q","idx":0,"songs":[{"name":"S","idx":0}]})",
         false, 9, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Playlist record = before;
        // Parsed outside the try block, so a typing error in a case's text fails the test instead
        // of passing for a refused record.
        const nlohmann::json value = nlohmann::json::parse(c.text);
        bool taken = true;
        try
        {
            JsonData::FromJson(value, record);
        }
        catch (const JsonData::JsonRecordError&)
        {
            taken = false;
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(record.idx, c.idx);
        EXPECT_EQ(record.songs.size(), c.songs);
        if (!c.taken)
        {
            // Comparing the whole record also catches a name or instrument that was assigned
            // before the conversion failed.
            EXPECT_EQ(record, before);
        }
    }
}

TEST(JsonRecordTest, TextIsCompactWithKeysInByteOrder)
{
    Playlist playlist{7, "Live \xc3\xa9t\xc3\xa9", "Quirvel V", 3, {{"Intro", 0, {{"a.qvp", "0123-4567-89ab-cdef", "/x/a.qvp", 0}}}}};
    EXPECT_EQ(JsonData::ToJson(playlist).dump(),
              "{\"idx\":3,\"instrument\":\"Quirvel V\",\"name\":\"Live \xc3\xa9t\xc3\xa9\",\"songs\":[{\"idx\":0,\"name\":"
              "\"Intro\",\"presets\":[{\"idx\":0,\"name\":\"a.qvp\",\"path\":\"/x/a.qvp\",\"uuid\":\"0123-4567-89ab-"
              "cdef\"}]}],\"version\":7}");
    Tag tag{5, 2, "Yellow", "Sun", "FFB628", true, {{"b.qvp", "/b.qvp", 1700000000}}};
    // The tag holds version 5 but the text says 1: the tag writer puts out a fixed version, unlike
    // the playlist writer above, which wrote the 7 it was given.
    EXPECT_EQ(JsonData::ToJson(tag).dump(),
              "{\"color\":\"FFB628\",\"display_name\":\"Sun\",\"idx\":2,\"name\":\"Yellow\",\"presets\":[{\"date_"
              "added\":1700000000,\"name\":\"b.qvp\",\"path\":\"/b.qvp\"}],\"show_in_menu\":true,\"version\":1}");
}

TEST(JsonRecordTest, TagNeedsABooleanMenuFlagAndTakesAnyNumberAsDate)
{
    struct Case
    {
        const char* text;
        bool taken;
        uint64_t date;
    };
    // A date of 12.9 loses its fraction and becomes 12, whereas the text "1" is refused. The menu
    // flag is stricter than the numbers: 1 does not stand for true.
    const Case cases[] = {
        {R"({"version":1,"idx":0,"name":"Red","display_name":"R","color":"E41D1D","show_in_menu":true,"presets":[{"name":"a","path":"/a","date_added":12.9}]})",
         true, 12},
        {R"({"version":1,"idx":0,"name":"Red","display_name":"R","color":"E41D1D","show_in_menu":1,"presets":[]})",
         false, 0},
        {R"({"version":1,"idx":0,"name":"Red","display_name":"R","color":"E41D1D","show_in_menu":false,"presets":[{"name":"a","path":"/a","date_added":"1"}]})",
         false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Tag tag;
        bool taken = true;
        try
        {
            JsonData::FromJson(nlohmann::json::parse(c.text), tag);
        }
        catch (const JsonData::JsonRecordError&)
        {
            taken = false;
        }
        EXPECT_EQ(taken, c.taken);
        // An accepted case has to list at least one preset, because at(0) throws on an empty list.
        if (c.taken)
        {
            EXPECT_EQ(tag.presets.at(0).date_added, c.date);
        }
    }
}

TEST(JsonRecordTest, ANumberKeyHoldingAnotherTypeNamesThatType)
{
    // The fault may sit in a nested preset or at the top level, and a key that holds null is
    // reported by type too.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"version":1,"idx":0,"name":"Red","display_name":"R","color":"E41D1D","show_in_menu":true,"presets":[{"name":"a","path":"/a","date_added":"1"}]})",
         "type must be number, but is string"},
        {R"({"version":1,"idx":null,"name":"Red","display_name":"R","color":"E41D1D","show_in_menu":true,"presets":[]})",
         "type must be number, but is null"},
    };
    for (const auto& [text, message] : cases)
    {
        Tag tag;
        try
        {
            JsonData::FromJson(nlohmann::json::parse(text), tag);
            // Reached only when the conversion did not throw. ADD_FAILURE records the failure and
            // lets the remaining cases run.
            ADD_FAILURE() << text;
        }
        catch (const JsonData::JsonRecordError& error)
        {
            // The message is compared whole, so a prefix or a key name added to it would fail
            // here.
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(JsonFileTest, ParseLeavesTheRecordOnMissingOrBrokenFiles)
{
    PresetTest::TempDir dir;
    Log log;
    const Playlist before{2, "keep", "Q", 5, {}};
    struct Case
    {
        const char* label;
        const char* text;  // null: no file
        bool documentNull;
    };
    // The document tells the failures apart: it stays null when there is no file or no valid JSON,
    // but [1,2] parses, so it is set although the record is refused.
    const Case cases[] = {
        {"no file", nullptr, true},
        {"not JSON", "{\"version\":", true},
        {"JSON of the wrong shape", "[1,2]", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const fs::path path = dir / (std::string(c.label) + ".json");
        if (c.text != nullptr)
            WriteText(path, c.text);
        log.Clear();
        Playlist record = before;
        nlohmann::json document;
        PlaylistJson::ParseJsonFile(path.generic_string(), document, record);
        EXPECT_EQ(record, before);
        EXPECT_EQ(document.is_null(), c.documentNull);
        // A missing file is not reported as invalid; the line is expected only for cases that
        // wrote some text.
        EXPECT_EQ(log.Contains("[INVALID JSON] The json file is not valid " + path.generic_string()), c.text != nullptr);
        // The prefix in front of the function name is part of the expected text, so a change to it
        // in the log output means changing this line too.
        EXPECT_EQ(log.Contains("JsonFile:108 [ParseJsonFile] [INVALID JSON] The json file is not valid " +
                               path.generic_string()),
                  c.text != nullptr);
    }
}

TEST(JsonFileTest, StorePackFilesTakeAVersionTextAndAnOptionalPreviewMark)
{
    PresetTest::TempDir dir;
    Log log;
    // The preview mark starts as true, so the case without a mark, which expects false, proves
    // that an absent mark is reset and not left as it was.
    const JsonData::PresetPack before{"keep", true};
    struct Case
    {
        const char* label;
        const char* text;
        bool taken;
        JsonData::PresetPack read;
    };
    // The version has to be text: "3" is taken and 3 is refused. The mark may be absent, but if
    // present it must be a boolean, so 1 is refused as well.
    const Case cases[] = {
        {"complete", R"({"version":"2","is_preview":false})", true, {"2", false}},
        {"no preview mark", R"({"version":"3"})", true, {"3", false}},
        {"version a number", R"({"version":3,"is_preview":false})", false, before},
        {"no version", R"({"is_preview":false})", false, before},
        {"preview mark a number", R"({"version":"3","is_preview":1})", false, before},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const fs::path path = dir / (std::string(c.label) + ".json");
        WriteText(path, c.text);
        log.Clear();
        JsonData::PresetPack record = before;
        nlohmann::json document;
        JsonFile<JsonData::PresetPack>::ParseJsonFile(path.generic_string(), document, record);
        EXPECT_EQ(record, c.read);
        EXPECT_EQ(log.Contains("[INVALID JSON] The json file is not valid " + path.generic_string()), !c.taken);
    }
    const fs::path path = dir / "written.json";
    ASSERT_TRUE(JsonFile<JsonData::PresetPack>::SerializeJsonFile(path.generic_string(), {"4", true}));
    // The sorted keys put is_preview ahead of version, the reverse of the struct's order.
    EXPECT_EQ(ReadText(path), R"({"is_preview":true,"version":"4"})");
}

TEST(JsonFileTest, AFailedSaveKeepsThePreviousFileAndLeavesNoTemporaryFile)
{
    PresetTest::TempDir dir;
    Log log;
    // Neither Lists nor P exists yet, so the first save also shows that the parent folders are
    // created.
    const fs::path path = dir / "Lists" / "P" / "P.json";
    const Playlist good{2, "P", "Quirvel V", 0, {{"A", 0, {}}}};
    ASSERT_TRUE(PlaylistJson::SerializeJsonFile(path.generic_string(), good));
    const std::string written = ReadText(path);
    EXPECT_EQ(written, JsonData::ToJson(good).dump());

    // A text that is no UTF-8 cannot be written as JSON.
    Playlist broken = good;
    // The bytes ff and fe never occur in UTF-8, so the JSON library throws while it builds the
    // text.
    broken.songs[0].name = "\xff\xfe";
    EXPECT_FALSE(PlaylistJson::SerializeJsonFile(path.generic_string(), broken));
    // Compared byte for byte with the text read after the good save, so a truncated or
    // half-written file would show.
    EXPECT_EQ(ReadText(path), written);
    EXPECT_TRUE(log.Contains("[INVALID JSON] The json data is not valid " + path.generic_string()));
    // The library's reason follows the path at once.
    EXPECT_TRUE(log.Contains("[INVALID JSON] The json data is not valid " + path.generic_string() +
                             "[json.exception.type_error.316]"));
    EXPECT_TRUE(log.Contains("JsonFile:130 [SerializeJsonFile] [INVALID JSON] The json data is not valid " +
                             path.generic_string()));

    // A folder in the file's place: the new text cannot replace it. The
    // failed write is reported like invalid data, with the system's reason
    // after the path.
    const fs::path blocked = dir / "Lists" / "Q.json";
    // The inner folder makes it visible below whether the blocked folder was left whole.
    fs::create_directories(blocked / "inside");
    log.Clear();
    EXPECT_FALSE(PlaylistJson::SerializeJsonFile(blocked.generic_string(), good));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    const std::string head =
        "JsonFile:130 [SerializeJsonFile] [INVALID JSON] The json data is not valid " + blocked.generic_string();
    const std::vector<std::string> lines = log.Lines();
    const auto reported = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& line) { return line.find(head) != std::string::npos; });
    // ASSERT ends the test here, since the next check dereferences the iterator.
    ASSERT_NE(reported, lines.end());
    // Only the presence of some text after the path is checked, because the wording of the
    // system's reason differs between platforms.
    EXPECT_GT(reported->size(), reported->find(head) + head.size()) << *reported;

    // The listing has to match exactly, so a temporary file left beside either target would appear
    // as an extra entry.
    EXPECT_EQ(Listing(dir / "Lists"), (std::vector<std::string>{"P", "P/P.json", "Q.json", "Q.json/inside"}));
}

TEST(JsonFileTest, TagFilesRoundTrip)
{
    PresetTest::TempDir dir;
    const fs::path path = dir / "Red.json";
    // The date needs more than 32 bits, so a narrowing on the way out or back would break the
    // equality. The version must be 1, as that is what the tag writer stores.
    const Tag tag{1, 0, "Red", "Mine", "E41D1D", true, {{"a.qvp", "/Quirvel V/a.qvp", 1234567890123ull}}};
    ASSERT_TRUE(TagJson::SerializeJsonFile(path.generic_string(), tag));
    Tag read;
    nlohmann::json document;
    TagJson::ParseJsonFile(path.generic_string(), document, read);
    EXPECT_EQ(read, tag);
}

}  // namespace
