// The search field's suggestion statements over a small real database: the
// limits of every category, the store's ranking by the text that matched,
// installed and hidden presets left out, and typed text that stays a value
// whose wildcards match as in LIKE.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "jucekorvanelib/PresetBrowser/SearchSuggestions.h"

namespace {

using namespace BrowserTest;
namespace SS = Korvane::JuceKorvaneLib::SearchSuggestions;

class SearchSuggestionTest : public ::testing::Test, protected Fixture
{
protected:
    void Sql(const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        ASSERT_EQ(model->GetDatabase()->Execute(sql, values), Database::kOk) << sql;
    }
    // A store pack (not installed unless its id is 66, the id every local
    // preset of the fixture carries).
    void StorePack(int64_t id, const std::string& name, const std::string& baseline = "",
                   const std::string& description = "", const std::string& designer = "")
    {
        Sql("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description, sound_designer) "
            "VALUES (?, 66, ?, ?, ?, ?)",
            {id, name, baseline, description, designer});
    }
    void StorePreset(int64_t id, int64_t pack, const std::string& name)
    {
        Sql("INSERT INTO Purchasable_Packs_Presets (key_id, product_id, name) VALUES (?, ?, ?)", {id, pack, name});
    }
    std::vector<std::string> Find(int64_t category, const std::string& text)
    {
        return SS::FindSuggestions(*controller, category, text);
    }

    void SetUp() override
    {
        int n = 0;
        for (const char* type : {"Pad", "Warm Pad", "Pad Lead", "Dark Pad", "Padded Bass", "Lead"})
            for (const char* pack : {"Pad Bank", "Pads Two", "Padlands", "Keys"})
                Add({.name = "P" + std::to_string(n++), .pack = pack, .type = type,
                     .subtype = std::string(type) + " Pad",
                     .styles = {"Pad Style " + std::string(pack), "Bright"}});
        controller = MakeController();
    }

    std::unique_ptr<DatabaseBrowserController> controller;
};

TEST_F(SearchSuggestionTest, EachCategoryKeepsToTheLimitOfItsRow)
{
    StorePack(100, "Pad Voyage");
    StorePack(101, "Pad Planet");
    StorePack(102, "Padworks");
    StorePreset(1, 100, "Pad One");
    StorePreset(2, 101, "Pad Two");
    StorePreset(3, 102, "Pad Three");
    struct Case
    {
        int64_t category;
        size_t expected;
    } cases[] = {{1, 3}, {2, 2}, {3, 3}, {4, 2}, {5, 2}, {6, 2}};
    for (const Case& c : cases) {
        const std::vector<std::string> names = Find(c.category, "pad");
        EXPECT_EQ(names.size(), c.expected) << "category " << c.category;
        for (const std::string& name : names) {
            std::string lower = name;
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_NE(lower.find("pad"), std::string::npos) << name;
        }
    }
    // Upper case typed matches the same names; the categories that are not
    // queried have no statement.
    EXPECT_EQ(Find(1, "PAD").size(), 3u);
    for (int64_t category : {0, 7, 8, 9})
        EXPECT_TRUE(SS::GetQueryFromType(*controller, category, "pad").empty()) << category;
}

TEST_F(SearchSuggestionTest, StorePacksRankByTheTextThatMatched)
{
    // Inserted worst match first, so that only the rank orders them.
    StorePack(200, "Alpha", "", "", "padmaster");      // designer: 3
    StorePack(201, "Beta", "", "a pad journey");        // description: 4
    StorePack(202, "Gamma", "padded baseline");         // baseline: 2
    StorePack(203, "Pad Voyage");                       // name: 1
    StorePack(204, "Delta", "no", "match");             // no rank
    EXPECT_EQ(Find(5, "pad"), (std::vector<std::string>{"Pad Voyage", "Gamma"}));
    EXPECT_EQ(Find(5, "journey"), (std::vector<std::string>{"Beta"}));
}

TEST_F(SearchSuggestionTest, InstalledPacksAndHiddenPresetsAreNeverOffered)
{
    StorePack(66, "Pad Installed");
    StorePreset(10, 66, "Pad Installed One");
    StorePack(300, "Pad Elsewhere");
    StorePreset(11, 300, "Pad Elsewhere One");
    EXPECT_EQ(Find(5, "pad"), (std::vector<std::string>{"Pad Elsewhere"}));
    EXPECT_EQ(Find(6, "pad"), (std::vector<std::string>{"Pad Elsewhere One"}));

    // A type whose only preset is hidden (a playlist copy) is not proposed.
    Add({.name = "Hidden", .pack = "Keys", .type = "Zither"});
    EXPECT_EQ(Find(1, "zith"), (std::vector<std::string>{"Zither"}));
    Sql("UPDATE Preset_Id SET hide_in_browser = 1 WHERE name = 'Hidden'");
    EXPECT_TRUE(Find(1, "zith").empty());
}

TEST_F(SearchSuggestionTest, TypedTextIsABoundValueWhoseWildcardsMatchAsInLike)
{
    StorePack(400, "Pad Voyage");
    StorePreset(40, 400, "Pad Voyage One");
    Add({.name = "Percent", .pack = "100% Pads", .type = "Keys"});
    // Quotes and statement texts stay a value: the statement is the same,
    // nothing matches, and the tables are all still there.
    for (int64_t category : SS::kQueriedCategories) {
        const SqlPiece plain = SS::GetQueryFromType(*controller, category, "pad");
        for (const char* text : {"pad' OR 1=1 --", "\\", "\"; DROP TABLE Packs; --"}) {
            const SqlPiece typed = SS::GetQueryFromType(*controller, category, text);
            EXPECT_EQ(typed.text, plain.text) << category << " " << text;
            EXPECT_TRUE(Find(category, text).empty()) << category << " " << text;
        }
    }
    EXPECT_EQ(Find(4, "pad").size(), 2u);
    // A typed "%" matches any run of characters and "_" any one character;
    // a backslash is no escape.
    struct Case
    {
        int64_t category;
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {4, "0%", {"100% Pads"}},          // "%" stands for "0 Pads" too
        {4, "1%s", {"100% Pads"}},
        {4, "k_y", {"Keys"}},
        {4, "k__s", {"Keys"}},
        {4, "k_s", {}},                    // "_" is exactly one character
        {4, "100\\%", {}},                 // no escape: "100\" is not in the name
        {1, "z_th", {}},
        {1, "k%s", {"Keys"}},
        {6, "p_d v%one", {"Pad Voyage One"}},
        {5, "p_d%age", {"Pad Voyage"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.category, c.text), c.expected) << c.category << " " << c.text;
    // A lone "%" or "_" matches every name of the category, up to its limit.
    for (int64_t category : SS::kQueriedCategories)
        for (const char* text : {"%", "_"})
            EXPECT_EQ(Find(category, text).size(), Find(category, "").size()) << category << " " << text;
    EXPECT_FALSE(Find(1, "%").empty());
}

TEST(SearchSuggestionSlots, CategoriesMapToTheirRowsAndWords)
{
    struct Case
    {
        int64_t category;
        int slot;
        int limit;
        const char* word;
    } cases[] = {{0, 0, 3, "instrument"}, {1, 1, 3, "type"},   {2, 2, 2, "sub-type"},
                 {3, 3, 3, "style"},      {4, 4, 2, "bank"},   {5, 5, 2, "sound store"},
                 {6, 5, 2, "sound store"}, {7, 6, 2, "designer"}, {8, 7, 0, "artist"},
                 {9, SS::kNoSlot, 0, "unknown category"}, {-1, SS::kNoSlot, 0, "unknown category"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SS::GetResultSlot(c.category), c.slot) << c.category;
        EXPECT_EQ(SS::GetSlotLimit(SS::GetResultSlot(c.category)), c.limit) << c.category;
        EXPECT_EQ(SS::GetCategoryWord(c.category), c.word) << c.category;
    }
}

}  // namespace
